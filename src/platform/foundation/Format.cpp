/*
 * Formats text printf-style over a list of tagged argument values. formatWithArguments walks the
 * text and parses each '%' directive into a Directive holding flags, width, precision, length and
 * conversion. It takes the next argument, or a positional one, and hands it to a per-conversion
 * formatter. The formatter coerces the value through signedOf, unsignedOf, doubleOf or textOf and
 * builds the body text, which appendPadded then pads to the width, counting code points rather
 * than bytes. An argument index past the end reads as nilValue's default-constructed Value, so a
 * format with too few arguments still yields text.
 */
#include "platform/foundation/Format.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Unicode.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace fnd {

namespace {

// One parsed conversion specification. width and precision stay empty when not written, while a
// '.' with no digits gives precision 0. length records only Long or Short, and formatUnsigned
// reads it to decide the 32-bit wrap.
struct Directive {
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool alternate = false;
    bool zeroPad = false;
    std::optional<int> width;
    std::optional<int> precision;
    enum class Length { Default, Short, Long } length = Length::Default;
    char conversion = 0;
};

using Value = FormatArgument::Value;

// A shared default-constructed Value returned by reference, so argumentAt can answer a missing
// argument with a reference that never dangles.
const Value& nilValue()
{
    static const Value nil;
    return nil;
}

// Coerces every argument kind to int64. Unsigned values reinterpret their bits, so values above
// INT64_MAX come out negative. Doubles truncate toward zero, NaN and infinities give 0, and text
// parses its leading integer. Number and String objects answer their own longLongValue, other
// objects give 0, and a raw pointer gives its address.
int64_t signedOf(const Value& value)
{
    return std::visit([](auto&& v) -> int64_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int64_t>)
            return v;
        else if constexpr (std::is_same_v<T, uint64_t>)
            return static_cast<int64_t>(v);
        else if constexpr (std::is_same_v<T, double>)
            return std::isfinite(v) ? (v >= 9.2e18 ? INT64_MAX : v <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(v)) : 0;
        else if constexpr (std::is_same_v<T, std::string_view>)
            return parseLeadingInteger(v);
        else if constexpr (std::is_same_v<T, const Object*>) {
            if (auto* number = dynamic_cast<const Number*>(v))
                return number->longLongValue();
            if (auto* string = dynamic_cast<const String*>(v))
                return string->longLongValue();
            return 0;
        } else if constexpr (std::is_same_v<T, const void*>)
            return static_cast<int64_t>(reinterpret_cast<uintptr_t>(v));
        else
            return 0;
    }, value);
}

// Keeps unsigned values and Number objects at full 64-bit width, which a trip through signedOf
// would not. Everything else goes through signedOf and reinterprets, so -1 becomes
// 0xFFFFFFFFFFFFFFFF before formatUnsigned narrows it.
uint64_t unsignedOf(const Value& value)
{
    if (auto* unsignedValue = std::get_if<uint64_t>(&value))
        return *unsignedValue;
    if (auto* object = std::get_if<const Object*>(&value)) {
        if (auto* number = dynamic_cast<const Number*>(*object))
            return number->unsignedLongLongValue();
    }
    return static_cast<uint64_t>(signedOf(value));
}

// Coerces to double. Text parses its leading number, and objects other than Number or String, raw
// pointers and empty values all give 0.0.
double doubleOf(const Value& value)
{
    return std::visit([](auto&& v) -> double {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t> || std::is_same_v<T, double>)
            return static_cast<double>(v);
        else if constexpr (std::is_same_v<T, std::string_view>)
            return parseLeadingDouble(v);
        else if constexpr (std::is_same_v<T, const Object*>) {
            if (auto* number = dynamic_cast<const Number*>(v))
                return number->doubleValue();
            if (auto* string = dynamic_cast<const String*>(v))
                return string->doubleValue();
            return 0.0;
        } else
            return 0.0;
    }, value);
}

// Writes the address in lower-case hex behind "0x", so a null pointer gives "0x0". 32 bytes hold
// the 16 hex digits of a 64-bit address with room to spare.
std::string pointerText(const void* pointer)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, reinterpret_cast<uintptr_t>(pointer), 16);
    return "0x" + std::string(buffer, result.ptr);
}

// Produces the text for %s, %S and %@. An empty value prints "(null)", integers print in decimal,
// doubles go through formatDouble, objects print their description and raw pointers their address.
std::string textOf(const Value& value)
{
    return std::visit([](auto&& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
            return "(null)";
        else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
            return std::to_string(v);
        else if constexpr (std::is_same_v<T, double>)
            return formatDouble(v);
        else if constexpr (std::is_same_v<T, std::string_view>)
            return std::string(v);
        else if constexpr (std::is_same_v<T, const Object*>)
            return v->description();
        else
            return pointerText(v);
    }, value);
}

// Counts UTF-8 code points by letting decodeNext advance the offset. Widths and %s precisions are
// measured in these units, so "é", which is two bytes, counts as one.
size_t codePointCount(std::string_view text)
{
    size_t count = 0;
    for (size_t offset = 0; offset < text.size(); ++count)
        unicode::decodeNext(text, offset);
    return count;
}

// Pads body out to directive.width code points. A body already that long is appended unchanged,
// and left alignment puts spaces after it. Zero padding applies only to numeric bodies; otherwise
// spaces go in front. Example: "-42" with "%06d" has length 3 and padding 3, prefix 1, giving "-"
// + "000" + "42" = "-00042".
void appendPadded(std::string& out, std::string_view body, const Directive& directive, bool numeric)
{
    size_t length = codePointCount(body);
    size_t width = directive.width && *directive.width > 0 ? static_cast<size_t>(*directive.width) : 0;
    if (length >= width) {
        out += body;
        return;
    }
    size_t padding = width - length;
    if (directive.leftAlign) {
        out += body;
        out.append(padding, ' ');
        return;
    }
    if (directive.zeroPad && numeric) {
        // Zeros go after the sign and any "0x" prefix.
        size_t prefix = 0;
        if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' '))
            prefix = 1;
        if (body.substr(prefix).starts_with("0x") || body.substr(prefix).starts_with("0X"))
            prefix += 2;
        out += body.substr(0, prefix);
        out.append(padding, '0');
        out += body.substr(prefix);
        return;
    }
    out.append(padding, ' ');
    out += body;
}

// A minus sign always wins. Of the two flags, '+' beats ' ' when both are set, and neither adds
// anything to a negative number.
std::string withSign(std::string digits, bool negative, const Directive& directive)
{
    if (negative)
        return "-" + digits;
    if (directive.plusSign)
        return "+" + digits;
    if (directive.spaceSign)
        return " " + digits;
    return digits;
}

// Writes magnitude in base. 72 bytes hold even the 64 digits base 2 would need. Precision sets a
// minimum digit count: "%.5d" of 42 gives "00042", and "%.0d" of 0 gives no digits at all.
std::string integerDigits(uint64_t magnitude, int base, bool upper, const Directive& directive)
{
    char buffer[72];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
    std::string digits(buffer, result.ptr);
    if (upper) {
        for (char& c : digits)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (directive.precision) {
        if (*directive.precision == 0 && magnitude == 0)
            digits.clear();
        else if (digits.size() < static_cast<size_t>(*directive.precision))
            digits.insert(0, static_cast<size_t>(*directive.precision) - digits.size(), '0');
    }
    return digits;
}

std::string formatSigned(const Value& value, const Directive& directive)
{
    int64_t number = signedOf(value);
    // Negates through uint64 so INT64_MIN, whose magnitude does not fit in int64, still comes out
    // as 9223372036854775808.
    uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    return withSign(integerDigits(magnitude, 10, false, directive), number < 0, directive);
}

std::string formatUnsigned(const Value& value, const Directive& directive)
{
    uint64_t number = unsignedOf(value);
    // A negative int read as "%u" or "%x" wraps at 32 bits, as the platform's int did.
    bool negativeSigned = std::holds_alternative<int64_t>(value) && std::get<int64_t>(value) < 0;
    // Only values inside int range wrap. "%x" of -1 gives "ffffffff", while "%lx" of -1, or an
    // int64 below INT32_MIN, keeps all 64 bits.
    if (negativeSigned && directive.length != Directive::Length::Long && std::get<int64_t>(value) >= INT32_MIN)
        number = static_cast<uint32_t>(number);
    int base = 10;
    bool upper = false;
    std::string prefix;
    // Only 'x', 'X' and 'o' change the base; the other conversions stay decimal. '#' adds "0x" or
    // "0X" only to a nonzero value, while octal's "0" is added whenever '#' is given.
    switch (directive.conversion) {
    case 'x':
        base = 16;
        if (directive.alternate && number)
            prefix = "0x";
        break;
    case 'X':
        base = 16, upper = true;
        if (directive.alternate && number)
            prefix = "0X";
        break;
    case 'o':
        base = 8;
        if (directive.alternate)
            prefix = "0";
        break;
    default:
        break;
    }
    // The prefix goes in front of the precision zeros: "%#.4x" of 255 gives "ff", then "00ff",
    // then "0x00ff".
    return prefix + integerDigits(number, base, upper, directive);
}

// Writes the magnitude with to_chars in the chosen style and adds the sign afterwards, so negative
// zero prints "-0.000000". NaN never shows a sign, while infinity keeps its own. Precision
// defaults to 6.
std::string formatFloating(const Value& value, const Directive& directive)
{
    double number = doubleOf(value);
    bool negative = std::signbit(number);
    double magnitude = std::fabs(number);
    bool upper = std::isupper(static_cast<unsigned char>(directive.conversion));
    std::string digits;
    if (std::isnan(number)) {
        digits = upper ? "NAN" : "nan";
        negative = false;
    } else if (std::isinf(number)) {
        digits = upper ? "INF" : "inf";
    } else {
        // The longest text is a fixed one: 309 integer digits of the largest double, the point and
        // the 100 decimals the precision is held to.
        constexpr int longestPrecision = 100;
        char buffer[309 + 1 + longestPrecision + 1];
        // A precision above 100 is cut to 100, so "%.200f" shows 100 decimals. This bound is what
        // keeps the fixed buffer large enough.
        int precision = std::min(directive.precision.value_or(6), longestPrecision);
        std::to_chars_result result;
        switch (std::tolower(static_cast<unsigned char>(directive.conversion))) {
        case 'e':
            result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, precision);
            break;
        case 'g':
            // For 'g', a precision of 0 means one significant digit.
            result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::general, precision == 0 ? 1 : precision);
            break;
        case 'a':
            // Without a precision, 'a' uses to_chars' shortest exact hex form.
            result = directive.precision ? std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::hex, precision)
                                    : std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::hex);
            break;
        default:
            result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, precision);
            break;
        }
        // If to_chars reports an error the text is left empty, so the body is never read from a
        // partly written buffer.
        digits.assign(buffer, result.ec == std::errc() ? result.ptr : buffer);
        // to_chars writes hex without "0x", so it is added here, before the upper-casing below
        // turns it into "0X".
        if (directive.conversion == 'a' || directive.conversion == 'A')
            digits = "0x" + digits;
        if (upper) {
            for (char& c : digits)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // '#' forces a decimal point. "%#.0f" of 3 gives "3.", and for 'e' the point goes in front
        // of the exponent: "3e+00" becomes "3.e+00".
        if (directive.alternate && digits.find('.') == std::string::npos && directive.conversion != 'a' && directive.conversion != 'A') {
            size_t exponent = digits.find_first_of("eE");
            digits.insert(exponent == std::string::npos ? digits.size() : exponent, ".");
        }
    }
    return withSign(digits, negative, directive);
}

// Precision on %s counts code points rather than bytes, so a multibyte character is never cut in
// half: "%.1s" of "éa" gives "é". A negative precision or none keeps the whole text.
std::string truncatedToCodePoints(std::string_view text, std::optional<int> precision)
{
    if (!precision || *precision < 0)
        return std::string(text);
    size_t offset = 0;
    for (int count = 0; count < *precision && offset < text.size(); ++count)
        unicode::decodeNext(text, offset);
    return std::string(text.substr(0, offset));
}

// Encodes the argument as one UTF-8 character. Zero or a negative value gives empty text, and
// anything above the Unicode maximum 0x10FFFF is clamped to it.
std::string formatCharacter(const Value& value)
{
    std::string text;
    int64_t codePoint = signedOf(value);
    if (codePoint <= 0)
        return text;
    unicode::appendUTF8(text, static_cast<char32_t>(std::min<int64_t>(codePoint, 0x10FFFF)));
    return text;
}

// Parses digits at `index`; nothing when there are none.
std::optional<int> parseNumber(std::string_view text, size_t& index)
{
    size_t start = index;
    int64_t number = 0;
    while (index < text.size() && text[index] >= '0' && text[index] <= '9') {
        // Each step is capped at 1 << 20 (1,048,576), so a long run of digits cannot overflow and
        // simply ends at that cap.
        number = std::min<int64_t>(number * 10 + (text[index] - '0'), 1 << 20);
        ++index;
    }
    if (index == start)
        return std::nullopt;
    return static_cast<int>(number);
}

}

// Walks the text once, copying plain runs in bulk up to the next '%'. Unnumbered directives and
// '*' widths or precisions consume arguments in order. A directive with "n$" takes argument n-1
// without advancing that sequence.
std::string formatWithArguments(std::string_view text, std::span<const FormatArgument> arguments)
{
    std::string out;
    out.reserve(text.size() + 16 * arguments.size());
    size_t nextArgument = 0;
    auto argumentAt = [&](size_t index) -> const Value& {
        return index < arguments.size() ? arguments[index].value() : nilValue();
    };

    for (size_t index = 0; index < text.size();) {
        char c = text[index];
        if (c != '%') {
            size_t next = text.find('%', index);
            if (next == std::string_view::npos)
                next = text.size();
            out.append(text.substr(index, next - index));
            index = next;
            continue;
        }
        size_t start = index++;
        if (index < text.size() && text[index] == '%') {
            out.push_back('%');
            ++index;
            continue;
        }

        Directive directive;
        std::optional<size_t> position;
        {
            // A leading number counts as a position only when '$' follows it and it is above zero.
            // Otherwise the probe is dropped and the same digits are parsed again below as the
            // width, so "%5d" is width 5 and "%2$d" is the second argument.
            size_t probe = index;
            auto number = parseNumber(text, probe);
            if (number && probe < text.size() && text[probe] == '$' && *number > 0) {
                position = static_cast<size_t>(*number - 1);
                index = probe + 1;
            }
        }
        // The "'" grouping flag is accepted and ignored.
        for (; index < text.size(); ++index) {
            char flag = text[index];
            if (flag == '-')
                directive.leftAlign = true;
            else if (flag == '+')
                directive.plusSign = true;
            else if (flag == ' ')
                directive.spaceSign = true;
            else if (flag == '#')
                directive.alternate = true;
            else if (flag == '0')
                directive.zeroPad = true;
            else if (flag == '\'')
                continue;
            else
                break;
        }
        // A negative '*' width turns into left alignment with its absolute value, so "%*d" with -5
        // pads on the right to five.
        if (index < text.size() && text[index] == '*') {
            ++index;
            int64_t width = signedOf(argumentAt(nextArgument++));
            if (width < 0) {
                directive.leftAlign = true;
                width = -width;
            }
            directive.width = static_cast<int>(std::min<int64_t>(width, 1 << 20));
        } else {
            directive.width = parseNumber(text, index);
        }
        if (index < text.size() && text[index] == '.') {
            ++index;
            if (index < text.size() && text[index] == '*') {
                ++index;
                int64_t precision = signedOf(argumentAt(nextArgument++));
                // A negative '*' precision counts as none, which leaves, say, a %s untruncated.
                if (precision >= 0)
                    directive.precision = static_cast<int>(std::min<int64_t>(precision, 1 << 20));
            } else {
                // A '.' with no digits means precision 0.
                directive.precision = parseNumber(text, index).value_or(0);
            }
        }
        while (index < text.size()) {
            char modifier = text[index];
            // Every wide or size modifier collapses to Long. 'h' matters only when nothing else
            // was given, so "lh" stays Long.
            if (modifier == 'l' || modifier == 'q' || modifier == 'L' || modifier == 'z' || modifier == 'j' || modifier == 't') {
                directive.length = Directive::Length::Long;
            } else if (modifier == 'h') {
                if (directive.length == Directive::Length::Default)
                    directive.length = Directive::Length::Short;
            } else {
                break;
            }
            ++index;
        }
        // A directive that runs off the end of the text, such as a trailing "%-5", is copied
        // through as written.
        if (index >= text.size()) {
            out.append(text.substr(start));
            break;
        }
        directive.conversion = text[index++];

        // Defined after the width and precision are read, so their '*' arguments come before the
        // value's own.
        auto takeArgument = [&]() -> const Value& {
            if (position)
                return argumentAt(*position);
            return argumentAt(nextArgument++);
        };

        switch (directive.conversion) {
        case 'd':
        case 'i':
        case 'D':
            appendPadded(out, formatSigned(takeArgument(), directive), directive, true);
            break;
        case 'u':
        case 'U':
        case 'x':
        case 'X':
        case 'o':
        case 'O':
            appendPadded(out, formatUnsigned(takeArgument(), directive), directive, true);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            appendPadded(out, formatFloating(takeArgument(), directive), directive, true);
            break;
        case 'c':
        case 'C':
            appendPadded(out, formatCharacter(takeArgument()), directive, false);
            break;
        case 's':
        case 'S':
        case '@':
            appendPadded(out, truncatedToCodePoints(textOf(takeArgument()), directive.precision), directive, false);
            break;
        // Only raw pointers and objects have an address; any other kind of argument prints "0x0".
        case 'p': {
            const Value& value = takeArgument();
            const void* pointer = nullptr;
            if (auto* raw = std::get_if<const void*>(&value))
                pointer = *raw;
            else if (auto* object = std::get_if<const Object*>(&value))
                pointer = *object;
            appendPadded(out, pointerText(pointer), directive, false);
            break;
        }
        default:
            // Not a conversion we know: copy it through rather than guess at an argument.
            out.append(text.substr(start, index - start));
            break;
        }
    }
    return out;
}

}
