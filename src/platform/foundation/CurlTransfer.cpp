/*
 * Runs one HTTP or HTTPS request through libcurl and reports it to a TransferSink. create() checks
 * the URL and configures an easy handle. The code that runs the handle then calls complete() with
 * libcurl's result, or completeWithTimeout() when a deadline passes. While the transfer runs,
 * libcurl calls the header, body and progress callbacks. These parse the status lines and fields,
 * announce the final response once, enforce size limits and note activity for the idle timeout. A
 * refusal inside a callback is stored in m_abortError and returned as a zero count, which stops
 * libcurl; complete() then reports the stored error. report() lets the sink hear of the end at
 * most once.
 */
#include "platform/foundation/CurlTransfer.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/CurlLibrary.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/String.h"
#include "platform/foundation/URLError.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <new>

namespace fnd {

namespace {

const CurlLibrary& curl()
{
    return CurlLibrary::shared();
}

// A refused redirect hands its body on; anything bigger than this is cut.
constexpr size_t maximumRedirectBody = 1 << 20;
// The status lines and header fields of one transfer, interim responses included; real servers
// send a few kilobytes.
constexpr size_t maximumHeaderBytes = 256 << 10;
// Time is given for a body to send at this rate (bytes a second) beyond the deadline, so that a
// picture going out over a poor mobile link still arrives.
constexpr double slowestUploadRate = 2048;

std::string_view trimmed(std::string_view text)
{
    // Only spaces and tabs are trimmed from the front. CR and LF are also trimmed from the back,
    // because libcurl hands over header lines with their line ending.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::string headerText(std::string_view text)
{
    // Field text that is not valid UTF-8 is sanitised rather than rejected, so a stray byte from a
    // server does not end the transfer.
    return unicode::isValidUTF8(text) ? std::string(text) : unicode::sanitizedUTF8(text);
}

const std::string& defaultUserAgent()
{
    // Built once per process from the main bundle's name and version, with the defaults in the
    // code used for any missing key.
    static const std::string agent = [] {
        auto bundle = Bundle::main();
        auto name = bundle->infoDictionary()->stringForKey("CFBundleName").value_or("Brenzo");
        auto version = bundle->infoDictionary()->stringForKey("CFBundleVersion").value_or("1.0");
        return name + "/" + version;
    }();
    return agent;
}

int64_t urlErrorCode(CURLcode result)
{
    // Results not listed below become URLError::Unknown.
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLError::UnsupportedURL;
    case CURLE_URL_MALFORMAT:
        return URLError::BadURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLError::CannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return URLError::CannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return URLError::TimedOut;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return URLError::NetworkConnectionLost;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return URLError::ServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
        return URLError::SecureConnectionFailed;
    case CURLE_SSL_CERTPROBLEM:
        return URLError::ClientCertificateRejected;
    case CURLE_BAD_CONTENT_ENCODING:
        return URLError::CannotDecodeContentData;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return URLError::BadServerResponse;
    case CURLE_LOGIN_DENIED:
        return URLError::UserAuthenticationRequired;
    case CURLE_TOO_MANY_REDIRECTS:
        return URLError::HTTPTooManyRedirects;
    case CURLE_ABORTED_BY_CALLBACK:
        return URLError::Cancelled;
    default:
        return URLError::Unknown;
    }
}

}

TransferSink::~TransferSink() = default;

void CurlTransfer::initializeLibrary()
{
    static std::once_flag once;
    // call_once runs libcurl's global initialisation once, even when the first transfers start on
    // several threads at the same time.
    std::call_once(once, [] { curl().globalInit(CURL_GLOBAL_ALL); });
}

bool CurlTransfer::isRedirectStatus(int statusCode)
{
    // Only these statuses are treated as redirects; 300 and 304 are delivered as ordinary
    // responses.
    return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 || statusCode == 308;
}

CurlTransfer::SteadyTime CurlTransfer::deadlineForLoad(const URLRequest& request, SteadyTime start)
{
    // Each byte of body adds time at slowestUploadRate. A 1 MiB body adds 1048576 / 2048 = 512
    // seconds, so a 60-second deadline interval becomes 572 seconds.
    double bodyLength = request.httpBody() ? double(request.httpBody()->length()) : 0;
    // Capped, so that a huge interval cannot overflow the clock's arithmetic: a year is for ever here.
    double seconds = std::clamp(request.deadlineInterval() + bodyLength / slowestUploadRate, 0.0, 365.0 * 24 * 60 * 60);
    return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

std::unique_ptr<CurlTransfer> CurlTransfer::create(const URLRequest& request, std::shared_ptr<TransferSink> sink, Ref<Error>* error)
{
    auto transfer = std::make_unique<CurlTransfer>(request, std::move(sink));
    // A transfer that fails configuration is destroyed here, and its destructor frees whatever
    // configure already created.
    if (!transfer->configure(error))
        return nullptr;
    return transfer;
}

CurlTransfer::CurlTransfer(const URLRequest& request, std::shared_ptr<TransferSink> sink)
    : m_request(request)
    , m_sink(std::move(sink))
{
}

CurlTransfer::~CurlTransfer()
{
    // m_handle stays null when configure refused the URL. The header list may also be null, which
    // libcurl's slist free accepts.
    if (m_handle)
        curl().easyCleanup(m_handle);
    curl().slistFreeAll(m_headerList);
}

bool CurlTransfer::configure(Ref<Error>* error)
{
    const auto& url = m_request.url();
    // The error is filled in only when the caller passed somewhere to put it.
    auto refuse = [&](int64_t code) {
        if (error)
            *error = URLError::create(code, url.get());
        return false;
    };
    if (!url)
        return refuse(URLError::BadURL);
    // The scheme and host are checked before libcurl is touched, so a bad URL costs no handle.
    if (url->scheme() != "http" && url->scheme() != "https")
        return refuse(URLError::UnsupportedURL);
    if (url->host().empty())
        return refuse(URLError::BadURL);

    initializeLibrary();
    m_handle = curl().easyInit();
    if (!m_handle)
        return refuse(URLError::Unknown);
    CURL* handle = m_handle;
    // libcurl writes its message into this buffer, which must hold CURL_ERROR_SIZE bytes and stay
    // in place while the handle lives. Zero-filling it makes an unused buffer read as an empty
    // message.
    m_errorText.assign(CURL_ERROR_SIZE, '\0');

    curl().easySetopt(handle, CURLOPT_URL, url->absoluteString().c_str());
    curl().easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which matters when several threads run
    // transfers.
    curl().easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    // libcurl does not follow redirects. finishHeaders keeps the redirect response instead, and
    // complete() hands it on in the outcome.
    curl().easySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl().easySetopt(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // A proxy's CONNECT response never reaches the header callback, so the first status line seen
    // is the server's.
    curl().easySetopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl().easySetopt(handle, CURLOPT_ERRORBUFFER, m_errorText.data());
    // Stores this transfer in the handle, so code that gets the handle back from libcurl can find
    // the transfer.
    curl().easySetopt(handle, CURLOPT_PRIVATE, this);

    for (auto& [name, value] : m_request.allHTTPHeaderFields().entries()) {
        // "Name;" is libcurl's way of sending a field with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        m_headerList = curl().slistAppend(m_headerList, line.c_str());
    }
    // Bodies go out at once instead of waiting for a "100 Continue".
    if (!m_request.valueForHTTPHeaderField("Expect"))
        m_headerList = curl().slistAppend(m_headerList, "Expect:");
    curl().easySetopt(handle, CURLOPT_HTTPHEADER, m_headerList);
    if (!m_request.valueForHTTPHeaderField("User-Agent"))
        curl().easySetopt(handle, CURLOPT_USERAGENT, defaultUserAgent().c_str());
    if (!m_request.valueForHTTPHeaderField("Accept-Encoding"))
        curl().easySetopt(handle, CURLOPT_ACCEPT_ENCODING, "");

    const std::string& method = m_request.httpMethod();
    if (auto body = m_request.httpBody())
        m_bodyBytes.assign(body->asStringView());
    bool hasBody = m_request.httpBody() != nullptr;
    // HEAD asks for no body. POST, or any method that has a body (a PUT, say), sends the body as
    // post fields, with the method name set explicitly unless it is POST. Other methods without a
    // body (DELETE, say) are set by name, and GET is libcurl's default.
    if (method == "HEAD") {
        curl().easySetopt(handle, CURLOPT_NOBODY, 1L);
    } else if (method == "POST" || hasBody) {
        // Setting the size explicitly keeps a body containing zero bytes from being cut short, and
        // lets an empty body send a length of 0.
        curl().easySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_bodyBytes.size()));
        curl().easySetopt(handle, CURLOPT_POSTFIELDS, m_bodyBytes.data());
        if (method != "POST")
            curl().easySetopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
        curl().easySetopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    if (m_request.httpShouldHandleCookies()) {
        // Holding the storage keeps it alive for as long as this transfer.
        m_cookies = HTTPCookieStorage::shared();
        m_cookies->attachToTransfer(handle);
    }

    double timeout = m_request.timeoutInterval() > 0 ? m_request.timeoutInterval() : URLRequest::defaultTimeoutInterval;
    m_idleTimeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeout));
    // At least 1 ms, because 0 would mean libcurl's own default connect timeout: a timeout of
    // 0.0004 seconds truncates to 0 and is raised to 1.
    curl().easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, long(timeout * 1000)));
    // Activity is noted first, so the deadline and the idle timer count from the same moment.
    noteActivity();
    m_deadline = deadlineForLoad(m_request, m_lastActivity);

    curl().easySetopt(handle, CURLOPT_HEADERDATA, this);
    // The unary + turns each capture-less lambda into a plain function pointer, which libcurl's C
    // variadic setopt needs.
    curl().easySetopt(handle, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* transfer) -> size_t {
        return static_cast<CurlTransfer*>(transfer)->receiveHeaderLine(std::string_view(data, size * count));
    });
    curl().easySetopt(handle, CURLOPT_WRITEDATA, this);
    curl().easySetopt(handle, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* transfer) -> size_t {
        return static_cast<CurlTransfer*>(transfer)->receiveBody(data, size * count);
    });
    // Turning progress on is what makes libcurl call the function below. That lets a long upload
    // with no bytes coming back still count as active; the function always answers 0, so it never
    // aborts.
    curl().easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl().easySetopt(handle, CURLOPT_XFERINFODATA, this);
    curl().easySetopt(handle, CURLOPT_XFERINFOFUNCTION, +[](void* data, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) -> int {
        auto* transfer = static_cast<CurlTransfer*>(data);
        // libcurl calls this even when nothing has moved, so only a change in either count counts
        // as activity.
        if (downloaded != transfer->m_lastDownloaded || uploaded != transfer->m_lastUploaded) {
            transfer->m_lastDownloaded = downloaded;
            transfer->m_lastUploaded = uploaded;
            transfer->noteActivity();
        }
        return 0;
    });
    return true;
}

// libcurl's callbacks answer the bytes they took; any other count ends the transfer. Nothing may
// be thrown through libcurl, so running out of memory ends it too.
size_t CurlTransfer::receiveHeaderLine(std::string_view line)
{
    noteActivity();
    try {
        return takeHeaderLine(line) ? line.size() : 0;
    } catch (const std::bad_alloc&) {
        abortWith(URLError::NotEnoughMemory);
        return 0;
    }
}

size_t CurlTransfer::receiveBody(const char* data, size_t size)
{
    noteActivity();
    try {
        return takeBody(data, size) ? size : 0;
    } catch (const std::bad_alloc&) {
        abortWith(URLError::NotEnoughMemory);
        return 0;
    }
}

bool CurlTransfer::abortWith(int64_t urlErrorCode)
{
    // The first abort error is kept; later ones do not replace it.
    if (!m_abortError)
        m_abortError = URLError::create(urlErrorCode, m_request.url().get());
    // Always false, so callers can return abortWith(...) directly as their refusal.
    return false;
}

bool CurlTransfer::takeHeaderLine(std::string_view line)
{
    // Counted over every response of the transfer, interim ones included, and never reset.
    m_headerBytes += line.size();
    if (m_headerBytes > maximumHeaderBytes)
        return abortWith(URLError::BadServerResponse);
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim response (100 Continue) or the final one.
        auto space = line.find(' ');
        int status = 0;
        if (space != std::string_view::npos) {
            auto code = line.substr(space + 1);
            std::from_chars(code.data(), code.data() + code.size(), status);
        }
        m_statusCode = status;
        // Fields that came with an interim response are discarded.
        m_responseHeaders = HTTPHeaderFields();
        m_headersComplete = false;
        return true;
    }
    std::string_view content = trimmed(line);
    // The blank line that ends a header block.
    if (content.empty())
        return finishHeaders();
    // The raw line is checked here, because content has already lost its leading whitespace.
    if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete continuation line belongs to the field before it.
        if (!m_responseHeaders.isEmpty()) {
            auto last = m_responseHeaders.entries().back();
            m_responseHeaders.set(last.first, last.second + " " + headerText(content));
        }
        return true;
    }
    auto colon = content.find(':');
    // A line without a colon is skipped, not treated as an error.
    if (colon == std::string_view::npos)
        return true;
    m_responseHeaders.add(headerText(trimmed(content.substr(0, colon))), headerText(trimmed(content.substr(colon + 1))));
    return true;
}

bool CurlTransfer::declaresBodyOverLimit() const
{
    // A body that arrives encoded says nothing of its decoded length; it is counted as it comes.
    if (m_request.httpMethod() == "HEAD" || m_statusCode == 204 || m_statusCode == 304 || m_responseHeaders.contains("Content-Encoding"))
        return false;
    auto length = m_responseHeaders.value("Content-Length");
    if (!length)
        return false;
    uint64_t declared = 0;
    // With a limit of 1000000, "Content-Length: 5000000" is refused here. An unreadable value such
    // as "abc" is not, and is left to the counting in takeBody.
    auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), declared);
    // A length too long to read is over any limit too.
    return error == std::errc::result_out_of_range || (error == std::errc() && declared > m_request.maximumResponseLength());
}

bool CurlTransfer::finishHeaders()
{
    // Interim 1xx statuses, and an unread status of 0, do not finish the headers. A second call
    // after the headers are complete does nothing, so takeBody and complete can both call this.
    if (m_headersComplete || m_statusCode < 200)
        return true;
    m_headersComplete = true;
    auto response = std::make_shared<HTTPURLResponse>(m_request.url(), m_statusCode, m_responseHeaders);
    // A redirect status without a Location field is delivered to the sink as the final response.
    if (isRedirectStatus(m_statusCode) && response->valueForHTTPHeaderField("Location")) {
        m_redirectResponse = std::move(response);
        return true;
    }
    // Refused before a byte of it is read.
    if (declaresBodyOverLimit())
        return abortWith(URLError::DataLengthExceedsMaximum);
    m_sink->transferReceivedResponse(response);
    return true;
}

bool CurlTransfer::takeBody(const char* data, size_t size)
{
    // Headers not yet ended by a blank line are finished by the first body bytes.
    if (!m_headersComplete && !finishHeaders())
        return false;
    if (m_redirectResponse) {
        // room falls to 0 once 1 MiB is stored. Further bytes are still reported as taken, so the
        // transfer runs on, but they are dropped.
        size_t room = maximumRedirectBody - std::min(maximumRedirectBody, m_redirectBody.size());
        m_redirectBody.insert(m_redirectBody.end(), data, data + std::min(size, room));
        return true;
    }
    // Counted as it arrives, after any content decoding: a small compressed reply may inflate to
    // gigabytes.
    m_bodyLength += size;
    // The chunk that crosses the limit is counted but never reaches the sink.
    if (m_bodyLength > m_request.maximumResponseLength())
        return abortWith(URLError::DataLengthExceedsMaximum);
    // Zero-length chunks are not passed on to the sink.
    if (size)
        m_sink->transferReceivedData(std::vector<uint8_t>(data, data + size));
    return true;
}

Ref<Error> CurlTransfer::errorForResult(int curlResult, std::string detail) const
{
    auto result = static_cast<CURLcode>(curlResult);
    auto error = URLError::create(urlErrorCode(result), m_request.url().get());
    // The detail is taken in this order: the caller's text, then libcurl's error buffer, then
    // libcurl's general message for the code.
    if (detail.empty())
        detail = m_errorText.c_str();
    if (detail.empty())
        detail = curl().easyStrerror(result);
    // The user info is copied to add NSDebugDescription, while the domain and code are kept.
    auto userInfo = as<MutableDictionary>(error->userInfo()->mutableCopy());
    userInfo->setObjectForKey(String::create(headerText(detail)), "NSDebugDescription");
    return Error::create(error->domain(), error->code(), userInfo);
}

void CurlTransfer::complete(int curlResult)
{
    TransferSink::Outcome outcome;
    // A stored abort error comes first, because libcurl's own result after a refused callback only
    // says that the write failed.
    if (m_abortError) {
        outcome.error = m_abortError;
    } else if (curlResult != CURLE_OK) {
        outcome.error = errorForResult(curlResult);
    } else if (!m_headersComplete) {
        // The transfer ended without a finished header block, so the status libcurl recorded is
        // used if none was read.
        if (m_statusCode < 200) {
            long status = 0;
            curl().easyGetinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
            m_statusCode = int(status);
        }
        bool goesOn = false;
        // finishHeaders allocates and calls the sink, so running out of memory is caught here as
        // it is in the callbacks.
        try {
            goesOn = m_statusCode >= 200 && finishHeaders();
        } catch (const std::bad_alloc&) {
            abortWith(URLError::NotEnoughMemory);
        }
        // A status that is still below 200, or a refusal from finishHeaders, ends in an error
        // instead of a response.
        if (!goesOn)
            outcome.error = m_abortError ? m_abortError : URLError::create(URLError::BadServerResponse, m_request.url().get());
    }
    // A redirect is handed on only when nothing failed; its body is moved out into the outcome.
    if (!outcome.error && m_redirectResponse) {
        outcome.redirectResponse = m_redirectResponse;
        outcome.redirectBody = std::move(m_redirectBody);
    }
    report(std::move(outcome));
}

void CurlTransfer::completeWithTimeout()
{
    // The timeout counts as idle when the idle limit fell due no later than the deadline. Last
    // activity at 10 s with a 60-second idle limit gives 70 s; against a deadline at 50 s, the
    // deadline came first.
    bool idle = m_lastActivity + m_idleTimeout <= m_deadline;
    TransferSink::Outcome outcome;
    outcome.error = errorForResult(CURLE_OPERATION_TIMEDOUT, idle ? "no traffic for the request's time-out interval" : "the load reached its deadline");
    report(std::move(outcome));
}

void CurlTransfer::report(TransferSink::Outcome&& outcome)
{
    // A second ending, such as complete() arriving after a timeout, is ignored.
    if (m_reported)
        return;
    m_reported = true;
    m_sink->transferFinished(std::move(outcome));
}

}
