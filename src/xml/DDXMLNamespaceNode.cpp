/*
 * Wraps a libxml2 namespace declaration as a node whose name is its prefix and whose string value
 * is its URI. The record has no parent link, so the wrapper keeps the declaring element beside it.
 * The factories either give the record to the wrapper to free, or file the wrapper under the tree
 * holding the declaring element (or the declaration itself when there is none). Navigation works
 * from the remembered element: index walks its nsDef list, level counts it and its ancestors, and
 * parent and rootDocument wrap it or its document. Child and sibling queries report nothing.
 * detach unlinks the declaration, clears the element from every wrapper of it and hands the cut
 * record to this wrapper.
 */
#include "xml/DDXMLNamespaceNode.h"

#include "platform/foundation/Assertion.h"
#include "platform/foundation/Format.h"
#include "xml/DDXMLDocument.h"
#include "xml/DDXMLOwnership.h"
#include "xml/DDXMLRecordTree.h"
#include "xml/DDXMLText.h"

namespace {

constexpr const char* sourceFile = "Classes/DDXML/DDXMLNode";

std::string textOf(const xmlChar* text)
{
    // A null prefix, as on a default namespace declaration, comes back as an empty string rather
    // than as no value. So name() never tells a default declaration apart from one whose prefix
    // was set to "".
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}

DDXMLNamespaceNode::DDXMLNamespaceNode(ConstructionKey key, xmlNsPtr ns, xmlNodePtr nsParent, bool freeOnDealloc)
    : DDXMLNode(key, DDXMLRecordTree::asKind(ns), freeOnDealloc)
    , m_nsParentPtr(nsParent)
{
}

fnd::Ref<DDXMLNamespaceNode> DDXMLNamespaceNode::createWithNsPrimitiveNsParentFreeOnDealloc(xmlNsPtr ns, xmlNodePtr nsParent, bool freeOnDealloc)
{
    // A null record gives a null wrapper rather than an empty one.
    if (!ns)
        return nullptr;
    // An owning wrapper frees the record itself, so no tree is looked up for it.
    if (freeOnDealloc)
        return std::make_shared<DDXMLNamespaceNode>(ConstructionKey(), ns, nsParent, true);
    initialize();
    // Declared on an element, the declaration lives in that element's tree; else it may head its own.
    DDXMLTree* tree = DDXMLOwnership::treeHolding(nsParent ? DDXMLRecordTree::asKind(nsParent) : DDXMLRecordTree::asKind(ns));
    return std::make_shared<DDXMLNamespaceNode>(ConstructionKey(), ns, nsParent, InTree { tree });
}

fnd::Ref<DDXMLNamespaceNode> DDXMLNamespaceNode::nodeWithNsPrimitiveNsParentFreeOnDealloc(xmlNsPtr ns, xmlNodePtr nsParent, bool freeOnDealloc)
{
    return createWithNsPrimitiveNsParentFreeOnDealloc(ns, nsParent, freeOnDealloc);
}

fnd::Ref<DDXMLNode> DDXMLNamespaceNode::createWithPrimitiveFreeOnDealloc(xmlKindPtr, bool)
{
    // Asserts and then returns null, so even with assertions off no namespace wrapper is built
    // without its declaring element.
    FND_ASSERT(false, sourceFile, "Use initWithNsPrimitive:nsParent:freeOnDealloc:");
    return nullptr;
}

fnd::Ref<DDXMLNode> DDXMLNamespaceNode::nodeWithPrimitiveFreeOnDealloc(xmlKindPtr, bool)
{
    FND_ASSERT(false, sourceFile, "Use nodeWithNsPrimitive:nsParent:freeOnDealloc:");
    return nullptr;
}

xmlNsPtr DDXMLNamespaceNode::nsRecord() const
{
    // Null when the wrapped record is not a namespace declaration. Every accessor below treats
    // that as an empty wrapper and returns its empty answer.
    return kind() == XML_NAMESPACE_DECL ? reinterpret_cast<xmlNsPtr>(genericPtr()) : nullptr;
}

void DDXMLNamespaceNode::setNsParentPtr(xmlNodePtr nsParent)
{
    m_nsParentPtr = nsParent;
    // A wrapper that does not own its record must keep the declaring element's tree alive.
    if (!freeOnDealloc() && nsParent) {
        DDXMLOwnership::DeferredReleases releases;
        DDXMLOwnership::moveToTree(*this, DDXMLOwnership::treeHolding(DDXMLRecordTree::asKind(nsParent)), releases);
    }
}

void DDXMLNamespaceNode::setParentOfWrappers(xmlNsPtr ns, xmlNodePtr nsParent)
{
    // Only namespace wrappers store a declaring element, so any other wrapper of the same record
    // is passed over.
    for (DDXMLNode* wrapper : DDXMLOwnership::wrappersOf(DDXMLRecordTree::asKind(ns))) {
        if (auto namespaceNode = dynamic_cast<DDXMLNamespaceNode*>(wrapper))
            namespaceNode->m_nsParentPtr = nsParent;
    }
}

std::optional<std::string> DDXMLNamespaceNode::name() const
{
    xmlNsPtr ns = nsRecord();
    if (!ns)
        return std::nullopt;
    return textOf(ns->prefix);
}

void DDXMLNamespaceNode::setName(std::string_view name)
{
    xmlNsPtr ns = nsRecord();
    if (!ns)
        return;
    // The old prefix is freed before the field is replaced, so the declaration never holds two
    // prefixes.
    xmlFree(const_cast<xmlChar*>(ns->prefix));
    // An empty prefix is no prefix: "xmlns:" would not be XML.
    ns->prefix = name.empty() ? nullptr : xmlStrdup(DDXMLText(name).get());
}

std::optional<std::string> DDXMLNamespaceNode::localName() const
{
    return name();
}

std::string DDXMLNamespaceNode::prefix() const
{
    // The prefix of a declaration is reported through name(), so its own prefix is always empty.
    return {};
}

std::optional<std::string> DDXMLNamespaceNode::stringValue() const
{
    xmlNsPtr ns = nsRecord();
    if (!ns || !ns->href)
        return std::nullopt;
    return textOf(ns->href);
}

void DDXMLNamespaceNode::setStringValue(std::optional<std::string_view> value)
{
    xmlNsPtr ns = nsRecord();
    if (!ns)
        return;
    xmlFree(const_cast<xmlChar*>(ns->href));
    DDXMLText text(value);
    // A nil value leaves href null, which stringValue reports as no value. An empty string is
    // stored as "".
    ns->href = text.isNil() ? nullptr : xmlStrdup(text.get());
}

// The position in the declaring element's nsDef list, counted from 0: the third declaration gives
// 2. A detached declaration, or one no longer in the list, also gives 0.
size_t DDXMLNamespaceNode::index() const
{
    xmlNsPtr ns = nsRecord();
    if (!ns || !m_nsParentPtr)
        return 0;
    size_t position = 0;
    for (xmlNsPtr declaration = m_nsParentPtr->nsDef; declaration; declaration = declaration->next, ++position) {
        if (declaration == ns)
            return position;
    }
    return 0;
}

// Counts the declaring element and every ancestor of it. A declaration on a root element under a
// document gives 2 (element, document), and a detached one gives 0.
size_t DDXMLNamespaceNode::level() const
{
    if (!nsRecord())
        return 0;
    size_t count = 0;
    for (xmlNodePtr node = m_nsParentPtr; node; node = node->parent)
        ++count;
    return count;
}

fnd::Ref<DDXMLDocument> DDXMLNamespaceNode::rootDocument() const
{
    if (!nsRecord() || !m_nsParentPtr || !m_nsParentPtr->doc)
        return nullptr;
    return wrapInTreeAs<DDXMLDocument>(m_nsParentPtr->doc);
}

fnd::Ref<DDXMLNode> DDXMLNamespaceNode::parent() const
{
    if (!nsRecord())
        return nullptr;
    return wrapInTree(DDXMLRecordTree::asKind(m_nsParentPtr));
}

bool DDXMLNamespaceNode::hasParent() const
{
    return nsRecord() && m_nsParentPtr;
}

size_t DDXMLNamespaceNode::childCount() const
{
    return 0;
}

std::optional<DDXMLNode::Nodes> DDXMLNamespaceNode::children() const
{
    return std::nullopt;
}

fnd::Ref<DDXMLNode> DDXMLNamespaceNode::childAtIndex(size_t) const
{
    return nullptr;
}

fnd::Ref<DDXMLNode> DDXMLNamespaceNode::previousSibling() const
{
    return nullptr;
}

fnd::Ref<DDXMLNode> DDXMLNamespaceNode::nextSibling() const
{
    return nullptr;
}

fnd::Ref<DDXMLNode> DDXMLNamespaceNode::previousNode() const
{
    return nullptr;
}

fnd::Ref<DDXMLNode> DDXMLNamespaceNode::nextNode() const
{
    return nullptr;
}

std::optional<std::string> DDXMLNamespaceNode::URI() const
{
    return std::nullopt;
}

void DDXMLNamespaceNode::setURI(std::optional<std::string_view>)
{
}

void DDXMLNamespaceNode::detach()
{
    xmlNsPtr ns = nsRecord();
    if (!ns || !m_nsParentPtr)
        return;
    xmlNodePtr declaringElement = m_nsParentPtr;
    // The element only remembers the declaration and does not declare it, so there is nothing to
    // unlink; the wrapper just forgets the element.
    if (!DDXMLRecordTree::declaresNamespace(declaringElement, ns)) {
        m_nsParentPtr = nullptr;
        return;
    }
    // Unlink first, then clear the declaring element from every wrapper, then give the cut record
    // to this wrapper. This way no wrapper still points at an element that no longer lists the
    // declaration.
    detachNamespaceFromNode(ns, declaringElement);
    setParentOfWrappers(ns, nullptr);
    DDXMLOwnership::takeOverCutSubtree(genericPtr(), this);
}

xmlKindPtr DDXMLNamespaceNode::XPathPreProcess(std::string& path) const
{
    if (!nsRecord())
        return nullptr;
    std::string prefix = name().value_or("");
    // XPath() later prepends the element's steps: prefix "a" declared on root element "r" gives
    // "/r[1]/namespace::a". A detached declaration gets "namespace::a", and a null start adds no
    // steps.
    path.append(m_nsParentPtr ? fnd::format("/namespace::%@", prefix) : fnd::format("namespace::%@", prefix));
    return DDXMLRecordTree::asKind(m_nsParentPtr);
}
