/*
 * Holds a mail being composed and ends it by sending, saving a draft or cancelling. Setters store
 * the message parts and refresh the screen made by setUpScreen, and edits on that screen come back
 * through recipientsEdited and subjectEdited. send and saveDraft serialize message() into the
 * outbox or drafts folder, and cancel asks through an action sheet. Every ending goes through
 * finishWithResult, which sets m_finished, after which further sends, cancels and drafts are
 * ignored. Whether mail can be sent and the sender address are process-wide settings shared by all
 * composers.
 */
#include "platform/messaging/MailComposeViewController.h"

#include "platform/foundation/Clock.h"
#include "platform/messaging/MailComposeScreen.h"
#include "platform/messaging/Outbox.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Effects.h"
#include "platform/ui/TextView.h"

#include <atomic>
#include <mutex>

namespace msg {

namespace {

// Atomic, so it can be set and read from any thread without a lock.
std::atomic<bool> mailAvailable { true };

std::mutex& senderLock()
{
    static std::mutex lock;
    return lock;
}

std::string& sender()
{
    // The default sender until setSenderAddress replaces it; it is read and written only under
    // senderLock.
    static std::string address = "Brenzo User <user@brenzo.invalid>";
    return address;
}

// Splits on commas and trims blanks and tabs, dropping empty pieces: "a@x, , b@x " gives "a@x" and
// "b@x", and an empty text gives no addresses.
std::vector<std::string> splitAddresses(const std::string& text)
{
    std::vector<std::string> addresses;
    size_t start = 0;
    // After a trailing comma, start equals text.size(); that last pass sees an empty piece, adds
    // nothing and stops.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        auto piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t first = piece.find_first_not_of(" \t");
        size_t last = piece.find_last_not_of(" \t");
        if (first != std::string::npos)
            addresses.push_back(piece.substr(first, last - first + 1));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return addresses;
}

// Matched against the sheet's button index in clickedButtonAtIndex: 0 deletes and 1 saves, and any
// other index does nothing.
constexpr int deleteDraftButton = 0;
constexpr int saveDraftButton = 1;

}

MailComposeDelegate::~MailComposeDelegate() = default;

bool MailComposeViewController::canSendMail()
{
    return mailAvailable;
}

void MailComposeViewController::setCanSendMail(bool available)
{
    mailAvailable = available;
}

std::string MailComposeViewController::senderAddress()
{
    std::lock_guard guard(senderLock());
    return sender();
}

void MailComposeViewController::setSenderAddress(std::string address)
{
    std::lock_guard guard(senderLock());
    sender() = std::move(address);
}

MailComposeViewController::MailComposeViewController() = default;
MailComposeViewController::~MailComposeViewController() = default;

void MailComposeViewController::setUpScreen()
{
    // The screen gets this controller as a shared pointer but stores it only weakly, so the
    // controller owns the screen and not the reverse.
    m_screen = std::make_shared<MailComposeScreen>(sharedAs<MailComposeViewController>());
    pushViewController(m_screen, false);
}

void MailComposeViewController::updateScreen()
{
    if (m_screen)
        m_screen->refresh();
}

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients)
{
    m_to = std::move(recipients);
    updateScreen();
}

void MailComposeViewController::setSubject(std::string subject)
{
    m_subject = std::move(subject);
    // An empty subject restores "New Message", the title the screen starts with.
    if (m_screen)
        m_screen->setTitle(m_subject.empty() ? "New Message" : m_subject);
    updateScreen();
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML)
{
    m_body = std::move(body);
    m_bodyIsHTML = isHTML;
    updateScreen();
}

void MailComposeViewController::addAttachmentData(fnd::Ref<fnd::Data> data, std::string mimeType, std::string fileName)
{
    m_attachments.push_back({ std::move(data), std::move(mimeType), std::move(fileName) });
    updateScreen();
}

void MailComposeViewController::recipientsEdited(const std::string& text)
{
    // The whole field is reparsed on each change; cc and bcc stay as they were.
    m_to = splitAddresses(text);
    // Not the whole screen: each typed character would copy the subject and the body again.
    if (m_screen)
        m_screen->refreshSendItem();
}

void MailComposeViewController::subjectEdited(const std::string& text)
{
    // The screen is not refreshed, because the text came from its own field.
    m_subject = text;
}

MailMessage MailComposeViewController::message() const
{
    MailMessage message;
    message.from = senderAddress();
    message.to = m_to;
    message.cc = m_cc;
    message.bcc = m_bcc;
    message.subject = m_subject;
    message.body = m_body;
    // A plain body is read from the body view, because body edits are never reported back. An HTML
    // body cannot be edited there, so m_body stands.
    if (m_screen && m_screen->bodyView() && !m_bodyIsHTML)
        message.body = m_screen->bodyView()->text();
    message.bodyIsHTML = m_bodyIsHTML;
    message.attachments = m_attachments;
    // The date is taken when the message is built, so a send and a draft each get their own time.
    message.date = fnd::Clock::current().now();
    return message;
}

std::string MailComposeViewController::recipientsText() const
{
    std::string text;
    // Lists all recipients in to, cc, bcc order, comma-joined, for the report text.
    for (auto* list : { &m_to, &m_cc, &m_bcc }) {
        for (auto& address : *list)
            text += (text.empty() ? "" : ", ") + address;
    }
    return text;
}

void MailComposeViewController::send()
{
    // Send's button is enabled by the same canSend check, but send can also be called directly.
    if (m_finished || !canSend())
        return;
    fnd::Ref<fnd::Error> error;
    auto path = Outbox::write(Outbox::directory(), "mail", ".eml", message().serialize(), &error);
    // A failed write still ends the composer, with Failed and the write's error.
    if (!path) {
        ui::Effects::report("mail to " + recipientsText() + " failed: " + (error ? error->localizedDescription() : std::string("cannot write")));
        finishWithResult(MailComposeResult::Failed, error);
        return;
    }
    m_writtenPath = path;
    ui::Effects::report("mail sent to " + recipientsText() + " \"" + m_subject + "\" (" + Outbox::displayPath(*path) + ")");
    finishWithResult(MailComposeResult::Sent);
}

void MailComposeViewController::cancel()
{
    if (m_finished)
        return;
    // This controller is handed to the sheet, and the choice comes back through
    // clickedButtonAtIndex.
    auto sheet = ui::ActionSheet::create({}, sharedAs<MailComposeViewController>(), "Cancel", "Delete Draft", { "Save Draft" });
    sheet->showInView(*view());
}

void MailComposeViewController::clickedButtonAtIndex(ui::ActionSheet&, int buttonIndex)
{
    if (buttonIndex == deleteDraftButton)
        deleteDraft();
    else if (buttonIndex == saveDraftButton)
        saveDraft();
}

void MailComposeViewController::saveDraft()
{
    if (m_finished)
        return;
    fnd::Ref<fnd::Error> error;
    auto path = Outbox::write(Outbox::draftsDirectory(), "mail", ".eml", message().serialize(), &error);
    if (!path) {
        ui::Effects::report("mail draft failed: " + (error ? error->localizedDescription() : std::string("cannot write")));
        // A failed draft also ends the composer as Failed instead of returning to editing.
        finishWithResult(MailComposeResult::Failed, error);
        return;
    }
    m_writtenPath = path;
    ui::Effects::report("mail saved as a draft (" + Outbox::displayPath(*path) + ")");
    finishWithResult(MailComposeResult::Saved);
}

void MailComposeViewController::deleteDraft()
{
    if (m_finished)
        return;
    ui::Effects::report("mail cancelled");
    finishWithResult(MailComposeResult::Cancelled);
}

void MailComposeViewController::finishWithResult(MailComposeResult result, fnd::Ref<fnd::Error> error)
{
    if (m_finished)
        return;
    m_finished = true;
    // Keeps this controller alive while the delegate runs, even if the delegate drops its last
    // reference to it.
    auto protect = sharedAs<MailComposeViewController>();
    // A delegate that takes the result is left to dismiss the composer itself.
    if (auto delegate = mailComposeDelegate()) {
        delegate->didFinishWithResult(*this, result, error);
        return;
    }
    // Nobody would ever take it away otherwise.
    dismissViewController(true);
}

}
