#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

// The text of a text field or text view, with its length in UTF-16 units (what delegates count
// in) kept as it changes. Typing and deleting happen at the end, and there an edit reads only the
// characters it changes: its cost does not grow with the text.
class EditableText {
public:
    struct Range {
        size_t location = 0;
        size_t length = 0;
    };

    const std::string& string() const { return m_text; }
    size_t utf16Length() const { return m_utf16Length; }
    bool isEmpty() const { return m_text.empty(); }

    void set(std::string);
    // The last character, in UTF-16 units: one, or two for a surrogate pair.
    Range lastCharacter() const;
    // Replaces the UTF-16 range; a position inside a surrogate pair rounds down to the pair's start.
    void replace(Range, std::string_view replacement);

private:
    std::string m_text;
    size_t m_utf16Length = 0;
};

}
