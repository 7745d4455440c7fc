/*
 * Decodes and encodes UTF-8 by hand and converts between it and UTF-16, using ICU only for
 * whitespace, case mapping, case folding and decomposition. decodeAt is the single decoder: it
 * rejects overlong forms, surrogates and values above U+10FFFF. Every function here reads text
 * through it or decodeNext, so a malformed byte always counts as one U+FFFD character and one
 * UTF-16 unit. UTF-16 positions are found by walking the UTF-8 from its start, counting one unit
 * per code point and two per supplementary one.
 */
#include "platform/foundation/Unicode.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace fnd::unicode {

namespace {

bool isContinuation(unsigned char byte)
{
    // Continuation bytes have the bit pattern 10xxxxxx.
    return (byte & 0xC0) == 0x80;
}

// Answers the code point and its length, or length 0 for a malformed sequence.
std::pair<char32_t, size_t> decodeAt(std::string_view text, size_t offset)
{
    // Precondition: offset < text.size(), so byte(0) is in range; later bytes are read only after
    // the remaining-length check.
    auto byte = [&](size_t index) { return static_cast<unsigned char>(text[offset + index]); };
    size_t remaining = text.size() - offset;
    unsigned char lead = byte(0);
    if (lead < 0x80)
        return { lead, 1 };
    size_t length;
    char32_t codePoint;
    char32_t minimum;
    // The lead's high bits give the length and its payload bits; a stray continuation byte (0x80
    // to 0xBF) or 0xF8 to 0xFF falls to the else branch.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return { replacementCharacter, 0 };
    }
    // A sequence cut off by the end of the text.
    if (remaining < length)
        return { replacementCharacter, 0 };
    for (size_t index = 1; index < length; ++index) {
        if (!isContinuation(byte(index)))
            return { replacementCharacter, 0 };
        codePoint = (codePoint << 6) | (byte(index) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80. ED A0 80 decodes to the
    // surrogate U+D800, and F4 90 80 80 decodes to 0x110000; both are rejected too.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return { replacementCharacter, 0 };
    return { codePoint, length };
}

}

bool isValidUTF8(std::string_view text)
{
    for (size_t offset = 0; offset < text.size();) {
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
            continue;
        }
        auto [codePoint, length] = decodeAt(text, offset);
        if (length == 0)
            return false;
        offset += length;
    }
    return true;
}

std::string sanitizedUTF8(std::string_view text)
{
    // Valid text is copied unchanged, without re-encoding.
    if (isValidUTF8(text))
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    // Each malformed byte becomes its own U+FFFD. For "a\xE2\x82" this gives 'a' and then two
    // replacements: E2 is truncated, and 82 alone is a stray continuation.
    for (size_t offset = 0; offset < text.size();)
        appendUTF8(result, decodeNext(text, offset));
    return result;
}

char32_t decodeNext(std::string_view text, size_t& offset)
{
    auto [codePoint, length] = decodeAt(text, offset);
    // On malformed input, stepping one byte keeps every loop moving and lets the next byte try to
    // start a character.
    offset += length ? length : 1;
    return codePoint;
}

// Only the first byte of a character is not a continuation byte, so every such byte starts one,
// and a character is at most four bytes long.
size_t startOfCharacterAtOrAfter(std::string_view text, size_t offset)
{
    if (offset >= text.size())
        return text.size();
    auto continues = [&](size_t index) { return isContinuation(static_cast<unsigned char>(text[index])); };
    if (!continues(offset))
        return offset;
    // A lead byte sits at most three bytes before any continuation byte it covers.
    for (size_t back = 1; back <= 3 && back <= offset; ++back) {
        if (continues(offset - back))
            continue;
        size_t start = offset - back;
        // Decoding forward from the lead lands on the first start at or past offset. For C3 A9 78
        // with offset 1, one step goes to 2. For E2 A9 78 the decode fails, so it steps one byte
        // and answers 1.
        while (start < offset)
            decodeNext(text, start);
        return start;
    }
    // A continuation byte that no character within reach covers stands for itself.
    return offset;
}

size_t startOfCharacterBefore(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    if (offset == 0)
        return 0;
    // A four-byte character ending at offset has its lead four bytes back.
    for (size_t back = 1; back <= 4 && back <= offset; ++back) {
        if (isContinuation(static_cast<unsigned char>(text[offset - back])))
            continue;
        size_t start = offset - back;
        size_t end = start;
        decodeNext(text, end);
        // The lead is the answer only if its one character ends exactly at offset; otherwise byte
        // offset-1 is a stray byte that decodeNext reads alone. For F0 9F 98 80 with offset 4, it
        // decodes from 0 to 4 and answers 0.
        return end == offset ? start : offset - 1;
    }
    // Four continuation bytes in a row: no lead covers offset-1, so it stands alone.
    return offset - 1;
}

void appendUTF8(std::string& out, char32_t codePoint)
{
    // Surrogates and out-of-range values are replaced, so the output is always valid UTF-8.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = replacementCharacter;
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

void appendUTF16(std::u16string& out, char32_t codePoint)
{
    // Needs codePoint <= 0x10FFFF, as decodeNext guarantees. U+1F600 less 0x10000 is 0xF600,
    // giving the pair 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
    if (codePoint >= 0x10000) {
        codePoint -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(codePoint));
    }
}

size_t utf16Length(std::string_view text)
{
    size_t length = 0;
    for (size_t offset = 0; offset < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[offset]);
        // Same count as toUTF16 produces, including one unit per malformed byte.
        if (lead < 0x80) {
            ++offset;
            ++length;
            continue;
        }
        char32_t codePoint = decodeNext(text, offset);
        length += codePoint >= 0x10000 ? 2 : 1;
    }
    return length;
}

std::u16string toUTF16(std::string_view text)
{
    std::u16string result;
    // Each UTF-16 unit here comes from at least one UTF-8 byte, so the byte count is an upper
    // bound.
    result.reserve(text.size());
    for (size_t offset = 0; offset < text.size();)
        appendUTF16(result, decodeNext(text, offset));
    return result;
}

std::string fromUTF16(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        char32_t unit = text[index];
        // Only a high surrogate followed by a low one combines; a lone surrogate reaches
        // appendUTF8, which writes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00 && text[index + 1] <= 0xDFFF) {
            char32_t low = text[++index];
            appendUTF8(result, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else {
            appendUTF8(result, unit);
        }
    }
    return result;
}

size_t byteOffsetOfUTF16Index(std::string_view text, size_t utf16Index)
{
    size_t units = 0;
    size_t offset = 0;
    while (offset < text.size()) {
        size_t start = offset;
        char32_t codePoint = decodeNext(text, offset);
        size_t width = codePoint >= 0x10000 ? 2 : 1;
        // A character that would cross utf16Index answers its own start. For "a😀b" and index 2:
        // units is 1, the width is 2, and 3 > 2, so it answers byte 1.
        if (units + width > utf16Index)
            return start;
        units += width;
    }
    return text.size();
}

std::string utf16Substring(std::string_view text, size_t location, size_t length)
{
    size_t begin = byteOffsetOfUTF16Index(text, location);
    // Saturates so that location + length cannot wrap; SIZE_MAX maps to text.size().
    size_t endIndex = length > SIZE_MAX - location ? SIZE_MAX : location + length;
    size_t end = byteOffsetOfUTF16Index(text, endIndex);
    // The mapping never decreases as the index grows, so begin <= end.
    return std::string(text.substr(begin, end - begin));
}

bool lessInUTF16Order(std::string_view a, std::string_view b)
{
    auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    // b has run out, so b is a prefix of a or equal to it, and a is not less.
    if (mismatch.second == b.end())
        return false;
    if (mismatch.first == a.end())
        return true;
    // Back up to the start of the code point where the two differ, then compare first code units.
    size_t offset = mismatch.first - a.begin();
    // The bytes before the mismatch are equal in both strings, so this offset is also a character
    // start in b.
    while (offset > 0 && (static_cast<unsigned char>(a[offset]) & 0xC0) == 0x80)
        --offset;
    size_t offsetA = offset;
    size_t offsetB = offset;
    char32_t codePointA = decodeNext(a, offsetA);
    char32_t codePointB = decodeNext(b, offsetB);
    // A supplementary character's first unit is a high surrogate (0xD800 to 0xDBFF), which is
    // below U+E000 to U+FFFF. For U+FF01 against U+1F600, the UTF-8 bytes EF and F0 put U+FF01
    // first, but the units 0xFF01 and 0xD83D put the emoji first.
    auto firstUnit = [](char32_t codePoint) -> char32_t {
        return codePoint >= 0x10000 ? 0xD800 + ((codePoint - 0x10000) >> 10) : codePoint;
    };
    if (firstUnit(codePointA) != firstUnit(codePointB))
        return firstUnit(codePointA) < firstUnit(codePointB);
    // Equal first units mean two supplementary characters with the same high surrogate, where code
    // point order matches UTF-16 order.
    return codePointA < codePointB;
}

bool isWhitespaceOrNewline(char32_t codePoint)
{
    return u_isUWhiteSpace(static_cast<UChar32>(codePoint)) || codePoint == 0x85;
}

std::string trimmedWhitespaceAndNewlines(std::string_view text)
{
    size_t begin = 0;
    size_t end = 0;
    bool found = false;
    for (size_t offset = 0; offset < text.size();) {
        size_t start = offset;
        // Whitespace is skipped. The first other character sets begin, and each one moves end past
        // itself.
        if (isWhitespaceOrNewline(decodeNext(text, offset)))
            continue;
        if (!found)
            begin = start;
        found = true;
        end = offset;
    }
    // Empty or all-whitespace text.
    if (!found)
        return {};
    return std::string(text.substr(begin, end - begin));
}

namespace {

std::string toUTF8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

icu::UnicodeString fromUTF8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}

std::string lowercased(std::string_view text)
{
    auto unicode = fromUTF8(text);
    // The root locale applies no language-specific rules, such as Turkish dotted and dotless i.
    unicode.toLower(icu::Locale::getRoot());
    return toUTF8(unicode);
}

std::string uppercased(std::string_view text)
{
    auto unicode = fromUTF8(text);
    unicode.toUpper(icu::Locale::getRoot());
    return toUTF8(unicode);
}

std::string foldedForSearch(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    // NFD splits precomposed letters into a base letter and combining marks, so "É" becomes E and
    // U+0301.
    const icu::Normalizer2* decomposer = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed;
    if (U_SUCCESS(status))
        decomposed = decomposer->normalize(fromUTF8(text), status);
    // Without a normalizer the text is used undecomposed, and precomposed accented letters then
    // keep their accents.
    if (U_FAILURE(status))
        decomposed = fromUTF8(text);
    std::string result;
    result.reserve(text.size());
    for (int32_t index = 0; index < decomposed.length();) {
        UChar32 codePoint = decomposed.char32At(index);
        index += U16_LENGTH(codePoint);
        // Nonspacing marks are the diacritics removed here.
        if (u_charType(codePoint) == U_NON_SPACING_MARK)
            continue;
        // Simple folding maps one code point to one, so "ß" stays as it is, whereas the full
        // folding in containsIgnoringCase turns it into "ss".
        appendUTF8(result, static_cast<char32_t>(u_foldCase(codePoint, U_FOLD_CASE_DEFAULT)));
    }
    return result;
}

bool containsIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle)
{
    // An empty needle answers false, though std::string::find would find it at 0.
    if (needle.empty())
        return false;
    return foldedForSearch(haystack).find(foldedForSearch(needle)) != std::string::npos;
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle)
{
    if (needle.empty())
        return false;
    auto fold = [](std::string_view text) {
        auto unicode = fromUTF8(text);
        unicode.foldCase();
        return toUTF8(unicode);
    };
    return fold(haystack).find(fold(needle)) != std::string::npos;
}

}
