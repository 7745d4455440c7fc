/*
 * Parses and resolves URL text. Text passes only if every byte is a URL character and every '%'
 * starts a two-hex-digit escape. split() breaks it into the five RFC 3986 parts, and relative
 * references are resolved against a base by merging paths, removing dot segments and recomposing.
 * The constructor keeps the exact text, and parse() derives the lowercased scheme, user, password,
 * host and port from it. Origin checks compare the scheme, the host ignoring case, and the port
 * with the http and https defaults filled in.
 */
#include "platform/foundation/URL.h"

#include "platform/foundation/String.h"
#include "platform/foundation/Unicode.h"

#include <cctype>
#include <vector>

namespace fnd {

namespace {

bool isHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c));
}

bool isAllowedInURL(char c)
{
    if (std::isalnum(static_cast<unsigned char>(c)))
        return true;
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return allowed.find(c) != std::string_view::npos;
}

bool isValidURLText(std::string_view text)
{
    for (size_t index = 0; index < text.size(); ++index) {
        char c = text[index];
        if (!isAllowedInURL(c))
            return false;
        // A '%' needs two more characters after it, so "a%4" (size 3, '%' at 1, 1 + 2 >= 3) fails
        // while "a%41" passes; the hex digits are themselves checked as allowed characters on the
        // next passes.
        if (c == '%' && (index + 2 >= text.size() || !isHex(text[index + 1]) || !isHex(text[index + 2])))
            return false;
    }
    return true;
}

std::string lowercasedASCII(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

struct Reference {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// The split of RFC 3986, appendix B.
Reference split(std::string_view text)
{
    Reference reference;
    size_t schemeEnd = text.find_first_of(":/?#");
    // A scheme exists only when the first of ":/?#" is a ':' past position 0 and the text starts
    // with a letter, so "a/b:c" and "1:x" have no scheme.
    if (schemeEnd != std::string_view::npos && schemeEnd > 0 && text[schemeEnd] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
        reference.scheme = std::string(text.substr(0, schemeEnd));
        text.remove_prefix(schemeEnd + 1);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        size_t authorityEnd = text.find_first_of("/?#");
        reference.authority = std::string(text.substr(0, authorityEnd));
        // With no "/?#" after the authority, substr(0, npos) takes the rest and the whole
        // remainder is consumed.
        text.remove_prefix(authorityEnd == std::string_view::npos ? text.size() : authorityEnd);
    }
    // The fragment is cut off before the query is looked for, so "p?q#f?g" gives query "q" and
    // fragment "f?g".
    size_t fragmentStart = text.find('#');
    if (fragmentStart != std::string_view::npos) {
        reference.fragment = std::string(text.substr(fragmentStart + 1));
        text = text.substr(0, fragmentStart);
    }
    size_t queryStart = text.find('?');
    if (queryStart != std::string_view::npos) {
        reference.query = std::string(text.substr(queryStart + 1));
        text = text.substr(0, queryStart);
    }
    reference.path = std::string(text);
    return reference;
}

std::string removeDotSegments(std::string_view path)
{
    // ".." pops the last kept segment but never climbs above the start, "." is dropped, and empty
    // segments are kept, so "a//b" stays as it is.
    std::vector<std::string> output;
    bool absolute = path.starts_with("/");
    size_t start = absolute ? 1 : 0;
    bool trailingSlash = false;
    // The <= lets the empty segment after a trailing slash be kept, so "/a/" comes back as "/a/"
    // rather than "/a".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        std::string_view segment = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        trailingSlash = false;
        if (segment == "..") {
            if (!output.empty())
                output.pop_back();
            trailingSlash = true;
        } else if (segment == ".") {
            trailingSlash = true;
        } else {
            output.emplace_back(segment);
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (size_t index = 0; index < output.size(); ++index) {
        if (index)
            result += "/";
        result += output[index];
    }
    // A path ending in a dot segment keeps a closing slash: "/a/b/../c/." keeps a and c and
    // becomes "/a/c/".
    if (trailingSlash && !result.ends_with("/"))
        result += "/";
    return result;
}

std::string recompose(const Reference& reference)
{
    std::string text;
    if (reference.scheme)
        text += *reference.scheme + ":";
    if (reference.authority)
        text += "//" + *reference.authority;
    text += reference.path;
    if (reference.query)
        text += "?" + *reference.query;
    if (reference.fragment)
        text += "#" + *reference.fragment;
    return text;
}

}

URL::URL(std::string text)
    : m_text(std::move(text))
{
    parse();
}

Ref<URL> URL::create(std::string_view text)
{
    if (!isValidURLText(text))
        return nullptr;
    return std::make_shared<URL>(std::string(text));
}

Ref<URL> URL::create(std::string_view text, const URL& base)
{
    if (!isValidURLText(text))
        return nullptr;
    Reference reference = split(text);
    // A reference with its own scheme is used as written, without dot removal or any use of the
    // base.
    if (reference.scheme)
        return std::make_shared<URL>(std::string(text));
    Reference baseParts = split(base.m_text);
    Reference target;
    target.scheme = baseParts.scheme;
    // The fragment always comes from the reference; the base's fragment is never carried over.
    target.fragment = reference.fragment;
    if (reference.authority) {
        target.authority = reference.authority;
        target.path = removeDotSegments(reference.path);
        target.query = reference.query;
    } else {
        target.authority = baseParts.authority;
        if (reference.path.empty()) {
            target.path = baseParts.path;
            // An empty reference path keeps the base path, and it also keeps the base query unless
            // the reference gives its own.
            target.query = reference.query ? reference.query : baseParts.query;
        } else {
            if (reference.path.starts_with("/")) {
                target.path = removeDotSegments(reference.path);
            } else {
                std::string merged;
                if (baseParts.authority && baseParts.path.empty())
                    merged = "/" + reference.path;
                else
                    merged = baseParts.path.substr(0, baseParts.path.rfind('/') + 1) + reference.path;
                target.path = removeDotSegments(merged);
            }
            target.query = reference.query;
        }
    }
    return std::make_shared<URL>(recompose(target));
}

Ref<URL> URL::fileURL(std::string_view path)
{
    std::string escaped;
    for (char c : path) {
        // '%', '?' and '#' are escaped too, so the path cannot be read as holding escapes, a query
        // or a fragment; e.g. a space (0x20) becomes "%20".
        if (isAllowedInURL(c) && c != '%' && c != '?' && c != '#') {
            escaped.push_back(c);
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            unsigned char byte = static_cast<unsigned char>(c);
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0xF];
        }
    }
    return std::make_shared<URL>("file://" + escaped);
}

void URL::parse()
{
    Reference reference = split(m_text);
    m_scheme = reference.scheme ? lowercasedASCII(*reference.scheme) : "";
    m_path = reference.path;
    m_query = reference.query;
    m_fragment = reference.fragment;
    m_hasAuthority = reference.authority.has_value();
    if (!reference.authority)
        return;
    std::string_view authority = *reference.authority;
    // The last '@' ends the user info, and the user and password are split at the first ':' within
    // it.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view userInfo = authority.substr(0, at);
        size_t colon = userInfo.find(':');
        m_user = std::string(userInfo.substr(0, colon));
        if (colon != std::string_view::npos)
            m_password = std::string(userInfo.substr(colon + 1));
        authority.remove_prefix(at + 1);
    }
    std::string_view hostPart = authority;
    size_t portColon = std::string_view::npos;
    // For a bracketed host, a ':' counts as the port separator only right after ']', and the
    // brackets stay in the host.
    if (authority.starts_with("[")) {
        size_t close = authority.find(']');
        if (close != std::string_view::npos && close + 1 < authority.size() && authority[close + 1] == ':')
            portColon = close + 1;
    } else {
        portColon = authority.rfind(':');
    }
    if (portColon != std::string_view::npos) {
        hostPart = authority.substr(0, portColon);
        std::string_view portText = authority.substr(portColon + 1);
        // Only one to five digits are parsed, so stoi cannot throw; "host:abc" still gives host
        // "host" but no port.
        if (!portText.empty() && portText.size() <= 5 && portText.find_first_not_of("0123456789") == std::string_view::npos)
            m_port = std::stoi(std::string(portText));
    }
    m_host = std::string(hostPart);
}

std::optional<int> URL::effectivePort() const
{
    if (m_port)
        return m_port;
    // m_scheme is already lowercased by parse(), so "HTTP:" also gets 80.
    if (m_scheme == "http")
        return 80;
    if (m_scheme == "https")
        return 443;
    return std::nullopt;
}

bool URL::hasSameOrigin(const URL& other) const
{
    // m_host keeps its original case, so it is lowercased here on both sides.
    return m_scheme == other.m_scheme && lowercasedASCII(m_host) == lowercasedASCII(other.m_host) && effectivePort() == other.effectivePort();
}

std::string URL::resourceSpecifier() const
{
    if (m_scheme.empty())
        return m_text;
    // When a scheme exists, split() guarantees that the first ':' in the text is the one ending
    // it.
    size_t colon = m_text.find(':');
    return m_text.substr(colon + 1);
}

size_t URL::hash() const
{
    // Hash and equality both use the exact text, so URLs that differ only in case or escaping are
    // unequal and hash apart.
    return hashBytes(m_text);
}

bool URL::isEqual(const Object& other) const
{
    auto* url = dynamic_cast<const URL*>(&other);
    return url && url->m_text == m_text;
}

}
