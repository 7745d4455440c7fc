/*
 * Checks the sharing library's text helpers against fixed expectations: form and URL escaping,
 * HTML tag stripping, MD5 digests, replacing nulls in parsed replies, localized text lookup and
 * sharing errors. The localization tests swap in a temporary main bundle, either with a written
 * strings table or with none. The lookup cache is reset whenever the bundle changes, so each test
 * reads its own table. One test reads the real application bundle to make sure its table parses
 * and holds a set of expected keys.
 */
#include "SharingTestEnvironment.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Null.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/StringsFile.h"
#include "sharing/core/SHKEscaping.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKPlatformExtensions.h"
#include "sharing/ui/SHK.h"

#include <gtest/gtest.h>

using brenzo::testing::OfferedServicesBundle;

namespace {

// Wraps text as a platform string object, so keys and expected values can be compared with
// fnd::isEqual.
fnd::Id string(std::string_view text)
{
    return fnd::String::create(text);
}

// A main bundle whose "Sharing.bundle" holds the given table.
class LocalizationBundle : public OfferedServicesBundle {
public:
    // Writes the table as Sharing.bundle/en.lproj/Localizable.strings inside the folder the base
    // class makes the main bundle.
    explicit LocalizationBundle(std::string_view table)
    {
        auto folder = path() / "Sharing.bundle" / "en.lproj";
        fnd::FileManager::createDirectory(folder);
        fnd::FileManager::writeAtomically(folder / "Localizable.strings", table);
        // Lookups cache the localization bundle; without this reset, a table written by an earlier
        // test would still answer.
        SHKResetLocalizationBundleForTesting();
    }
};

}

TEST(SHKEscapingTests, FormValues)
{
    // The entity is decoded before escaping, so "&amp;" ends up as %26, and spaces become %20
    // rather than '+'.
    EXPECT_EQ(SHKEscapeFormValue("Fish &amp; Chips"), "Fish%20%26%20Chips");
    // '+' must become %2B because a bare '+' would read back as a space, while '=' passes through
    // unchanged.
    EXPECT_EQ(SHKEscapeFormValue("1+1=2"), "1%2B1=2");
    EXPECT_EQ(SHKEscapeFormValue("#tag! @joe"), "%23tag%21%20%40joe");
    // Non-ASCII text is escaped byte by byte in UTF-8, so "é" becomes %C3%A9, and a literal '%'
    // becomes %25.
    EXPECT_EQ(SHKEscapeFormValue("100% \"café\""), "100%25%20%22caf%C3%A9%22");
    // All of these reserved characters are left alone in form values, unlike in SHKEscapeURL
    // below.
    EXPECT_EQ(SHKEscapeFormValue("a/b?c;d:e$f,g'h(i)*"), "a/b?c;d:e$f,g'h(i)*");
    EXPECT_EQ(SHKEscapeFormValue(""), "");
    // An absent value gives an empty string, the same as an empty value.
    EXPECT_EQ(SHKEscapeFormValue(std::nullopt), "");
}

TEST(SHKEscapingTests, URLsAsParameterValues)
{
    // Every delimiter is escaped so the whole URL fits in one parameter, and an existing escape is
    // escaped again: %20 becomes %2520.
    EXPECT_EQ(SHKEscapeURL(fnd::URL::create("http://joe@example.com:8080/a;b?q=1&r=two%20words#top")),
        "http%3A%2F%2Fjoe%40example.com%3A8080%2Fa%3Bb%3Fq%3D1%26r%3Dtwo%2520words%23top");
    // Only '-', '.', '_' and '~' stay as they are; all of !*'(),$+ are escaped.
    EXPECT_EQ(SHKEscapeURL(fnd::URL::create("http://example.com/!*'(),$+-._~")), "http%3A%2F%2Fexample.com%2F%21%2A%27%28%29%2C%24%2B-._~");
    // A null URL gives an empty string.
    EXPECT_EQ(SHKEscapeURL(nullptr), "");
}

TEST(SHKEscapingTests, StrippingHTMLTags)
{
    // Each tag becomes one space and the ends are trimmed; with false the newline is dropped,
    // giving "word second".
    EXPECT_EQ(SHKStripHTMLTags("<p>word</p>\nsecond", false), "word second");
    // With true the newline is kept, right after the space left by "</p>".
    EXPECT_EQ(SHKStripHTMLTags("<p>word</p>\nsecond", true), "word \nsecond");
    // Spaces are not merged: " and " between two tags becomes "  and  ", and the adjacent
    // "</b><b>" leave two spaces.
    EXPECT_EQ(SHKStripHTMLTags("<a href=\"http://x.com/\">link</a> and <b>bold</b><b>again</b>", false), "link  and  bold  again");
    EXPECT_EQ(SHKStripHTMLTags("plain text", false), "plain text");
    // A lone '<' with no closing '>' stays as text, while the leading spaces are still trimmed.
    EXPECT_EQ(SHKStripHTMLTags("  a < b and more", false), "a < b and more");
    // Text made only of a tag and whitespace trims to empty, newlines included.
    EXPECT_EQ(SHKStripHTMLTags("<br/>\n\t", true), "");
    EXPECT_EQ(SHKStripHTMLTags("", false), "");
}

TEST(SHKPlatformExtensionsTests, DigestOfData)
{
    // Digests come back as lowercase hex; empty data still yields a 32-digit digest, not an empty
    // string.
    EXPECT_EQ(SHKDataMD5(*fnd::Data::create()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(SHKDataMD5(*fnd::Data::create("abc")), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(SHKPlatformExtensionsTests, NullsBecomeEmptyStringsInEveryNestedDictionary)
{
    auto innerMutable = fnd::MutableDictionary::create({ { string("gone"), fnd::Null::null() } });
    auto innerFixed = fnd::Dictionary::create({ { string("deeper"), fnd::Dictionary::create({ { string("value"), fnd::Null::null() } }) } });
    auto listed = fnd::Array::create({ fnd::Null::null() });
    auto reply = fnd::MutableDictionary::create({
        { string("name"), fnd::Null::null() },
        { string("count"), fnd::Number::withInteger(2) },
        { string("mutable"), innerMutable },
        { string("fixed"), innerFixed },
        { string("list"), listed },
    });

    // Runs in place on the outer dictionary; the checks below show how deep into the tree it goes.
    SHKConvertNullsToEmptyStrings(*reply);

    EXPECT_TRUE(fnd::isEqual(reply->objectForKey("name"), string("")));
    EXPECT_TRUE(fnd::isEqual(reply->objectForKey("count"), fnd::Number::withInteger(2)));
    // The mutable inner dictionary stays the same object and is edited in place.
    EXPECT_EQ(reply->objectForKey("mutable"), innerMutable);
    EXPECT_TRUE(fnd::isEqual(innerMutable->objectForKey("gone"), string("")));
    // Immutable dictionaries are converted too, two levels down, though the value under "fixed" is
    // only checked to still be a dictionary.
    auto fixed = reply->objectForKeyAs<fnd::Dictionary>("fixed");
    ASSERT_TRUE(fixed);
    auto deeper = fixed->objectForKeyAs<fnd::Dictionary>("deeper");
    ASSERT_TRUE(deeper);
    EXPECT_TRUE(fnd::isEqual(deeper->objectForKey("value"), string("")));
    // Arrays are not entered.
    EXPECT_EQ(reply->objectForKey("list"), listed);
    EXPECT_TRUE(fnd::isNull(listed->objectAtIndex(0)));
    // Replacing values must neither add nor drop keys, and "name" must stay first in key order.
    EXPECT_EQ(reply->allKeys().size(), 5u);
    EXPECT_EQ(fnd::descriptionOf(reply->allKeys()[0]), "name");
}

TEST(SHKPlatformExtensionsTests, DeeplyNestedRepliesAreConverted)
{
    auto root = fnd::MutableDictionary::create();
    auto current = root;
    // Builds 20000 nested dictionaries, each holding a null; the conversion must reach the deepest
    // one without running out of stack.
    for (int depth = 0; depth < 20000; ++depth) {
        auto child = fnd::MutableDictionary::create({ { string("null"), fnd::Null::null() } });
        current->setObjectForKey(child, "child");
        current = child;
    }
    SHKConvertNullsToEmptyStrings(*root);
    // After the loop, current is the deepest child, so this checks the last level.
    EXPECT_TRUE(fnd::isEqual(current->objectForKey("null"), string("")));
}

TEST(SHKLocalizedTextTests, TextsComeFromTheSharingBundle)
{
    // The table maps "Count" to a "%d" translation, used below to pass a string where an integer
    // is expected.
    LocalizationBundle bundle("\"Saving to %@\" = \"Enregistrement sur %@\";\n\"Count\" = \"%d items\";\n");
    EXPECT_EQ(SHKBundleString("Saving to %@"), "Enregistrement sur %@");
    // SHKLocalizedText looks up the key, then fills %@ with its argument.
    EXPECT_EQ(SHKLocalizedText("Saving to %@", "Twitter"), "Enregistrement sur Twitter");
    // A missing key is its own text, and still a format.
    EXPECT_EQ(SHKLocalizedText("You must be online to login to %@", "Diigo"), "You must be online to login to Diigo");
    // A translation whose specifier does not fit its argument does not break the text.
    EXPECT_EQ(SHKLocalizedText("Count", "three"), "0 items");
}

TEST(SHKLocalizedTextTests, WithoutTheBundleKeysAreShown)
{
    // This main bundle has no Sharing.bundle folder, so every lookup misses.
    OfferedServicesBundle withoutSharingBundle;
    EXPECT_EQ(SHKBundleString("Share"), "Share");
    EXPECT_EQ(SHKLocalizedText("Sent from %@", "Brenzo"), "Sent from Brenzo");
}

TEST(SHKLocalizedTextTests, TheApplicationsBundleHoldsAValidTable)
{
    // Unlike the tests above, this reads the table shipped in the real main bundle's resources.
    auto path = fnd::Bundle::main()->resourcePath() / "Sharing.bundle" / "en.lproj" / "Localizable.strings";
    auto contents = fnd::FileManager::contentsOfFile(path);
    ASSERT_TRUE(contents) << path;
    std::string error;
    // A parse failure is reported through error, which is printed when the table is rejected.
    auto table = fnd::StringsFile::parse(contents->span(), &error);
    ASSERT_TRUE(table) << error;
    for (auto key : { "Share", "More...", "Send to %@", "Saving to %@", "Offline", "Could not authenticate you. Please relogin." })
        EXPECT_TRUE(table->contains(key)) << key;
}

TEST(SHKErrorTests, ErrorsOfTheSharingDomain)
{
    auto error = SHK::error("Could not authenticate you. Please relogin.");
    EXPECT_EQ(error->domain(), "sharing");
    EXPECT_EQ(error->code(), 1);
    EXPECT_EQ(error->localizedDescription(), "Could not authenticate you. Please relogin.");
    // Arguments are inserted as plain text, so the "%" and "%d" inside "100% %d wrong" are not
    // read as specifiers.
    EXPECT_EQ(SHK::error("%@ said: %@", "Server", "100% %d wrong")->localizedDescription(), "Server said: 100% %d wrong");
}
