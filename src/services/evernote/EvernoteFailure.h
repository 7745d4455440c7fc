#pragma once

#include <exception>

// What went wrong in a call to the note service, told apart from what its clients raise. The
// transport gives no more than an exception type and a text today; when it tells more (a refused
// certificate, a time-out), this is the one place that reads it.
class EvernoteFailure {
public:
    enum class Kind {
        // A refusal the service explains (a user exception): at login, the user name and password.
        CredentialsRefused,
        // The service refused this application's protocol version.
        VersionRefused,
        // No answer: the host could not be reached or refused us, or the connection broke or timed out.
        Unreachable,
        // An answer that was not the service's: another status than 200, a malformed or cut-off reply.
        BadReply,
        // The service answered with an error of its own.
        ServiceError,
    };

    // The kind of a failure raised by the note service's clients.
    static Kind of(const std::exception_ptr&);

    EvernoteFailure() = delete;
};
