#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DecimalNumber.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Null.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/URL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace fnd;

TEST(Number, BooleansAreSharedAndToldApartFromIntegers)
{
    EXPECT_EQ(Number::withBool(true), Number::yes());
    EXPECT_EQ(Number::yes()->objCType(), 'c');
    EXPECT_EQ(Number::withInteger(1)->objCType(), 'q');
    EXPECT_TRUE(Number::yes()->isBoolean());
    EXPECT_FALSE(Number::withInteger(1)->isBoolean());
    EXPECT_EQ(Number::no()->stringValue(), "0");
}

TEST(Number, EqualityComparesValuesAcrossTypes)
{
    EXPECT_TRUE(Number::withInteger(1)->isEqual(*Number::withDouble(1.0)));
    EXPECT_EQ(Number::withInteger(1)->hash(), Number::withDouble(1.0)->hash());
    EXPECT_TRUE(Number::withUnsigned(5)->isEqual(*Number::withInteger(5)));
    EXPECT_FALSE(Number::withInteger(-1)->isEqual(*Number::withUnsigned(UINT64_MAX)));
    EXPECT_FALSE(Number::withDouble(0.5)->isEqual(*Number::withInteger(0)));
    EXPECT_FALSE(Number::withInteger(1)->isEqual(*String::create("1")));
}

TEST(Number, ConversionsSaturateInsteadOfOverflowing)
{
    EXPECT_EQ(Number::withDouble(1e30)->longLongValue(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Number::withDouble(-1e30)->longLongValue(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Number::withDouble(NAN)->longLongValue(), 0);
    EXPECT_EQ(Number::withUnsigned(UINT64_MAX)->stringValue(), "18446744073709551615");
    EXPECT_EQ(Number::withDouble(0.1)->stringValue(), "0.1");
    EXPECT_EQ(Number::withDouble(-2.5)->intValue(), -2);
}

TEST(DecimalNumber, KeepsTheDigitsAndExponentOfTheText)
{
    auto huge = DecimalNumber::fromText("123456789012345678901234567890");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->digits(), "12345678901234567890123456789");
    EXPECT_EQ(huge->exponent(), 1);
    EXPECT_EQ(huge->stringValue(), "123456789012345678901234567890");

    auto fraction = DecimalNumber::fromText("-0.001500");
    ASSERT_TRUE(fraction);
    EXPECT_EQ(fraction->stringValue(), "-0.0015");
    EXPECT_DOUBLE_EQ(fraction->doubleValue(), -0.0015);

    EXPECT_EQ(DecimalNumber::fromText("1.5e3")->stringValue(), "1500");
    EXPECT_EQ(DecimalNumber::fromText("1E-2")->stringValue(), "0.01");
    EXPECT_EQ(DecimalNumber::fromText("25e-1")->stringValue(), "2.5");
    EXPECT_EQ(DecimalNumber::fromText("1e400")->stringValue(), "1e+400");
    EXPECT_EQ(DecimalNumber::fromText("12e-300")->stringValue(), "1.2e-299");
}

TEST(DecimalNumber, NegativeZeroEqualsZeroAndIsWrittenWithItsSign)
{
    auto negativeZero = DecimalNumber::fromText("-0");
    auto zero = DecimalNumber::fromText("0.000");
    ASSERT_TRUE(negativeZero && zero);
    EXPECT_TRUE(negativeZero->isEqual(*zero));
    EXPECT_EQ(negativeZero->stringValue(), "-0");
    EXPECT_EQ(zero->stringValue(), "0");
    EXPECT_EQ(negativeZero->objCType(), 'd');
}

TEST(DecimalNumber, RefusesWhatIsNotANumberOrOverflowsTheExponent)
{
    for (const char* text : { "", "-", "+1", "1.", ".5", "1e", "1e+", "01x", "abc", "1 " })
        EXPECT_FALSE(DecimalNumber::fromText(text)) << text;
    EXPECT_FALSE(DecimalNumber::fromText("1e2147483648"));
    EXPECT_TRUE(DecimalNumber::fromText("1e2147483647"));
}

TEST(DecimalNumber, IntegerValuesTruncateAndSaturate)
{
    EXPECT_EQ(DecimalNumber::fromText("42.9")->longLongValue(), 42);
    EXPECT_EQ(DecimalNumber::fromText("-42.9")->integerValue(), -42);
    EXPECT_EQ(DecimalNumber::fromText("1e30")->longLongValue(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(DecimalNumber::fromText("-9223372036854775808")->longLongValue(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(DecimalNumber::fromText("18446744073709551615")->unsignedLongLongValue(), UINT64_MAX);
    EXPECT_EQ(DecimalNumber::fromText("0.5")->longLongValue(), 0);
    EXPECT_TRUE(DecimalNumber::fromText("2")->isEqual(*Number::withInteger(2)));
}

TEST(Error, DescriptionFallsBackToThePlatformSentence)
{
    auto plain = Error::create("sharing", 1);
    EXPECT_EQ(plain->localizedDescription(), "The operation couldn\u2019t be completed. (sharing error 1.)");
    auto described = Error::withDescription("sharing", 1, "Saving failed");
    EXPECT_EQ(described->localizedDescription(), "Saving failed");
    EXPECT_EQ(described->domain(), "sharing");
    EXPECT_EQ(described->code(), 1);
}

TEST(Error, LongChainsOfUnderlyingErrorsAreDestroyedWithoutRecursion)
{
    Ref<Error> chain;
    for (int depth = 0; depth < 200000; ++depth) {
        auto userInfo = MutableDictionary::create();
        if (chain)
            userInfo->setObjectForKey(chain, Error::underlyingErrorKey);
        chain = Error::create("trace", depth, userInfo);
    }
    EXPECT_EQ(chain->underlyingError()->code(), 199998);
    chain.reset();
}

TEST(Data, DescriptionGroupsHexInFourByteWords)
{
    EXPECT_EQ(Data::create("Hello")->description(), "<48656c6c 6f>");
    EXPECT_EQ(Data::create("")->description(), "<>");
    EXPECT_TRUE(Data::create("ab")->isEqual(*Data::create("ab")));
}

TEST(URL, KeepsTheTextVerbatimAndSplitsItsComponents)
{
    auto url = URL::create("HTTPS://user:pa%20ss@Example.com:8443/a%2Fb/c?q=1%202&x#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "HTTPS://user:pa%20ss@Example.com:8443/a%2Fb/c?q=1%202&x#frag");
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->user(), "user");
    EXPECT_EQ(url->password(), "pa%20ss");
    EXPECT_EQ(url->host(), "Example.com");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/a%2Fb/c");
    EXPECT_EQ(url->query(), "q=1%202&x");
    EXPECT_EQ(url->fragment(), "frag");

    auto phone = URL::create("tel:0612345678");
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->scheme(), "tel");
    EXPECT_EQ(phone->resourceSpecifier(), "0612345678");
    EXPECT_FALSE(phone->hasAuthority());
}

TEST(URL, RefusesTextThatIsNotAnAddress)
{
    EXPECT_FALSE(URL::create("http://exa mple.com"));
    EXPECT_FALSE(URL::create("http://example.com/\xC3\xA9"));
    EXPECT_FALSE(URL::create("http://example.com/%zz"));
    EXPECT_FALSE(URL::create("http://example.com/%4"));
    EXPECT_FALSE(URL::create("<http://example.com>"));
    EXPECT_TRUE(URL::create("http://[::1]:8080/"));
    EXPECT_EQ(URL::create("http://[::1]:8080/")->port(), 8080);
}

TEST(URL, ResolvesReferencesAgainstABase)
{
    auto base = URL::create("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    auto resolve = [&](const char* reference) { return URL::create(reference, *base)->absoluteString(); };
    EXPECT_EQ(resolve("g"), "http://a/b/c/g");
    EXPECT_EQ(resolve("/g"), "http://a/g");
    EXPECT_EQ(resolve("//g"), "http://g");
    EXPECT_EQ(resolve("?y"), "http://a/b/c/d;p?y");
    EXPECT_EQ(resolve("../g"), "http://a/b/g");
    EXPECT_EQ(resolve("../../../g"), "http://a/g");
    EXPECT_EQ(resolve("#s"), "http://a/b/c/d;p?q#s");
    EXPECT_EQ(resolve("https://other/x"), "https://other/x");
}

TEST(Null, IsOneSharedObject)
{
    EXPECT_EQ(Null::null(), Null::null());
    EXPECT_TRUE(isNull(Null::null()));
    EXPECT_TRUE(isNull(nullptr));
    EXPECT_FALSE(isNull(String::create()));
    EXPECT_EQ(Null::null()->description(), "<null>");
}

TEST(Date, DescribesItselfInUTC)
{
    EXPECT_EQ(Date::withTimeIntervalSince1970(0)->description(), "1970-01-01 00:00:00 +0000");
    auto earlier = Date::withTimeIntervalSince1970(100);
    auto later = earlier->addingTimeInterval(86400);
    EXPECT_DOUBLE_EQ(later->timeIntervalSinceDate(*earlier), 86400);
}

TEST(Date, FarDatesDescribeTheirRealDay)
{
    auto describe = [](double seconds) { return Date::withTimeIntervalSince1970(seconds)->description(); };
    EXPECT_EQ(describe(3155760000), "2070-01-01 00:00:00 +0000");
    EXPECT_EQ(Date::distantFuture()->description(), "4001-01-01 00:00:00 +0000");
    EXPECT_EQ(describe(1e11), "5138-11-16 09:46:40 +0000");
    EXPECT_EQ(describe(1e15), "31690708-07-05 01:46:40 +0000");
    EXPECT_EQ(describe(-1), "1969-12-31 23:59:59 +0000");
    EXPECT_EQ(describe(-0.5), "1969-12-31 23:59:59 +0000");
    EXPECT_EQ(describe(951782400), "2000-02-29 00:00:00 +0000");
    EXPECT_EQ(describe(-62135596800), "0001-01-01 00:00:00 +0000");
    EXPECT_EQ(describe(1e300), "1e+300 seconds from 1970-01-01 00:00:00 +0000");
    EXPECT_EQ(describe(-INFINITY), "-inf seconds from 1970-01-01 00:00:00 +0000");
}

TEST(Error, DescriptionNamesTheUnderlyingErrorWithoutDescribingItsChain)
{
    auto root = Error::withDescription("inner", 7, "root cause");
    auto userInfo = MutableDictionary::create();
    userInfo->setObjectForKey(root, Error::underlyingErrorKey);
    userInfo->setObjectForKey(String::create("outer text"), Error::localizedDescriptionKey);
    auto outer = Error::create("outer", 2, userInfo);
    std::string text = outer->description();
    EXPECT_NE(text.find("Error Domain=outer Code=2 \"outer text\""), std::string::npos) << text;
    EXPECT_NE(text.find("Error Domain=inner Code=7"), std::string::npos) << text;
    EXPECT_EQ(text.find("root cause"), std::string::npos) << text;
}
