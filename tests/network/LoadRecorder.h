/*
 * Records what a URL connection reports until its load ends, and runs that load to its end on the
 * main run loop. The connection calls the delegate methods, which fill the public fields. `load`
 * then polls `ended()` until either `finished` or `error` is set, and hands the recorder back for
 * the test to check. When a recorder does not keep the body, it still counts the bytes, so that
 * large replies need not be held in memory.
 */
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace brenzo::testing {

// Hears one URL connection to its end: the response, the body (or only its length, for floods)
// and the error.
class LoadRecorder final : public fnd::URLConnectionDelegate {
public:
    explicit LoadRecorder(bool keepsBody = true)
        : m_keepsBody(keepsBody)
    {
    }

    void didReceiveResponse(fnd::URLConnection&, const fnd::Ref<fnd::HTTPURLResponse>& received) override { response = received; }
    void didReceiveData(fnd::URLConnection&, const fnd::Ref<fnd::Data>& data) override
    {
        // The hook runs before the bytes are counted. If it throws, `bodyLength` stays as it was,
        // which is why the out-of-memory test can expect 0.
        if (onData)
            onData(*data);
        bodyLength += data->length();
        // With `m_keepsBody` false, `body` stays empty and only `bodyLength` grows.
        if (m_keepsBody)
            body += data->asStringView();
    }
    void didFinishLoading(fnd::URLConnection&) override { finished = true; }
    void didFailWithError(fnd::URLConnection&, const fnd::Ref<fnd::Error>& failure) override { error = failure; }

    bool ended() const { return finished || error; }
    int64_t errorCode() const { return error ? error->code() : 0; }
    // Empty when there is no error, and also when the error's user info has no debug description.
    std::string errorDetail() const { return error ? error->userInfo()->stringForKey("NSDebugDescription").value_or("") : ""; }

    fnd::Ref<fnd::HTTPURLResponse> response;
    std::string body;
    size_t bodyLength = 0;
    bool finished = false;
    fnd::Ref<fnd::Error> error;
    std::function<void(const fnd::Data&)> onData;

private:
    bool m_keepsBody;
};

inline fnd::URLRequest requestFor(const std::string& address)
{
    return fnd::URLRequest(fnd::URL::create(address));
}

// Loads the request on the main run loop until it has ended (or the generous cap has passed).
inline std::shared_ptr<LoadRecorder> load(const fnd::URLRequest& request, std::shared_ptr<LoadRecorder> recorder = std::make_shared<LoadRecorder>())
{
    fnd::RunLoop::main();
    auto connection = fnd::URLConnection::create(request, recorder);
    // An EXPECT rather than an ASSERT, so with no connection the wait below still runs to its cap
    // and the recorder is still returned.
    EXPECT_TRUE(connection);
    // Polls `ended()` for at most 60 seconds. A load that never ends fails the test here, but its
    // recorder is returned all the same.
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return recorder->ended(); }, 60));
    return recorder;
}

}
