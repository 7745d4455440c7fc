/*
 * Shows a web page in a panel over the current window. create builds the views and wires the web
 * view and close button back to the dialog. show loads the server URL with its parameters as a
 * query, sizes the panel to the status-bar orientation and bounces it in over a modal background.
 * Navigations to the fbconnect scheme end the dialog as success, error or cancel. Each ending
 * passes through beginDismissal so the delegate hears one outcome, then the panel fades out and is
 * removed along with its observers. Orientation and keyboard notifications resize the panel while
 * it is shown.
 */
#include "services/facebook/FBDialog.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/String.h"
#include "platform/foundation/URLError.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/BundleImages.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "services/facebook/FBRequest.h"

#include <cmath>
#include <numbers>

namespace {

// The panel appears from a scale of appearScale, overshoots and undershoots, then settles at 1.
// The web view sits webViewMargin points in from the panel's edges.
constexpr double appearScale = 0.001;
constexpr double bounceOvershoot = 1.1;
constexpr double bounceUndershoot = 0.9;
constexpr double bounceFirstDuration = 0.2;
constexpr double bounceStepDuration = 0.15;
constexpr double fadeOutDuration = 0.3;
constexpr double webViewMargin = 11;
constexpr double keyboardGrowth = 10;
constexpr gfx::Color panelColor { 0.3, 0.3, 0.3, 0.8 };
constexpr gfx::Color borderColor { 0.3, 0.3, 0.3, 1 };

bool isLandscape(ui::InterfaceOrientation orientation)
{
    return orientation == ui::InterfaceOrientation::LandscapeLeft || orientation == ui::InterfaceOrientation::LandscapeRight;
}

bool deviceIsPad()
{
    return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
}

std::shared_ptr<ui::Window> presentingWindow()
{
    // Uses the key window, else the first of the application's windows, else null. With null, show
    // adds nothing to any window.
    auto& application = ui::Application::shared();
    if (auto key = application.keyWindow())
        return key;
    auto windows = application.windows();
    return windows.empty() ? nullptr : windows.front();
}

}

std::shared_ptr<FBDialog> FBDialog::create(std::string serverURL, fnd::Ref<fnd::MutableDictionary> params, std::weak_ptr<FBDialogDelegate> delegate)
{
    auto dialog = std::make_shared<FBDialog>();
    // setUp runs after make_shared has built the dialog, and through sharedAs it makes the dialog
    // both the web view's delegate and the close button's target.
    dialog->setUp(std::move(serverURL), std::move(params));
    dialog->setDelegate(std::move(delegate));
    return dialog;
}

FBDialog::FBDialog()
{
    setBackgroundColor(gfx::Color::clear());
    setAutoresizesSubviews(true);
    setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);

    // The web view first, then the close button over its corner, so that a tap there closes.
    m_webView = ui::WebView::create({ webViewMargin, webViewMargin, 480, 480 });
    m_webView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    addSubview(m_webView);

    m_closeButton = ui::Button::create(ui::ButtonType::Custom);
    m_closeButton->setImage(ui::BundleImages::imageNamed(closeImageName));
    m_closeButton->setAccessibilityLabel(std::string(closeButtonLabel));
    m_closeButton->setTitleColor({ 167.0 / 255, 184.0 / 255, 216.0 / 255, 1 });
    m_closeButton->setTitleColor(gfx::Color::white(), ui::ControlState::Highlighted);
    m_closeButton->setAutoresizingMask(ui::Autoresizing::FlexibleRightMargin | ui::Autoresizing::FlexibleBottomMargin);
    addSubview(m_closeButton);

    m_spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorViewStyle::WhiteLarge);
    m_spinner->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin
        | ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
    addSubview(m_spinner);

    // The modal background is made here but only added to a window in show.
    m_modalBackground = ui::View::create();
}

FBDialog::~FBDialog()
{
    // Clears the web view's delegate so the web view no longer refers to this dialog.
    m_webView->setDelegate(nullptr);
}

void FBDialog::setUp(std::string serverURL, fnd::Ref<fnd::MutableDictionary> params)
{
    m_serverURL = std::move(serverURL);
    m_params = std::move(params);
    m_webView->setDelegate(sharedAs<FBDialog>());
    m_closeButton->addTargetActionForControlEvents(ui::Action::to(sharedAs<FBDialog>(), "cancel", &FBDialog::cancel), ui::ControlEvent::TouchUpInside);
}

std::string FBDialog::generateURL(std::string_view baseURL, const fnd::Ref<fnd::Dictionary>& params)
{
    // Null or empty params give the base unchanged. Otherwise keys are appended as their
    // description, unescaped, and values go through FBRequest::escapeValue. For example, base B
    // with {display: touch} gives "B?display=touch", and entries follow the dictionary's
    // enumeration order.
    if (!params || params->isEmpty())
        return std::string(baseURL);
    std::string query;
    params->forEachEntry([&](const fnd::Id& key, const fnd::Id& value, bool&) {
        if (!query.empty())
            query += '&';
        query += fnd::descriptionOf(key) + "=" + FBRequest::escapeValue(fnd::descriptionOf(value));
    });
    return std::string(baseURL) + "?" + query;
}

std::optional<std::string> FBDialog::getStringFromUrl(std::string_view url, std::string_view needle)
{
    // Finds the first occurrence of needle anywhere in url and takes the text up to the next "&"
    // or the end. For example, "…&error_msg=Bad%20token" with "error_msg=" gives "Bad token". A
    // value that cannot be unescaped is returned as it stands.
    auto start = url.find(needle);
    if (start == std::string_view::npos)
        return std::nullopt;
    start += needle.size();
    auto end = url.find('&', start);
    auto value = url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    return fnd::PercentEscaping::removingPercentEscapes(value).value_or(std::string(value));
}

gfx::Rect FBDialog::frameForOrientation(const gfx::Rect& applicationFrame, ui::InterfaceOrientation orientation, bool isPad)
{
    // Worked example: a 320×460 frame at (0, 20) on a non-pad device gives 320×460, swapped to
    // 460×320 in landscape. The center is (160, 250), so the result is (-70, 90, 460, 320).
    double scale = isPad ? padScale : 1.0;
    double width = std::floor(scale * applicationFrame.width());
    double height = std::floor(scale * applicationFrame.height());
    if (isLandscape(orientation))
        std::swap(width, height);
    double centerX = applicationFrame.minX() + std::ceil(applicationFrame.width() / 2);
    double centerY = applicationFrame.minY() + std::ceil(applicationFrame.height() / 2);
    return { centerX - width / 2, centerY - height / 2, width, height };
}

gfx::AffineTransform FBDialog::transformForOrientation(ui::InterfaceOrientation orientation)
{
    // Upside-down rotates by -π, and both landscape orientations by 1.5π. Every other orientation
    // gets the identity.
    switch (orientation) {
    case ui::InterfaceOrientation::PortraitUpsideDown:
        return gfx::AffineTransform::makeRotation(-std::numbers::pi);
    case ui::InterfaceOrientation::LandscapeRight:
    case ui::InterfaceOrientation::LandscapeLeft:
        return gfx::AffineTransform::makeRotation(std::numbers::pi * 1.5);
    default:
        return gfx::AffineTransform::identity();
    }
}

void FBDialog::load()
{
    loadURL(m_serverURL);
}

void FBDialog::loadURL(std::string_view url)
{
    m_loadingURL = fnd::URL::create(generateURL(url, m_params));
    m_webView->loadRequest(fnd::URLRequest(m_loadingURL));
}

void FBDialog::show()
{
    // sizeToFitOrientation must run before bounce, because it sets m_orientation, which bounce
    // reads for its rotation. protect holds the dialog while it is added to the window.
    auto protect = sharedAs<FBDialog>();
    load();
    sizeToFitOrientation(false);

    m_closeButton->setFrame(closeButtonFrame);
    auto size = bounds().size;
    // The web view is inset webViewMargin on each side but one point less at the bottom. For
    // example, a 320×460 panel gives a 298×439 web view at (11, 11).
    m_webView->setFrame({ webViewMargin, webViewMargin, size.width - 2 * webViewMargin, size.height - (2 * webViewMargin - 1) });
    m_spinner->sizeToFit();
    m_spinner->startAnimating();
    m_spinner->setCenter(m_webView->center());

    // With no window, the dialog is still animated and observed but is never added to a window.
    if (auto window = presentingWindow()) {
        m_modalBackground->setFrame(window->frame());
        window->addSubview(m_modalBackground);
        window->addSubview(protect);
    }

    dialogWillAppear();
    bounce();
    addObservers();
}

void FBDialog::bounce()
{
    // Starts from the orientation's rotation scaled to appearScale, then chains three animations
    // through their did-stop callbacks: 1.1 in 0.2 s, 0.9 in 0.15 s and 1 in 0.15 s, keeping the
    // rotation throughout. Each step's copy of protect holds the dialog until the last animation.
    auto rotation = transformForOrientation(m_orientation);
    setTransform(rotation.scaledBy(appearScale, appearScale));
    auto protect = sharedAs<FBDialog>();
    auto step = [protect, rotation](double duration, double scale, std::function<void()> next) {
        ui::View::beginAnimations("FBDialogBounce");
        ui::View::setAnimationDuration(duration);
        if (next)
            ui::View::setAnimationDidStop(std::move(next));
        protect->setTransform(rotation.scaledBy(scale, scale));
        ui::View::commitAnimations();
    };
    step(bounceFirstDuration, bounceOvershoot, [step] {
        step(bounceStepDuration, bounceUndershoot, [step] { step(bounceStepDuration, 1, nullptr); });
    });
}

bool FBDialog::beginDismissal()
{
    // Returns true only on the first call. Every later path to dismissal stops here, so the
    // delegate gets one outcome and dismiss runs once.
    if (m_dismissed)
        return false;
    m_dismissed = true;
    return true;
}

void FBDialog::dismissWithSuccess(bool success, bool animated)
{
    // The strong reference lasts through the delegate callbacks and dismiss.
    auto protect = sharedAs<FBDialog>();
    if (!beginDismissal())
        return;
    if (auto delegate = this->delegate()) {
        if (success)
            delegate->dialogDidComplete(*this);
        else
            delegate->dialogDidNotComplete(*this);
    }
    dismiss(animated);
}

void FBDialog::dismissWithError(const fnd::Ref<fnd::Error>& error, bool animated)
{
    auto protect = sharedAs<FBDialog>();
    if (!beginDismissal())
        return;
    if (auto delegate = this->delegate())
        delegate->dialogDidFailWithError(*this, error);
    dismiss(animated);
}

void FBDialog::dialogDidSucceed(const fnd::Ref<fnd::URL>& url)
{
    // The URL callback comes before dismissWithSuccess, so the delegate sees dialogCompleteWithUrl
    // and then dialogDidComplete. The m_dismissed check keeps a late navigation from sending
    // either one.
    if (m_dismissed)
        return;
    if (auto delegate = this->delegate())
        delegate->dialogCompleteWithUrl(url);
    dismissWithSuccess(true, true);
}

void FBDialog::dialogDidCancel(const fnd::Ref<fnd::URL>& url)
{
    if (m_dismissed)
        return;
    if (auto delegate = this->delegate())
        delegate->dialogDidNotCompleteWithUrl(url);
    dismissWithSuccess(false, true);
}

void FBDialog::cancel()
{
    // This is the close button's action: a cancel with no URL, so dialogDidNotCompleteWithUrl
    // receives null.
    dialogDidCancel(nullptr);
}

void FBDialog::dismiss(bool animated)
{
    dialogWillDisappear();
    // Once cleared, no request can match m_loadingURL. Without animation the panel is removed at
    // once; otherwise it is removed after a 0.3 s fade, through a did-stop callback that holds the
    // dialog until then.
    m_loadingURL = nullptr;
    if (!animated) {
        postDismissCleanup();
        return;
    }
    auto protect = sharedAs<FBDialog>();
    ui::View::beginAnimations("FBDialogFadeOut");
    ui::View::setAnimationDuration(fadeOutDuration);
    ui::View::setAnimationDidStop([protect] { protect->postDismissCleanup(); });
    setAlpha(0);
    ui::View::commitAnimations();
}

void FBDialog::postDismissCleanup()
{
    auto protect = sharedAs<FBDialog>();
    // Observers go first, so no rotation or keyboard notification reaches the dialog after it
    // leaves the window.
    removeObservers();
    removeFromSuperview();
    m_modalBackground->removeFromSuperview();
}

bool FBDialog::isIgnoredLoadError(const fnd::Error& error)
{
    // A cancelled URL load and an interrupted frame load leave the dialog up. didFailLoadWithError
    // dismisses it for any other error.
    return (error.domain() == fnd::URLError::domain && error.code() == fnd::URLError::Cancelled)
        || (error.domain() == ui::WebView::webKitErrorDomain && error.code() == ui::WebView::frameLoadInterruptedError);
}

bool FBDialog::shouldStartLoadWithRequest(ui::WebView&, const fnd::URLRequest& request, ui::WebViewNavigationType navigationType)
{
    auto protect = sharedAs<FBDialog>();
    auto& url = request.url();
    if (!url)
        return false;
    if (url->scheme() == "fbconnect") {
        auto& text = url->absoluteString();
        if (!url->resourceSpecifier().starts_with("//cancel")) {
            dialogDidSucceed(url);
        } else if (auto code = getStringFromUrl(text, "error_code=")) {
            auto userInfo = fnd::MutableDictionary::create();
            if (auto message = getStringFromUrl(text, "error_msg="))
                userInfo->setObjectForKey(fnd::String::create(*message), "error_msg");
            dismissWithError(fnd::Error::create(std::string(FBRequest::errorDomain), fnd::String(*code).intValue(), userInfo), true);
        } else {
            dialogDidCancel(url);
        }
        // The fbconnect URL itself is never loaded.
        return false;
    }
    // The dialog's own page and any navigation that is not a link click load in place. A clicked
    // link opens in the system browser, unless a delegate answers false, in which case nothing
    // loads.
    if ((m_loadingURL && url->isEqual(*m_loadingURL)) || navigationType != ui::WebViewNavigationType::LinkClicked)
        return true;
    if (auto delegate = this->delegate(); delegate && !delegate->dialogShouldOpenURLInExternalBrowser(*this, url))
        return false;
    ui::Application::shared().openURL(*url);
    return false;
}

void FBDialog::webViewDidFinishLoad(ui::WebView&)
{
    // Hides the spinner after the first finished load, and tells the page the current orientation.
    m_spinner->stopAnimating();
    m_spinner->setHidden(true);
    updateWebOrientation();
}

void FBDialog::didFailLoadWithError(ui::WebView&, const fnd::Ref<fnd::Error>& error)
{
    // A null error or an ignored one leaves the dialog up.
    if (!error || isIgnoredLoadError(*error))
        return;
    dismissWithError(error, true);
}

void FBDialog::sizeToFitOrientation(bool transform)
{
    // The transform is reset to identity first, so the frame is set on an unrotated view, and it
    // is reapplied afterwards. This also sets m_orientation, which bounce and the rotation check
    // read.
    if (transform)
        setTransform(gfx::AffineTransform::identity());
    m_orientation = ui::Application::shared().statusBarOrientation();
    auto frame = frameForOrientation(ui::Screen::mainScreen().applicationFrame(), m_orientation, deviceIsPad());
    setFrame({ 0, 0, frame.width(), frame.height() });
    setCenter({ frame.midX(), frame.midY() });
    if (transform)
        setTransform(transformForOrientation(m_orientation));
}

void FBDialog::updateWebOrientation()
{
    // Runs landscapeScript or portraitScript in the page, according to the status bar's current
    // orientation.
    m_webView->stringByEvaluatingJavaScriptFromString(isLandscape(ui::Application::shared().statusBarOrientation()) ? landscapeScript : portraitScript);
}

bool FBDialog::shouldRotateToOrientation(ui::InterfaceOrientation orientation) const
{
    int value = static_cast<int>(orientation);
    // Rotates only to a different orientation whose enumerator value lies between 1 and 4.
    return orientation != m_orientation && value >= 1 && value <= 4;
}

void FBDialog::deviceOrientationDidChange()
{
    auto orientation = ui::Application::shared().statusBarOrientation();
    // No rotation happens while the keyboard is showing.
    if (m_showingKeyboard || !shouldRotateToOrientation(orientation))
        return;
    updateWebOrientation();
    ui::View::beginAnimations("FBDialogRotation");
    sizeToFitOrientation(true);
    ui::View::commitAnimations();
}

void FBDialog::keyboardWillShow()
{
    m_showingKeyboard = true;
    // On a non-pad device in landscape, the web view grows keyboardGrowth points on every side, so
    // 298×439 becomes 318×459. keyboardWillHide shrinks it by the same amount.
    if (!deviceIsPad() && isLandscape(m_orientation))
        m_webView->setFrame(m_webView->frame().insetBy(-keyboardGrowth, -keyboardGrowth));
}

void FBDialog::keyboardWillHide()
{
    m_showingKeyboard = false;
    if (!deviceIsPad() && isLandscape(m_orientation))
        m_webView->setFrame(m_webView->frame().insetBy(keyboardGrowth, keyboardGrowth));
}

void FBDialog::addObservers()
{
    auto& center = fnd::NotificationCenter::defaultCenter();
    std::weak_ptr<FBDialog> weakThis = sharedAs<FBDialog>();
    // Observers hold only a weak pointer, so they neither keep the dialog alive nor call into it
    // once it is gone. Each one calls the given member function.
    auto forward = [weakThis](void (FBDialog::*handler)()) {
        return [weakThis, handler](const fnd::Notification&) {
            if (auto dialog = weakThis.lock())
                (dialog.get()->*handler)();
        };
    };
    m_orientationObserver = center.addObserver(std::string(ui::Device::orientationDidChangeNotification), nullptr, forward(&FBDialog::deviceOrientationDidChange));
    m_keyboardShowObserver = center.addObserver(std::string(ui::Keyboard::willShowNotification), nullptr, forward(&FBDialog::keyboardWillShow));
    m_keyboardHideObserver = center.addObserver(std::string(ui::Keyboard::willHideNotification), nullptr, forward(&FBDialog::keyboardWillHide));
}

void FBDialog::removeObservers()
{
    m_orientationObserver.remove();
    m_keyboardShowObserver.remove();
    m_keyboardHideObserver.remove();
}

void FBDialog::drawRect(gfx::GraphicsContext& context, const gfx::Rect&)
{
    auto rect = bounds();
    context.setFillColor(panelColor);
    context.fillRect(rect);

    // The border frames the web view. It starts 10 points in and one point lower, rounded up, and
    // spans the width less 20 and the web view's height plus one. For example, 320×460 bounds with
    // a 439-high web view give (10, 11, 300, 440). Each path point is offset by half a point so
    // the one-point line covers whole pixels.
    gfx::Rect border { std::ceil(rect.minX() + 10), std::ceil(rect.minY() + 10) + 1, rect.width() - 20, m_webView->frame().height() + 1 };
    context.setStrokeColor(borderColor);
    context.setLineWidth(1);
    context.beginPath();
    context.moveTo({ border.minX() + 0.5, border.minY() + 0.5 });
    context.addLineTo({ border.maxX() - 0.5, border.minY() + 0.5 });
    context.addLineTo({ border.maxX() - 0.5, border.maxY() - 0.5 });
    context.addLineTo({ border.minX() + 0.5, border.maxY() - 0.5 });
    context.addLineTo({ border.minX() + 0.5, border.minY() + 0.5 });
    context.strokePath();
}
