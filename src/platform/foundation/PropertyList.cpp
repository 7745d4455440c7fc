/*
 * Converts between the object model (String, Number, Data, Date, Array, Dictionary) and libplist
 * trees in XML or binary form. Reading parses bytes into a plist tree, which Reader walks
 * depth-first into immutable objects. Writing has Writer build a tree from objects and then
 * serializes it. deepCopy checks an object graph against the limits Writer enforces and makes an
 * immutable copy: text without U+0000, dates in 32-bit range, unsigned values up to INT64_MAX,
 * string keys and bounded depth. Each walk keeps only its first problem and aborts, and readFile
 * and writeFile connect these walks to FileManager.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DecimalNumber.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Unicode.h"

#include <plist/plist.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace fnd {

namespace {

// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr double referenceDateSince1970 = 978307200.0;
// Deeper nesting is refused rather than risking the stack (and cycles in mutable containers).
constexpr unsigned maximumDepth = 512;

// Lets unique_ptr own a plist node, so plist_free runs on every exit path, including early returns
// when a child fails to convert.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPointer = std::unique_ptr<void, PlistDeleter>;

// Releases with free the dictionary iterator and the key strings the library hands back.
struct MallocDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// Every error here carries PropertyList's domain; only the code and the description vary.
Ref<Error> makeError(int64_t code, std::string description)
{
    return Error::withDescription(std::string(PropertyList::errorDomain), code, std::move(description));
}

// The library takes strings and keys as C strings, so a U+0000 would silently cut them short.
bool isStorableText(std::string_view text)
{
    return text.find('\0') == std::string_view::npos;
}

// The format keeps a date as whole seconds from 2001 in 32 bits: from December 1932 to January 2069.
bool isStorableDate(const Date& date, double& seconds, double& sinceReference)
{
    // Seconds are floored, not truncated, so a date half a second before the reference counts as
    // -1 s plus 500000 microseconds, never as -0 s with a negative fraction.
    sinceReference = date.timeIntervalSince1970() - referenceDateSince1970;
    seconds = std::floor(sinceReference);
    return std::isfinite(sinceReference) && seconds >= INT32_MIN && seconds <= INT32_MAX;
}

bool isStorableDate(const Date& date)
{
    double seconds;
    double sinceReference;
    return isStorableDate(date, seconds, sinceReference);
}

// Invalid UTF-8 in the input is sanitized rather than refused, so a string or key with bad bytes
// still reads; valid text is copied as is.
std::string validUTF8(std::string_view text)
{
    return unicode::isValidUTF8(text) ? std::string(text) : unicode::sanitizedUTF8(text);
}

// Turns a plist tree into objects, depth first. The first failure is kept in error, and every
// caller up the recursion returns null at once.
class Reader {
public:
    Id convert(plist_t node, unsigned depth)
    {
        if (!node)
            return fail("The data couldn\u2019t be read because it is missing a value.");
        // The root is depth 0, so a node at depth 513 is the first one refused.
        if (depth > maximumDepth)
            return fail("The data couldn\u2019t be read because it is nested too deeply.");
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return Number::withBool(value != 0);
        }
        case PLIST_UINT:
            return convertInteger(node);
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return Number::withDouble(value);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // A null pointer from the library becomes empty text instead of a string_view over
            // null.
            std::string_view view(text ? text : "", text ? size_t(length) : 0);
            return String::create(validUTF8(view));
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return Data::create(std::string_view(bytes ? bytes : "", bytes ? size_t(length) : 0));
        }
        case PLIST_DATE: {
            int32_t seconds = 0;
            int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            // The stored time counts from the reference date, so it is shifted to 1970 with the
            // microseconds added as a fraction: 1 s and 500000 µs become referenceDateSince1970 +
            // 1.5.
            return Date::withTimeIntervalSince1970(referenceDateSince1970 + seconds + microseconds / 1e6);
        }
        case PLIST_ARRAY:
            return convertArray(node, depth);
        case PLIST_DICT:
            return convertDictionary(node, depth);
        default:
            return fail("The data couldn\u2019t be read because it holds a value of an unsupported kind.");
        }
    }

    // Stays null until the first failure; read copies it out when convert answers null.
    Ref<Error> error;

private:
    Id fail(std::string description)
    {
        // Keeps only the first failure. The innermost node fails first, so that is the most
        // specific description.
        if (!error)
            error = makeError(PropertyList::readCorruptError, std::move(description));
        return nullptr;
    }

    static Id convertInteger(plist_t node)
    {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Values up to INT64_MAX mean the same whatever their sign in the input, so only larger
        // bit patterns need the XML check below.
        if (value <= uint64_t(INT64_MAX))
            return Number::withInteger(int64_t(value));
        // The library keeps negative numbers and large unsigned ones in the same 64 bits and tells
        // them apart only in its own output.
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(node, &xml, &length);
        std::string_view text(xml ? xml : "", xml ? length : 0);
        // A bit pattern above INT64_MAX that the library writes as "<integer>-..." is a negative
        // number and is reinterpreted as int64; otherwise it stays an unsigned value.
        bool negative = text.find("<integer>-") != std::string_view::npos;
        if (xml)
            plist_to_xml_free(xml);
        if (negative)
            return Number::withInteger(int64_t(value));
        return Number::withUnsigned(value);
    }

    // One failed element fails the whole array, and the partial vector is dropped.
    Id convertArray(plist_t node, unsigned depth)
    {
        uint32_t count = plist_array_get_size(node);
        std::vector<Id> objects;
        objects.reserve(count);
        for (uint32_t index = 0; index < count; ++index) {
            Id object = convert(plist_array_get_item(node, index), depth + 1);
            if (!object)
                return nullptr;
            objects.push_back(std::move(object));
        }
        return Array::create(std::move(objects));
    }

    Id convertDictionary(plist_t node, unsigned depth)
    {
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        // The iterator is owned at once, so it is freed on every early return below.
        std::unique_ptr<void, MallocDeleter> iteratorOwner(iterator);
        auto dictionary = MutableDictionary::create(plist_dict_get_size(node));
        // Loops by count rather than stopping at the first null key, so a key missing within the
        // count is reported as corrupt instead of quietly ending the dictionary.
        for (uint32_t index = 0, count = plist_dict_get_size(node); index < count; ++index) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            std::unique_ptr<char, MallocDeleter> keyOwner(key);
            if (!key)
                return fail("The data couldn\u2019t be read because a dictionary key is missing.");
            Id object = convert(value, depth + 1);
            if (!object)
                return nullptr;
            // Keys are sanitized in the same way as string values.
            dictionary->setObjectForKey(std::move(object), validUTF8(key));
        }
        // The dictionary is built mutable so items can be inserted, and an immutable copy is
        // returned.
        return dictionary->immutableCopy();
    }
};

// Builds a plist tree from objects. A failure anywhere returns null up the recursion, and the
// PlistPointer holding each partly built container frees it.
class Writer {
public:
    plist_t convert(const Id& object, unsigned depth)
    {
        // The depth bound is also what stops a container that holds itself, which would otherwise
        // recurse without end.
        if (depth > maximumDepth)
            return fail("nested too deeply (or a container holds itself)");
        if (!object)
            return fail("nil");
        if (auto string = as<String>(object)) {
            if (!isStorableText(string->utf8()))
                return fail("a string holding U+0000");
            // Strings go to the library as C strings, which is why U+0000 is refused above.
            return plist_new_string(string->utf8().c_str());
        }
        if (auto number = as<Number>(object))
            return convertNumber(*number);
        if (auto data = as<Data>(object))
            return plist_new_data(reinterpret_cast<const char*>(data->bytes()), data->length());
        if (auto date = as<Date>(object))
            return convertDate(*date);
        if (auto array = as<Array>(object))
            return convertArray(*array, depth);
        if (auto dictionary = as<Dictionary>(object))
            return convertDictionary(*dictionary, depth);
        // Any other class is refused, and its name goes into the error.
        return fail(format("a value of class %s", object->className()));
    }

    Ref<Error> error;

private:
    // As in Reader::fail, only the first (innermost) failure is kept.
    plist_t fail(const std::string& what)
    {
        if (!error)
            error = makeError(PropertyList::writeInvalidError, format("Property list invalid for format: %s cannot be stored.", what));
        return nullptr;
    }

    plist_t convertNumber(const Number& number)
    {
        switch (number.type()) {
        case Number::Type::Bool:
            return plist_new_bool(number.boolValue());
        case Number::Type::Int64:
            // Negative values are passed as their 64-bit pattern, which is also how the library
            // holds them.
            return plist_new_uint(uint64_t(number.longLongValue()));
        case Number::Type::UInt64:
            // The library would write such a value as a negative number.
            if (number.unsignedLongLongValue() > uint64_t(INT64_MAX))
                return fail(format("the unsigned integer %@", number));
            return plist_new_uint(number.unsignedLongLongValue());
        case Number::Type::Double:
            return plist_new_real(number.doubleValue());
        case Number::Type::Decimal: {
            auto* decimal = dynamic_cast<const DecimalNumber*>(&number);
            // A decimal is written as an integer only when it has no fraction and its digit count
            // plus exponent is at most 18, so it stays below 10^18 and fits in int64. For example,
            // digits "12" with exponent 3 (12000) go out as an integer, while exponent -1 goes out
            // as a real.
            bool integral = decimal && decimal->exponent() >= 0 && decimal->digits().size() + size_t(decimal->exponent()) <= 18;
            if (integral)
                return plist_new_uint(uint64_t(number.longLongValue()));
            return plist_new_real(number.doubleValue());
        }
        }
        return fail("a number of unknown kind");
    }

    plist_t convertDate(const Date& date)
    {
        double seconds;
        double sinceReference;
        if (!isStorableDate(date, seconds, sinceReference))
            return fail(format("the date %@", date.description()));
        // Microseconds come from the part above the floored seconds, so they are never negative.
        // Rounding can reach 1000000, which then carries into the seconds.
        auto microseconds = int32_t(std::lround((sinceReference - seconds) * 1e6));
        if (microseconds >= 1000000) {
            seconds += 1;
            microseconds -= 1000000;
        }
        return plist_new_date(int32_t(seconds), microseconds);
    }

    plist_t convertArray(const Array& array, unsigned depth)
    {
        // The node is handed to the caller only after every element has converted.
        PlistPointer node(plist_new_array());
        for (size_t index = 0; index < array.count(); ++index) {
            plist_t item = convert(array.objectAtIndex(index), depth + 1);
            if (!item)
                return nullptr;
            plist_array_append_item(node.get(), item);
        }
        return node.release();
    }

    plist_t convertDictionary(const Dictionary& dictionary, unsigned depth)
    {
        // Entries are gathered first so every key is checked before any value converts.
        std::vector<std::pair<std::string, Id>> entries;
        entries.reserve(dictionary.count());
        bool keysAreStrings = true;
        dictionary.forEachEntry([&](const Id& key, const Id& value, bool& stop) {
            auto text = as<String>(key);
            if (!text) {
                keysAreStrings = false;
                stop = true;
                return;
            }
            entries.emplace_back(text->utf8(), value);
        });
        if (!keysAreStrings)
            return fail("a dictionary key that is not a string");
        for (auto& entry : entries) {
            if (!isStorableText(entry.first))
                return fail("a dictionary key holding U+0000");
        }
        // Sorting by the keys' UTF-8 bytes makes the output order independent of the dictionary's
        // own iteration order.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        PlistPointer node(plist_new_dict());
        for (auto& [key, value] : entries) {
            plist_t item = convert(value, depth + 1);
            if (!item)
                return nullptr;
            plist_dict_set_item(node.get(), key.c_str(), item);
        }
        return node.release();
    }
};

// What cannot be stored, for the error: the innermost value that failed.
struct CopyProblem {
    bool found = false;
    std::string what;

    // The first call wins, and because children are checked before their parent goes on, that is
    // the innermost value.
    Id fail(std::string description)
    {
        if (!found) {
            found = true;
            what = std::move(description);
        }
        return nullptr;
    }
};

// Checks a value against what Writer can store and builds an immutable copy as it goes. Strings
// and data go through copyOf, numbers and dates are shared as they are, and containers are rebuilt
// from their copied children. Dictionary keys are copied too. The first problem makes the whole
// result null.
Id deepCopy(const Id& object, unsigned depth, CopyProblem& problem)
{
    if (!object)
        return problem.fail("nil");
    if (depth > maximumDepth)
        return problem.fail("a value nested too deeply (or a container that holds itself)");
    if (auto string = as<String>(object)) {
        if (!isStorableText(string->utf8()))
            return problem.fail("a string holding U+0000");
        return copyOf(object);
    }
    // Data needs no check, since Writer hands its length to the library instead of a C string.
    if (is<Data>(object))
        return copyOf(object);
    if (auto number = as<Number>(object)) {
        // Written as a negative number by the library; refused up front.
        if (number->type() == Number::Type::UInt64 && number->unsignedLongLongValue() > uint64_t(INT64_MAX))
            return problem.fail(format("the unsigned integer %@", number));
        return object;
    }
    if (auto date = as<Date>(object)) {
        if (!isStorableDate(*date))
            return problem.fail(format("the date %@, which lies outside what the format can hold (December 1932 to January 2069),", date->description()));
        return object;
    }
    if (auto array = as<Array>(object)) {
        std::vector<Id> objects;
        objects.reserve(array->count());
        for (const Id& element : *array) {
            objects.push_back(deepCopy(element, depth + 1, problem));
            // found, not the returned pointer, is what marks a failure, so it is checked after
            // each element.
            if (problem.found)
                return nullptr;
        }
        return Array::create(std::move(objects));
    }
    if (auto dictionary = as<Dictionary>(object)) {
        std::vector<DictionaryEntry> entries;
        entries.reserve(dictionary->count());
        dictionary->forEachEntry([&](const Id& key, const Id& value, bool& stop) {
            auto text = as<String>(key);
            Id copy;
            if (!text)
                problem.fail("a dictionary key that is not a string");
            else if (!isStorableText(text->utf8()))
                problem.fail("a dictionary key holding U+0000");
            else
                copy = deepCopy(value, depth + 1, problem);
            // Setting stop ends the walk, and found is checked again after forEachEntry returns,
            // so a partial dictionary is never built.
            if (problem.found) {
                stop = true;
                return;
            }
            entries.emplace_back(copyOf(key), std::move(copy));
        });
        if (problem.found)
            return nullptr;
        return Dictionary::create(std::move(entries));
    }
    return problem.fail(format("a value of class %s", object->className()));
}

}

// Refuses empty input, and input longer than uint32 can count, before the cast below could
// truncate its length. It then parses, owns the tree through PlistPointer, and converts it with a
// Reader whose first error is passed out.
Id PropertyList::read(std::span<const uint8_t> bytes, Ref<Error>* error)
{
    auto refuse = [&](std::string description) -> Id {
        if (error)
            *error = makeError(readCorruptError, std::move(description));
        return nullptr;
    };
    if (bytes.empty())
        return refuse("The data couldn\u2019t be read because it is empty.");
    if (bytes.size() > UINT32_MAX)
        return refuse("The data couldn\u2019t be read because it is too large.");
    plist_t root = nullptr;
    // The library detects XML or binary by itself; a parse failure leaves root null.
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size()), &root);
    PlistPointer owner(root);
    if (!root)
        return refuse("The data couldn\u2019t be read because it isn\u2019t in the correct format.");
    Reader reader;
    Id result = reader.convert(root, 0);
    // error is written only on failure, so a caller's earlier value is left alone on success.
    if (!result && error)
        *error = reader.error;
    return result;
}

Id PropertyList::readFile(const std::filesystem::path& path, Ref<Error>* error)
{
    // FileManager's error passes through unchanged, so a missing or unreadable file never reaches
    // the parser.
    auto data = FileManager::contentsOfFile(path, error);
    if (!data)
        return nullptr;
    return read(data->span(), error);
}

// Converts the whole object to a tree first, so nothing is serialized unless every value is
// storable. The library's output is copied into a std::string by its length, which keeps any zero
// bytes in binary output, and the library's buffer is then freed.
std::optional<std::string> PropertyList::write(const Id& object, Format format, Ref<Error>* error)
{
    Writer writer;
    PlistPointer root(writer.convert(object, 0));
    if (!root) {
        if (error)
            *error = writer.error;
        return std::nullopt;
    }
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == Format::XML) {
        plist_to_xml(root.get(), &bytes, &length);
        std::string text(bytes ? bytes : "", bytes ? length : 0);
        if (bytes)
            plist_to_xml_free(bytes);
        return text;
    }
    plist_to_bin(root.get(), &bytes, &length);
    std::string binary(bytes ? bytes : "", bytes ? length : 0);
    if (bytes)
        plist_to_bin_free(bytes);
    return binary;
}

bool PropertyList::writeFile(const Id& object, const std::filesystem::path& path, Ref<Error>* error)
{
    // Always writes XML, and only after conversion succeeds, so an invalid object leaves an
    // existing file untouched; writeAtomically means a reader sees the whole old or new file.
    auto text = write(object, Format::XML, error);
    if (!text)
        return false;
    return FileManager::writeAtomically(path, std::string_view(*text), error);
}

bool PropertyList::isValid(const Id& object)
{
    // Runs the copying walk and keeps only whether it found a problem.
    CopyProblem problem;
    deepCopy(object, 0, problem);
    return !problem.found;
}

Id PropertyList::immutableDeepCopy(const Id& object, Ref<Error>* error)
{
    CopyProblem problem;
    Id copy = deepCopy(object, 0, problem);
    if (problem.found) {
        // The innermost problem becomes the description under writeInvalidError, in the same
        // wording Writer uses.
        if (error)
            *error = makeError(writeInvalidError, format("Property list invalid for format: %s cannot be stored.", problem.what));
        return nullptr;
    }
    return copy;
}

}
