#include "platform/graphics/TextLayout.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace gfx {

namespace {

// A rest of a paragraph shorter than this is measured whole first: a short text that fits then
// takes one measurement.
constexpr size_t shortRest = 64;
// How far before a paragraph's end its last characters are first looked for, in bytes.
constexpr size_t firstTailWindow = 256;

double usableLimit(double limit)
{
    if (!(limit > 0) || std::isinf(limit))
        return std::numeric_limits<double>::infinity();
    return limit;
}

bool isBlank(char character)
{
    return character == ' ' || character == '\t';
}

std::string_view trimmedTrailingBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Appends the character as it is drawn; answers whether it is drawn at all.
bool appendDrawable(std::string& out, char32_t codePoint)
{
    if (codePoint == '\t')
        codePoint = ' ';
    else if (!TextLayout::isDrawable(codePoint))
        return false;
    fnd::unicode::appendUTF8(out, codePoint);
    return true;
}

// Drawable characters decoded from a stretch of the text: their UTF-8, and where each one starts in
// it and in the text.
struct DecodedCharacters {
    std::string text;
    std::vector<size_t> starts { 0 };
    std::vector<size_t> sourceStarts;

    size_t count() const { return sourceStarts.size(); }
    std::string_view between(size_t from, size_t to) const { return std::string_view(text).substr(starts[from], starts[to] - starts[from]); }
    bool isBlankAt(size_t index) const { return isBlank(text[starts[index]]); }

    // Decodes the character at `offset` of `source` and moves past it; answers false for a line end.
    bool decode(std::string_view source, size_t& offset)
    {
        size_t start = offset;
        char32_t codePoint = fnd::unicode::decodeNext(source, offset);
        if (codePoint == '\n')
            return false;
        if (appendDrawable(text, codePoint)) {
            starts.push_back(text.size());
            sourceStarts.push_back(start);
        }
        return true;
    }
};

// The largest count of characters (at most TextLayout::longestLine) for which `fits` holds, assuming
// it holds for fewer whenever it holds for more. `available(count)` makes up to `count` characters
// ready and answers how many there are. Counts are probed 1, 2, 4... and then closed in on, so that
// what is read and measured stays within about twice the answer, however long the text.
template<typename Available, typename Fits>
size_t largestCountThatFits(Available available, Fits fits)
{
    size_t low = 0;
    size_t high = TextLayout::longestLine;
    size_t nearby = available(shortRest);
    size_t probe = nearby < shortRest ? std::max<size_t>(nearby, 1) : 1;
    while (low < high) {
        size_t wanted = std::min(probe, high);
        size_t present = available(wanted);
        if (present < wanted)
            high = present;
        if (present <= low)
            break;
        if (!fits(present)) {
            high = present - 1;
            break;
        }
        low = present;
        probe *= 2;
    }
    while (low < high) {
        size_t middle = low + (high - low + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

}

// One paragraph of the text (up to a line end), decoded only as far as the layout asks; its last
// characters are decoded backwards from its end when a truncation shows them.
class TextLayout::Paragraph {
public:
    Paragraph(std::string_view text, size_t start)
        : m_text(text)
        , m_next(start)
    {
    }

    // Decodes until `count` characters are at hand or the paragraph ends; answers how many are.
    size_t reach(size_t count)
    {
        while (m_characters.count() < count && !m_complete) {
            size_t start = m_next;
            if (start >= m_text.size() || !m_characters.decode(m_text, m_next)) {
                m_complete = true;
                m_end = std::min(start, m_text.size());
            }
        }
        return std::min(count, m_characters.count());
    }

    bool hasMoreThan(size_t count) { return reach(count + 1) > count; }
    std::string_view between(size_t from, size_t to) const { return m_characters.between(from, to); }
    bool isBlankAt(size_t index) const { return m_characters.isBlankAt(index); }

    // Where the paragraph ends in the text: at its line end, or at the text's end.
    size_t end()
    {
        if (!m_end) {
            auto* found = static_cast<const char*>(std::memchr(m_text.data() + m_next, '\n', m_text.size() - m_next));
            m_end = found ? size_t(found - m_text.data()) : m_text.size();
        }
        return *m_end;
    }
    bool isFollowedByAnother() { return end() < m_text.size(); }
    size_t nextStart() { return end() + 1; }

    // Makes up to `count` of the last characters from character `first` on ready, reading back from
    // the paragraph's end; answers how many there are.
    size_t reachBack(size_t first, size_t count)
    {
        reach(first + 1);
        if (m_complete)
            return std::min(count, m_characters.count() - first);
        size_t from = m_characters.sourceStarts[first];
        size_t last = end();
        if (m_tailFrom != from) {
            m_tail = {};
            m_tailFrom = from;
            m_tailStart = last;
        }
        while (m_tail.count() < count && m_tailStart > from) {
            size_t bytes = std::max(firstTailWindow, 2 * (last - m_tailStart));
            size_t start = last - from <= bytes ? from : std::max(from, fnd::unicode::startOfCharacterAtOrAfter(m_text, last - bytes));
            DecodedCharacters decoded;
            for (size_t offset = start; offset < last;)
                decoded.decode(m_text, offset);
            m_tail = std::move(decoded);
            m_tailStart = start;
        }
        return std::min(count, m_tail.count());
    }

    // Makes the first half (rounded up) of `count` characters from `first` on and the second half
    // of the last ones ready; answers `count` or, when the rest is shorter, its length.
    size_t reachBothEnds(size_t first, size_t count)
    {
        size_t front = (count + 1) / 2;
        size_t back = count / 2;
        reach(first + front);
        if (!m_complete) {
            reachBack(first, back);
            if (m_complete)
                return std::min(count, m_characters.count() - first);
            if (m_tailStart == m_tailFrom)
                return std::min(count, m_tail.count());
            size_t frontEnd = first + front < m_characters.count() ? m_characters.sourceStarts[first + front] : m_next;
            size_t backStart = back ? m_tail.sourceStarts[m_tail.count() - back] : end();
            if (frontEnd <= backStart)
                return count;
            // The two ends overlap, so the rest is short: read it whole.
            reach(std::numeric_limits<size_t>::max());
        }
        return std::min(count, m_characters.count() - first);
    }

    // The last `count` characters, made ready by reachBack() or reachBothEnds().
    std::string_view lastCharacters(size_t count) const
    {
        const auto& characters = m_complete ? m_characters : m_tail;
        return characters.between(characters.count() - count, characters.count());
    }

private:
    std::string_view m_text;
    size_t m_next;
    bool m_complete = false;
    std::optional<size_t> m_end;
    DecodedCharacters m_characters;
    DecodedCharacters m_tail;
    size_t m_tailFrom = std::numeric_limits<size_t>::max();
    size_t m_tailStart = 0;
};

TextLayout::TextLayout(std::string_view text, const Font& font, Size limit, LineBreakMode mode, int maximumLines, const TextMeasurer& measurer)
    : m_measurer(&measurer)
    , m_font(font)
    , m_lineHeight(measurer.lineHeight(font))
    , m_ascent(measurer.ascent(font))
{
    layOut(text, limit, mode, maximumLines);
    m_measurer = nullptr;
}

bool TextLayout::isDrawable(char32_t codePoint)
{
    if (codePoint == '\n')
        return true;
    bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
    bool nonCharacter = (codePoint >= 0xFDD0 && codePoint <= 0xFDEF) || (codePoint & 0xFFFE) == 0xFFFE;
    return !control && !nonCharacter;
}

std::string TextLayout::drawableText(std::string_view text)
{
    // The font renderer refuses a whole string for one character it does not take, so those go
    // here and the rest is drawn; a tab reads as a space.
    std::string drawable;
    drawable.reserve(text.size());
    for (size_t offset = 0; offset < text.size();)
        appendDrawable(drawable, fnd::unicode::decodeNext(text, offset));
    return drawable;
}

TextLayout::TextLayout(std::string_view text, const Font& font, Size limit, LineBreakMode mode, int maximumLines)
    : TextLayout(text, font, limit, mode, maximumLines, *TextMeasurer::current())
{
}

Size TextLayout::sizeOfLine(std::string_view text, const Font& font)
{
    return TextLayout(text, font, {}, LineBreakMode::Clip, 1).size();
}

Size TextLayout::sizeOfText(std::string_view text, const Font& font, Size limit, LineBreakMode mode)
{
    return TextLayout(text, font, limit, mode).size();
}

double TextLayout::widthOfLine(std::string_view text, const Font& font, double limit)
{
    auto measurer = TextMeasurer::current();
    Paragraph line(text, 0);
    for (size_t count = shortRest;; count = std::min(2 * count, longestLine)) {
        size_t present = line.reach(count);
        double width = measurer->widthOfText(line.between(0, present), font);
        if (present < count || !(width <= limit) || present == longestLine)
            return width;
    }
}

Size TextLayout::size() const
{
    double widest = 0;
    for (const Line& line : m_lines)
        widest = std::max(widest, line.width);
    return { std::ceil(widest), std::ceil(m_lineHeight * static_cast<double>(m_lines.size())) };
}

double TextLayout::widthOf(std::string_view text) const
{
    return m_measurer->widthOfText(text, m_font);
}

void TextLayout::addLine(std::string text)
{
    double width = widthOf(text);
    m_lines.push_back({ std::move(text), width });
}

void TextLayout::layOut(std::string_view text, Size limit, LineBreakMode mode, int maximumLines)
{
    double widthLimit = usableLimit(limit.width);
    size_t allowedLines = std::numeric_limits<size_t>::max();
    if (maximumLines > 0)
        allowedLines = static_cast<size_t>(maximumLines);
    double heightLimit = usableLimit(limit.height);
    if (!std::isinf(heightLimit) && m_lineHeight > 0)
        allowedLines = std::min(allowedLines, std::max<size_t>(1, static_cast<size_t>(std::floor(heightLimit / m_lineHeight + 1e-9))));

    // A single clipped line runs on past the limit; drawing cuts it off.
    if (mode == LineBreakMode::Clip && allowedLines == 1)
        widthLimit = std::numeric_limits<double>::infinity();

    bool truncates = mode == LineBreakMode::HeadTruncation || mode == LineBreakMode::TailTruncation || mode == LineBreakMode::MiddleTruncation;
    for (size_t start = 0;;) {
        Paragraph paragraph(text, start);
        for (size_t first = 0;;) {
            size_t end = lineEnd(paragraph, first, widthLimit, mode);
            // Without a width limit a paragraph is one line, of at most longestLine characters.
            size_t next = end;
            bool morePieces = false;
            if (!std::isinf(widthLimit)) {
                while (paragraph.hasMoreThan(next) && paragraph.isBlankAt(next))
                    ++next;
                morePieces = paragraph.hasMoreThan(next);
            }
            bool isLastAllowed = m_lines.size() + 1 == allowedLines;
            bool moreFollows = morePieces || paragraph.isFollowedByAnother();
            if (isLastAllowed && moreFollows && truncates) {
                // The rest of the paragraph goes on this line, marked as cut short.
                addLine(truncate(paragraph, first, widthLimit, mode));
                return;
            }
            addLine(std::string(trimmedTrailingBlanks(paragraph.between(first, end))));
            if (isLastAllowed)
                return;
            if (!morePieces)
                break;
            first = next;
        }
        if (!paragraph.isFollowedByAnother())
            return;
        start = paragraph.nextStart();
    }
}

// Where the line that starts at character `first` ends.
size_t TextLayout::lineEnd(Paragraph& paragraph, size_t first, double limit, LineBreakMode mode) const
{
    if (std::isinf(limit))
        return paragraph.reach(first + longestLine);
    if (!paragraph.hasMoreThan(first))
        return first;
    auto available = [&](size_t count) { return paragraph.reach(first + count) - first; };
    size_t fitting = largestCountThatFits(available, [&](size_t count) {
        return widthOf(trimmedTrailingBlanks(paragraph.between(first, first + count))) <= limit;
    });
    size_t end = first + std::max<size_t>(fitting, 1);
    if (paragraph.hasMoreThan(end) && mode != LineBreakMode::CharacterWrap) {
        // Break after the last blank that fits, unless the line is one word too long.
        size_t blank = end;
        while (blank > first && !paragraph.isBlankAt(blank))
            --blank;
        if (blank > first)
            end = blank;
    }
    return end;
}

// The rest of the paragraph from character `first` on, cut to the limit with the ellipsis.
std::string TextLayout::truncate(Paragraph& paragraph, size_t first, double limit, LineBreakMode mode) const
{
    auto prefix = [&](size_t count) { return trimmedTrailingBlanks(paragraph.between(first, first + count)); };
    auto compose = [&](size_t count) {
        std::string result;
        switch (mode) {
        case LineBreakMode::HeadTruncation:
            result.append(ellipsis).append(paragraph.lastCharacters(count));
            break;
        case LineBreakMode::MiddleTruncation:
            result.append(prefix((count + 1) / 2)).append(ellipsis).append(paragraph.lastCharacters(count / 2));
            break;
        default:
            result.append(prefix(count)).append(ellipsis);
            break;
        }
        return result;
    };
    auto available = [&](size_t count) {
        switch (mode) {
        case LineBreakMode::HeadTruncation:
            return paragraph.reachBack(first, count);
        case LineBreakMode::MiddleTruncation:
            return paragraph.reachBothEnds(first, count);
        default:
            return paragraph.reach(first + count) - first;
        }
    };
    size_t kept = largestCountThatFits(available, [&](size_t count) { return widthOf(compose(count)) <= limit; });
    return compose(kept);
}

}
