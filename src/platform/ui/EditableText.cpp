/*
 * Keeps a UTF-8 string together with its length in UTF-16 units, so edits given in UTF-16 ranges
 * can be applied to the bytes. set recounts the whole text, while replace adjusts the stored count
 * by the units it removes and inserts.
 */
#include "platform/ui/EditableText.h"

#include "platform/foundation/Unicode.h"

#include <limits>

namespace ui {

namespace {

// Code points above the Basic Multilingual Plane need a surrogate pair in UTF-16, so they count as
// 2 units; all others count as 1.
size_t utf16Width(char32_t codePoint)
{
    return codePoint >= 0x10000 ? 2 : 1;
}

}

void EditableText::set(std::string text)
{
    m_text = std::move(text);
    m_utf16Length = fnd::unicode::utf16Length(m_text);
}

EditableText::Range EditableText::lastCharacter() const
{
    if (m_text.empty())
        return {};
    size_t start = fnd::unicode::startOfCharacterBefore(m_text, m_text.size());
    size_t width = utf16Width(fnd::unicode::decodeNext(m_text, start));
    return { m_utf16Length - width, width };
}

void EditableText::replace(Range range, std::string_view replacement)
{
    size_t location = std::min(range.location, m_utf16Length);
    // The check is written against the remaining units so that location + length cannot overflow;
    // a too-long range is cut off at the text's end.
    size_t end = range.length > m_utf16Length - location ? m_utf16Length : location + range.length;
    size_t startByte;
    size_t endByte;
    size_t removedUnits = 0;
    if (end == m_utf16Length) {
        // Back from the end, one character at a time, over the units removed.
        endByte = m_text.size();
        startByte = endByte;
        // Starting inside a surrogate pair removes the whole pair, so removedUnits can end one
        // above end - location.
        while (removedUnits < end - location && startByte > 0) {
            size_t previous = fnd::unicode::startOfCharacterBefore(m_text, startByte);
            size_t offset = previous;
            removedUnits += utf16Width(fnd::unicode::decodeNext(m_text, offset));
            startByte = previous;
        }
    } else {
        startByte = fnd::unicode::byteOffsetOfUTF16Index(m_text, location);
        endByte = fnd::unicode::byteOffsetOfUTF16Index(m_text, end);
        removedUnits = fnd::unicode::utf16Length(std::string_view(m_text).substr(startByte, endByte - startByte));
    }
    m_text.replace(startByte, endByte - startByte, replacement);
    // The count uses the units actually removed, not end - location, so it stays right when
    // rounding to a character start removes more.
    m_utf16Length = m_utf16Length - removedUnits + fnd::unicode::utf16Length(replacement);
}

}
