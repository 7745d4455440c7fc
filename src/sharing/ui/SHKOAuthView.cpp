/*
 * Drives the web screen on which the user authorises the app. setUp() adds a Cancel button,
 * installs a web view with this view as its delegate and loads the authorisation page. Every
 * request the web view is about to load passes through shouldStartLoadWithRequest(), which
 * compares it with the delegate's callback address; on a match the load is blocked and the query
 * parameters go to reportSuccess(). Load events start and stop the spinner, finished loads are
 * checked for a PIN page, and failed loads are filtered before reportFailure(). Success lets go of
 * the delegate so it is told once; failure and Cancel keep it.
 */
#include "sharing/ui/SHKOAuthView.h"

#include "platform/foundation/String.h"
#include "platform/foundation/URLError.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/WebPage.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKOAuthViewDelegate.h"

#include <algorithm>

namespace {

char asciiLower(char character)
{
    // Only the ASCII letters A to Z are folded, so the result does not depend on the locale; every
    // other byte passes unchanged.
    return (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a') : character;
}

bool equalIgnoringASCIICase(std::string_view first, std::string_view second)
{
    // The sizes are compared first because the three-iterator std::equal reads as many characters
    // from the second view as the first one has.
    return first.size() == second.size()
        && std::equal(first.begin(), first.end(), second.begin(), [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

// Loads that replace one another, refused redirects and missing files are not failures of the login.
bool isIgnoredLoadError(const fnd::Error& error)
{
    auto code = error.code();
    return code == fnd::URLError::Cancelled || code == ui::WebView::frameLoadInterruptedError || code == fnd::URLError::FileDoesNotExist;
}

}

SHKOAuthViewDelegate::~SHKOAuthViewDelegate() = default;

std::shared_ptr<SHKOAuthView> SHKOAuthView::createWithURLDelegate(fnd::Ref<fnd::URL> authorizeURL, std::shared_ptr<SHKOAuthViewDelegate> delegate)
{
    auto view = std::make_shared<SHKOAuthView>();
    view->setUp(std::move(authorizeURL), std::move(delegate));
    return view;
}

SHKOAuthView::SHKOAuthView() = default;

SHKOAuthView::~SHKOAuthView()
{
    // The web view is also held as this controller's view, so its delegate is cleared before this
    // object goes.
    if (m_webView)
        m_webView->setDelegate(nullptr);
}

void SHKOAuthView::setUp(fnd::Ref<fnd::URL> authorizeURL, std::shared_ptr<SHKOAuthViewDelegate> delegate)
{
    navigationItem()->setLeftBarButtonItem(
        ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Cancel, ui::Action::to(this, "cancel", &SHKOAuthView::cancel)),
        false);
    m_delegate = std::move(delegate);

    m_webView = ui::WebView::create();
    // The aliasing shared_ptr shares ownership with this view's own control block while pointing
    // at its WebViewDelegate base.
    m_webView->setDelegate(std::shared_ptr<ui::WebViewDelegate>(sharedAs<SHKOAuthView>(), this));
    m_webView->setScalesPageToFit(true);
    m_webView->setDataDetectorTypes(0);
    setView(m_webView);
    // The load comes last, so the very first request already finds the delegate set and is checked
    // for the callback.
    m_webView->loadRequest(fnd::URLRequest(std::move(authorizeURL)));
}

void SHKOAuthView::cancel()
{
    // Keeps the view alive through the delegate's callback and the dismissal, even if either drops
    // every other reference to it.
    auto protectedThis = sharedAs<SHKOAuthView>();
    if (auto delegate = m_delegate)
        delegate->tokenAuthorizeCancelledView(*this);
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
}

void SHKOAuthView::startSpinner()
{
    // The spinner is made and put in the right bar slot once; later calls only restart its
    // animation.
    if (!m_spinner) {
        m_spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorViewStyle::White);
        m_spinner->setHidesWhenStopped(true);
        navigationItem()->setRightBarButtonItem(ui::BarButtonItem::createWithCustomView(m_spinner), false);
    }
    m_spinner->startAnimating();
}

void SHKOAuthView::stopSpinner()
{
    if (m_spinner)
        m_spinner->stopAnimating();
}

bool SHKOAuthView::isCallbackURL(const fnd::URL& url, const fnd::URL& callback)
{
    std::string_view address = url.absoluteString();
    std::string_view callbackAddress = callback.absoluteString();
    // An empty callback would match every address, so it matches none; an address shorter than the
    // callback cannot begin with it.
    if (callbackAddress.empty() || address.size() < callbackAddress.size())
        return false;
    if (!equalIgnoringASCIICase(address.substr(0, callbackAddress.size()), callbackAddress))
        return false;
    if (address.size() == callbackAddress.size())
        return true;
    // "http://cb.test/done" is not the callback "http://cb.test/do", nor "http://cb.test.example" "http://cb.test".
    constexpr std::string_view separators = "/?#&=";
    return separators.find(callbackAddress.back()) != std::string_view::npos
        || std::string_view("/?#").find(address[callbackAddress.size()]) != std::string_view::npos;
}

fnd::Ref<fnd::Dictionary> SHKOAuthView::queryParametersOf(const fnd::URL& url)
{
    auto query = url.query();
    if (!query)
        return nullptr;
    return parametersOf(*query);
}

// Example: "a=1&b&c=2=3&a=4" gives only a=4, since "b" has no "=", "c=2=3" has two and the later
// "a" overwrites the first. Empty text gives an empty dictionary, and "a=" stores an empty value.
fnd::Ref<fnd::Dictionary> SHKOAuthView::parametersOf(std::string_view text)
{
    auto parameters = fnd::MutableDictionary::create();
    std::string_view rest = text;
    while (true) {
        auto ampersand = rest.find('&');
        auto piece = rest.substr(0, ampersand);
        auto equals = piece.find('=');
        if (equals != std::string_view::npos && piece.find('=', equals + 1) == std::string_view::npos)
            parameters->setObjectForKey(fnd::String::create(piece.substr(equals + 1)), piece.substr(0, equals));
        if (ampersand == std::string_view::npos)
            break;
        // A trailing "&" leaves one empty piece, which has no "=" and is skipped on the next pass.
        rest.remove_prefix(ampersand + 1);
    }
    return parameters;
}

bool SHKOAuthView::shouldStartLoadWithRequest(ui::WebView&, const fnd::URLRequest& request, ui::WebViewNavigationType)
{
    // Without a delegate or a callback address every load goes ahead.
    auto callback = m_delegate ? m_delegate->authorizeCallbackURL() : nullptr;
    if (!callback || !request.url() || !isCallbackURL(*request.url(), *callback))
        return true;

    reportSuccess(queryParametersOf(*request.url()));
    // Returning false stops the web view from requesting the callback address itself.
    return false;
}

void SHKOAuthView::webViewDidStartLoad(ui::WebView&)
{
    startSpinner();
}

void SHKOAuthView::webViewDidFinishLoad(ui::WebView&)
{
    stopSpinner();
    // Checked after each finished load; since a failure keeps the delegate, each later load of
    // such a page reports again.
    if (isShowingPINPage())
        reportFailure(SHK::error("%@", pinPageErrorText));
}

void SHKOAuthView::didFailLoadWithError(ui::WebView&, const fnd::Ref<fnd::Error>& error)
{
    // A nil error is not filtered and reaches the delegate as nil.
    if (error && isIgnoredLoadError(*error))
        return;
    stopSpinner();
    reportFailure(error);
}

void SHKOAuthView::viewDidDisappear(bool animated)
{
    ui::ViewController::viewDidDisappear(animated);
    // The helper learns of the disappearance however the screen was closed, and clears its own
    // record of it.
    SHK::currentHelper().viewWasDismissed();
}

void SHKOAuthView::reportSuccess(const fnd::Ref<fnd::Dictionary>& queryParams)
{
    auto protectedThis = sharedAs<SHKOAuthView>();
    // The delegate is cleared before the call, so a second match on the callback reports nothing.
    auto delegate = std::exchange(m_delegate, nullptr);
    if (delegate)
        delegate->tokenAuthorizeViewDidFinishWithSuccessQueryParamsError(*this, true, queryParams, nullptr);
}

void SHKOAuthView::reportFailure(const fnd::Ref<fnd::Error>& error)
{
    auto protectedThis = sharedAs<SHKOAuthView>();
    if (auto delegate = m_delegate)
        delegate->tokenAuthorizeViewDidFinishWithSuccessQueryParamsError(*this, false, nullptr, error);
}

bool SHKOAuthView::isShowingPINPage() const
{
    auto pinPageHost = m_delegate ? m_delegate->pinPageHost() : std::string();
    auto& page = m_webView->page();
    // The page's current address, which follows redirects, is preferred; the request's address is
    // the fallback.
    auto url = page && page->url() ? page->url() : m_webView->request().url();
    if (pinPageHost.empty() || !url || !equalIgnoringASCIICase(url->host(), pinPageHost))
        return false;
    // The script reads the contents of the PIN element; any non-empty text counts as a shown PIN.
    return !m_webView->stringByEvaluatingJavaScriptFromString(pinPageScript).empty();
}
