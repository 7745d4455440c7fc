/*
 * Runs the compose screen. loadView builds a full-size text view with this object as its delegate.
 * viewWillAppear fills it from the stored text and adds the bar buttons, and viewDidAppear starts
 * listening for the keyboard and focuses the text. Each edit callback runs updateCounter, which
 * works out the remaining count, makes the counter label when it is first needed and turns Send on
 * or off. A keyboard notification shortens the text view and moves the counter back to its
 * bottom-right corner. Save and Cancel hide the screen through the helper and release the held
 * delegate before telling it; viewDidDisappear drops the keyboard observer and the hold.
 */
#include "sharing/ui/SHKFormControllerLargeTextField.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKSharer.h"

#include <algorithm>
#include <limits>

namespace {

// Used until the counter shows; layoutCounter then switches to the larger bottom inset below,
// which leaves more than the counter's 15 + 9 points clear at the bottom.
constexpr ui::EdgeInsets textInsets { 5, 5, 5, 0 };
constexpr ui::EdgeInsets textInsetsAboveCounter { 5, 5, 32, 0 };
constexpr gfx::Color counterRed { 1, 0, 0 };
// Added to the text view's height in keyboardWillShow, only when the status bar is shown and its
// orientation is not measured from the other side.
constexpr double statusBarAllowance = 20;

bool isPortrait(ui::InterfaceOrientation orientation)
{
    return orientation == ui::InterfaceOrientation::Portrait || orientation == ui::InterfaceOrientation::PortraitUpsideDown;
}

// The status-bar orientations whose distance from the top is measured from the other side.
bool isMeasuredFromOtherSide(ui::InterfaceOrientation orientation)
{
    return orientation == ui::InterfaceOrientation::PortraitUpsideDown || orientation == ui::InterfaceOrientation::LandscapeRight;
}

// Small enough that the differences below cannot overflow.
int64_t asSigned(size_t value)
{
    // Every value is capped at one quarter of the int64_t maximum, so a cap minus two more capped
    // values stays between -2 and 1 quarters of the range.
    return static_cast<int64_t>(std::min<size_t>(value, std::numeric_limits<int64_t>::max() / 4));
}

}

std::shared_ptr<SHKFormControllerLargeTextField> SHKFormControllerLargeTextField::create(const std::shared_ptr<SHKFormControllerLargeTextFieldDelegate>& delegate)
{
    // make stores the delegate both weakly and strongly, so the new screen keeps it alive until
    // Send, Cancel or disappearance releases the strong copy.
    return make<SHKFormControllerLargeTextField>(delegate);
}

SHKFormControllerLargeTextField::SHKFormControllerLargeTextField() = default;

SHKFormControllerLargeTextField::~SHKFormControllerLargeTextField() = default;

void SHKFormControllerLargeTextField::loadView()
{
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(gfx::Color::white());

    m_textView = ui::TextView::create(root->bounds());
    // sharedAs needs this object to be owned by a shared_ptr, which holds when it was made through
    // create or make.
    m_textView->setDelegate(sharedAs<SHKFormControllerLargeTextField>());
    m_textView->setFont(gfx::Font::systemFont(fontSize));
    m_textView->setContentInset(textInsets);
    m_textView->setBackgroundColor(gfx::Color::white());
    m_textView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    root->addSubview(m_textView);
}

void SHKFormControllerLargeTextField::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Called so that the view, and with it m_textView, exists before the text is copied into it.
    view();
    m_textView->setText(m_text);
    setupBarButtonItems();
}

void SHKFormControllerLargeTextField::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    std::weak_ptr<SHKFormControllerLargeTextField> weakThis = sharedAs<SHKFormControllerLargeTextField>();
    // The closure captures a weak pointer, so the observer does not keep the screen alive. Its
    // token is replaced on each appearance and removed in viewDidDisappear.
    m_keyboardObserver = fnd::NotificationCenter::defaultCenter().addObserver(std::string(ui::Keyboard::willShowNotification), nullptr,
        [weakThis](const fnd::Notification& notification) {
            if (auto form = weakThis.lock())
                form->keyboardWillShow(notification);
        });
    // Focusing the text brings up the keyboard, and the observer is registered first so that
    // keyboardWillShow sees that keyboard.
    m_textView->becomeFirstResponder();
}

void SHKFormControllerLargeTextField::viewDidDisappear(bool animated)
{
    // Keeps the screen alive through the calls below, which may release its other owners.
    auto protect = sharedAs<SHKFormControllerLargeTextField>();
    ViewController::viewDidDisappear(animated);
    m_keyboardObserver.remove();
    SHK::currentHelper().viewWasDismissed();
    // Drops the hold taken in make; the delegate now lives only as long as its other owners keep
    // it.
    m_heldDelegate = nullptr;
}

void SHKFormControllerLargeTextField::setupBarButtonItems()
{
    auto item = navigationItem();
    item->setLeftBarButtonItem(
        ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Cancel, ui::Action::to(this, "cancel", &SHKFormControllerLargeTextField::cancel)));

    std::string service;
    // Only a SHKSharer delegate gives a service title; any other delegate leaves the name in the
    // Send title empty.
    if (auto sharer = std::dynamic_pointer_cast<SHKSharer>(delegate()))
        service = sharer->sharerClass().sharerTitle();
    item->setRightBarButtonItem(ui::BarButtonItem::createWithTitle(SHKLocalizedText("Send to %@", service), ui::BarButtonItemStyle::Done,
        ui::Action::to(this, "save", &SHKFormControllerLargeTextField::save)));
}

fnd::Ref<ui::BarButtonItem> SHKFormControllerLargeTextField::sendButton()
{
    return navigationItem()->rightBarButtonItem();
}

const std::string& SHKFormControllerLargeTextField::currentText() const
{
    // Before the view is loaded there is no text view, so the stored starting text stands in.
    return m_textView ? m_textView->text() : m_text;
}

// In UTF-16 units; kept by the text view as the text changes.
size_t SHKFormControllerLargeTextField::currentTextLength() const
{
    return m_textView ? m_textView->textLength() : fnd::unicode::utf16Length(m_text);
}

void SHKFormControllerLargeTextField::ifNoTextDisableSendButton()
{
    // There is no button until setupBarButtonItems has run, and then nothing is changed.
    if (auto button = sendButton())
        button->setEnabled(!currentText().empty());
}

bool SHKFormControllerLargeTextField::shouldShowCounter() const
{
    return m_maxTextLength > 0 || m_image || m_hasLink;
}

void SHKFormControllerLargeTextField::updateCounter()
{
    ifNoTextDisableSendButton();
    if (!shouldShowCounter())
        return;

    // The label is made lazily on the first update that needs it, then placed and given room by
    // layoutCounter.
    if (!m_counter) {
        m_counter = ui::Label::create();
        m_counter->setBackgroundColor(gfx::Color::clear());
        m_counter->setOpaque(false);
        m_counter->setFont(gfx::Font::boldSystemFont(counterFontSize));
        m_counter->setTextAlignment(gfx::TextAlignment::Right);
        m_counter->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleTopMargin);
        view()->addSubview(m_counter);
        layoutCounter();
    }

    // Signed: past the limit the count goes below zero.
    int64_t remaining = 0;
    std::string number;
    if (m_maxTextLength > 0) {
        // With a limit of 140, a picture taking 23 and 120 units of text, remaining is 140 - 23 -
        // 120 = -3; without the picture it would be 20.
        remaining = asSigned(m_maxTextLength) - (m_image ? asSigned(m_imageTextLength) : 0) - asSigned(currentTextLength());
        number = std::to_string(remaining);
    }
    // With a picture and 17 left the label reads "Image + 17", with 0 left "Image 0", and with a
    // picture but no limit just "Image ".
    std::string prefix = m_image ? fnd::format("Image %@ ", remaining >= 1 ? "+" : "") : std::string();
    m_counter->setText(prefix + number);

    // With no limit remaining stays 0, so the counter is never red.
    if (remaining < 0) {
        m_counter->setTextColor(counterRed);
        if (auto button = sendButton())
            button->setEnabled(false);
    } else {
        m_counter->setTextColor(gfx::Color::black());
        ifNoTextDisableSendButton();
    }
}

void SHKFormControllerLargeTextField::layoutCounter()
{
    if (!shouldShowCounter() || !m_counter || !m_textView)
        return;
    auto textBounds = m_textView->bounds();
    // For a 320 by 200 text view the counter frame starts at x = 320 - 150 - 15 = 155 and y = 200
    // - 15 - 9 = 176.
    m_counter->setFrame({ textBounds.width() - counterWidth - counterRightMargin, textBounds.height() - counterHeight - counterBottomMargin,
        counterWidth, counterHeight });
    m_textView->setContentInset(textInsetsAboveCounter);
}

void SHKFormControllerLargeTextField::keyboardWillShow(const fnd::Notification& notification)
{
    auto keyboardFrame = ui::Keyboard::frameFromUserInfo(notification.userInfo());
    if (!keyboardFrame || !isViewLoaded())
        return;
    auto root = view();
    auto& application = ui::Application::shared();
    auto statusBarOrientation = application.statusBarOrientation();
    bool portraitStatusBar = isPortrait(statusBarOrientation);

    // In landscape the code takes the keyboard frame's width as its height along the view.
    double keyboardHeight = isPortrait(interfaceOrientation()) ? keyboardFrame->height() : keyboardFrame->width();

    auto applicationFrame = ui::Screen::mainScreen().applicationFrame();
    // The extent and the view's offset are both read along the axis that is vertical for the
    // status bar, and flipped for the two orientations counted from the other edge.
    double extent = portraitStatusBar ? applicationFrame.height() : applicationFrame.width();
    auto origin = root->convertPointToView({ 0, 0 }, nullptr);
    double distance = portraitStatusBar ? origin.y : origin.x;
    if (isMeasuredFromOtherSide(statusBarOrientation))
        distance = extent - distance;

    double viewHeight = root->frame().height();
    // For an extent of 460, a view 64 from the top and 396 high, the gap is 0; with a 216-point
    // keyboard and a visible status bar the text view becomes 396 - 216 + 0 + 20 = 200 high.
    double gapBelow = extent - (distance + viewHeight);
    double allowance = !application.isStatusBarHidden() && !isMeasuredFromOtherSide(statusBarOrientation) ? statusBarAllowance : 0;

    m_textView->setFrame({ 0, 0, root->frame().width(), viewHeight - keyboardHeight + gapBelow + allowance });
    layoutCounter();
}

void SHKFormControllerLargeTextField::save()
{
    auto protect = sharedAs<SHKFormControllerLargeTextField>();
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
    // Moving the hold into a local releases it when this method returns, but keeps the delegate
    // alive while sendForm runs.
    auto held = std::move(m_heldDelegate);
    if (auto delegate = this->delegate())
        delegate->sendForm(*this);
}

void SHKFormControllerLargeTextField::cancel()
{
    auto protect = sharedAs<SHKFormControllerLargeTextField>();
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
    // As in save, the delegate is kept alive through sendDidCancel and released afterwards.
    auto held = std::move(m_heldDelegate);
    if (auto delegate = this->delegate())
        delegate->sendDidCancel();
}
