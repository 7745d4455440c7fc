/*
 * Serves the OAuth 1.0 web login, the xAuth token exchange, status updates, account lookup,
 * follows, link shortening and picture upload from one LoopbackServer, all registered and started
 * in the constructor. Signed handlers call verify, which rebuilds the request the client signed
 * and passes it to check. A failed check has already written the 401 reply, so the handler just
 * returns. Handlers run on server threads, so the recorded statuses, follows, token forms and
 * upload messages, and the Answers a test can change, are all guarded by m_lock, and every getter
 * returns a copy.
 */
#pragma once

#include "support/HttpForm.h"
#include "support/LoopbackServer.h"
#include "support/OAuth1Checker.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace brenzo::testing {

// Plays the micro-blog API, the link shortener and the picture host on one loopback server. Every
// signed request is checked with the independent OAuth 1.0 checker; a bad signature is answered
// with 401 and noted as a problem, so a test that ends with no problems saw only valid signatures.
class TwitterFakeService {
public:
    // The consumer pair is what the checker signs with; the token pairs are the values the
    // handlers hand out and then expect later calls to be signed with.
    static constexpr const char* consumerKey = "tw-consumer";
    static constexpr const char* consumerSecret = "tw-consumer-secret";
    static constexpr const char* callback = "http://callback.test/twitter";
    static constexpr const char* requestToken = "RT";
    static constexpr const char* requestTokenSecret = "RTS";
    static constexpr const char* accessToken = "AT";
    static constexpr const char* accessTokenSecret = "ATS";

    TwitterFakeService()
    {
        m_server.post("/oauth/request_token", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            // Signed with the consumer secret alone, hence the empty token secret.
            if (!verify(request, response, "").ok)
                return;
            response.setContent(std::string("oauth_token=") + requestToken + "&oauth_token_secret=" + requestTokenSecret, "text/plain");
        });
        m_server.get("/oauth/authorize", [](const LoopbackRequest&, LoopbackResponse& response) {
            // Unsigned; the page links to /oauth/allow, which a test clicks to approve the login.
            response.setContent("<html><head><title>Authorize Brenzo?</title></head><body><a href='/oauth/allow'>Allow</a></body></html>", "text/html");
        });
        m_server.get("/oauth/allow", [](const LoopbackRequest&, LoopbackResponse& response) {
            // Redirects to the callback address carrying the request token and the verifier "V".
            response.setRedirect(std::string(callback) + "?oauth_token=" + requestToken + "&oauth_verifier=V");
        });
        m_server.post("/oauth/access_token", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            // xAuth asks without a request token.
            bool xAuth = request.body.find("x_auth_mode") != std::string::npos;
            // A web-login exchange must be signed with the request token secret, and an xAuth
            // exchange with no token secret.
            if (!verify(request, response, xAuth ? "" : requestTokenSecret).ok)
                return;
            std::lock_guard guard(m_lock);
            // The decoded form is kept so a test can compare the x_auth fields.
            m_accessTokenForms.push_back(decodeForm(request.body));
            // Status and reply come from Answers, so a test can make the exchange fail or return
            // no token.
            response.status = m_answers.accessTokenStatus;
            response.setContent(m_answers.accessTokenReply, "text/plain");
        });
        m_server.post("/1/statuses/update.json", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            if (!verify(request, response, accessTokenSecret).ok)
                return;
            std::lock_guard guard(m_lock);
            m_statuses.push_back(formValue(decodeForm(request.body), "status").value_or("<none>"));
            response.status = m_answers.statusReplyCode;
            response.setContent(m_answers.statusReply, "application/json");
            // The current reply has gone out, and the first queued pair now becomes the reply for
            // the next update. With code 401 and one queued {200, ...}, the first update gets 401,
            // the second gets 200, and later ones keep 200.
            if (!m_answers.nextStatusReplies.empty()) {
                m_answers.statusReplyCode = m_answers.nextStatusReplies.front().first;
                m_answers.statusReply = m_answers.nextStatusReplies.front().second;
                m_answers.nextStatusReplies.erase(m_answers.nextStatusReplies.begin());
            }
        });
        m_server.get("/1/account/verify_credentials.json", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            if (!verify(request, response, accessTokenSecret).ok)
                return;
            // location and place are JSON nulls, which a test expects to be stored as empty texts.
            response.setContent(R"({"id":12,"screen_name":"brenzo","location":null,"status":{"text":"hi","place":null}})", "application/json");
        });
        m_server.post(R"(/1/friendships/create/(.+)\.json)", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            if (!verify(request, response, accessTokenSecret).ok)
                return;
            std::lock_guard guard(m_lock);
            // The account name is the regex group in the path.
            m_follows.push_back(request.matches[1]);
            response.setContent("{}", "application/json");
        });
        // Unsigned; the shortener answers whatever Answers currently holds.
        m_server.get("/v3/shorten", [this](const LoopbackRequest&, LoopbackResponse& response) {
            std::lock_guard guard(m_lock);
            response.status = m_answers.shortenerStatus;
            response.setContent(m_answers.shortenerReply, "text/plain");
        });
        m_server.post("/api/2/upload.xml", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            // verifyUpload has already set the 401 reply when it returns false.
            if (!verifyUpload(request, response))
                return;
            std::lock_guard guard(m_lock);
            response.status = m_answers.uploadStatus;
            response.setContent(m_answers.uploadReply, "application/xml");
        });
        m_server.start();
    }

    std::string url(const std::string& path = "") const { return m_server.url(path); }
    LoopbackServer& server() { return m_server; }

    // Each getter copies under the lock, because handlers may be appending at the same time.
    std::vector<std::string> problems() const
    {
        std::lock_guard guard(m_lock);
        return m_problems;
    }
    std::vector<std::string> statuses() const
    {
        std::lock_guard guard(m_lock);
        return m_statuses;
    }
    std::vector<std::string> follows() const
    {
        std::lock_guard guard(m_lock);
        return m_follows;
    }
    std::vector<FormPairs> accessTokenForms() const
    {
        std::lock_guard guard(m_lock);
        return m_accessTokenForms;
    }
    // "METHOD /path" of every request, in order.
    std::vector<std::string> calls() const
    {
        // Built from the server's own request list, so it includes unsigned and rejected requests
        // and needs no m_lock.
        std::vector<std::string> calls;
        for (auto& request : m_server.requests())
            calls.push_back(request.method + " " + request.path);
        return calls;
    }

    // What the service answers.
    struct Answers {
        // The defaults make a successful flow: the access token pair, a status id, a short link
        // with a trailing newline, and an upload reply carrying the picture address.
        int accessTokenStatus = 200;
        std::string accessTokenReply = std::string("oauth_token=") + accessToken + "&oauth_token_secret=" + accessTokenSecret;
        int statusReplyCode = 200;
        std::string statusReply = R"({"id":1})";
        // Replies for the status updates after the next one, in order.
        std::vector<std::pair<int, std::string>> nextStatusReplies;
        int shortenerStatus = 200;
        std::string shortenerReply = "http://bit.ly/abc\n";
        int uploadStatus = 200;
        std::string uploadReply = "<?xml version=\"1.0\"?><image><id>9</id><URL>http://img.test/9</URL></image>";
    };

    // Changes what the service answers, under the lock its handlers read them with.
    void answer(const std::function<void(Answers&)>& change)
    {
        std::lock_guard guard(m_lock);
        // A test can change several fields in one call, and no handler sees them half changed.
        change(m_answers);
    }

private:
    static OAuth1Request requestFor(const LoopbackRequest& request, const std::string& address, const std::string& authorization)
    {
        // Carries the method, the absolute address, the Authorization header, the content type and
        // the body into the checker's request.
        return { request.method, address, authorization, request.header("Content-Type").value_or(""), request.body, true };
    }

    OAuth1Result check(const OAuth1Request& signedRequest, const std::string& tokenSecret, const std::string& what, LoopbackResponse& response)
    {
        // The signature is checked with the consumer secret and the given token secret.
        auto result = OAuth1Checker(consumerSecret, tokenSecret).check(signedRequest);
        std::lock_guard guard(m_lock);
        if (result.ok && result.parameter("oauth_consumer_key") != consumerKey) {
            result.ok = false;
            result.reason = "consumer key " + result.parameter("oauth_consumer_key").value_or("<none>");
        }
        if (result.ok)
            return result;
        // The problem is labelled with what, so a bad update reads "POST /1/statuses/update.json:
        // " followed by the checker's reason.
        m_problems.push_back(what + ": " + result.reason);
        response.status = 401;
        response.setContent(R"({"error":"Incorrect signature"})", "application/json");
        return result;
    }

    OAuth1Result verify(const LoopbackRequest& request, LoopbackResponse& response, const std::string& tokenSecret)
    {
        // The absolute address is rebuilt from the request target, because the signature covers
        // the full URL the client used.
        auto signedRequest = requestFor(request, m_server.url(request.target), request.header("Authorization").value_or(""));
        return check(signedRequest, tokenSecret, request.method + " " + request.path, response);
    }

    // OAuth Echo: the upload is signed for the picture host, and carries the API's own signed
    // request for the account, which the host replays to learn who is asking.
    bool verifyUpload(const LoopbackRequest& request, LoopbackResponse& response)
    {
        // The provider must be this server's own account lookup. A different provider is noted as
        // a problem, but the upload is still checked.
        auto provider = m_server.url("/1/account/verify_credentials.json");
        if (request.header("X-Auth-Service-Provider").value_or("") != provider) {
            std::lock_guard guard(m_lock);
            m_problems.push_back("upload names provider " + request.header("X-Auth-Service-Provider").value_or(""));
        }
        // The echoed credentials are checked as a GET of the provider with no content type or
        // body, as a host replaying them would send it.
        OAuth1Request echoed { "GET", provider, request.header("X-Verify-Credentials-Authorization").value_or(""), "", "", true };
        auto echoedResult = check(echoed, accessTokenSecret, "echoed credentials", response);
        if (!echoedResult.ok)
            return false;
        // Then the upload itself must be an ordinary POST signed with the access token secret.
        auto uploadResult = verify(request, response, accessTokenSecret);
        if (!uploadResult.ok)
            return false;
        auto* media = findPart(request.parts, "media");
        auto* message = findPart(request.parts, "message");
        std::lock_guard guard(m_lock);
        for (auto* result : { &echoedResult, &uploadResult }) {
            // Both signatures must name this server's root as their realm.
            if (result->realm != m_server.url("/"))
                m_problems.push_back("signed without the API realm: " + result->realm.value_or("<none>"));
        }
        // The media part must be named upload.jpg, have type image/jpg and begin with the two
        // bytes compared; a mismatch is only noted, and the upload is still accepted.
        if (!media || media->filename != "upload.jpg" || media->contentType != "image/jpg" || media->body.substr(0, 2) != "\xFF\xD8")
            m_problems.push_back("upload media part: " + (media ? media->filename.value_or("") + " " + media->contentType : std::string("missing")));
        // A missing message part is recorded as empty text, keeping one entry per accepted upload.
        m_uploadMessages.push_back(message ? message->body : std::string());
        return true;
    }

    // Mutable so that the const getters can lock it.
    mutable std::mutex m_lock;
    Answers m_answers;
    std::vector<std::string> m_problems;
    std::vector<std::string> m_statuses;
    std::vector<std::string> m_follows;
    std::vector<FormPairs> m_accessTokenForms;

public:
    std::vector<std::string> uploadMessages() const
    {
        std::lock_guard guard(m_lock);
        return m_uploadMessages;
    }

private:
    std::vector<std::string> m_uploadMessages;
    // Declared after the data its handlers touch, so it is destroyed before that data.
    LoopbackServer m_server;
};

}
