/*
 * Shares an item by mail through the platform composer. send validates the item and calls
 * sendMail, which builds or reuses the body stored under bodyKey, attaches the item's data and a
 * JPEG of its picture, shows the composer through the helper and holds the sharer with keepAlive.
 * The composer's result comes back to didFinishWithResult, which hides the composer, reports a
 * cancel, finish or failure, and drops the hold.
 */
#include "sharing/sharers/SHKMail.h"

#include "platform/ui/NavigationBar.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKEscaping.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/sharers/SHKURLText.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKMailComposeViewController.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr std::string_view paragraphBreak = "<br/><br/>";

}

std::string SHKMail::sharerTitle()
{
    return SHKLocalizedText("Email");
}

bool SHKMail::canShare()
{
    return msg::MailComposeViewController::canSendMail();
}

bool SHKMail::send()
{
    setQuiet(true);
    if (!validateItem())
        return false;
    return sendMail();
}

std::string SHKMail::bodyForItem(const SHKItem& item)
{
    std::optional<std::string> body;
    if (item.text())
        body = SHKEscapeMarkup(*item.text());
    auto append = [&body](const std::string& part) {
        // The first part present becomes the body; each later part follows a paragraph break. Text
        // "Hi" and a link give "Hi<br/><br/>link"; a link alone gives just the link.
        body = body ? *body + std::string(paragraphBreak) + part : part;
    };
    if (item.URL())
        append(SHKEscapeMarkup(SHKURLTextWithoutEscapes(*item.URL())));
    if (item.data()) {
        // The title is preferred as the attachment's name; with neither a title nor a filename the
        // name is empty.
        auto name = item.title() ? item.title() : item.filename();
        append(SHKLocalizedText("Attached: %@", SHKEscapeMarkup(name.value_or(std::string()))));
    }
    auto text = body.value_or(std::string());
    if (SHKConfiguration::current().sharedWithSignature())
        text += std::string(paragraphBreak) + SHKLocalizedText("Sent from %@", SHKConfiguration::current().appName());
    return text;
}

double SHKMail::jpegQualityFromText(const std::optional<std::string>& text)
{
    constexpr double defaultQuality = 1.0;
    if (!text)
        return defaultQuality;
    double quality = 0;
    auto* end = text->data() + text->size();
    // The whole text must parse as a number: "0.8" gives 0.8, "1.5" is clamped to 1.0, "-2" to
    // 0.0, while "0.8x" leaves text unread and "inf" or "nan" is not finite, so both give 1.0.
    auto [rest, error] = std::from_chars(text->data(), end, quality);
    if (error != std::errc() || rest != end || !std::isfinite(quality))
        return defaultQuality;
    return std::clamp(quality, 0.0, 1.0);
}

bool SHKMail::sendMail()
{
    auto composer = SHKMailComposeViewController::create();
    if (!composer) {
        SHK::currentHelper().hideCurrentViewControllerAnimated(true);
        // Reported, so that whoever waits for the outcome (an offline replay) is not left waiting.
        sendDidFailWithError(nullptr);
        // The failure is already reported, so true tells the caller the send was handled.
        return true;
    }

    // Held until didFinishWithResult calls stopKeepingAlive.
    keepAlive();
    composer->setMailComposeDelegate(sharedAs<SHKMail>());
    composer->navigationBar()->setTintColor(SHKConfiguration::current().barTintForView(composer));

    auto& item = *this->item();
    // A body stored by an earlier attempt is reused as it stands; otherwise it is built once and
    // stored.
    auto body = item.customValueForKey(bodyKey);
    if (!body) {
        body = bodyForItem(item);
        item.setCustomValueForKey(*body, bodyKey);
    }

    // Attached with "application/octet-stream" and "Attachment" when the item has no type or
    // filename.
    if (auto& data = item.data())
        composer->addAttachmentData(data, item.mimeType().value_or("application/octet-stream"), item.filename().value_or("Attachment"));
    if (auto& image = item.image()) {
        // No picture is attached when no JPEG can be made.
        if (auto jpeg = image->jpegRepresentation(jpegQualityFromText(item.customValueForKey(jpgQualityKey))))
            composer->addAttachmentData(jpeg, std::string(imageAttachmentType), std::string(imageAttachmentName));
    }

    composer->setSubject(item.title().value_or(std::string()));
    composer->setMessageBody(*body, true);
    SHK::currentHelper().showViewController(composer);
    return true;
}

void SHKMail::didFinishWithResult(msg::MailComposeViewController&, msg::MailComposeResult result, const fnd::Ref<fnd::Error>&)
{
    // Keeps this sharer alive to the end of the method, since stopKeepingAlive drops its
    // self-hold.
    auto protect = protectedThis();
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
    switch (result) {
    case msg::MailComposeResult::Cancelled:
        sendDidCancel();
        break;
    // A draft saved by the user counts as finished.
    case msg::MailComposeResult::Saved:
    case msg::MailComposeResult::Sent:
        sendDidFinish();
        break;
    case msg::MailComposeResult::Failed:
        sendDidFailWithError(nullptr);
        break;
    }
    stopKeepingAlive();
}
