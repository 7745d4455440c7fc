/*
 * Damages an application's home folder and builds address books from a sample, with a Chooser
 * wrapping the caller's engine for every random decision. damageHome lists the entries under the
 * home once, then damages one to three of them. It favours Documents/main.xml, which damageBoard
 * alters as XML text. Other entries are cut, overwritten, emptied, removed, or swapped between
 * file and folder. makeAddressBook returns nothing, empty text or junk, or else a list of cards.
 * The list mixes sample cards, some with a number made extreme, with generated cards that have odd
 * fields.
 */
#include "DamagedFiles.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace brenzo::random {

namespace {

namespace fs = std::filesystem;

class Chooser {
public:
    explicit Chooser(std::mt19937_64& random)
        : m_random(random)
    {
    }

    bool chance(double probability) { return std::uniform_real_distribution<double>(0, 1)(m_random) < probability; }
    size_t below(size_t count) { return count ? std::uniform_int_distribution<size_t>(0, count - 1)(m_random) : 0; }
    template<typename T>
    const T& pick(const std::vector<T>& choices) { return choices[below(choices.size())]; }

    std::string junk(size_t longest)
    {
        // The length is 0 to longest, and each byte takes any of the 256 values.
        std::string bytes(below(longest + 1), '\0');
        for (char& byte : bytes)
            byte = char(below(256));
        return bytes;
    }

private:
    std::mt19937_64& m_random;
};

// Replacement numbers: values past the double and 32-bit ranges, nan and inf, hex, a tiny
// fraction, an empty string, and plain -90 and 360.
const std::vector<std::string> extremes = { "1e308", "-1e308", "nan", "inf", "-inf", "99999999999999999999999", "-0", "1e-320", "0x10", "",
    "-2147483649", "4294967296", "1e400", "0.0000001", "-90", "360" };

// Name pieces: characters that vCard separates on or escapes, quoted-printable fragments, markup,
// format specifiers, multi-byte UTF-8, and 0xff.
const std::vector<std::string> namePieces = { "Ann", "Bob", "de la Cruz", "O'Brien", "\xc3\x89lodie", "\xc3\x85ngstr\xc3\xb6m", "\xe4\xb8\xad",
    "\xf0\x9f\x98\x80", "\xe2\x80\xae", "\xcc\x81", " ", "", ";", "\\;", "\\,", ",", ":", "=", "=C3=", "\\n", "\"", "<b>", "%@", "\xff" };

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    // A file that cannot be opened gives empty text.
    contents << file.rdbuf();
    return contents.str();
}

void writeFile(const fs::path& path, const std::string& contents)
{
    // The temporary stream is closed at the end of the statement; a failure to open it is ignored.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// One number of the text (digits, with a sign and a fraction) replaced by an extreme.
std::string withExtremeNumber(std::string text, Chooser& choose)
{
    std::vector<std::pair<size_t, size_t>> numbers;
    for (size_t at = 0; at < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        // A number starts at a digit, includes a minus directly before it, and runs over digits
        // and dots, so "-12.5.3" counts as one number. Plus signs and exponents are left out.
        size_t start = at > 0 && text[at - 1] == '-' ? at - 1 : at;
        while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.'))
            ++at;
        numbers.emplace_back(start, at - start);
    }
    // Text with no digit comes back unchanged.
    if (numbers.empty())
        return text;
    auto [start, length] = choose.pick(numbers);
    return text.replace(start, length, choose.pick(extremes));
}

void damageBoard(const fs::path& path, Chooser& choose)
{
    auto text = readFile(path);
    // Roll 0 to 99: extreme numbers 45, truncation 15, a repeated stretch 10, nesting 8, entity
    // expansion 7, byte changes 7, junk 8. Empty text skips the cases that need text and falls to
    // the next one.
    double roll = choose.below(100);
    if (roll < 45) {
        for (size_t count = 1 + choose.below(4); count > 0; --count)
            text = withExtremeNumber(text, choose);
    } else if (roll < 60 && !text.empty()) {
        // The text is cut to 0 to size-1 bytes, so at least one byte goes.
        text.resize(choose.below(text.size()));
    } else if (roll < 70 && !text.empty()) {
        // A stretch repeated: elements twice, or one cut in the middle.
        size_t start = choose.below(text.size());
        // length is at most what remains after start, so substr stays in range.
        size_t length = choose.below(text.size() - start + 1);
        text.insert(start, text.substr(start, length));
    } else if (roll < 78) {
        // Up to 4999 extra <floor> tags, never closed, go before the first one, or at the start if
        // there is none.
        size_t at = text.find("<floor>");
        std::string nested;
        for (size_t depth = choose.below(5000); depth > 0; --depth)
            nested += "<floor>";
        text.insert(at == std::string::npos ? 0 : at, nested);
    } else if (roll < 85) {
        // Entity c is 8 b's, each b is 10 a's, and each a is 10 letters, so one &c; expands to 800
        // letters. It is placed inside the first title.
        text = "<!DOCTYPE floor [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n"
            + text;
        if (auto at = text.find("<title>"); at != std::string::npos)
            text.insert(at + 7, "&c;");
    } else if (roll < 92 && !text.empty()) {
        for (size_t count = 1 + choose.below(8); count > 0; --count)
            text[choose.below(text.size())] = char(choose.below(256));
    } else {
        text = choose.junk(2000);
    }
    writeFile(path, text);
}

void damageEntry(const fs::path& path, Chooser& choose)
{
    std::error_code ignored;
    // A folder is either replaced by a junk file or given a junk file named 0001.png.
    if (fs::is_directory(path, ignored)) {
        if (choose.chance(0.5)) {
            fs::remove_all(path, ignored);
            writeFile(path, choose.junk(64));
        } else {
            writeFile(path / "0001.png", choose.junk(512));
        }
        return;
    }
    // main.xml is damaged as a board 80 percent of the time; otherwise it is treated like any
    // other file.
    if (path.filename() == "main.xml" && choose.chance(0.8)) {
        damageBoard(path, choose);
        return;
    }
    auto contents = readFile(path);
    // Six equal cases: truncate, change up to 16 bytes, replace with junk, empty, remove, or
    // replace with a folder of the same name.
    switch (choose.below(6)) {
    case 0:
        contents.resize(choose.below(contents.size() + 1));
        writeFile(path, contents);
        break;
    case 1:
        for (size_t count = 1 + choose.below(16); count > 0 && !contents.empty(); --count)
            contents[choose.below(contents.size())] = char(choose.below(256));
        writeFile(path, contents);
        break;
    case 2:
        writeFile(path, choose.junk(4096));
        break;
    case 3:
        writeFile(path, "");
        break;
    case 4:
        fs::remove(path, ignored);
        break;
    default:
        fs::remove(path, ignored);
        fs::create_directories(path, ignored);
        break;
    }
}

std::string oddName(Chooser& choose)
{
    // Three times in a hundred, a single letter repeated 10000 to 309999 times. Otherwise 0 to 3
    // pieces, so a name may be empty.
    if (choose.chance(0.03))
        return std::string(10'000 + choose.below(300'000), choose.chance(0.5) ? 'W' : 'i');
    std::string name;
    for (size_t count = choose.below(4); count > 0; --count)
        name += choose.pick(namePieces);
    return name;
}

std::string oddNumber(Chooser& choose)
{
    static const std::vector<std::string> numbers = { "+1 555 0100", "06 12 34 56 78", "", "+", "()", "555-CALL-NOW", "+44 (0) 20 7946 0000",
        "\xd9\xa0\xd9\xa1\xd9\xa2", "1;2", "tel:123", "*#06#", "0", "999999999999999999999999999999" };
    if (choose.chance(0.02))
        return std::string(5000 + choose.below(50'000), '5');
    return choose.pick(numbers);
}

std::string oddCard(Chooser& choose, size_t index)
{
    // The line ending is chosen once per card, CRLF four times in five.
    std::string end = choose.chance(0.8) ? "\r\n" : "\n";
    std::string card = "BEGIN:VCARD" + end;
    if (choose.chance(0.9))
        card += std::string("VERSION:") + (choose.chance(0.9) ? "3.0" : "2.1") + end;
    if (choose.chance(0.7))
        card += "UID:" + (choose.chance(0.8) ? "RANDOM-" + std::to_string(index) : std::string("SAME")) + end;
    if (choose.chance(0.9)) {
        std::string n = "N";
        if (choose.chance(0.2))
            n += ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE";
        card += n + ":" + oddName(choose) + ";" + oddName(choose) + ";;;" + end;
    }
    if (choose.chance(0.6))
        card += "FN:" + oddName(choose) + end;
    if (choose.chance(0.3))
        card += "ORG:" + oddName(choose) + ";" + end;
    static const std::vector<std::string> kinds = { "CELL", "HOME", "WORK,VOICE", "IPHONE", "MAIN", "FAX", "PAGER", "X-ODD", "" };
    for (size_t count = choose.below(4); count > 0; --count)
        card += "TEL;TYPE=" + choose.pick(kinds) + ":" + oddNumber(choose) + end;
    if (choose.chance(0.2)) {
        card += "PHOTO;ENCODING=b;TYPE=PNG:";
        // 0 to 399 characters drawn from the base64 alphabet and =; sizeof minus 1 leaves out the
        // terminating zero.
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
        for (size_t count = choose.below(400); count > 0; --count)
            card += alphabet[choose.below(sizeof alphabet - 1)];
        card += end;
    }
    // A line that starts with a blank continues the line before it in folded vCard text.
    if (choose.chance(0.1))
        card += " folded continuation" + end;
    // One card in twenty lacks its END line.
    if (choose.chance(0.95))
        card += "END:VCARD" + end;
    return card;
}

// The cards of the sample, each from its BEGIN to its END line.
std::vector<std::string> splitCards(const std::string& text)
{
    std::vector<std::string> cards;
    // A card runs from BEGIN:VCARD through the end of the line holding the next END:VCARD. A card
    // with no END stops the split, which drops it and any card after it.
    for (size_t start = text.find("BEGIN:VCARD"); start != std::string::npos;) {
        size_t end = text.find("END:VCARD", start);
        if (end == std::string::npos)
            break;
        end = text.find('\n', end);
        end = end == std::string::npos ? text.size() : end + 1;
        cards.push_back(text.substr(start, end - start));
        start = text.find("BEGIN:VCARD", end);
    }
    return cards;
}

}

void damageHome(const fs::path& home, std::mt19937_64& random)
{
    Chooser choose(random);
    std::vector<fs::path> entries;
    std::error_code error;
    // Entries are listed before any damage, so an entry removed earlier can still be picked later.
    // An error stops the listing at that point.
    for (auto it = fs::recursive_directory_iterator(home, error); !error && it != fs::recursive_directory_iterator(); it.increment(error))
        entries.push_back(it->path());
    if (entries.empty())
        return;
    for (size_t count = 1 + choose.below(3); count > 0; --count) {
        // The board file more often than the rest: it is what a launch reads first.
        auto board = home / "Documents" / "main.xml";
        auto path = choose.chance(0.4) && fs::exists(board) ? board : choose.pick(entries);
        // exists follows symlinks, so the is_symlink check keeps links whose target is missing
        // eligible for damage.
        if (fs::exists(path) || fs::is_symlink(path))
            damageEntry(path, choose);
    }
}

std::optional<std::string> makeAddressBook(const std::string& sampleCards, std::mt19937_64& random)
{
    Chooser choose(random);
    // Roll 0 to 99: no address book 25, empty text 5, junk 4, text that holds no card 3, and cards
    // otherwise.
    double roll = choose.below(100);
    if (roll < 25)
        return std::nullopt;
    if (roll < 30)
        return std::string();
    if (roll < 34)
        return choose.junk(5000);
    if (roll < 37)
        return std::string("not a card at all\n");
    auto sample = splitCards(sampleCards);
    std::string book;
    // 0 to 29 cards. When samples exist, each is a sample card half the time. index counts down,
    // so generated cards get distinct UIDs.
    for (size_t index = choose.below(30); index > 0; --index) {
        if (!sample.empty() && choose.chance(0.5)) {
            auto card = choose.pick(sample);
            if (choose.chance(0.3))
                card = withExtremeNumber(card, choose);
            book += card;
        } else {
            book += oddCard(choose, index);
        }
    }
    // One book in twenty is cut short, possibly in the middle of a card.
    if (choose.chance(0.05) && !book.empty())
        book.resize(choose.below(book.size()));
    return book;
}

}
