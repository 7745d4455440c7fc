/*
 * Loads pages into a headless web view and keeps its history. Each load takes a new number from
 * m_loadNumber; posted tasks and loader reports carry that number and are dropped once a newer
 * load or a cancel has raised it. http and https loads run through a URLConnection with a
 * WebViewLoader, which reports back through offerRedirect, loaderFinished, loaderFailed and
 * loaderRedirectedOutsideTheWeb. Other schemes finish on a later turn of the main run loop.
 * showPage records each page shown and updates the back history.
 */
#include "platform/ui/WebView.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/String.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLError.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebViewLoader.h"

namespace ui {

namespace {

// Builds a WebKitErrorDomain error with the description, plus the failing URL string when a URL is
// given.
fnd::Ref<fnd::Error> webKitError(int64_t code, std::string description, const fnd::Ref<fnd::URL>& url)
{
    auto userInfo = fnd::MutableDictionary::create();
    userInfo->setObjectForKey(fnd::String::create(description), fnd::Error::localizedDescriptionKey);
    if (url)
        userInfo->setObjectForKey(fnd::String::create(url->absoluteString()), fnd::URLError::failingURLStringKey);
    return fnd::Error::create(std::string(WebView::webKitErrorDomain), code, userInfo);
}

// A connection lets go of itself when it ends; dropping the view's hold inside one of its own
// callbacks must not be the last word, so the hold goes on the next turn.
void retire(std::shared_ptr<fnd::URLConnection> connection, bool cancel)
{
    if (!connection)
        return;
    // The lambda owns the connection until it runs. When cancel is false it only holds the
    // reference, releasing it after the current callback returns.
    fnd::RunLoop::main().post([connection = std::move(connection), cancel] {
        if (cancel)
            connection->cancel();
    });
}

}

WebViewDelegate::~WebViewDelegate() = default;

std::shared_ptr<WebView> WebView::create(const gfx::Rect& frame)
{
    return std::make_shared<WebView>(frame);
}

WebView::WebView(const gfx::Rect& frame)
    : View(frame)
{
    setBackgroundColor(gfx::Color::white());
    setClipsToBounds(true);
}

WebView::~WebView()
{
    // The connection is cancelled at once here, without retire, because the view is being
    // destroyed.
    if (m_connection)
        m_connection->cancel();
}

void WebView::loadRequest(const fnd::URLRequest& request)
{
    load(request, WebViewNavigationType::Other);
}

void WebView::reload()
{
    // Nothing happens when no URL has ever been requested.
    if (m_request.url())
        load(m_request, WebViewNavigationType::Reload);
}

void WebView::goBack()
{
    if (!canGoBack())
        return;
    // The entry before the last one; the last entry is the page now shown.
    auto previous = m_history[m_history.size() - 2];
    // showPage reads this flag to pop the history instead of pushing onto it.
    m_goingBack = true;
    load(previous, WebViewNavigationType::BackForward);
    m_goingBack = false;
}

void WebView::clickLink(std::string_view href)
{
    // href is resolved against the shown page's URL, else the request's; with neither it must be
    // absolute. An unparseable href is ignored.
    fnd::Ref<fnd::URL> base = m_page && m_page->url() ? m_page->url() : m_request.url();
    auto url = base ? fnd::URL::create(href, *base) : fnd::URL::create(href);
    if (!url)
        return;
    load(fnd::URLRequest(url), WebViewNavigationType::LinkClicked);
}

void WebView::loadHTMLString(std::string_view html, const fnd::Ref<fnd::URL>& baseURL)
{
    auto url = baseURL ? baseURL : fnd::URL::create("about:blank");
    fnd::URLRequest request(url);
    // Keeps the view alive through delegate callbacks that might drop the last outside reference.
    auto protect = sharedAs<WebView>();
    if (auto delegate = this->delegate(); delegate && !delegate->shouldStartLoadWithRequest(*this, request, WebViewNavigationType::Other))
        return;
    cancelRunningLoad();
    m_request = request;
    uint64_t load = ++m_loadNumber;
    // Keeps isLoading true until the posted finish runs.
    m_localLoadPending = true;
    if (auto delegate = this->delegate())
        delegate->webViewDidStartLoad(*this);
    std::weak_ptr<WebView> weakThis = protect;
    // The HTML is copied into the task; finishLocalLoad drops it if a newer load has started by
    // then.
    fnd::RunLoop::main().post([weakThis, load, html = std::string(html), url] {
        if (auto view = weakThis.lock())
            view->finishLocalLoad(load, html, url);
    });
}

void WebView::load(const fnd::URLRequest& request, WebViewNavigationType type)
{
    auto protect = sharedAs<WebView>();
    if (auto delegate = this->delegate(); delegate && !delegate->shouldStartLoadWithRequest(*this, request, type))
        return;
    cancelRunningLoad();
    m_request = request;
    uint64_t load = ++m_loadNumber;
    if (auto delegate = this->delegate())
        delegate->webViewDidStartLoad(*this);
    // The delegate's start callback may have started or stopped another load, which bumps the
    // number; this load is then abandoned.
    if (load != m_loadNumber)
        return;

    auto url = request.url();
    std::weak_ptr<WebView> weakThis = protect;
    // Posts a task that runs only if the view still exists and no newer load has begun.
    auto later = [weakThis, load](std::function<void(WebView&)> task) {
        fnd::RunLoop::main().post([weakThis, load, task = std::move(task)] {
            auto view = weakThis.lock();
            if (view && view->m_loadNumber == load)
                task(*view);
        });
    };
    std::string scheme = url ? url->scheme() : std::string();
    if (scheme == "http" || scheme == "https") {
        auto loader = std::make_shared<WebViewLoader>(protect, load);
        fnd::URLRequest bounded = request;
        // Caps the response at maximumPageLength (4 MiB).
        bounded.setMaximumResponseLength(maximumPageLength);
        m_connection = fnd::URLConnection::create(bounded, loader);
        // If no connection could be made, control falls through and the load ends with the "can't
        // be shown" error.
        if (m_connection)
            return;
    }
    m_localLoadPending = true;
    if (scheme == "about") {
        // about: URLs show an empty page.
        later([url](WebView& view) { view.finishLocalLoad(view.m_loadNumber, {}, url); });
        return;
    }
    if (scheme == "file") {
        // The path is percent-decoded; when decoding fails, the raw path is used.
        auto path = fnd::PercentEscaping::removingPercentEscapes(url->path()).value_or(url->path());
        auto data = fnd::FileManager::contentsOfFile(path);
        if (!data) {
            later([url](WebView& view) { view.fail(fnd::URLError::create(fnd::URLError::FileDoesNotExist, url.get())); });
            return;
        }
        later([url, html = std::string(data->asStringView())](WebView& view) { view.finishLocalLoad(view.m_loadNumber, html, url); });
        return;
    }
    later([url](WebView& view) { view.fail(webKitError(cannotShowURLError, "The URL can't be shown", url)); });
}

void WebView::cancelRunningLoad()
{
    // Only a running load is cancelled, so the delegate hears of a cancel only when something was
    // actually running.
    if (!isLoading())
        return;
    // Taken before the state is reset so the Cancelled error names the abandoned URL.
    auto failing = m_request.url();
    retire(std::move(m_connection), true);
    m_connection.reset();
    m_localLoadPending = false;
    // Invalidates pending posts and loader reports for the old load.
    ++m_loadNumber;
    if (auto delegate = this->delegate())
        delegate->didFailLoadWithError(*this, fnd::URLError::create(fnd::URLError::Cancelled, failing.get()));
}

void WebView::stopLoading()
{
    // Unlike cancelRunningLoad, this runs unconditionally and tells the delegate nothing.
    retire(std::move(m_connection), true);
    m_connection.reset();
    m_localLoadPending = false;
    ++m_loadNumber;
}

bool WebView::offerRedirect(uint64_t load, const fnd::URLRequest& request)
{
    if (load != m_loadNumber)
        return false;
    auto protect = sharedAs<WebView>();
    auto delegate = this->delegate();
    // With no delegate, every hop is accepted. An accepted hop becomes m_request, so history
    // records the final URL.
    if (!delegate || delegate->shouldStartLoadWithRequest(*this, request, WebViewNavigationType::Other)) {
        m_request = request;
        return true;
    }
    // The refused hop ends the load; what the connection still reports is ignored.
    retire(std::move(m_connection), true);
    m_connection.reset();
    ++m_loadNumber;
    if (auto current = this->delegate())
        current->didFailLoadWithError(*this, webKitError(frameLoadInterruptedError, "Frame load interrupted", request.url()));
    return false;
}

void WebView::loaderRedirectedOutsideTheWeb(uint64_t load, const fnd::URLRequest& request)
{
    if (!offerRedirect(load, request))
        return;
    auto protect = sharedAs<WebView>();
    // Once the hop is accepted, the load ends as a load of that URL would: failing with 101.
    retire(std::move(m_connection), true);
    m_connection.reset();
    ++m_loadNumber;
    fail(webKitError(cannotShowURLError, "The URL can't be shown", request.url()));
}

void WebView::loaderFinished(uint64_t load, int statusCode, const std::string& body, const std::string& encoding)
{
    if (load != m_loadNumber)
        return;
    // No cancel: the connection has already ended on its own.
    retire(std::move(m_connection), false);
    m_connection.reset();
    auto protect = sharedAs<WebView>();
    showPage(std::make_shared<WebPage>(body, m_request.url(), encoding), statusCode);
    if (auto delegate = this->delegate())
        delegate->webViewDidFinishLoad(*this);
}

void WebView::loaderFailed(uint64_t load, const fnd::Ref<fnd::Error>& error)
{
    if (load != m_loadNumber)
        return;
    retire(std::move(m_connection), false);
    m_connection.reset();
    fail(error);
}

void WebView::finishLocalLoad(uint64_t load, std::string html, fnd::Ref<fnd::URL> url)
{
    if (load != m_loadNumber)
        return;
    m_localLoadPending = false;
    auto protect = sharedAs<WebView>();
    // Local pages record status code 0.
    showPage(std::make_shared<WebPage>(html, std::move(url)), 0);
    if (auto delegate = this->delegate())
        delegate->webViewDidFinishLoad(*this);
}

void WebView::fail(const fnd::Ref<fnd::Error>& error)
{
    // Leaves the load number alone; only local pending state is cleared.
    m_localLoadPending = false;
    auto protect = sharedAs<WebView>();
    if (auto delegate = this->delegate())
        delegate->didFailLoadWithError(*this, error);
}

void WebView::showPage(std::shared_ptr<WebPage> page, int statusCode)
{
    m_page = std::move(page);
    // Every page shown is recorded, whether reached by a new load or by going back.
    m_shownPages.push_back({ m_page->url() ? m_page->url()->absoluteString() : std::string(), m_page->title(), statusCode });
    if (!m_goingBack)
        m_history.push_back(m_request);
    else if (!m_history.empty())
        m_history.pop_back();
    setNeedsDisplay();
}

std::string WebView::stringByEvaluatingJavaScriptFromString(std::string_view script) const
{
    return m_page ? m_page->evaluateScript(script) : std::string();
}

void WebView::drawRect(gfx::GraphicsContext& context, const gfx::Rect&)
{
    if (!m_page)
        return;
    // Title in bold 17 at the top of an 8-point inset, then the page text in 14 below it. The text
    // is skipped when the title fills the area.
    auto area = bounds().insetBy(8, 8);
    double y = area.minY();
    auto title = m_page->title();
    if (!title.empty()) {
        auto font = gfx::Font::boldSystemFont(17);
        auto size = context.drawText(title, { area.minX(), y, area.width(), area.maxY() - y }, font, gfx::Color::black());
        y += size.height + 8;
    }
    auto text = m_page->text();
    if (y < area.maxY())
        context.drawText(text, { area.minX(), y, area.width(), area.maxY() - y }, gfx::Font::systemFont(14), gfx::Color::grey(0.2));
}

void WebView::collectPressTargets(PressTargets& targets)
{
    if (!m_page)
        return;
    std::weak_ptr<WebView> weakThis = sharedAs<WebView>();
    for (auto& link : m_page->links()) {
        // Links without text cannot be pressed by text, so they are skipped.
        if (link.text.empty())
            continue;
        PressTarget target;
        target.kind = PressTarget::Kind::Button;
        target.texts = { link.text };
        target.description = "link \"" + link.text + "\"";
        // The weak pointer keeps a stored target from holding the view alive.
        target.press = [weakThis, href = link.href] {
            if (auto view = weakThis.lock())
                view->clickLink(href);
        };
        targets.push_back(std::move(target));
    }
}

std::string WebView::treeAttributes() const
{
    std::string text = "url=\"" + (m_request.url() ? m_request.url()->absoluteString() : std::string()) + "\"";
    if (m_page)
        text += " title=\"" + m_page->title() + "\"";
    if (isLoading())
        text += " loading";
    return text;
}

}
