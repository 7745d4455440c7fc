// A decoded document's values share one reference count: whatever a caller keeps of it keeps all of
// it, and it goes, as a whole, with the last reference into it.

#include "FastJSONTestSupport.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace brenzo::testing;

namespace {

const std::string longText = "a text too long to be kept inside the string object";

fnd::Ref<fnd::Array> parseWith(JSONDecoder& decoder, const std::string& text)
{
    return fnd::as<fnd::Array>(decoder.objectWithUTF8StringLength(text.data(), text.size()));
}

TEST(DecodedDocuments, AChildOutlivesTheRestOfItsDocumentOnAnyThread)
{
    fnd::Ref<fnd::Dictionary> kept;
    std::weak_ptr<fnd::Object> document;
    {
        auto root = fnd::as<fnd::Dictionary>(decodeJSON(R"({"drop":[1,2,3],"keep":{"name":"Ann","list":[1,2.5,")" + longText + R"("]}})"));
        ASSERT_TRUE(root);
        document = root;
        kept = root->objectForKeyAs<fnd::Dictionary>("keep");
    }
    EXPECT_FALSE(document.expired());
    std::thread([&] {
        EXPECT_EQ(kept->stringForKey("name"), "Ann");
        auto list = kept->objectForKeyAs<fnd::Array>("list");
        ASSERT_TRUE(list);
        ASSERT_EQ(list->count(), 3u);
        EXPECT_EQ(list->objectAtIndexAs<fnd::Number>(1)->doubleValue(), 2.5);
        EXPECT_EQ(list->objectAtIndexAs<fnd::String>(2)->utf8(), longText);
        kept.reset();
    }).join();
    EXPECT_TRUE(document.expired());
}

// Values of the document that are put back into its own mutable containers must not keep it alive.
TEST(DecodedDocuments, MutableResultsChangeAfterTheRestIsReleasedAndThenGo)
{
    fnd::Ref<fnd::MutableArray> list;
    fnd::Id text;
    std::weak_ptr<fnd::Object> document;
    {
        auto root = fnd::as<fnd::MutableDictionary>(decodeJSON(R"({"list":[{"k":1},"two"],"s":")" + longText + "\"}", 0, true));
        ASSERT_TRUE(root);
        document = root;
        list = root->objectForKeyAs<fnd::MutableArray>("list");
        text = root->objectForKey("s");
        root->setObjectForKey(list, "again");
        list->addObject(root);
    }
    ASSERT_TRUE(list);
    list->addObject(fnd::String::create("more"));
    list->insertObjectAtIndex(text, 0);
    list->replaceObjectAtIndex(2, list->objectAtIndex(1));
    auto inner = fnd::as<fnd::MutableDictionary>(list->objectAtIndex(1));
    ASSERT_TRUE(inner);
    inner->setObjectForKey(text, "text");
    inner->setObjectForKey(list, "list");
    inner->removeObjectForKey("k");

    ASSERT_EQ(list->count(), 5u);
    EXPECT_EQ(list->objectAtIndex(0), text);
    EXPECT_EQ(list->objectAtIndex(1), list->objectAtIndex(2));
    EXPECT_TRUE(fnd::is<fnd::Dictionary>(list->objectAtIndex(3)));
    EXPECT_EQ(fnd::as<fnd::String>(list->objectAtIndex(4))->utf8(), "more");
    EXPECT_EQ(inner->stringForKey("text"), longText);
    EXPECT_EQ(inner->objectForKey("list"), list);
    EXPECT_FALSE(inner->objectForKey("k"));

    inner.reset();
    text.reset();
    EXPECT_FALSE(document.expired());
    list.reset();
    EXPECT_TRUE(document.expired());
}

// A document that uses values an earlier document made (through the decoder's cache) keeps that one
// alive, and no longer.
TEST(DecodedDocuments, SharedValuesOutliveTheDocumentThatMadeThemAndTheDecoder)
{
    const std::string text = R"([")" + longText + R"(", 77, 0.5])";
    auto decoder = JSONDecoder::decoder();
    auto first = parseWith(*decoder, text);
    auto second = parseWith(*decoder, text);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->objectAtIndex(0), second->objectAtIndex(0));
    EXPECT_EQ(first->objectAtIndex(2), second->objectAtIndex(2));

    std::weak_ptr<fnd::Object> firstDocument = first;
    first.reset();
    decoder.reset();
    EXPECT_FALSE(firstDocument.expired());
    EXPECT_EQ(second->objectAtIndexAs<fnd::String>(0)->utf8(), longText);
    EXPECT_EQ(second->objectAtIndexAs<fnd::Number>(1)->longLongValue(), 77);
    EXPECT_EQ(second->objectAtIndexAs<fnd::Number>(2)->doubleValue(), 0.5);
    second.reset();
    EXPECT_TRUE(firstDocument.expired());
}

// A failed parse gives its document up; the values it had put in the cache go with it.
TEST(DecodedDocuments, AFailedParseLeavesNothingOfItsDocumentInTheCache)
{
    auto decoder = JSONDecoder::decoder();
    const std::string complete = R"([")" + longText + R"(", 12.25, {"key": "value"}])";
    for (const std::string& failing : { complete.substr(0, complete.size() - 1), complete + "x", "[\"" + longText + "\", 12.25, {\"key\": 1,}]" })
        EXPECT_FALSE(parseWith(*decoder, failing)) << failing;
    auto array = parseWith(*decoder, complete);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->objectAtIndexAs<fnd::String>(0)->utf8(), longText);
    EXPECT_EQ(array->objectAtIndexAs<fnd::Number>(1)->doubleValue(), 12.25);
    EXPECT_EQ(array->objectAtIndexAs<fnd::Dictionary>(2)->stringForKey("key"), "value");
}

// Each document holds a value of the one before in a mutable array, and so keeps it alive: releasing
// the last releases them all, one after another rather than inside one another.
TEST(DecodedDocuments, LongChainsOfDocumentsGoWithoutRecursion)
{
    const std::string text = "[\"" + longText + "\"]";
    auto first = fnd::as<fnd::MutableArray>(decodeJSON(text, 0, true));
    ASSERT_TRUE(first);
    std::weak_ptr<fnd::Object> firstDocument = first;
    fnd::Ref<fnd::MutableArray> last = std::move(first);
    for (int index = 0; index < 100000; ++index) {
        auto next = fnd::as<fnd::MutableArray>(decodeJSON(text, 0, true));
        ASSERT_TRUE(next);
        // The string the document before made itself.
        next->addObject(last->objectAtIndex(0));
        last = std::move(next);
    }
    EXPECT_EQ(last->objectAtIndexAs<fnd::String>(1)->utf8(), longText);
    EXPECT_NE(last->objectAtIndex(0), last->objectAtIndex(1));
    EXPECT_FALSE(firstDocument.expired());
    last.reset();
    EXPECT_TRUE(firstDocument.expired());
}

}
