/*
 * Sorts a failure raised by the note service's clients into one kind by rethrowing it and catching
 * it by type. User exceptions become CredentialsRefused and system exceptions ServiceError.
 * Transport failures are split by their type and text, and anything else, protocol and application
 * exceptions included, is BadReply.
 */
#include "services/evernote/EvernoteFailure.h"

#include "services/evernote/EDAMClients.h"

#include <string_view>
#include <thrift/TApplicationException.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

namespace {

using apache::thrift::transport::TTransportException;

// The transport's text for a reply whose status was not 200.
constexpr std::string_view badStatusText = "Bad response from HTTP server";

EvernoteFailure::Kind kindOfTransportFailure(const TTransportException& exception)
{
    // Reading past the reply's end: the reply was cut off or malformed.
    if (exception.getType() == TTransportException::END_OF_FILE)
        return EvernoteFailure::Kind::BadReply;
    // This matches the prefix that THTTPClient::flush gives a status other than 200. Every other
    // transport type, for example NOT_OPEN, TIMED_OUT, CORRUPTED_DATA or an UNKNOWN redirect,
    // counts as Unreachable.
    if (std::string_view(exception.what()).starts_with(badStatusText))
        return EvernoteFailure::Kind::BadReply;
    return EvernoteFailure::Kind::Unreachable;
}

}

EvernoteFailure::Kind EvernoteFailure::of(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EDAMUserException&) {
        return Kind::CredentialsRefused;
    } catch (const EDAMSystemException&) {
        return Kind::ServiceError;
    } catch (const TTransportException& exception) {
        return kindOfTransportFailure(exception);
    } catch (const apache::thrift::protocol::TProtocolException&) {
        return Kind::BadReply;
    } catch (const apache::thrift::TApplicationException&) {
        return Kind::BadReply;
    } catch (...) {
        return Kind::BadReply;
    }
}
