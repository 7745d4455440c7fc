/*
 * Maps URL error codes to fixed English descriptions and builds Error objects in the URL error
 * domain. Each carries that description under the localized-description key and, when a URL is
 * given, the failing address's exact text under failingURLStringKey.
 */
#include "platform/foundation/URLError.h"

#include "platform/foundation/String.h"

namespace fnd {

std::string_view URLError::descriptionForCode(int64_t code)
{
    // Codes not listed here, Unknown among them, fall to the default "unknown error"; the
    // platform's own redirect and memory codes have their own text.
    switch (code) {
    case Cancelled:
        return "cancelled";
    case BadURL:
        return "bad URL";
    case TimedOut:
        return "The request timed out.";
    case UnsupportedURL:
        return "unsupported URL";
    case CannotFindHost:
        return "A server with the specified hostname could not be found.";
    case CannotConnectToHost:
        return "Could not connect to the server.";
    case NetworkConnectionLost:
        return "The network connection was lost.";
    case HTTPTooManyRedirects:
        return "too many HTTP redirects";
    case BadServerResponse:
        return "bad server response";
    case UserAuthenticationRequired:
        return "The server requires authentication.";
    case CannotDecodeContentData:
        return "cannot decode content data";
    case FileDoesNotExist:
        return "The requested URL was not found on this server.";
    case DataLengthExceedsMaximum:
        return "The server's reply is larger than this application accepts.";
    case RedirectWithBodyToOtherOrigin:
        return "The server sent the request on to another site; what it carried was not sent there.";
    case RedirectToOtherOrigin:
        return "The server sent the request on to another site.";
    case NotEnoughMemory:
        return "There is not enough memory to take in the server's reply.";
    case SecureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case ServerCertificateUntrusted:
        return "The certificate for this server is invalid.";
    case ClientCertificateRejected:
        return "The server did not accept the certificate.";
    default:
        return "unknown error";
    }
}

// The description is always set; the address is added only for a non-null URL, as absoluteString
// with its escapes kept.
Ref<Error> URLError::create(int64_t code, const URL* failingURL)
{
    auto userInfo = MutableDictionary::create();
    userInfo->setObjectForKey(String::create(descriptionForCode(code)), Error::localizedDescriptionKey);
    if (failingURL)
        userInfo->setObjectForKey(String::create(failingURL->absoluteString()), failingURLStringKey);
    return Error::create(std::string(domain), code, userInfo);
}

}
