/*
 * Sends one request to the service and turns its answer into a result or an error for the
 * delegate. connect puts the parameters into the address, and for POST also into a multipart body,
 * then starts a connection whose reports reach the request through FBRequestConnection, which
 * holds it only weakly. Received bytes gather in m_responseText until the load finishes.
 * handleResponseData then parses them as JSON and turns error-shaped answers and statuses of 400
 * or more into errors. Every change of m_state goes through setState, which announces it under the
 * "state" key so observers can follow loading, completion and failure.
 */
#include "services/facebook/FBRequest.h"

#include "json/JsonCodec.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/String.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLConnectionDelegate.h"
#include "platform/foundation/URLError.h"
#include "platform/graphics/Image.h"

#include <new>

namespace {

// The key under which setState announces changes; an observer must register under this same text
// to be told.
constexpr std::string_view stateKey = "state";
constexpr std::string_view crlf = "\r\n";

// Carries the connection's reports to the request without keeping the request alive: a request
// that goes away cancels its connection.
class FBRequestConnection final : public fnd::URLConnectionDelegate {
public:
    explicit FBRequestConnection(std::weak_ptr<FBRequest> request)
        : m_request(std::move(request))
    {
    }

    void didReceiveResponse(fnd::URLConnection&, const fnd::Ref<fnd::HTTPURLResponse>& response) override
    {
        // Each report first tries to lock the request; once the request is gone, the report is
        // dropped instead of reaching a destroyed object.
        if (auto request = m_request.lock())
            request->didReceiveResponse(response);
    }
    void didReceiveData(fnd::URLConnection&, const fnd::Ref<fnd::Data>& data) override
    {
        // A null data reference is skipped, so the request's didReceiveData is always given a real
        // buffer.
        if (auto request = m_request.lock(); request && data)
            request->didReceiveData(*data);
    }
    void didFinishLoading(fnd::URLConnection&) override
    {
        if (auto request = m_request.lock())
            request->didFinishLoading();
    }
    void didFailWithError(fnd::URLConnection&, const fnd::Ref<fnd::Error>& error) override
    {
        if (auto request = m_request.lock())
            request->didFailLoading(error);
    }

private:
    std::weak_ptr<FBRequest> m_request;
};

// Images and raw data can only travel as file parts of a POST body; every other value travels as
// text.
bool isFileValue(const fnd::Id& value)
{
    return fnd::is<gfx::Image>(value) || fnd::is<fnd::Data>(value);
}

// Strings give their UTF-8 text; any other value, such as a number, is written out through its
// description.
std::string textOf(const fnd::Id& value)
{
    if (auto string = fnd::as<fnd::String>(value))
        return string->utf8();
    return fnd::descriptionOf(value);
}

// Error codes may arrive as a JSON number or as text; any other kind gives no value, and the
// caller falls back to the generic code.
std::optional<int64_t> integerOf(const fnd::Id& value)
{
    if (auto number = fnd::as<fnd::Number>(value))
        return number->longLongValue();
    if (auto string = fnd::as<fnd::String>(value))
        return string->longLongValue();
    return std::nullopt;
}

// User info for errors this code builds itself, in the same "error_msg" shape that the service's
// own errors use.
fnd::Ref<fnd::Dictionary> errorMessage(std::string_view message)
{
    return fnd::Dictionary::create({ { fnd::String::create("error_msg"), fnd::String::create(message) } });
}

}

std::shared_ptr<FBRequest> FBRequest::getRequestWithParams(fnd::Ref<fnd::MutableDictionary> params, std::string httpMethod,
    std::weak_ptr<FBRequestDelegate> delegate, std::string requestURL)
{
    return std::make_shared<FBRequest>(std::move(params), std::move(httpMethod), std::move(delegate), std::move(requestURL));
}

// A null parameter dictionary is replaced by an empty one, so later forEachEntry calls never see
// null.
FBRequest::FBRequest(fnd::Ref<fnd::MutableDictionary> params, std::string httpMethod, std::weak_ptr<FBRequestDelegate> delegate, std::string requestURL)
    : m_delegate(std::move(delegate))
    , m_url(std::move(requestURL))
    , m_httpMethod(std::move(httpMethod))
    , m_params(params ? std::move(params) : fnd::MutableDictionary::create())
{
}

// A request destroyed in mid-load stops its connection; the connection's delegate holds the
// request only weakly, so nothing more could reach it anyway.
FBRequest::~FBRequest()
{
    if (m_connection)
        m_connection->cancel();
}

// Escapes the reserved URL characters, including "&", "=" and "%", so a value such as "a&b=c"
// cannot split into extra pairs: it becomes "a%26b%3Dc".
std::string FBRequest::escapeValue(std::string_view value)
{
    return fnd::PercentEscaping::addingPercentEscapes(value, "", "!*'();:@&=+$,/?%#[]");
}

std::string FBRequest::serializeURL(std::string_view baseURL, const fnd::Ref<fnd::Dictionary>& params, std::string_view httpMethod)
{
    auto base = fnd::URL::create(baseURL);
    std::string separator = base && base->query() ? "&" : "?";
    std::string pairs;
    if (params) {
        params->forEachEntry([&](const fnd::Id& key, const fnd::Id& value, bool&) {
            if (isFileValue(value)) {
                // Under GET a file is only logged and dropped; the request still goes out without
                // it.
                if (httpMethod == "GET")
                    fnd::Log::write("can not use GET to upload a file");
                return;
            }
            if (!pairs.empty())
                pairs += '&';
            pairs += textOf(key) + "=" + escapeValue(textOf(value));
        });
    }
    return std::string(baseURL) + separator + pairs;
}

// Builds a multipart/form-data body: all text parts first, then all file parts. Each part follows
// a delimiter line, and the closing delimiter comes after the last part.
fnd::Ref<fnd::Data> FBRequest::generatePostBody() const
{
    auto body = fnd::Data::createMutable();
    std::vector<std::string> textParts;
    std::vector<std::pair<std::string, fnd::Id>> fileParts;
    m_params->forEachEntry([&](const fnd::Id& key, const fnd::Id& value, bool&) {
        if (isFileValue(value))
            fileParts.emplace_back(textOf(key), value);
        else
            textParts.push_back("Content-Disposition: form-data; name=\"" + textOf(key) + "\"\r\n\r\n" + textOf(value));
    });

    // Delimiters after a part start with CRLF to end that part's content; the opening line written
    // below has no leading CRLF because it begins the body.
    std::string delimiter = std::string(crlf) + "--" + std::string(boundary) + std::string(crlf);
    std::string closingDelimiter = std::string(crlf) + "--" + std::string(boundary) + "--" + std::string(crlf);
    size_t partCount = textParts.size() + fileParts.size();
    size_t written = 0;
    // endPart counts the parts written and uses the closing delimiter only after the last one.
    // With two parts, the first gets the plain delimiter; the second reaches written == 2 ==
    // partCount and gets the closing one.
    auto endPart = [&] { body->append(++written == partCount ? closingDelimiter : delimiter); };

    body->append("--" + std::string(boundary) + std::string(crlf));
    for (auto& part : textParts) {
        body->append(part);
        endPart();
    }
    for (auto& [name, value] : fileParts) {
        body->append("Content-Disposition: form-data; filename=\"" + name + "\"\r\n");
        // Images are sent as PNG; when no PNG representation can be made, the part keeps its
        // headers but has no content.
        if (auto image = fnd::as<gfx::Image>(value)) {
            body->append(std::string_view("Content-Type: image/png\r\n\r\n"));
            if (auto png = image->pngRepresentation())
                body->append(png->span());
        } else {
            body->append(std::string_view("Content-Type: content/unknown\r\n\r\n"));
            // The value must be data here, because isFileValue admits only images and data.
            body->append(fnd::as<fnd::Data>(value)->span());
        }
        endPart();
    }
    // Without any part the opening delimiter would be left dangling: close the body all the same.
    if (!partCount)
        body->append(closingDelimiter);
    return body;
}

// The delegate is told first, so it sees the loading call even when creating the connection then
// fails. The self reference keeps the request alive through delegate and observer calls that may
// drop its last outside owner.
void FBRequest::connect()
{
    auto protect = shared_from_this();
    if (auto delegate = this->delegate())
        delegate->requestLoading(*this);

    auto address = fnd::URL::create(serializeURL(m_url, m_params, m_httpMethod));
    fnd::URLRequest request(address, fnd::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, timeoutInterval);
    // The argument order is value first, then header name.
    request.setValueForHTTPHeaderField(userAgent, "User-Agent");
    request.setHTTPMethod(m_httpMethod);
    // Another site's answer is not the service's.
    request.setAllowsRedirectsToOtherOrigins(false);
    // Under POST the text parameters travel both in the address and in the body, because
    // serializeURL adds them whatever the method.
    if (m_httpMethod == "POST") {
        request.setValueForHTTPHeaderField("multipart/form-data; boundary=" + std::string(boundary), "Content-Type");
        request.setHTTPBody(generatePostBody());
    }
    // The connection gets a new FBRequestConnection that holds the request only weakly, so the
    // connection does not keep the request alive.
    m_connection = fnd::URLConnection::create(request, std::make_shared<FBRequestConnection>(weak_from_this()));
    // No connection means the request could not be started. It fails at once and ends in
    // StateError, never in StateLoading.
    if (!m_connection) {
        failWithError(fnd::Error::withDescription(std::string(errorDomain), genericErrorCode, "Bad request address"));
        return;
    }
    setState(StateLoading);
}

// Each response restarts the buffer, so bytes from an earlier response are discarded. The status
// code is kept for handleResponseData and is 0 when there is no response.
void FBRequest::didReceiveResponse(const fnd::Ref<fnd::HTTPURLResponse>& response)
{
    m_responseText = fnd::Data::createMutable();
    m_statusCode = response ? response->statusCode() : 0;
    if (auto delegate = this->delegate())
        delegate->requestDidReceiveResponse(*this, response);
}

// Data may arrive before any response, so the buffer is created when first needed.
void FBRequest::didReceiveData(const fnd::Data& data)
{
    if (!m_responseText)
        m_responseText = fnd::Data::createMutable();
    m_responseText->append(data.span());
}

// Parses the gathered bytes, or an empty buffer when none came, then lets go of the buffer and the
// connection. The state becomes StateComplete unless handleResponseData has already moved it to
// StateError.
void FBRequest::didFinishLoading()
{
    auto protect = shared_from_this();
    auto reply = m_responseText ? m_responseText : fnd::Data::create();
    handleResponseData(reply);
    m_responseText = nullptr;
    m_connection = nullptr;
    if (m_state != StateError)
        setState(StateComplete);
}

// Buffer and connection are cleared before the error is reported, so the delegate and state
// observers see a finished request.
void FBRequest::didFailLoading(const fnd::Ref<fnd::Error>& error)
{
    auto protect = shared_from_this();
    m_responseText = nullptr;
    m_connection = nullptr;
    failWithError(error);
}

// The delegate hears of the error before the state changes, so state observers, which may release
// the request, run last.
void FBRequest::failWithError(const fnd::Ref<fnd::Error>& error)
{
    if (auto delegate = this->delegate())
        delegate->requestDidFailWithError(*this, error);
    setState(StateError);
}

// The delegate always gets the raw bytes first. Running out of memory while parsing becomes a URL
// error. A body with no service error but a status of 400 or more still fails, with the status as
// the code: 503 gives code 503. m_error is set whether or not anyone wants the result.
void FBRequest::handleResponseData(const fnd::Ref<fnd::Data>& data)
{
    if (auto delegate = this->delegate())
        delegate->requestDidLoadRawResponse(*this, data);

    fnd::Ref<fnd::Error> error;
    fnd::Id result;
    try {
        result = parseJsonResponse(*data, &error);
    } catch (const std::bad_alloc&) {
        error = fnd::URLError::create(fnd::URLError::NotEnoughMemory, fnd::URL::create(m_url).get());
    }
    // An error page that is not one of the service's JSON errors is still a failure.
    if (!error && m_statusCode >= 400)
        error = fnd::Error::withDescription(std::string(errorDomain), m_statusCode, fnd::format("The server answered with status %d", m_statusCode));
    m_error = error;

    auto delegate = this->delegate();
    // With no delegate, or one that does not want the result, nothing more is reported, so
    // didFinishLoading then sets StateComplete even for an error.
    if (!delegate || !delegate->wantsResult())
        return;
    // An error goes through failWithError and leaves StateError; otherwise the delegate gets the
    // parsed value, or the raw data when parsing gave nothing.
    if (error)
        failWithError(error);
    else
        delegate->requestDidLoad(*this, result ? result : fnd::Id(data));
}

// Every error built here uses the class's errorDomain, with the service's dictionary as its user
// info.
fnd::Ref<fnd::Error> FBRequest::formError(int64_t code, fnd::Ref<fnd::Dictionary> userInfo)
{
    return fnd::Error::create(std::string(errorDomain), code, std::move(userInfo));
}

// The bare texts "true" and "false" are handled before JSON parsing: "true" becomes {result:
// "true"} and "false" becomes an error. A dictionary with "error" fails with the generic code. One
// with "error_code" fails with that code ("190" gives 190), or with the generic code when the
// value is unreadable. Both return nothing. A dictionary with only "error_msg" or "error_reason"
// sets the error but is still returned.
fnd::Id FBRequest::parseJsonResponse(const fnd::Data& data, fnd::Ref<fnd::Error>* error)
{
    auto text = data.asStringView();
    if (text == "true")
        return fnd::Dictionary::create({ { fnd::String::create("result"), fnd::String::create("true") } });
    if (text == "false") {
        if (error)
            *error = formError(genericErrorCode, errorMessage("This operation can not be completed"));
        return nullptr;
    }

    JsonCodec codec;
    auto result = codec.objectWithString(fnd::String::create(text));
    if (fnd::is<fnd::Array>(result))
        return result;
    auto dictionary = fnd::as<fnd::Dictionary>(result);
    // Scalars, and anything else the codec gives that is not a dictionary, are returned without an
    // error.
    if (!dictionary)
        return result;
    if (dictionary->objectForKey("error")) {
        if (error)
            *error = formError(genericErrorCode, dictionary);
        return nullptr;
    }
    if (auto code = dictionary->objectForKey("error_code")) {
        if (error)
            *error = formError(integerOf(code).value_or(genericErrorCode), dictionary);
        return nullptr;
    }
    if (error && (dictionary->objectForKey("error_msg") || dictionary->objectForKey("error_reason")))
        *error = formError(genericErrorCode, dictionary);
    return result;
}

// The will/did change notices around the write let observers of "state" react; Facebook::openUrl's
// observer acts only on the did-change notice.
void FBRequest::setState(State state)
{
    willChangeValueForKey(stateKey);
    m_state = state;
    didChangeValueForKey(stateKey);
}
