#include "json/fast/JKParseState.h"

#include "json/fast/JKArray.h"
#include "json/fast/JKDictionary.h"
#include "json/fast/JKDocument.h"
#include "json/fast/JKError.h"
#include "platform/foundation/Null.h"
#include "platform/foundation/Number.h"

namespace {

// What an open container accepts next.
constexpr uint8_t acceptsValue = 1;
constexpr uint8_t acceptsComma = 2;
constexpr uint8_t acceptsEnd = 4;

using TokenType = JKTokenizer::TokenType;

}

JKParseState::JKParseState(JKParseOptionFlags options)
    : m_options(options)
    , m_tokenizer(options)
{
    // Room for what typical documents hold open at once, so that a decoder's first parse does not
    // grow the stacks step by step.
    m_values.reserve(256);
    m_keys.reserve(64);
    m_frames.resize(32);
}

fnd::Id JKParseState::parse(const uint8_t* bytes, size_t length, bool mutableCollections, fnd::Ref<fnd::Error>* error)
{
    std::shared_ptr<JKDocument> document;
    fnd::Object* root = nullptr;
    struct Reset {
        JKParseState& state;
        fnd::Object*& root;
        ~Reset()
        {
            // A document given up takes its values out of the cache, so that it goes at once.
            state.m_cache.endDocument(root != nullptr);
            state.m_values.clear();
            state.m_keys.clear();
            state.m_depth = 0;
            state.m_document = nullptr;
            state.m_tokenizer.finish();
            state.m_mutableCollections = false;
        }
    } reset { *this, root };

    m_tokenizer.start(bytes, length);
    m_mutableCollections = mutableCollections;

    // Running out of memory fails this parse like any other error.
    try {
        document = JKDocument::create(length);
        m_document = document.get();
        m_cache.beginDocument(document);
        if (!m_tokenizer.atEnd() && m_tokenizer.nextToken()) {
            TokenType type = m_tokenizer.tokenType();
            if (type == TokenType::ArrayBegin || type == TokenType::ObjectBegin)
                root = parseContainer();
            else
                m_tokenizer.recordError("Expected either '[' or '{'.");
        }
    } catch (const std::bad_alloc&) {
        root = nullptr;
        m_tokenizer.recordError("Internal error: Object == NULL");
    }

    if (!root) {
        if (m_tokenizer.index() == length)
            m_tokenizer.recordError("Reached the end of the buffer.");
        m_tokenizer.recordError("Unable to parse JSON.");
    } else {
        m_tokenizer.skipWhitespace();
        if (!(m_options & JKParseOptionPermitTextAfterValidJSON) && !m_tokenizer.atEnd()) {
            m_tokenizer.recordError("A valid JSON object was parsed but there were additional non-white-space characters remaining.");
            root = nullptr;
        }
    }

    if (error && m_tokenizer.hasError()) {
        auto& recorded = *m_tokenizer.error();
        *error = JKErrorWithDescriptionAtPosition(recorded.message, recorded.index, recorded.line);
    }
    if (!root)
        return nullptr;
    // The shared empty array belongs to no document.
    if (root == JKArray::emptyImmutableArray().get())
        return JKArray::emptyImmutableArray();
    return fnd::Id(std::move(document), root);
}

// Inlined into the container loop, which calls it for nearly every value.
[[gnu::always_inline]] inline fnd::Object* JKParseState::scalarValue()
{
    switch (m_tokenizer.tokenType()) {
    case TokenType::True:
        return fnd::Number::yes().get();
    case TokenType::False:
        return fnd::Number::no().get();
    case TokenType::Null:
        return fnd::Null::null().get();
    case TokenType::Number:
        return m_cache.objectForNumber(m_tokenizer.tokenValue());
    default:
        return m_cache.objectForString(m_tokenizer.tokenValue());
    }
}

// Members are mostly followed directly by a comma (coordinates, rows of numbers, the members of
// compact objects): passed over in place, it costs no round through the loop. The member was just
// added, so a comma is accepted.
[[gnu::always_inline]] inline void JKParseState::skipCommaAfterMember(Frame& frame)
{
    if (m_tokenizer.skipByte(','))
        frame.accepts = acceptsValue;
}

// Builds the array or object whose opening token was just read: the grammar of both, one token at a
// time. Nested containers are kept on a frame stack rather than the call stack, so that nesting depth
// is bounded only by memory.
fnd::Object* JKParseState::parseContainer()
{
    openContainer(m_tokenizer.tokenType() == TokenType::ObjectBegin);
    for (;;) {
        // Input that ends inside a container fails without a message of its own here; the top level
        // then reports the end of the buffer.
        if (m_tokenizer.atEnd() || !m_tokenizer.nextToken())
            return nullptr;
        Frame& frame = innermostFrame();
        TokenType type = m_tokenizer.tokenType();
        if (type == TokenType::Comma) {
            if (!(frame.accepts & acceptsComma)) {
                m_tokenizer.recordError("Unexpected ','.");
                return nullptr;
            }
            frame.accepts = acceptsValue;
            continue;
        }
        if (type == (frame.isDictionary ? TokenType::ObjectEnd : TokenType::ArrayEnd)) {
            if (!(frame.accepts & acceptsEnd)) {
                m_tokenizer.recordError(frame.isDictionary ? "Unexpected '}'." : "Unexpected ']'.");
                return nullptr;
            }
            fnd::Object* container = closeContainer();
            if (!m_depth)
                return container;
            m_values.push_back(container);
            skipCommaAfterMember(innermostFrame());
            continue;
        }
        // A member: in an object its key and colon first, then the value's first token.
        if (frame.isDictionary) {
            if (type != TokenType::String) {
                recordExpectedTokens(frame.accepts, "a \"STRING\"", "a '}'");
                return nullptr;
            }
            if (!(frame.accepts & acceptsValue)) {
                m_tokenizer.recordError("Unexpected string.");
                return nullptr;
            }
            if (!readKeyAndColon() || !m_tokenizer.nextToken())
                return nullptr;
            if (!m_tokenizer.tokenStartsValue()) {
                recordExpectedTokens(frame.accepts, "a value", "a '}'");
                return nullptr;
            }
            type = m_tokenizer.tokenType();
        } else {
            if (!m_tokenizer.tokenStartsValue()) {
                recordExpectedTokens(frame.accepts, "a value", "a ']'");
                return nullptr;
            }
            if (!(frame.accepts & acceptsValue)) {
                m_tokenizer.recordError("Unexpected value.");
                return nullptr;
            }
        }
        frame.accepts = acceptsComma | acceptsEnd;
        if (type == TokenType::ArrayBegin || type == TokenType::ObjectBegin) {
            openContainer(type == TokenType::ObjectBegin);
            continue;
        }
        if (type == TokenType::Number && !frame.isDictionary) {
            if (!readNumbersInArray())
                return nullptr;
        } else {
            m_values.push_back(scalarValue());
        }
        skipCommaAfterMember(frame);
    }
}

// Adds the number just read to its array, and the numbers that directly follow it, each after a
// comma, as members too (coordinates, rows). Each number is looked up in the cache after the next is
// scanned, so that the scan, which needs nothing of the one before, overlaps the lookup, which waits
// on its hash. The cache still sees the values in order, and a number that fails to scan fails the
// parse as it would as a member of its own.
[[gnu::always_inline]] inline bool JKParseState::readNumbersInArray()
{
    while (m_tokenizer.atCommaAndNumber()) {
        JKTokenValue previous = m_tokenizer.tokenValue();
        previous.bytes = reinterpret_cast<const uint8_t*>(&previous.number);
        m_tokenizer.skipByte(',');
        bool scanned = m_tokenizer.nextToken();
        m_values.push_back(m_cache.objectForNumber(previous));
        if (!scanned)
            return false;
    }
    m_values.push_back(m_cache.objectForNumber(m_tokenizer.tokenValue()));
    return true;
}

// Reads the key whose string token was just read, and the colon after it.
[[gnu::always_inline]] inline bool JKParseState::readKeyAndColon()
{
    fnd::Object* key = m_cache.objectForString(m_tokenizer.tokenValue());
    // Strings keep their hash once computed, so repeated keys are hashed once. Keys are plain strings,
    // so the hash is asked for without a virtual call, and the question is inlined.
    size_t keyHash = static_cast<const fnd::String&>(*key).String::hash();
    m_keys.push_back({ key, keyHash });
    if (m_tokenizer.skipColon())
        return true;
    if (!m_tokenizer.nextToken())
        return false;
    if (m_tokenizer.tokenType() != TokenType::Colon) {
        m_tokenizer.recordError("Expected ':'.");
        return false;
    }
    return true;
}

// Growing invalidates references to the parent's frame, so callers must be done with it.
[[gnu::always_inline]] inline void JKParseState::openContainer(bool isDictionary)
{
    if (m_depth == m_frames.size()) [[unlikely]]
        growFrames();
    m_frames[m_depth++] = { isDictionary, acceptsValue | acceptsEnd, m_values.size(), m_keys.size() };
}

// Makes the innermost container of the members read since it opened, and closes its frame.
[[gnu::always_inline]] inline fnd::Object* JKParseState::closeContainer()
{
    const Frame& frame = m_frames[--m_depth];
    std::span<fnd::Object* const> members(m_values.data() + frame.start, m_values.size() - frame.start);
    fnd::Object* container;
    if (frame.isDictionary) {
        std::span<const JKPendingKey> keys(m_keys.data() + frame.keyStart, m_keys.size() - frame.keyStart);
        container = JKDictionary::create(*m_document, members, keys, m_mutableCollections);
        m_keys.resize(frame.keyStart);
    } else {
        container = JKArray::create(*m_document, members, m_mutableCollections);
    }
    m_values.resize(frame.start);
    return container;
}

// Kept out of line: documents rarely nest deeper than the frames made up front.
[[gnu::noinline]] void JKParseState::growFrames()
{
    m_frames.resize(m_frames.size() * 2);
}

void JKParseState::recordExpectedTokens(uint8_t accepts, std::string_view valueWord, std::string_view endWord)
{
    std::vector<std::string_view> words;
    if (accepts & acceptsValue)
        words.push_back(valueWord);
    if (accepts & acceptsComma)
        words.push_back("a comma");
    if (accepts & acceptsEnd)
        words.push_back(endWord);

    std::string expected;
    if (words.size() == 1)
        expected = std::string(words[0]);
    else if (words.size() == 2)
        expected = std::string(words[0]) + " or " + std::string(words[1]);
    else if (words.size() == 3)
        expected = std::string(words[0]) + ", " + std::string(words[1]) + ", or " + std::string(words[2]);
    m_tokenizer.recordError("Expected " + expected + ", not '" + std::string(m_tokenizer.tokenText()) + "'");
}
