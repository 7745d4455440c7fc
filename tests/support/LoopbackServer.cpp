#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <strings.h>

namespace brenzo::testing {

namespace {

// A server with a fresh elliptic-curve key and a certificate for 127.0.0.1 signed by that key.
std::unique_ptr<httplib::Server> makeSelfSignedServer()
{
    // EVP_EC_gen makes a P-256 key. Both the key and the certificate are freed by their deleters,
    // even when a later step throws.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    if (!key || !certificate)
        throw std::runtime_error("cannot make a test certificate");
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // The certificate is valid from now for 24 hours.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 60 * 60);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The issuer is set to the subject, and together with signing by the certificate's own key
    // this makes it self-signed.
    X509_set_issuer_name(certificate.get(), name);
    if (!X509_sign(certificate.get(), key.get(), EVP_sha256()))
        throw std::runtime_error("cannot sign a test certificate");
    // The server's context keeps its own references.
    return std::make_unique<httplib::SSLServer>(certificate.get(), key.get());
}

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The parts the HTTP library parsed out of a multipart/form-data request, by name.
std::vector<MultipartPart> partsOf(const httplib::MultipartFormDataMap& files)
{
    std::vector<MultipartPart> parts;
    for (auto& [key, file] : files) {
        MultipartPart part;
        part.name = file.name;
        // An empty filename from the library becomes no filename at all, and the part's headers
        // stay empty.
        if (!file.filename.empty())
            part.filename = file.filename;
        part.contentType = file.content_type;
        part.body = file.content;
        parts.push_back(std::move(part));
    }
    return parts;
}

LoopbackRequest loopbackRequestOf(const httplib::Request& request)
{
    LoopbackRequest result;
    result.method = request.method;
    result.path = request.path;
    result.target = request.target;
    // The query is taken from the raw target, so it keeps its percent escapes, unlike params.
    auto question = request.target.find('?');
    if (question != std::string::npos)
        result.query = request.target.substr(question + 1);
    result.headers.assign(request.headers.begin(), request.headers.end());
    result.body = request.body;
    result.parts = partsOf(request.files);
    result.params = request.params;
    for (auto& match : request.matches)
        result.matches.push_back(match.str());
    return result;
}

void answer(const LoopbackResponse& response, httplib::Response& answered)
{
    answered.status = response.status;
    for (auto& [name, value] : response.headers)
        answered.set_header(name, value);
    answered.body = response.body;
}

// Moves the handler into the lambda, so each route owns its own copy. Every request gets a fresh
// LoopbackResponse, so the status is 200 unless the handler changes it.
httplib::Server::Handler route(LoopbackServer::Handler handler)
{
    return [handler = std::move(handler)](const httplib::Request& request, httplib::Response& answered) {
        LoopbackResponse response;
        handler(loopbackRequestOf(request), response);
        answer(response, answered);
    };
}

}

class LoopbackServer::Implementation {
public:
    explicit Implementation(Transport transport)
        : server(transport == Transport::SelfSignedTLS ? makeSelfSignedServer() : std::make_unique<httplib::Server>())
    {
    }

    std::unique_ptr<httplib::Server> server;
};

std::optional<std::string> LoopbackRequest::header(std::string_view name) const
{
    auto found = std::find_if(headers.begin(), headers.end(), [&](auto& field) {
        // The first field with this name wins. Lengths are compared first because strncasecmp only
        // looks at name.size() characters.
        return field.first.size() == name.size() && ::strncasecmp(field.first.data(), name.data(), name.size()) == 0;
    });
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

std::string LoopbackRequest::param(std::string_view name) const
{
    auto found = params.find(std::string(name));
    // An absent parameter and an empty value both give an empty string.
    return found == params.end() ? std::string() : found->second;
}

void LoopbackResponse::setContent(std::string content, std::string_view contentType)
{
    body = std::move(content);
    // Removes every earlier Content-Type, whatever its case, so only one is sent; a content type
    // that holds a line break leaves none.
    std::erase_if(headers, [](auto& field) { return ::strcasecmp(field.first.c_str(), "Content-Type") == 0; });
    setHeader("Content-Type", contentType);
}

void LoopbackResponse::setHeader(std::string_view name, std::string_view value)
{
    // A field whose name or value holds CR or LF is dropped without notice.
    if (!hasLineBreak(name) && !hasLineBreak(value))
        headers.emplace_back(name, value);
}

void LoopbackResponse::setRedirect(std::string_view location, int redirectStatus)
{
    // A location that holds a line break changes neither the header nor the status.
    if (hasLineBreak(location))
        return;
    setHeader("Location", location);
    // Statuses outside 300–399 become 302: 307 stays, while 200 becomes 302.
    status = redirectStatus >= 300 && redirectStatus < 400 ? redirectStatus : 302;
}

int LoopbackServer::closedPort()
{
    // Binding to port 0 lets the system pick a free loopback port, which getsockname reads back.
    // Closing the socket then leaves nothing listening on that port.
    int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(descriptor);
    return ntohs(address.sin_port);
}

LoopbackServer::LoopbackServer(Transport transport)
    : m_implementation(std::make_unique<Implementation>(transport))
    , m_transport(transport)
{
    auto& server = *m_implementation->server;
    // Binding here rather than in start() makes port() and url() usable before start().
    m_port = server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    // One request per connection: a client's idle kept-alive connection would hold up stop().
    server.set_keep_alive_max_count(1);
    // Recorded after the handler but before the response goes out, so a client that has its answer
    // always finds its request recorded.
    server.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) { record(loopbackRequestOf(request)); });
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

void LoopbackServer::stop()
{
    // Waiters are released first, so handlers blocked in waitUntilReleased return instead of
    // running to their limit while the server shuts down.
    releaseWaiters();
    m_implementation->server->stop();
    // An unstarted server has no joinable thread, so the destructor can call stop() whether or not
    // start() ran.
    if (m_thread.joinable())
        m_thread.join();
}

void LoopbackServer::get(const std::string& pattern, Handler handler)
{
    m_implementation->server->Get(pattern, route(std::move(handler)));
}

void LoopbackServer::post(const std::string& pattern, Handler handler)
{
    m_implementation->server->Post(pattern, route(std::move(handler)));
}

void LoopbackServer::start()
{
    // The socket already listens, so clients may connect before this thread accepts them.
    m_thread = std::thread([this] { m_implementation->server->listen_after_bind(); });
    // stop() is ignored until the server runs, so a quick test could otherwise leave it accepting for ever.
    while (!m_implementation->server->is_running())
        std::this_thread::yield();
}

std::string LoopbackServer::url(const std::string& path) const
{
    std::string scheme = m_transport == Transport::SelfSignedTLS ? "https" : "http";
    return scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<LoopbackRequest> LoopbackServer::requests() const
{
    std::lock_guard guard(m_lock);
    // Returns a copy taken under the lock, because server threads keep appending.
    return m_requests;
}

size_t LoopbackServer::requestCount() const
{
    std::lock_guard guard(m_lock);
    return m_requests.size();
}

std::optional<LoopbackRequest> LoopbackServer::lastRequest() const
{
    std::lock_guard guard(m_lock);
    if (m_requests.empty())
        return std::nullopt;
    return m_requests.back();
}

void LoopbackServer::record(LoopbackRequest request)
{
    std::lock_guard guard(m_lock);
    // Runs on server threads, possibly several at once, which is why it takes the lock.
    m_requests.push_back(std::move(request));
}

void LoopbackServer::waitUntilReleased(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_lock);
    // The predicate returns at once when the waiters are already released. The flag is never
    // reset, so after stop() or releaseWaiters() every later wait returns immediately.
    m_released.wait_for(lock, limit, [this] { return m_waitersReleased; });
}

void LoopbackServer::releaseWaiters()
{
    std::lock_guard guard(m_lock);
    m_waitersReleased = true;
    m_released.notify_all();
}

}
