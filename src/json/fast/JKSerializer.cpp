/*
 * Turns an object graph of strings, numbers, arrays, dictionaries and nulls into JSON text in one
 * output buffer, following nesting with a stack of frames rather than recursion. The static entry
 * point checks its arguments, builds a serializer and calls serialize(), which checks the
 * top-level class and then calls writeDocument(). writeValue() writes a scalar at once or pushes a
 * frame, and writeDocument() then keeps asking the innermost frame for its next member until every
 * frame is closed. Text already written for a string or number is found again by the object's
 * address and copied. Only the first failure message is kept, and any failure discards the output.
 */
#include "json/fast/JKSerializer.h"

#include "json/fast/JKDictionary.h"
#include "json/fast/JKDoubleFormatter.h"
#include "json/fast/JKError.h"
#include "json/fast/JKArray.h"
#include "json/fast/JKUnicode.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Assertion.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Null.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr const char* assertionFile = "JKSerializer";
// How many members ahead of the one being written are prefetched, and how many are asked for when
// a container opens.
constexpr size_t prefetchDistance = 12;
constexpr char hexDigits[] = "0123456789abcdef";

// How each byte of a string is written: as it is, escaped, or (0x80 and above) as part of a UTF-8
// sequence that is checked and possibly escaped.
enum ByteClass : uint8_t {
    Plain,
    Escaped,
    NonASCII,
};

// Entries left untouched stay Plain, the enumerator with value zero. For example, 'A' (0x41) is
// Plain, a line feed (0x0A) is Escaped and 0xC3 is NonASCII.
constexpr std::array<ByteClass, 256> byteClasses(bool escapeSlash)
{
    std::array<ByteClass, 256> table {};
    for (int byte = 0; byte < 256; ++byte) {
        if (byte < 0x20 || byte == '"' || byte == '\\' || (escapeSlash && byte == '/'))
            table[static_cast<size_t>(byte)] = Escaped;
        else if (byte >= 0x80)
            table[static_cast<size_t>(byte)] = NonASCII;
    }
    return table;
}

// Both tables are built at compile time, and writeString() picks one for each string from the
// slash option.
constexpr auto byteClassesKeepingSlash = byteClasses(false);
constexpr auto byteClassesEscapingSlash = byteClasses(true);

// Skips whole blocks of bytes that are written as they are, up to the block holding the first byte
// that is not; the caller looks at the rest byte by byte.
const uint8_t* skipPlainBytes(const uint8_t* cursor, const uint8_t* end, bool escapeSlash)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // When slashes are not escaped, this lane repeats the quote test, so '/' is never flagged.
    const __m128i slash = _mm_set1_epi8(escapeSlash ? '/' : '"');
    // As signed bytes, both the control characters and the non-ASCII bytes are below a blank.
    const __m128i blank = _mm_set1_epi8(' ');
    // Only whole 16-byte blocks are tested, so a tail shorter than 16 bytes is always left to the
    // caller.
    while (end - cursor >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cursor));
        __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, slash), _mm_cmplt_epi8(bytes, blank)));
        // A nonzero mask means some byte of this block needs attention, so the cursor stays at the
        // block's start.
        if (_mm_movemask_epi8(special))
            break;
        cursor += 16;
    }
#else
    (void)end;
    (void)escapeSlash;
#endif
    return cursor;
}

void appendUnicodeEscape(JKOutputBuffer& out, uint32_t unit)
{
    char text[6] = { '\\', 'u', hexDigits[(unit >> 12) & 0xF], hexDigits[(unit >> 8) & 0xF], hexDigits[(unit >> 4) & 0xF], hexDigits[unit & 0xF] };
    out.append(std::string_view(text, sizeof text));
}

void appendEscapedByte(JKOutputBuffer& out, uint8_t byte)
{
    switch (byte) {
    case '\b':
        out.append("\\b");
        return;
    case '\t':
        out.append("\\t");
        return;
    case '\n':
        out.append("\\n");
        return;
    case '\f':
        out.append("\\f");
        return;
    case '\r':
        out.append("\\r");
        return;
    case '"':
    case '\\':
    case '/':
        out.append('\\');
        out.append(static_cast<char>(byte));
        return;
    default:
        appendUnicodeEscape(out, byte);
        return;
    }
}

template<typename Integer>
void appendInteger(JKOutputBuffer& out, Integer value)
{
    // Twenty characters hold both the largest unsigned 64-bit value and the most negative signed
    // one with its minus sign.
    constexpr size_t longest = 20;
    char* room = out.reserveRoom(longest);
    auto result = std::to_chars(room, room + longest, value);
    out.commit(static_cast<size_t>(result.ptr - room));
}

bool keyLess(const std::pair<fnd::Id, fnd::Id>& a, const std::pair<fnd::Id, fnd::Id>& b)
{
    // Compares in UTF-16 code unit order. Both keys must be strings, which openContainer() checks
    // before it sorts.
    return fnd::unicode::lessInUTF16Order(static_cast<const fnd::String&>(*a.first).view(), static_cast<const fnd::String&>(*b.first).view());
}

}

fnd::Id JKSerializer::serializeObjectOptionsEncodeOptionBlockDelegateSelectorError(const fnd::Id& object,
    JKSerializeOptionFlags options, JKEncodeOptionType encodeOption, const JKUnsupportedClassFormatter& block,
    JKSerializerDelegate* delegate, const char* selector, fnd::Ref<fnd::Error>* error)
{
    // A failed assertion answers nothing and does not go on to serialize.
    if (!FND_ASSERT(object, assertionFile, "Invalid parameter not satisfying: %s", "object != NULL"))
        return nullptr;
    if (!FND_ASSERT(!delegate || !block, assertionFile, "Invalid parameter not satisfying: %s", "((delegate == NULL) || (block == NULL))"))
        return nullptr;
    bool collection = encodeOption & JKEncodeOptionCollectionObj;
    bool stringBits = encodeOption & (JKEncodeOptionStringObj | JKEncodeOptionStringObjTrimQuotes);
    if (!FND_ASSERT(!collection || !stringBits, assertionFile, "Invalid parameter not satisfying: %s",
            "((encodeOption & JKEncodeOptionCollectionObj) == 0) || ((encodeOption & (JKEncodeOptionStringObj | JKEncodeOptionStringObjTrimQuotes)) == 0)"))
        return nullptr;

    // Cleared first, so a caller sees no error after a success.
    if (error)
        *error = nullptr;
    if (delegate) {
        // Both checks throw before any text is written.
        if (!selector)
            throw fnd::Exception("NSInvalidArgumentException", "The delegate argument is not NULL, but the selector argument is NULL.");
        if (!delegate->respondsToSelector(selector))
            throw fnd::Exception("NSInvalidArgumentException", "The serializeUnsupportedClassesUsingDelegate: delegate does not respond to the selector argument.");
    }

    // An empty block converts to false and counts as no formatter. The selector is used only with
    // a delegate.
    JKSerializer serializer(options, encodeOption, block ? &block : nullptr, delegate, delegate ? selector : "");
    fnd::Id result = serializer.serialize(object);
    // The stored message becomes an error object only when the caller asked for one.
    if (serializer.m_error && error)
        *error = JKErrorWithDescription(std::move(*serializer.m_error));
    return result;
}

JKSerializer::JKSerializer(JKSerializeOptionFlags options, JKEncodeOptionType encodeOption, const JKUnsupportedClassFormatter* block, JKSerializerDelegate* delegate, std::string_view selector)
    : m_options(options)
    , m_encodeOption(encodeOption)
    , m_block(block)
    , m_delegate(delegate)
    , m_selector(selector)
    , m_isPretty(options & JKSerializeOptionPretty)
    , m_true(fnd::Number::yes().get())
    , m_false(fnd::Number::no().get())
    , m_null(fnd::Null::null().get())
{
}

fnd::Id JKSerializer::serialize(const fnd::Id& object)
{
    if (!checkTopLevel(*object) || !writeDocument(object))
        return nullptr;
    // The low three bits choose the result type; any other value fails after the whole text has
    // been written.
    switch (m_encodeOption & JKEncodeOptionAsTypeMask) {
    case JKEncodeOptionAsData:
        return fnd::Data::create(m_output.view());
    case JKEncodeOptionAsString:
        return fnd::String::create(m_output.take());
    default:
        fail("Unknown encode as type.");
        return nullptr;
    }
}

bool JKSerializer::checkTopLevel(const fnd::Object& object)
{
    // dynamic_cast accepts subclasses as well.
    if ((m_encodeOption & JKEncodeOptionCollectionObj) && !dynamic_cast<const fnd::Array*>(&object) && !dynamic_cast<const fnd::Dictionary*>(&object))
        return fail(fnd::format("Unable to serialize object class %@, expected a NSArray or NSDictionary.", object.className()));
    if ((m_encodeOption & JKEncodeOptionStringObj) && !dynamic_cast<const fnd::String*>(&object))
        return fail(fnd::format("Unable to serialize object class %@, expected a NSString.", object.className()));
    return true;
}

bool JKSerializer::fail(std::string message)
{
    // Later failures keep the first message. Answering false lets callers write `return
    // fail(...)`.
    if (!m_error)
        m_error = std::move(message);
    return false;
}

bool JKSerializer::writeDocument(const fnd::Id& object)
{
    // A top-level string with TrimQuotes is written bare even when JKEncodeOptionStringObj is not
    // set.
    auto* string = dynamic_cast<const fnd::String*>(object.get());
    if (string && (m_encodeOption & JKEncodeOptionStringObjTrimQuotes))
        return writeString(string->view(), false);
    // The top-level value is passed with its own reference, so a formatter can replace it too.
    if (!writeValue(*object, &object))
        return false;
    while (m_depth > 0) {
        // The frame is looked up again on each pass because opening a container may grow the
        // vector.
        if (!writeNextMember(m_frames[m_depth - 1]))
            return false;
    }
    return true;
}

namespace {

// Class identity by address: one program holds one type_info per class, and comparing names instead
// would cost a string comparison for every other class.
bool isExactly(const fnd::Object& object, const std::type_info& type)
{
    // Only the exact class matches; a subclass has a type_info of its own.
    return &typeid(object) == &type;
}

// Members live apart from their container: fetch a few ahead while one is written.
template<typename ObjectAt>
void prefetchMember(size_t index, size_t count, const ObjectAt& objectAt)
{
    if (index < count)
        __builtin_prefetch(objectAt(index));
}

// Asks for the first members of a container that is about to be written.
template<typename ObjectAt>
void prefetchFirstMembers(size_t count, const ObjectAt& objectAt)
{
    for (size_t index = 0; index < std::min(count, prefetchDistance); ++index)
        __builtin_prefetch(objectAt(index));
}

}

// Writes the frame's next member, or closes the frame after its last one. Opening a nested container
// pushes a frame, so `frame` must not be used after writeValue().
bool JKSerializer::writeNextMember(Frame& frame)
{
    const fnd::Object* key = nullptr;
    const fnd::Object* value = nullptr;
    const fnd::Id* reference = nullptr;
    // Each walk sets `value` for the next member or leaves it null once the frame is exhausted.
    switch (frame.walk) {
    case Frame::Walk::Array:
        if (frame.next >= frame.array->count())
            break;
        // The array hands out an owned reference; holding it in the frame keeps the member alive
        // and gives the formatter a reference.
        frame.member = frame.array->objectAtIndex(frame.next++);
        value = frame.member.get();
        reference = &frame.member;
        break;
    case Frame::Walk::Members:
        if (frame.next >= frame.members.size())
            break;
        prefetchMember(frame.next + prefetchDistance, frame.members.size(), [&](size_t index) { return frame.members[index]; });
        value = frame.members[frame.next++];
        break;
    case Frame::Walk::DictionarySlots: {
        const JKDictionary::Entry* entry = nullptr;
        // Empty slots are skipped, and `next` moves past each slot looked at.
        while (!entry && frame.next < frame.slots.capacity)
            entry = frame.slots.entryAtSlot(frame.next++);
        if (!entry)
            break;
        if (auto* ahead = frame.slots.entryAtSlot(frame.next + prefetchDistance))
            __builtin_prefetch(ahead->object);
        key = entry->key;
        value = entry->object;
        break;
    }
    case Frame::Walk::Entries:
        if (frame.next >= frame.entries.size())
            break;
        // The copied pair holds both key and value, so its value reference stays valid while a
        // formatter runs.
        key = frame.entries[frame.next].first.get();
        reference = &frame.entries[frame.next].second;
        value = reference->get();
        ++frame.next;
        break;
    }

    // Past the last member.
    if (!value) {
        closeContainer();
        return true;
    }
    // Every member but the first gets a comma before it.
    if (!frame.isEmpty)
        writeStructure(',');
    frame.isEmpty = false;
    if (key) {
        // Only text remembered from a string can be reused as a key, since a number's text has no
        // quotes.
        if (!writeKnownText(*key, true)) {
            if (kindOf(*key) != Kind::String)
                return fail("Key must be a string object.");
            size_t start = m_output.size();
            if (!writeString(static_cast<const fnd::String&>(*key).view(), true))
                return false;
            // The remembered text begins at the opening quote.
            rememberText(*key, start, true);
        }
        writeStructure(':');
    }
    // The Members and DictionarySlots walks give no reference; openContainer() chooses them only
    // when no formatter exists.
    return writeValue(*value, reference);
}

size_t JKSerializer::writtenTextSlot(const fnd::Object& object)
{
    auto address = reinterpret_cast<uintptr_t>(&object);
    // Mixes address bits and masks them to 0..1023, which works because the slot count is a power
    // of two. For example, address 0x1000 gives (0 ^ 8) + 256 = slot 264.
    return (((address >> 21) ^ (address >> 9)) + (address >> 4)) & (writtenTextSlotCount - 1);
}

bool JKSerializer::writeKnownText(const fnd::Object& object, bool mustBeString)
{
    const WrittenText& text = m_writtenText[writtenTextSlot(object)];
    // A slot holding any other address is a miss; colliding objects simply replace one another.
    if (text.object != &object || (mustBeString && !text.isString))
        return false;
    // Copies bytes already in the output at `offset` to its end.
    m_output.appendWritten(text.offset, text.length);
    return true;
}

void JKSerializer::rememberText(const fnd::Object& object, size_t offset, bool isString)
{
    size_t length = m_output.size() - offset;
    // Offsets and lengths are kept in 32 and 31 bits; text beyond that is simply not remembered.
    if (m_output.size() > UINT32_MAX || length >= (size_t(1) << 31))
        return;
    // Overwrites whatever the slot held before.
    m_writtenText[writtenTextSlot(object)] = { &object, static_cast<uint32_t>(offset), static_cast<uint32_t>(length), isString };
    m_hasWrittenText = true;
}

JKSerializer::Kind JKSerializer::kindOf(const fnd::Object& object)
{
    // Exact type_info addresses are compared; unused entries have a null type, which never
    // matches.
    const std::type_info* type = &typeid(object);
    for (const SeenClass& seen : m_seenClasses) {
        if (seen.type == type)
            return seen.kind;
    }
    Kind kind = Kind::Unsupported;
    // The order of these checks decides the kind of a class that derives from more than one of
    // them.
    if (dynamic_cast<const fnd::String*>(&object))
        kind = Kind::String;
    else if (dynamic_cast<const fnd::Number*>(&object))
        kind = Kind::Number;
    else if (dynamic_cast<const fnd::Dictionary*>(&object))
        kind = Kind::Dictionary;
    else if (dynamic_cast<const fnd::Array*>(&object))
        kind = Kind::Array;
    else if (dynamic_cast<const fnd::Null*>(&object))
        kind = Kind::Null;
    // Unsupported classes are not cached, so they are classified again each time. Slots are
    // replaced in turn.
    if (kind != Kind::Unsupported) {
        m_seenClasses[m_nextSeenClass] = { type, kind };
        m_nextSeenClass = (m_nextSeenClass + 1) % m_seenClasses.size();
    }
    return kind;
}

bool JKSerializer::writeValue(const fnd::Object& value, const fnd::Id* reference)
{
    // The shared null is common in documents and needs neither a lookup nor a class check.
    if (&value == m_null) {
        m_output.append("null");
        return true;
    }
    // A string or number seen before at the same address is copied from the output without
    // classifying it.
    if (writeKnownText(value, false))
        return true;
    Kind kind = kindOf(value);
    size_t start = m_output.size();
    switch (kind) {
    case Kind::String:
        if (!writeString(static_cast<const fnd::String&>(value).view(), true))
            return false;
        rememberText(value, start, true);
        return true;
    case Kind::Number:
        if (!writeNumber(static_cast<const fnd::Number&>(value)))
            return false;
        rememberText(value, start, false);
        return true;
    case Kind::Null:
        m_output.append("null");
        return true;
    case Kind::Dictionary:
    case Kind::Array:
        // A container writes only its bracket here; its members come later from writeNextMember().
        return openContainer(value, reference, kind);
    case Kind::Unsupported:
        break;
    }
    return writeReplacement(value, reference);
}

// Containers are walked through their references whenever a formatter is given, so a value that
// needs one comes with its reference.
bool JKSerializer::writeReplacement(const fnd::Object& value, const fnd::Id* reference)
{
    // With no reference, or no formatter, an unsupported class fails at once.
    if (!reference || (!m_block && !m_delegate))
        return fail(fnd::format("Unable to serialize object class %@.", value.className()));
    // The formatter may change the containers being written, so the object is held on to first, and
    // text remembered by address may belong to objects that are gone afterwards.
    fnd::Id original = *reference;
    if (m_hasWrittenText) {
        m_writtenText.fill(WrittenText());
        m_hasWrittenText = false;
    }
    fnd::Id replacement;
    // The block is used when given; the entry point refuses both at once.
    if (m_block)
        replacement = (*m_block)(original);
    else
        replacement = m_delegate->performSelectorWithObject(m_selector, original);
    if (!replacement)
        return fail(fnd::format("Unable to serialize object class %@.", original->className()));
    Kind kind = kindOf(*replacement);
    // An unsupported replacement fails rather than going back to the formatter, so formatting
    // never repeats endlessly.
    if (kind == Kind::Unsupported) {
        return fail(fnd::format("Unable to serialize object class %@ that was returned by the unsupported class formatter.  Original object class was %@.",
            replacement->className(), original->className()));
    }
    // If the replacement is a container, openContainer() holds it in the frame, since a formatter
    // is present, so the local going away is harmless.
    return writeValue(*replacement, &replacement);
}

bool JKSerializer::openContainer(const fnd::Object& value, const fnd::Id* reference, Kind kind)
{
    // At 65536 open levels, further nesting fails; a container that holds itself reaches this
    // limit.
    if (m_depth >= maximumDepth)
        return fail(fnd::format("Unable to serialize object nested deeper than %zu levels.", maximumDepth));
    // Only a formatter can change a container while it is written, or drop the last other reference
    // to it. Without one, a decoder container's members are read in place; with one, every container
    // is walked through references and held. Taken before a frame is added, which may move the frame
    // that holds the reference.
    bool mayChange = m_block || m_delegate;
    fnd::Id held = mayChange && reference ? *reference : nullptr;
    // Frames are reused, and a new one is added only when all are in use.
    if (m_depth == m_frames.size())
        m_frames.emplace_back();
    Frame& frame = m_frames[m_depth];
    frame.container = std::move(held);
    frame.next = 0;
    frame.isEmpty = true;
    // Drops entries left from this frame's earlier use but keeps their storage.
    frame.entries.clear();
    frame.isDictionary = kind == Kind::Dictionary;
    bool pretty = m_isPretty;

    // An exact, immutable JKArray with no formatter is read as a span of its objects, with no
    // reference counting.
    if (kind == Kind::Array && !mayChange && isExactly(value, typeid(JKArray)) && !value.isMutable()) {
        frame.walk = Frame::Walk::Members;
        frame.members = static_cast<const JKArray&>(value).immutableObjects();
        prefetchFirstMembers(frame.members.size(), [&](size_t index) { return frame.members[index]; });
    } else if (kind == Kind::Array) {
        frame.walk = Frame::Walk::Array;
        frame.array = static_cast<const fnd::Array*>(&value);
    } else if (!pretty && !mayChange && isExactly(value, typeid(JKDictionary))) {
        frame.walk = Frame::Walk::DictionarySlots;
        auto& dictionary = static_cast<const JKDictionary&>(value);
        frame.slots = dictionary.slotTable();
        // Prefetches from the front of the table's entries, at most prefetchDistance of them.
        prefetchFirstMembers(dictionary.count(), [&](size_t index) { return frame.slots.entries[index].object; });
    } else {
        frame.walk = Frame::Walk::Entries;
        auto& dictionary = static_cast<const fnd::Dictionary&>(value);
        // The copy works for any dictionary and holds references to each key and value.
        dictionary.forEachEntry([&](const fnd::Id& key, const fnd::Id& object, bool&) { frame.entries.emplace_back(key, object); });
        if (pretty) {
            // Every key must be a string before the keys can be sorted.
            for (auto& entry : frame.entries) {
                // This failure comes before the depth is raised, so the half-set frame is never
                // counted as open.
                if (kindOf(*entry.first) != Kind::String)
                    return fail("Key must be a string object.");
            }
            std::sort(frame.entries.begin(), frame.entries.end(), keyLess);
        }
    }
    // The depth is raised first so that pretty indentation after the bracket uses the new level; a
    // top-level array writes "[" then a newline and two blanks.
    ++m_depth;
    writeStructure(frame.isDictionary ? '{' : '[');
    return true;
}

void JKSerializer::closeContainer()
{
    // References held for the container and its last member are let go as soon as it closes.
    Frame& frame = m_frames[m_depth - 1];
    char bracket = frame.isDictionary ? '}' : ']';
    if (frame.container)
        frame.container.reset();
    if (frame.member)
        frame.member.reset();
    // Clearing keeps the vector's capacity for the frame's next use.
    if (!frame.entries.empty())
        frame.entries.clear();
    writeStructure(bracket);
    --m_depth;
}

void JKSerializer::writePrettyStructure(char character)
{
    // Opening brackets and commas are followed by a new line indented two blanks per open level; a
    // colon gets one blank after it.
    switch (character) {
    case '[':
    case '{':
        m_output.append(character);
        writeIndentation();
        return;
    case ',':
        m_output.append(',');
        writeIndentation();
        return;
    case ':':
        m_output.append(": ");
        return;
    default:
        // The closing bracket's frame is still open, so its depth is one less.
        m_output.append('\n');
        m_output.appendRepeated(' ', 2 * (m_depth - 1));
        m_output.append(character);
        return;
    }
}

void JKSerializer::writeIndentation()
{
    m_output.append('\n');
    m_output.appendRepeated(' ', 2 * m_depth);
}

bool JKSerializer::writeString(std::string_view text, bool quoted)
{
    const auto& classes = (m_options & JKSerializeOptionEscapeForwardSlashes) ? byteClassesEscapingSlash : byteClassesKeepingSlash;
    bool escapeUnicode = m_options & JKSerializeOptionEscapeUnicode;
    auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = bytes + text.size();

    if (quoted)
        m_output.append('"');
    const uint8_t* cursor = bytes;
    while (cursor < end) {
        const uint8_t* run = cursor;
        // The slash entry of the chosen table tells whether slashes are escaped.
        cursor = skipPlainBytes(cursor, end, classes['/'] == Escaped);
        // Finishes the block that stopped the fast scan, or the short tail, byte by byte.
        while (cursor < end && classes[*cursor] == Plain)
            ++cursor;
        // Each run of plain bytes is appended in one piece, even when it is empty.
        m_output.append(std::string_view(reinterpret_cast<const char*>(run), static_cast<size_t>(cursor - run)));
        if (cursor >= end)
            break;
        if (classes[*cursor] == Escaped) {
            appendEscapedByte(m_output, *cursor++);
            continue;
        }
        // JKCommonUTF8SequenceLength answers zero when it does not handle the bytes, and they then
        // go through full conversion.
        if (!escapeUnicode) {
            if (size_t length = JKCommonUTF8SequenceLength(cursor, end)) {
                m_output.append(std::string_view(reinterpret_cast<const char*>(cursor), length));
                cursor += length;
                continue;
            }
        }
        // Decodes and checks one code point, accepting noncharacters; a failure ends the whole
        // serialization.
        auto sequence = ConvertSingleCodePointInUTF8(cursor, end, JKNoncharacters::Accept);
        if (sequence.result != JKUTF8Result::Ok)
            return fail(escapeUnicode ? "Error converting UTF8." : "An error occurred converting the contents of a NSString to UTF8.");
        if (!escapeUnicode) {
            m_output.append(std::string_view(reinterpret_cast<const char*>(cursor), sequence.length));
        } else if (sequence.codePoint < 0x10000) {
            appendUnicodeEscape(m_output, sequence.codePoint);
        } else {
            appendUnicodeEscape(m_output, (sequence.codePoint >> 10) + 0xD7C0);
            appendUnicodeEscape(m_output, (sequence.codePoint & 0x3FF) | 0xDC00);
        }
        cursor += sequence.length;
    }
    if (quoted)
        m_output.append('"');
    return true;
}

bool JKSerializer::writeNumber(const fnd::Number& number)
{
    // Only the shared true and false objects are written as literals, found by address.
    if (&number == m_true) {
        m_output.append("true");
        return true;
    }
    if (&number == m_false) {
        m_output.append("false");
        return true;
    }
    switch (number.type()) {
    case fnd::Number::Type::Bool:
    case fnd::Number::Type::Int64:
        // A Bool-typed number other than the shared ones is written as an integer, 1 or 0.
        appendInteger(m_output, number.longLongValue());
        return true;
    case fnd::Number::Type::UInt64:
        appendInteger(m_output, number.unsignedLongLongValue());
        return true;
    case fnd::Number::Type::Decimal:
        // Exactly as written, not rounded to a double.
        m_output.append(number.stringValue());
        return true;
    case fnd::Number::Type::Double: {
        double value = number.doubleValue();
        // NaN and the infinities fail, since JSON has no text for them.
        if (!std::isfinite(value))
            return fail("Floating point values must be finite.  JSON does not support NaN or Infinity.");
        constexpr size_t longest = 40;
        // JKFormatDouble writes into the reserved 40 bytes and answers how many it used, which are
        // then committed.
        m_output.commit(JKFormatDouble(value, m_output.reserveRoom(longest)));
        return true;
    }
    }
    // Reached for a number type none of the cases cover.
    return fail("NSNumber conversion error, unknown type.");
}
