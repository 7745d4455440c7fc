#pragma once

#include "json/fast/JKParseOptions.h"
#include "json/fast/JKPendingKey.h"
#include "json/fast/JKTokenCache.h"
#include "json/fast/JKTokenizer.h"
#include "platform/foundation/Error.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class JKDocument;

// Everything a decoder keeps between parses: its options, the value cache and the scratch storage
// (the values of open containers, their keys and the containers themselves), which is reused so that
// a warm decoder allocates only the document it returns.
class JKParseState {
public:
    explicit JKParseState(JKParseOptionFlags);

    JKParseOptionFlags options() const { return m_options; }

    // Parses the bytes, whose top level must be an array or an object. On failure answers nothing and
    // stores the parse's first error through `error` when it is given.
    fnd::Id parse(const uint8_t* bytes, size_t length, bool mutableCollections, fnd::Ref<fnd::Error>* error);
    void clearCache() { m_cache.clear(); }

private:
    // An open array or object: its members are the value stack's entries from `start` on, and an
    // object's keys the key stack's from `keyStart` on.
    struct Frame {
        bool isDictionary;
        uint8_t accepts;
        size_t start;
        size_t keyStart;
    };

    fnd::Object* parseContainer();
    bool readKeyAndColon();
    bool readNumbersInArray();
    void skipCommaAfterMember(Frame&);
    Frame& innermostFrame() { return m_frames[m_depth - 1]; }
    void openContainer(bool isDictionary);
    void growFrames();
    fnd::Object* closeContainer();
    fnd::Object* scalarValue();
    void recordExpectedTokens(uint8_t accepts, std::string_view valueWord, std::string_view endWord);

    JKParseOptionFlags m_options;
    bool m_mutableCollections { false };
    JKTokenizer m_tokenizer;
    JKTokenCache m_cache;
    // The document being decoded, which holds every value made.
    JKDocument* m_document { nullptr };
    // The values of the open containers, in the order read, and the keys of the open objects.
    std::vector<fnd::Object*> m_values;
    std::vector<JKPendingKey> m_keys;
    // The open containers are the first `m_depth` frames; the vector only grows, so that opening a
    // container is a store rather than a call.
    std::vector<Frame> m_frames;
    size_t m_depth { 0 };
};
