/*
 * Creates, releases and destroys the reference-counted object that owns a tree of libxml2 records,
 * and takes its memory from the wrapper pool. create moves the top record's wrapper list out of
 * its _private field into the tree and stores a tagged pointer to the tree there instead.
 * letGoOfTop and destroy put the list back before the records go.
 */
#include "xml/DDXMLTree.h"

#include "platform/foundation/Assertion.h"
#include "platform/foundation/Format.h"
#include "xml/DDXMLOwnership.h"
#include "xml/DDXMLPrivateNamespaces.h"
#include "xml/DDXMLWrapperPool.h"

#include <new>

DDXMLTree* DDXMLTree::create(xmlKindPtr top)
{
    // Placement new on a pool block, which destroy later returns with the same size after running
    // the destructor.
    auto tree = new (DDXMLWrapperPool::allocate(sizeof(DDXMLTree))) DDXMLTree(top);
    void*& field = DDXMLRecordTree::privateField(top);
    tree->m_wrappersOfTop = field;
    // The low bit set by mark tells this pointer apart from an ordinary wrapper list.
    field = tree->mark();
    return tree;
}

void DDXMLTree::letGoOfTop()
{
    if (m_top)
        DDXMLRecordTree::privateField(m_top) = m_wrappersOfTop;
    forgetFreedTop();
}

void DDXMLTree::forgetFreedTop()
{
    m_top = nullptr;
    m_wrappersOfTop = nullptr;
}

static bool isFreedByKind(int kind)
{
    switch (kind) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_NODE:
    case XML_DTD_NODE:
    case XML_NAMESPACE_DECL:
        return true;
    default:
        return false;
    }
}

void DDXMLTree::destroy()
{
    if (xmlKindPtr top = m_top) {
        int kind = top->type;
        void* wrappersOfTop = m_wrappersOfTop;
        letGoOfTop();
        if (isFreedByKind(kind)) {
            // Wrappers made over the top without keeping the tree alive lose their record with it.
            DDXMLRecordTree::privateField(top) = nullptr;
            DDXMLOwnership::forgetRecord(wrappersOfTop);
            // Private namespace records are collected while the records that point at them still
            // exist, and are freed only after those records.
            std::vector<xmlNsPtr> privateNamespaces = DDXMLPrivateNamespaces::collectBelow(top);
            DDXMLRecordTree::freeByKind(top);
            DDXMLPrivateNamespaces::freeAll(privateNamespaces);
        } else {
            fnd::Assertions::report({ fnd::format("Cannot free unknown node type: %i", kind), "Classes/DDXML/DDXMLNode", __LINE__, __func__ });
        }
    }
    this->~DDXMLTree();
    DDXMLWrapperPool::deallocate(this, sizeof(DDXMLTree));
}
