/*
 * Tests the platform's foundation collections: immutable arrays and dictionaries refuse changes,
 * bounds and nil values are checked with exceptions, dictionaries compare keys by value and keep
 * insertion order, and description nests its output with indentation. Further tests check that
 * very deep nesting is destroyed without recursion, that a value released by a static destructor
 * at process exit is freed, and that copies are shallow and follow the requested mutability. The
 * two helpers wrap C strings and integers as Id objects.
 */
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/MutableString.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace fnd;

namespace {

Id text(const char* value)
{
    return String::create(value);
}

Id number(int64_t value)
{
    return Number::withInteger(value);
}

}

TEST(Array, ImmutableArraysRefuseChangesAndBoundsAreChecked)
{
    auto array = Array::create({ text("a"), text("b") });
    EXPECT_EQ(array->count(), 2u);
    // Index 2 is one past the last of two items and throws rather than reading out of range.
    EXPECT_THROW(array->objectAtIndex(2), Exception);
    auto asMutable = std::dynamic_pointer_cast<MutableArray>(array);
    ASSERT_TRUE(asMutable) << "the platform array class is one class with a mutability flag";
    // The mutability flag is checked on every change, so the cast alone does not allow one.
    EXPECT_THROW(asMutable->addObject(text("c")), Exception);
    EXPECT_FALSE(array->isMutable());
}

TEST(Array, MutableArraysInsertRemoveAndRefuseNil)
{
    auto array = MutableArray::create();
    array->addObject(number(1));
    array->addObject(number(3));
    // Inserted at index 1, between 1 and 3.
    array->insertObjectAtIndex(number(2), 1);
    EXPECT_TRUE(array->isEqual(*Array::create({ number(1), number(2), number(3) })));
    EXPECT_THROW(array->addObject(nullptr), Exception);
    // The array holds 3 items, so index 5 is past the end and throws.
    EXPECT_THROW(array->insertObjectAtIndex(number(9), 5), Exception);
    // Removal is by equality; a new Number 2 removes the stored one.
    array->removeObject(number(2));
    EXPECT_EQ(array->indexOfObject(number(3)), 1u);
    // A missing object is reported as SIZE_MAX.
    EXPECT_EQ(array->indexOfObject(number(7)), SIZE_MAX);
    // Adding the array to itself copies its 2 items once, giving 4, without growing forever.
    array->addObjectsFromArray(*array);
    EXPECT_EQ(array->count(), 4u);
    size_t visited = 0;
    for (auto& object : *array)
        visited += object ? 1 : 0;
    EXPECT_EQ(visited, 4u);
}

TEST(Array, DescriptionIndentsNestedCollections)
{
    auto inner = Dictionary::create({ { text("k"), text("v w") } });
    auto array = Array::create({ number(1), inner, Array::create() });
    // Each level is indented by four more spaces, a string containing a space is quoted, and an
    // empty array prints as ().
    EXPECT_EQ(array->description(), "(\n    1,\n    {\n        k = \"v w\";\n    },\n    ()\n)");
}

TEST(Dictionary, KeysCompareByValueAndEnumerateInInsertionOrder)
{
    auto dictionary = MutableDictionary::create();
    // Arguments go object first, key second.
    dictionary->setObjectForKey(number(1), "zeta");
    dictionary->setObjectForKey(number(2), "alpha");
    dictionary->setObjectForKey(number(3), number(7));
    // Setting "zeta" again replaces its value but keeps its first place in the order.
    dictionary->setObjectForKey(number(4), "zeta");
    std::vector<std::string> keys;
    for (auto& key : dictionary->allKeys())
        keys.push_back(key->description());
    EXPECT_EQ(keys, (std::vector<std::string> { "zeta", "alpha", "7" }));
    EXPECT_TRUE(isEqual(dictionary->objectForKey("zeta"), number(4)));
    // The key stored as integer 7 is found with a double 7.0, so numbers compare by value.
    EXPECT_TRUE(isEqual(dictionary->objectForKey(Number::withDouble(7.0)), number(3)));
    EXPECT_FALSE(dictionary->objectForKey("missing"));
}

TEST(Dictionary, RemovalKeepsTheRemainingOrderAndLookups)
{
    auto dictionary = MutableDictionary::create();
    for (int index = 0; index < 50; ++index)
        dictionary->setObjectForKey(number(index), std::to_string(index));
    // The 25 even keys are removed.
    for (int index = 0; index < 50; index += 2)
        dictionary->removeObjectForKey(std::to_string(index));
    EXPECT_EQ(dictionary->count(), 25u);
    for (int index = 1; index < 50; index += 2)
        EXPECT_TRUE(isEqual(dictionary->objectForKey(std::to_string(index)), number(index)));
    // With 0 gone, "1" is now first, and the remaining order is unchanged.
    EXPECT_EQ(dictionary->allKeys().front()->description(), "1");
}

TEST(Dictionary, MutableKeysAreCopiedSoLaterChangesCannotCorruptTheTable)
{
    auto dictionary = MutableDictionary::create();
    auto key = MutableString::create("name");
    dictionary->setObjectForKey(number(1), key);
    // The dictionary copied the key when it was set, so changing the original leaves the stored
    // key as "name".
    key->setString("other");
    EXPECT_TRUE(dictionary->objectForKey("name"));
    EXPECT_FALSE(dictionary->objectForKey("other"));
}

TEST(Dictionary, NilKeysAndObjectsAreRefused)
{
    auto dictionary = MutableDictionary::create();
    EXPECT_THROW(dictionary->setObjectForKey(nullptr, "k"), Exception);
    EXPECT_THROW(dictionary->setObjectForKey(number(1), Id()), Exception);
    auto immutable = Dictionary::create({ { text("a"), number(1) } });
    // Setting through the mutable interface on an immutable dictionary throws, as with arrays.
    EXPECT_THROW(std::dynamic_pointer_cast<MutableDictionary>(immutable)->setObjectForKey(number(2), "b"), Exception);
}

TEST(Dictionary, EqualityIgnoresOrder)
{
    auto first = Dictionary::create({ { text("a"), number(1) }, { text("b"), number(2) } });
    auto second = Dictionary::create({ { text("b"), number(2) }, { text("a"), number(1) } });
    EXPECT_TRUE(first->isEqual(*second));
    auto third = Dictionary::create({ { text("b"), number(2) }, { text("a"), number(5) } });
    EXPECT_FALSE(first->isEqual(*third));
}

TEST(Collections, DeeplyNestedValuesAreDestroyedWithoutRecursion)
{
    Id nested = number(0);
    // 300000 levels, alternating dictionaries and arrays.
    for (int depth = 0; depth < 300000; ++depth) {
        if (depth % 2)
            nested = Array::create({ nested });
        else
            nested = Dictionary::create({ { text("k"), nested } });
    }
    // Dropping the last reference frees every level; a recursive release this deep would overflow
    // the stack, so passing means finishing without a crash.
    nested.reset();
    SUCCEED();
}

// Holds a value until the process ends.
struct ReleasedAtExit {
    // Released by this object's destructor at exit, after the thread's own objects are gone.
    Id value;
};

TEST(Collections, AValueReleasedByAStaticDestructorAtExitIsReleased)
{
    // The threadsafe style runs the child as a fresh run of the test binary, rather than forking a
    // process that may hold other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must exit with code 0; nothing is required of its output.
    EXPECT_EXIT(
        {
            // Nested containers go through this thread's release queue, which then has storage
            // for the thread's end to free.
            Id used = Array::create({ Array::create({ number(1) }) });
            used.reset();
            // As a failed write at exit does: an error with nested details, released after the
            // thread's own objects are gone.
            auto inner = Error::create("Inner", 2, Dictionary::create({ { text("k"), Array::create({ number(1) }) } }));
            static ReleasedAtExit atExit;
            atExit.value = Error::create("Outer", 1, Dictionary::create({ { text(Error::underlyingErrorKey.data()), inner } }));
            inner.reset();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Collections, CopiesAreShallowAndRespectMutability)
{
    auto inner = MutableArray::create();
    auto outer = MutableArray::create({ inner });
    // copyOf gives an immutable copy.
    Id copy = copyOf(outer);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isMutable());
    inner->addObject(number(1));
    // The copy holds the same inner array, so an item added to it after the copy shows through.
    EXPECT_EQ(as<Array>(as<Array>(copy)->objectAtIndex(0))->count(), 1u);
    Id mutableCopy = mutableCopyOf(Array::create({ number(1) }));
    // mutableCopyOf gives a mutable copy, even of an immutable array.
    EXPECT_TRUE(mutableCopy->isMutable());
}
