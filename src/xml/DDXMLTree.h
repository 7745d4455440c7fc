#pragma once

#include "xml/DDXMLRecordTree.h"

#include <cstdint>

class DDXMLNode;

// Keeps one tree of records alive: a document, or a record without parent with everything below
// it, that the model owns. Every wrapper into the tree holds a reference, its owning wrapper
// included, and the last reference to go frees the records. The count is plain: a tree and its
// wrappers are used from one thread at a time. Internal to the model.
//
// Only edits move records or free them, so a wrapper joins its record's list of wrappers, where
// edits look for it, only when an edit of its tree is about to begin: until then it waits on its
// tree's list, which takes no write to the record. A record's list starts at its _private field,
// except that a tree's top record keeps its list in the tree and marks its _private field with the
// tree instead: the tree of any record is found from the top of the record's parent chain.
class DDXMLTree {
public:
    // A tree over `top`, which heads none yet; the wrappers listed on it stay listed. It holds no
    // reference: the first wrapper to take one makes it live.
    static DDXMLTree* create(xmlKindPtr top);
    // The tree `record` is the top of, or nullptr.
    static DDXMLTree* ofTop(xmlKindPtr record) { return record ? fromMark(DDXMLRecordTree::privateField(record)) : nullptr; }

    // Where the list of the record's wrappers starts.
    static void*& wrapperListOf(xmlKindPtr record)
    {
        void*& field = DDXMLRecordTree::privateField(record);
        if (DDXMLTree* tree = fromMark(field)) [[unlikely]]
            return tree->m_wrappersOfTop;
        return field;
    }

    // Wrappers into the tree that are not yet on their record's list.
    DDXMLNode*& unlistedWrappers() { return m_unlistedWrappers; }
    unsigned references() const { return m_references; }

    void retain() { ++m_references; }
    void release()
    {
        if (!--m_references) [[unlikely]]
            destroy();
    }

    // The top joined another tree: its list goes back to its _private field, and this tree goes
    // with its last reference without freeing anything.
    void letGoOfTop();
    // libxml2 freed the top (it merged it into a neighbour): the same, with no record to go back to.
    void forgetFreedTop();

private:
    explicit DDXMLTree(xmlKindPtr top)
        : m_top(top)
    {
    }

    // Frees the records, unless the tree let go of them, and the tree itself.
    void destroy();

    static constexpr uintptr_t markBit = 1;
    static DDXMLTree* fromMark(void* field)
    {
        auto bits = reinterpret_cast<uintptr_t>(field);
        return (bits & markBit) ? reinterpret_cast<DDXMLTree*>(bits & ~markBit) : nullptr;
    }
    void* mark() { return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(this) | markBit); }

    xmlKindPtr m_top;
    void* m_wrappersOfTop { nullptr };
    DDXMLNode* m_unlistedWrappers { nullptr };
    unsigned m_references { 0 };
};
