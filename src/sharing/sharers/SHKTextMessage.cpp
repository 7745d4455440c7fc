/*
 * Shares a text or a link by text message. send validates the item and calls sendText, which
 * builds or reuses the body stored under bodyKey, shows the composer through the helper and holds
 * the sharer with keepAlive. didFinishWithResult reports the composer's result, then hides it and
 * drops the hold.
 */
#include "sharing/sharers/SHKTextMessage.h"

#include "sharing/sharers/SHKURLText.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKMessageComposeViewController.h"

bool SHKTextMessage::canShare()
{
    return msg::MessageComposeViewController::canSendText();
}

bool SHKTextMessage::send()
{
    setQuiet(true);
    if (!validateItem())
        return false;
    return sendText();
}

std::string SHKTextMessage::bodyForItem(const SHKItem& item)
{
    // Text "Hi" and a link give "Hi", a blank line, then the link; either alone is the body by
    // itself; neither gives an empty string.
    std::optional<std::string> body = item.text();
    if (item.URL()) {
        auto link = SHKURLTextWithoutEscapes(*item.URL());
        // A text message is plain text: the parts are a blank line apart.
        body = body ? *body + "\n\n" + link : link;
    }
    return body.value_or(std::string());
}

bool SHKTextMessage::sendText()
{
    auto composer = SHKMessageComposeViewController::create();
    if (!composer) {
        SHK::currentHelper().hideCurrentViewControllerAnimated(true);
        // Reported, so that whoever waits for the outcome (an offline replay) is not left waiting.
        sendDidFailWithError(nullptr);
        // The failure is already reported, so true tells the caller the send was handled.
        return true;
    }
    composer->setMessageComposeDelegate(sharedAs<SHKTextMessage>());

    auto& item = *this->item();
    auto body = item.customValueForKey(bodyKey);
    if (!body) {
        body = bodyForItem(item);
        item.setCustomValueForKey(*body, bodyKey);
    }
    composer->setBody(*body);
    SHK::currentHelper().showViewController(composer);
    // Held until didFinishWithResult calls stopKeepingAlive.
    keepAlive();
    return true;
}

void SHKTextMessage::didFinishWithResult(msg::MessageComposeViewController&, msg::MessageComposeResult result)
{
    auto protect = protectedThis();
    switch (result) {
    case msg::MessageComposeResult::Cancelled:
        sendDidCancel();
        break;
    case msg::MessageComposeResult::Sent:
        sendDidFinish();
        break;
    case msg::MessageComposeResult::Failed:
        sendDidFailWithError(nullptr);
        break;
    }
    // Hidden only after the outcome is reported.
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
    stopKeepingAlive();
}
