/*
 * Produces one terminal command at a time for a session, with the caller's 64-bit Mersenne Twister
 * supplying every random choice. next forces a tree command regularly and otherwise picks a kind
 * of command by a roll out of 100; each kind is built mostly from fixed tables of ordinary and
 * extreme values. learn reads each command's output and keeps two lists: targets to press, which
 * every fresh tree replaces, and operations to send, which grow and are trimmed. Calling learn
 * after each command lets the next presses follow what the screen shows.
 */
#include "CommandGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace brenzo::random {

namespace {

// Numbers a parser may choke on: signed zero, values beyond the double and 32-bit int ranges, nan
// and inf, hex, a comma as decimal point, and missing digits around a point or after e.
const std::vector<std::string> extremeNumbers = { "0", "-0", "1e308", "-1e308", "1e-320", "nan", "inf", "-inf", "1e400", "0x1p3",
    "99999999999999999999", "-1", "3.4028235e38", "1,5", "+5", "5.", ".5", "1e", "\xd9\xa3", "2147483648", "-2147483649" };

// Pieces of typed text: plain words, whitespace, quotes and backslashes, format specifiers,
// markup, multi-byte UTF-8, control bytes, and bytes such as 0xff that are never valid UTF-8.
const std::vector<std::string> textPieces = { "a", "Ann", "bob", "Smith", "555 0100", " ", "  ", "\t", "\n", "\"", "\\", "'", "\xc3\xa9",
    "\xc3\x9f", "\xef\xac\x81", "\xe4\xb8\xad\xe6\x96\x87", "\xf0\x9f\x98\x80", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", "\xe2\x80\xae",
    "\xe2\x80\x8b", "\xcc\x81", "\xef\xbf\xbe", "%", "%@", "%s", "%n", "%1$@", "<b>", "&amp;", "\xff", "\xc3", "\x01", "\x7f", "@", ".com",
    "http://", "+", "#", ",", ";", "=" };

// Addresses for open-url: callbacks on the app's own scheme whose token and expiry fields are
// present, empty, repeated or odd, along with other schemes and malformed addresses.
const std::vector<std::string> urls = {
    "fb517390286044913://authorize#access_token=TOKEN&expires_in=3600",
    "fb517390286044913://authorize#access_token=&expires_in=-1",
    "fb517390286044913://authorize#access_token=T&expires_in=1e308",
    "fb517390286044913://authorize?error_reason=user_denied",
    "fb517390286044913://authorize#expires_in=3600",
    "fb517390286044913://authorize#access_token=%00%ff&expires_in=nan",
    "fb517390286044913://",
    "fb://",
    "fbauth://authorize",
    "http://",
    "https://example.com/path?query#fragment",
    "tel:+15550100",
    "mailto:",
    "itms-apps://itunes.apple.com/app/id1",
    "::",
    "%zz",
    "javascript:alert(1)",
    "file:///etc/passwd",
    "http://[::1]:99999/",
    "http://\xe4\xb8\xad\xe6\x96\x87.example/",
    "fb517390286044913://authorize#access_token=T#access_token=U&&&=&expires_in=",
};

// Schemes for can-open, including one that starts with a digit and an empty one.
const std::vector<std::string> schemes = { "fbauth", "fb517390286044913", "tel", "http", "https", "itms-apps", "mailto", "sms", "x-y.z+w",
    "1bad", "" };

// Keys for the endpoint command, ending with an odd one and an empty one.
const std::vector<std::string> endpointKeys = { "fb.rest", "fb.m", "fb.login", "tw.api", "tw.shortener", "fsq.api", "instapaper", "pinboard",
    "no.such", "" };

// Fixed-point text with the given number of decimals; formatted(12.345, 1) gives "12.3".
std::string formatted(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A quoted value from a tree line: `key="value"`, the value ending at a quote before a blank or
// the line's end.
void collectQuoted(const std::string& line, const std::string& key, std::vector<std::string>& into)
{
    // The leading blank keeps a key from matching inside a longer name, so " title=" does not
    // match "subtitle=".
    std::string opening = " " + key + "=\"";
    for (size_t at = line.find(opening); at != std::string::npos; at = line.find(opening, at + 1)) {
        size_t start = at + opening.size();
        size_t end = start;
        // A quote that is followed by anything other than a blank stays inside the value. For
        // example, title="say "hi" now" yields: say "hi" now.
        while (end < line.size() && !(line[end] == '"' && (end + 1 == line.size() || line[end + 1] == ' ')))
            ++end;
        // Empty values, values with no closing quote, and values of 300 bytes or more are skipped.
        if (end > start && end < line.size() && end - start < 300)
            into.push_back(line.substr(start, end - start));
    }
}

}

// Backslash-escapes quotes and backslashes, writes newline and tab as \n and \t, and drops
// carriage returns, so the word stays on one line. For example, a"b becomes "a\"b".
std::string quoted(const std::string& text)
{
    std::string word = "\"";
    for (char character : text) {
        if (character == '"' || character == '\\')
            word += '\\';
        if (character == '\n')
            word += "\\n";
        else if (character == '\t')
            word += "\\t";
        else if (character != '\r')
            word += character;
    }
    return word + "\"";
}

CommandGenerator::CommandGenerator(std::mt19937_64& random, std::filesystem::path folder)
    : m_random(random)
    , m_folder(std::move(folder))
{
}

std::string CommandGenerator::screenshotPath()
{
    // Nine times in ten a plain name; otherwise a name with blanks and quotes that the command's
    // quoting must carry.
    return (m_folder / (chance(0.9) ? "screen.png" : "screen with blanks \"quoted\".png")).string();
}

bool CommandGenerator::chance(double probability)
{
    return std::uniform_real_distribution<double>(0, 1)(m_random) < probability;
}

size_t CommandGenerator::below(size_t count)
{
    // Zero choices gives 0 instead of an empty range, so pick must only be given a list that is
    // not empty.
    return count ? std::uniform_int_distribution<size_t>(0, count - 1)(m_random) : 0;
}

double CommandGenerator::between(double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(m_random);
}

void CommandGenerator::learn(const std::vector<std::string>& output)
{
    // Only output that starts with "Window (" is a tree, and a tree replaces the targets. Alerts
    // and "it has" lists in any output add to the lists.
    bool isTree = !output.empty() && output.front().rfind("Window (", 0) == 0;
    if (isTree)
        m_targets.clear();
    // Below a hidden view nothing shows, however its lines read.
    std::optional<size_t> hiddenDepth;
    for (auto& line : output) {
        size_t depth = line.find_first_not_of(' ');
        // Lines indented deeper than a hidden line are skipped. The first line back at that depth
        // or shallower sets the hidden depth afresh.
        if (hiddenDepth && depth > *hiddenDepth)
            continue;
        hiddenDepth = line.find(" hidden") != std::string::npos ? std::optional(depth) : std::nullopt;
        if (isTree && !hiddenDepth) {
            for (auto key : { "title", "text", "placeholder", "item" })
                collectQuoted(line, key, m_targets);
            if (auto at = line.find(" buttons="); at != std::string::npos) {
                // 9 is the length of " buttons=". The list runs to " cancel=" or to the line's end
                // and is split on |, keeping empty entries, so "A||B" gives A, an empty target,
                // and B.
                size_t start = at + 9;
                size_t end = line.find(" cancel=", start);
                std::string list = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
                for (size_t from = 0; from <= list.size();) {
                    size_t bar = list.find('|', from);
                    m_targets.push_back(list.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
                    if (bar == std::string::npos)
                        break;
                    from = bar + 1;
                }
            }
            if (auto at = line.find(" action="); at != std::string::npos) {
                // 8 is the length of " action="; the operation runs to the next blank.
                size_t end = line.find(' ', at + 8);
                m_operations.push_back(line.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8));
            }
        }
        // Alerts and sheets are reported as `alert "Title" ... [Close]`: their buttons in brackets.
        if (line.rfind("alert ", 0) == 0 || line.rfind("action sheet ", 0) == 0) {
            // Each " [" up to the next ] names one button. For example, alert "T" [OK] [Close]
            // gives OK and Close.
            for (size_t open = line.find(" ["); open != std::string::npos; open = line.find(" [", open + 1)) {
                size_t close = line.find(']', open);
                if (close != std::string::npos)
                    m_targets.push_back(line.substr(open + 2, close - open - 2));
            }
        }
        // An unknown operation is answered with the ones the screen knows.
        if (auto at = line.find("(it has: "); at != std::string::npos) {
            // 9 is the length of "(it has: ". Names are separated by a comma and a blank, and the
            // list ends at ), so "(it has: a:, b:)" gives a: and b:.
            std::string list = line.substr(at + 9);
            for (size_t from = 0; from < list.size();) {
                size_t comma = list.find_first_of(",)", from);
                if (comma == std::string::npos || comma == from)
                    break;
                m_operations.push_back(list.substr(from, comma - from));
                from = comma + 2;
            }
        }
    }
    // Past 200 operations, only the newest 100 are kept.
    if (m_operations.size() > 200)
        m_operations.erase(m_operations.begin(), m_operations.end() - 100);
}

std::string CommandGenerator::next()
{
    // The counter starts at 100, so the first command is always tree. After that, a tree follows
    // two to six other commands, with a 40 percent chance at each step once two have passed.
    ++m_commandsSinceTree;
    if ((m_commandsSinceTree > 2 && chance(0.4)) || m_commandsSinceTree > 6) {
        m_commandsSinceTree = 0;
        return "tree";
    }
    double roll = between(0, 100);
    if (roll < 30)
        return press();
    if (roll < 50)
        return tap();
    if (roll < 57)
        return gesture();
    if (roll < 68)
        return type();
    if (roll < 80)
        return wait();
    if (roll < 84)
        return send();
    if (roll < 95)
        return setting();
    return oddLine();
}

std::string CommandGenerator::press()
{
    // With nothing learned, or one time in twenty, a common button title is pressed; the empty
    // title tests an empty word.
    if (m_targets.empty() || chance(0.05)) {
        static const std::vector<std::string> usual = { "Cancel", "Done", "OK", "Close", "Send", "compose", "action", "More...", "Facebook",
            "Twitter", "SMS", "Delete Draft", "Save Draft", "Search", "Back", "Edit", "Log Out", "" };
        return "press " + quoted(pick(usual));
    }
    return "press " + quoted(pick(m_targets));
}

std::string CommandGenerator::coordinate(double low, double high)
{
    // Three times in a hundred an extreme number replaces the coordinate. Otherwise a value in
    // range is used, a whole number seven times in ten.
    if (chance(0.03))
        return pick(extremeNumbers);
    return formatted(between(low, high), chance(0.7) ? 0 : 2);
}

std::string CommandGenerator::tap()
{
    double roll = between(0, 1);
    std::string x;
    std::string y;
    // Regions: the bottom bars 25 percent, the top bar 20, the middle 50, and 5 percent anywhere,
    // off screen included.
    if (roll < 0.25) {
        // The bottom bars: the rate, mail and share items, or anywhere along them.
        static const std::vector<double> items = { 216, 252, 296, 26, 74, 122, 294 };
        // Near a listed x, moved by up to 6 points either way.
        x = chance(0.7) ? formatted(pick(items) + between(-6, 6), 0) : coordinate(0, 320);
        y = coordinate(chance(0.5) ? 436 : 416, 480);
    } else if (roll < 0.45) {
        // The top bar: its left and right buttons, a search field, a segmented control.
        x = chance(0.6) ? formatted(chance(0.5) ? between(5, 70) : between(250, 315), 0) : coordinate(0, 320);
        y = coordinate(20, 110);
    } else if (roll < 0.95) {
        // The board's pictures, a table's rows.
        x = coordinate(0, 320);
        y = coordinate(60, 440);
    } else {
        x = coordinate(-50, 400);
        y = coordinate(-50, 560);
    }
    return (chance(0.12) ? "double-tap " : "tap ") + x + " " + y;
}

std::string CommandGenerator::gesture()
{
    // An optional step count, usually 1 to 12; one time in ten it is 1 to 10000.
    auto steps = [&] { return chance(0.7) ? " " + std::to_string(1 + below(chance(0.9) ? 12 : 10000)) : std::string(); };
    double roll = between(0, 1);
    if (roll < 0.5)
        return "drag " + coordinate(0, 320) + " " + coordinate(20, 480) + " " + coordinate(0, 320) + " " + coordinate(20, 480) + steps();
    if (roll < 0.75)
        return "pinch " + coordinate(0, 320) + " " + coordinate(20, 480) + " " + coordinate(0, 300) + " " + coordinate(0, 300) + steps();
    return "rotate " + coordinate(0, 320) + " " + coordinate(20, 480) + " " + coordinate(-720, 720) + steps();
}

std::string CommandGenerator::oddText(size_t longest)
{
    std::string text;
    // Up to a quarter of longest pieces, and at least one. Growth stops once the text reaches
    // longest, but the last piece can still overshoot it.
    size_t pieces = 1 + below(std::max<size_t>(longest / 4, 1));
    for (size_t count = 0; count < pieces && text.size() < longest; ++count) {
        auto& piece = pick(textPieces);
        // Sometimes one piece many times over.
        size_t repeats = chance(0.05) ? 1 + below(std::max<size_t>(longest / std::max<size_t>(piece.size(), 1), 1)) : 1;
        for (size_t repeat = 0; repeat < repeats && text.size() < longest; ++repeat)
            text += piece;
    }
    return text;
}

std::string CommandGenerator::type()
{
    double roll = between(0, 1);
    if (roll < 0.12)
        return "clear";
    if (roll < 0.3)
        return chance(0.8) ? "delete " + std::to_string(1 + below(chance(0.8) ? 8 : 10000)) : "delete " + pick(extremeNumbers);
    // The length limit is 24 nine times in ten, otherwise 400, or rarely 3000.
    size_t longest = chance(0.9) ? 24 : (chance(0.8) ? 400 : 3000);
    return "type " + quoted(oddText(longest));
}

std::string CommandGenerator::wait()
{
    double roll = between(0, 1);
    // Most waits are short: random ones, then fixed delays at and just around 0.4 and 0.6 seconds,
    // then waits of a minute or less, long ones, and odd text.
    if (roll < 0.55)
        return "wait " + formatted(between(0, 1.5), chance(0.5) ? 1 : 3);
    if (roll < 0.7) {
        static const std::vector<std::string> delays = { "0.4", "0.41", "0.39", "0.6", "0.61", "0", "0.0001", "1" };
        return "wait " + pick(delays);
    }
    if (roll < 0.82)
        return "wait " + formatted(between(1, 60), 2);
    if (roll < 0.95) {
        // Waits of about a day, a week, 15 days, 30 days and a year in seconds, some a fraction
        // past or short of them.
        static const std::vector<std::string> long_ = { "86400", "2592000.501", "31536000", "31535999.999999999", "1296000", "604800.3",
            "31536000.000000001" };
        return "wait " + pick(long_);
    }
    static const std::vector<std::string> odd = { "-1", "nan", "inf", "1e308", "31536001", "0x10", "1e-9", "", "1 2", "\"1\"" };
    return "wait " + pick(odd);
}

std::string CommandGenerator::send()
{
    // When any operations have been learned, one of them is sent 60 percent of the time. Otherwise
    // a fixed name is used; some of these have no name before the colon, and one is empty.
    if (!m_operations.empty() && chance(0.6))
        return "send " + pick(m_operations);
    static const std::vector<std::string> operations = { "editAction:", "addImageButtonAction:", "cancelAction:", "saveXML:", "mailAction:",
        "wifiAction:", "rateAction:", "deleteAction:", "addContactButtonAction:", "nothing:", ":", "" };
    return "send " + pick(operations);
}

std::string CommandGenerator::url()
{
    if (chance(0.8))
        return pick(urls);
    std::string address = "fb517390286044913://authorize#access_token=";
    // A token of 1 to 64 or 1 to 8000 T's, with an extreme number as the expiry.
    return address + std::string(1 + below(chance(0.5) ? 64 : 8000), 'T') + "&expires_in=" + pick(extremeNumbers);
}

std::string CommandGenerator::number()
{
    // One time in five an extreme; otherwise a value in [-200, 200] with 0 to 5 decimals.
    return chance(0.2) ? pick(extremeNumbers) : formatted(between(-200, 200), int(below(6)));
}

std::string CommandGenerator::setting()
{
    double roll = between(0, 1);
    // Shares: open-url 30 percent, location 20, tweet-sheet 10, can-open 10, multitasking 8,
    // endpoint 7, screenshot 7, help 8.
    if (roll < 0.3)
        return "open-url " + (chance(0.9) ? quoted(url()) : url());
    if (roll < 0.5) {
        static const std::vector<std::string> words = { "on", "off", "clear", "authorized", "denied", "restricted", "not-determined",
            "significant-changes on", "significant-changes off", "significant-changes", "" };
        if (chance(0.4))
            return "location " + pick(words);
        // Two to five numbers: the usual two coordinates plus up to three extra.
        std::string command = "location " + number() + " " + number();
        for (size_t more = below(4); more > 0; --more)
            command += " " + number();
        return command;
    }
    if (roll < 0.6)
        return chance(0.8) ? std::string("tweet-sheet ") + (chance(0.5) ? "on" : "off") : "tweet-sheet";
    if (roll < 0.7)
        return "can-open " + quoted(pick(schemes)) + (chance(0.5) ? " on" : " off");
    if (roll < 0.78)
        return std::string("multitasking ") + (chance(0.5) ? "on" : "off");
    if (roll < 0.85)
        return "endpoint " + pick(endpointKeys);
    if (roll < 0.92)
        return "screenshot " + quoted(screenshotPath());
    return "help";
}

std::string CommandGenerator::oddLine()
{
    // Lines with missing, extra or wrong arguments, blank and comment lines, words with trailing
    // text, and control bytes.
    static const std::vector<std::string> lines = { "bogus", "tap", "tap 1", "tap 1 2 3", "press", "type \"unterminated", "type", "type \"\"",
        "press \"\"", "# a comment", "   ", "", "\t\ttap 10 10", "wait", "drag 1 2 3", "pinch 1 2 3 4 0", "rotate 1 2", "screenshot",
        "screenshot /nonexistent/folder/shot.png", "screenshot \"\"", "location 91 0", "location 0 181", "can-open", "open-url", "send",
        "delete 0", "delete 2.5", "delete -1", "clear now", "tree now", "help me", "quit now", "\xff\xfe", "tap\x01 1 1" };
    // A typed line of 10000 to 19999 bytes. Below that, one time in a hundred, quit, which ends
    // the session.
    if (chance(0.05))
        return "type " + quoted(std::string(10'000 + below(10'000), 'a'));
    if (chance(0.01))
        return "quit";
    return pick(lines);
}

}
