/*
 * Builds and refreshes the composer's editing screen. The constructor installs Cancel and Send,
 * whose actions reach the composer through a weak pointer so the screen never keeps it alive.
 * viewDidLoad lays the controls out at fixed positions and wires edits in To and Subject back to
 * the composer. refresh copies the composer's state into the controls but skips any control being
 * edited, so typing is not overwritten. The composer calls refresh after each change it makes,
 * while typing in To only re-enables Send through refreshSendItem.
 */
#include "platform/messaging/MailComposeScreen.h"

#include "platform/messaging/MailComposeViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace msg {

MailComposeScreen::MailComposeScreen(const std::shared_ptr<MailComposeViewController>& composer)
    : m_composer(composer)
{
    setTitle("New Message");
    // A weak copy for the bar button actions: once the composer is gone, a tap does nothing.
    std::weak_ptr<MailComposeViewController> weakComposer = composer;
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Cancel,
        ui::Action("cancel", [weakComposer](const fnd::Id&) {
            if (auto composer = weakComposer.lock())
                composer->cancel();
        })));
    // Kept in a member so refreshSendItem can enable or disable it later.
    m_sendItem = ui::BarButtonItem::createWithTitle("Send", ui::BarButtonItemStyle::Done, ui::Action("send", [weakComposer](const fnd::Id&) {
        if (auto composer = weakComposer.lock())
            composer->send();
    }));
    navigationItem()->setRightBarButtonItem(m_sendItem);
}

void MailComposeScreen::viewDidLoad()
{
    auto root = view();
    root->setBackgroundColor(gfx::Color::white());
    // Read once: the fields and label get fixed widths from it, and only the body is given an
    // autoresizing mask.
    double width = root->bounds().width();
    auto makeField = [&](const std::string& placeholder, double y) {
        // Fields are 31 points tall, so To at y 50 ends at 81 and Subject at 86 ends at 117. That
        // leaves the attachments label from 120 to 140 and the body from 144 down.
        auto field = ui::TextField::create({ 10, y, width - 20, 31 });
        field->setPlaceholder(placeholder);
        field->setBorderStyle(ui::TextBorderStyle::Line);
        field->setContentVerticalAlignment(ui::ControlContentVerticalAlignment::Center);
        root->addSubview(field);
        return field;
    };
    m_to = makeField("To", 50);
    m_to->setKeyboardType(ui::KeyboardType::EmailAddress);
    m_subject = makeField("Subject", 86);
    m_attachmentsLabel = ui::Label::create({ 10, 120, width - 20, 20 });
    m_attachmentsLabel->setFont(gfx::Font::systemFont(13));
    m_attachmentsLabel->setTextColor(gfx::Color::grey(0.4));
    root->addSubview(m_attachmentsLabel);
    // The body takes the rest of the root's height below 144.
    m_body = ui::TextView::create({ 0, 144, width, root->bounds().height() - 144 });
    m_body->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    root->addSubview(m_body);

    // The fields belong to this screen, so their actions never outlive it.
    m_to->addTargetActionForControlEvents(ui::Action("recipientsEdited", [this](const fnd::Id&) {
        if (auto composer = m_composer.lock())
            composer->recipientsEdited(m_to->text());
    }),
        ui::ControlEvent::EditingChanged);
    m_subject->addTargetActionForControlEvents(ui::Action("subjectEdited", [this](const fnd::Id&) {
        if (auto composer = m_composer.lock())
            composer->subjectEdited(m_subject->text());
    }),
        ui::ControlEvent::EditingChanged);
    // Fills the new controls with whatever the composer was given before the view loaded.
    refresh();
}

void MailComposeScreen::refreshSendItem()
{
    if (auto composer = m_composer.lock())
        m_sendItem->setEnabled(composer->canSend());
}

void MailComposeScreen::refresh()
{
    auto composer = m_composer.lock();
    // Without a composer, nothing is shown or enabled.
    if (!composer)
        return;
    // Send exists from construction, so it is updated even before the view loads.
    refreshSendItem();
    // The controls are made only in viewDidLoad; until then only Send is refreshed.
    if (!isViewLoaded() || !m_to)
        return;
    std::string recipients;
    for (auto& address : composer->toRecipients())
        recipients += (recipients.empty() ? "" : ", ") + address;
    if (!m_to->isEditing())
        m_to->setText(recipients);
    if (!m_subject->isEditing())
        m_subject->setText(composer->subject());
    if (!m_body->isEditing())
        m_body->setText(composer->messageBody());
    // An HTML body is shown as it is written and not edited here.
    m_body->setEditable(!composer->isBodyHTML());
    std::string names;
    for (auto& attachment : composer->attachments())
        names += (names.empty() ? "Attached: " : ", ") + attachment.fileName;
    m_attachmentsLabel->setText(names);
}

}
