/*
 * Wraps any libxml2 record as a node, reading the record's kind first and building an element,
 * attribute, document or namespace wrapper for it, or a plain node otherwise. A wrapper either
 * owns its record (freeOnDealloc, handed to DDXMLOwnership) or is filed under the tree holding the
 * record; every wrapper a navigation query returns shares this wrapper's m_tree. Queries follow
 * the record's libxml2 links directly. The surgery helpers at the end list the tree's wrappers,
 * unlink records, make their namespaces self-contained, strip document links and free them.
 * Serialisation swaps libxml2's per-thread output settings for one dump.
 */
#include "xml/DDXMLNode.h"

#include "platform/foundation/Assertion.h"
#include "xml/DDXMLAttributeNode.h"
#include "xml/DDXMLDocument.h"
#include "xml/DDXMLElement.h"
#include "xml/DDXMLLastError.h"
#include "xml/DDXMLNamespaceNode.h"
#include "xml/DDXMLOwnership.h"
#include "xml/DDXMLPrivateNamespaces.h"
#include "xml/DDXMLRecordTree.h"
#include "xml/DDXMLString.h"
#include "xml/DDXMLText.h"
#include "xml/DDXMLWrapperAllocator.h"
#include "xml/DDXMLXPathQuery.h"

#include <libxml/globals.h>

#include <algorithm>
#include <utility>

namespace {

constexpr const char* sourceFile = "Classes/DDXML/DDXMLNode";

// Built in place: moving a short string into an optional copies its bytes a second time.
std::optional<std::string> stringFrom(const xmlChar* text)
{
    // A null pointer becomes no value, while an empty libxml2 string becomes "", so callers can
    // tell an unset field from an empty one.
    if (!text)
        return std::nullopt;
    return std::optional<std::string>(std::in_place, reinterpret_cast<const char*>(text));
}

std::optional<std::string> takeString(xmlChar* text)
{
    // The copy is made before xmlFree, because the libxml2 buffer it reads from is released right
    // after.
    auto string = stringFrom(text);
    xmlFree(text);
    return string;
}

// The children of a record in order. A child record lies past the whole subtree of the one before
// it, so each must come from memory before the next is known: the list is followed from both ends
// at once, two chains waiting half as long as one, and what a walk reads of each child next (its
// name, its first and last children) is fetched on the way.
class ChildRecords {
public:
    // Trace with children A, B, C: A goes to slot 0 and C to slot 63, then B to slot 1, where
    // first == last ends the loop. Moving slot 63 down to slot 2 gives [A, B, C]. An empty parent
    // never enters the loop and yields size 0.
    explicit ChildRecords(xmlNodePtr parent)
    {
        xmlNodePtr first = parent->children;
        xmlNodePtr last = parent->last;
        // The chain from the first child fills the buffer from its start, the one from the last
        // child from its end; they close the gap when they meet.
        size_t front = 0;
        size_t back = inlineCapacity;
        while (first && last) {
            // Each round writes up to two slots, so fewer than two free slots means the list is
            // longer than the buffer. With 64 slots, 64 children still fit inline and 65 fall back
            // to the long list.
            if (back - front < 2) {
                takeLongList(parent);
                return;
            }
            fetchContents(first);
            m_inline[front++] = first;
            if (first == last)
                break;
            fetchContents(last);
            m_inline[--back] = last;
            if (first->next == last)
                break;
            first = first->next;
            last = last->prev;
        }
        // The tail block always starts at or after the write position, so this copy moves data
        // leftward and the overlap is harmless for std::copy.
        std::copy(m_inline + back, m_inline + inlineCapacity, m_inline + front);
        m_begin = m_inline;
        m_end = m_inline + front + (inlineCapacity - back);
        // Each child's first and last grandchild were fetched while the list was read; this
        // fetches the next link inward from each, for a walk that goes one level deeper.
        for (xmlNodePtr child : *this) {
            if (xmlNodePtr firstGrandchild = child->children)
                __builtin_prefetch(firstGrandchild->next);
            if (xmlNodePtr lastGrandchild = child->last)
                __builtin_prefetch(lastGrandchild->prev);
        }
    }

    size_t size() const { return size_t(m_end - m_begin); }
    const xmlNodePtr* begin() const { return m_begin; }
    const xmlNodePtr* end() const { return m_end; }

private:
    static void fetchContents(xmlNodePtr child)
    {
        __builtin_prefetch(child->name);
        __builtin_prefetch(child->children);
        __builtin_prefetch(child->last);
    }

    // A long list goes into the thread's scratch list, which is read before anything can need it again.
    void takeLongList(xmlNodePtr parent)
    {
        // One vector per thread is reused, so the span it gives stays valid only until another
        // ChildRecords on the same thread takes a long list.
        thread_local std::vector<xmlNodePtr> longList;
        longList.clear();
        for (xmlNodePtr child = parent->children; child; child = child->next)
            longList.push_back(child);
        m_begin = longList.data();
        m_end = m_begin + longList.size();
    }

    // 64 pointers are held inline, so short child lists need no heap allocation.
    static constexpr size_t inlineCapacity = 64;
    xmlNodePtr m_inline[inlineCapacity];
    const xmlNodePtr* m_begin { nullptr };
    const xmlNodePtr* m_end { nullptr };
};

// libxml2's output settings are per thread and read by every serialisation on it, the other users
// of libxml2 included: they are set for one dump and then put back as they were.
class OutputSettings {
public:
    // Each setting's previous value is saved for the destructor. Indentation is only ever switched
    // on: when it is not requested, the thread's current setting is kept as it is.
    OutputSettings(bool noEmptyTags, bool indent)
        : m_noEmptyTags(std::exchange(xmlSaveNoEmptyTags, noEmptyTags ? 1 : 0))
        , m_indent(indent ? std::exchange(xmlIndentTreeOutput, 1) : xmlIndentTreeOutput)
    {
    }

    // Runs on every return from XMLStringWithOptions after construction, the early returns
    // included.
    ~OutputSettings()
    {
        xmlSaveNoEmptyTags = m_noEmptyTags;
        xmlIndentTreeOutput = m_indent;
    }

    OutputSettings(const OutputSettings&) = delete;
    OutputSettings& operator=(const OutputSettings&) = delete;

private:
    int m_noEmptyTags;
    int m_indent;
};

bool isDocumentKind(int kind)
{
    // HTML documents count too, so previousNode and XPath stop at either kind of document.
    return kind == XML_DOCUMENT_NODE || kind == XML_HTML_DOCUMENT_NODE;
}

}

// initialize runs even for a null record. A null record gives an empty wrapper that is neither
// listed on a record nor owning one.
DDXMLNode::DDXMLNode(ConstructionKey, xmlKindPtr record, bool freeOnDealloc)
    : m_genericPtr(record)
{
    initialize();
    if (!record)
        return;
    listOnRecord();
    if (freeOnDealloc)
        DDXMLOwnership::takeOwnership(*this);
}

void DDXMLNode::initialize()
{
    DDXMLLastError::installOnCurrentThread();
}

// Where is either InTree or the freeOnDealloc flag. Namespace wrappers made here have no declaring
// element. Text, comment, processing-instruction, DTD and any other kind get a plain DDXMLNode.
template<typename Where>
fnd::Ref<DDXMLNode> DDXMLNode::wrapperOfKind(xmlKindPtr record, Where where)
{
    switch (DDXMLRecordTree::kindOf(record)) {
    case XML_ELEMENT_NODE:
        return std::allocate_shared<DDXMLElement>(DDXMLWrapperAllocator<DDXMLElement>(), ConstructionKey(), reinterpret_cast<xmlNodePtr>(record), where);
    case XML_ATTRIBUTE_NODE:
        return std::allocate_shared<DDXMLAttributeNode>(DDXMLWrapperAllocator<DDXMLAttributeNode>(), ConstructionKey(), reinterpret_cast<xmlAttrPtr>(record), where);
    case XML_DOCUMENT_NODE:
        return std::allocate_shared<DDXMLDocument>(DDXMLWrapperAllocator<DDXMLDocument>(), ConstructionKey(), reinterpret_cast<xmlDocPtr>(record), where);
    case XML_NAMESPACE_DECL:
        return std::allocate_shared<DDXMLNamespaceNode>(DDXMLWrapperAllocator<DDXMLNamespaceNode>(), ConstructionKey(), reinterpret_cast<xmlNsPtr>(record), nullptr, where);
    default:
        return std::allocate_shared<DDXMLNode>(DDXMLWrapperAllocator<DDXMLNode>(), ConstructionKey(), record, where);
    }
}

fnd::Ref<DDXMLNode> DDXMLNode::wrapperForKind(xmlKindPtr record, InTree where)
{
    return wrapperOfKind(record, where);
}

fnd::Ref<DDXMLNode> DDXMLNode::wrapperForKind(xmlKindPtr record, bool freeOnDealloc)
{
    return wrapperOfKind(record, freeOnDealloc);
}

// Always builds a plain DDXMLNode whatever the record's kind;
// nodeWithUnknownPrimitiveFreeOnDealloc is the variant that picks a subclass.
fnd::Ref<DDXMLNode> DDXMLNode::createWithPrimitiveFreeOnDealloc(xmlKindPtr record, bool freeOnDealloc)
{
    if (!record)
        return nullptr;
    initialize();
    if (freeOnDealloc)
        return std::make_shared<DDXMLNode>(ConstructionKey(), record, true);
    return std::make_shared<DDXMLNode>(ConstructionKey(), record, InTree { DDXMLOwnership::treeHolding(record) });
}

fnd::Ref<DDXMLNode> DDXMLNode::nodeWithPrimitiveFreeOnDealloc(xmlKindPtr record, bool freeOnDealloc)
{
    return createWithPrimitiveFreeOnDealloc(record, freeOnDealloc);
}

fnd::Ref<DDXMLNode> DDXMLNode::nodeWithUnknownPrimitiveFreeOnDealloc(xmlKindPtr record, bool freeOnDealloc)
{
    if (!record)
        return nullptr;
    initialize();
    if (freeOnDealloc)
        return wrapperForKind(record, true);
    return wrapperForKind(record, InTree { DDXMLOwnership::treeHolding(record) });
}

// MARK: - Factories

fnd::Ref<DDXMLElement> DDXMLNode::elementWithName(std::string_view name)
{
    return DDXMLElement::createWithName(name);
}

fnd::Ref<DDXMLElement> DDXMLNode::elementWithNameStringValue(std::string_view name, std::optional<std::string_view> stringValue)
{
    return DDXMLElement::createWithNameStringValue(name, stringValue);
}

// Children are set before attributes. A failed element creation returns null before either is
// touched.
fnd::Ref<DDXMLElement> DDXMLNode::elementWithNameChildrenAttributes(std::string_view name, const Nodes& children, const Nodes& attributes)
{
    auto element = DDXMLElement::createWithName(name);
    if (!element)
        return nullptr;
    element->setChildren(children);
    element->setAttributes(attributes);
    return element;
}

fnd::Ref<DDXMLElement> DDXMLNode::elementWithNameURI(std::string_view name, std::optional<std::string_view> URI)
{
    return DDXMLElement::createWithNameURI(name, URI);
}

fnd::Ref<DDXMLAttributeNode> DDXMLNode::attributeWithNameStringValue(std::string_view name, std::optional<std::string_view> stringValue)
{
    initialize();
    // Passing no element gives a free-standing attribute, so the wrapper is made its owner.
    xmlAttrPtr attribute = xmlNewProp(nullptr, DDXMLText(name).get(), DDXMLText(stringValue).get());
    if (!attribute)
        return nullptr;
    return std::make_shared<DDXMLAttributeNode>(ConstructionKey(), attribute, true);
}

fnd::Ref<DDXMLAttributeNode> DDXMLNode::attributeWithNameURIStringValue(std::string_view name, std::optional<std::string_view> URI, std::optional<std::string_view> stringValue)
{
    // The URI is applied only after the attribute exists. A failed creation skips it and returns
    // null.
    auto attribute = attributeWithNameStringValue(name, stringValue);
    if (attribute)
        attribute->setURI(URI);
    return attribute;
}

fnd::Ref<DDXMLNamespaceNode> DDXMLNode::namespaceWithNameStringValue(std::string_view name, std::optional<std::string_view> stringValue)
{
    initialize();
    // An empty name becomes a null prefix, making a default namespace declaration. The wrapper
    // owns it and has no declaring element.
    DDXMLText prefix(name.empty() ? std::nullopt : std::optional<std::string_view>(name));
    xmlNsPtr ns = xmlNewNs(nullptr, DDXMLText(stringValue).get(), prefix.get());
    if (!ns)
        return nullptr;
    return std::make_shared<DDXMLNamespaceNode>(ConstructionKey(), ns, nullptr, true);
}

fnd::Ref<DDXMLNode> DDXMLNode::processingInstructionWithNameStringValue(std::string_view name, std::optional<std::string_view> stringValue)
{
    initialize();
    // A null record from a failed libxml2 call makes createWithPrimitiveFreeOnDealloc return null.
    // The same holds for the comment and text factories below.
    return createWithPrimitiveFreeOnDealloc(DDXMLRecordTree::asKind(xmlNewPI(DDXMLText(name).get(), DDXMLText(stringValue).get())), true);
}

fnd::Ref<DDXMLNode> DDXMLNode::commentWithStringValue(std::optional<std::string_view> stringValue)
{
    initialize();
    return createWithPrimitiveFreeOnDealloc(DDXMLRecordTree::asKind(xmlNewComment(DDXMLText(stringValue).get())), true);
}

fnd::Ref<DDXMLNode> DDXMLNode::textWithStringValue(std::optional<std::string_view> stringValue)
{
    initialize();
    return createWithPrimitiveFreeOnDealloc(DDXMLRecordTree::asKind(xmlNewText(DDXMLText(stringValue).get())), true);
}

// MARK: - Ownership helpers

xmlNodePtr DDXMLNode::nodeRecord() const
{
    return DDXMLRecordTree::asNode(m_genericPtr);
}

fnd::Ref<DDXMLNamespaceNode> DDXMLNode::wrapNamespaceInTree(xmlNsPtr ns, xmlNodePtr declaringElement) const
{
    if (!ns)
        return nullptr;
    // Unlike wrapperOfKind, this records the declaring element, and the new wrapper joins this
    // wrapper's tree.
    return std::allocate_shared<DDXMLNamespaceNode>(DDXMLWrapperAllocator<DDXMLNamespaceNode>(), ConstructionKey(), ns, declaringElement, InTree { m_tree });
}

// MARK: - Queries

std::optional<std::string> DDXMLNode::name() const
{
    // A namespace record is not laid out as an xmlNode, so its name is read from the prefix before
    // nodeRecord is used.
    if (kind() == XML_NAMESPACE_DECL)
        return stringFrom(reinterpret_cast<xmlNsPtr>(m_genericPtr)->prefix);
    xmlNodePtr node = nodeRecord();
    if (!node)
        return std::nullopt;
    return stringFrom(node->name);
}

void DDXMLNode::setName(std::string_view name)
{
    if (xmlNodePtr node = nodeRecord())
        xmlNodeSetName(node, DDXMLText(name).get());
}

std::optional<std::string> DDXMLNode::stringValue() const
{
    if (!DDXMLRecordTree::isContentKind(kind()))
        return std::nullopt;
    // xmlNodeGetContent returns a fresh string (including descendants' text for elements), which
    // takeString copies and frees.
    return takeString(xmlNodeGetContent(nodeRecord()));
}

void DDXMLNode::setStringValue(std::optional<std::string_view> value)
{
    if (!DDXMLRecordTree::isContentKind(kind()))
        return;
    xmlNodePtr node = nodeRecord();
    DDXMLText text(value);
    if (node->type != XML_ELEMENT_NODE) {
        // Text, CDATA, comments and processing instructions keep their content as it is given.
        xmlNodeSetContent(node, text.get());
        return;
    }
    // Old children go first through the ownership-aware helper. Escaping means a value like "a<b"
    // is stored as "a&lt;b", which the entity parse turns back into the text "a<b".
    removeAllChildrenFromNode(node);
    // Element content is parsed for entity references, so the text goes in escaped.
    xmlChar* escaped = xmlEncodeSpecialChars(node->doc, text.get());
    xmlNodeSetContent(node, escaped);
    xmlFree(escaped);
}

// Counts preceding siblings, so a first child gives 0. A wrapper without a node record also gives
// 0.
size_t DDXMLNode::index() const
{
    size_t count = 0;
    if (xmlNodePtr node = nodeRecord()) {
        for (xmlNodePtr sibling = node->prev; sibling; sibling = sibling->prev)
            ++count;
    }
    return count;
}

// The document node counts as an ancestor: a root element gives 1 and its children 2.
size_t DDXMLNode::level() const
{
    size_t count = 0;
    if (xmlNodePtr node = nodeRecord()) {
        for (xmlNodePtr ancestor = node->parent; ancestor; ancestor = ancestor->parent)
            ++count;
    }
    return count;
}

fnd::Ref<DDXMLDocument> DDXMLNode::rootDocument() const
{
    xmlNodePtr node = nodeRecord();
    if (!node || !node->doc)
        return nullptr;
    return wrapInTreeAs<DDXMLDocument>(node->doc);
}

fnd::Ref<DDXMLNode> DDXMLNode::parent() const
{
    xmlNodePtr node = nodeRecord();
    return node ? wrapInTree(DDXMLRecordTree::asKind(node->parent)) : nullptr;
}

bool DDXMLNode::hasParent() const
{
    xmlNodePtr node = nodeRecord();
    return node && node->parent;
}

size_t DDXMLNode::childCount() const
{
    if (!DDXMLRecordTree::isChildBearingKind(kind()))
        return 0;
    size_t count = 0;
    // A linear walk over the child list, repeated on every call.
    for (xmlNodePtr child = nodeRecord()->children; child; child = child->next)
        ++count;
    return count;
}

std::optional<DDXMLNode::Nodes> DDXMLNode::children() const
{
    if (!DDXMLRecordTree::isChildBearingKind(kind()))
        return std::nullopt;
    // records may point into the thread's scratch list, so the loop below must finish reading it
    // before anything else builds a ChildRecords.
    ChildRecords records(nodeRecord());
    std::optional<Nodes> nodes(std::in_place);
    nodes->reserve(records.size());
    // Elements and texts are nearly all of a walk: they are made here without a call each.
    for (xmlNodePtr child : records) {
        if (child->type == XML_ELEMENT_NODE)
            nodes->push_back(std::allocate_shared<DDXMLElement>(DDXMLWrapperAllocator<DDXMLElement>(), ConstructionKey(), child, InTree { m_tree }));
        else if (child->type == XML_TEXT_NODE)
            nodes->push_back(std::allocate_shared<DDXMLNode>(DDXMLWrapperAllocator<DDXMLNode>(), ConstructionKey(), DDXMLRecordTree::asKind(child), InTree { m_tree }));
        else
            nodes->push_back(wrapperForKind(DDXMLRecordTree::asKind(child), InTree { m_tree }));
    }
    return nodes;
}

fnd::Ref<DDXMLNode> DDXMLNode::childAtIndex(size_t index) const
{
    if (!DDXMLRecordTree::isChildBearingKind(kind()))
        return nullptr;
    xmlNodePtr child = nodeRecord()->children;
    if (!child)
        return nullptr;
    // An index past the end asserts with the count reached: index 5 among 3 children reports
    // "index (5) beyond bounds (3)". An element with no children returns null without asserting.
    size_t position = 0;
    for (; child; child = child->next, ++position) {
        if (position == index)
            return wrapInTree(DDXMLRecordTree::asKind(child));
    }
    FND_ASSERT(false, sourceFile, "index (%u) beyond bounds (%u)", index, position);
    return nullptr;
}

fnd::Ref<DDXMLNode> DDXMLNode::previousSibling() const
{
    xmlNodePtr node = nodeRecord();
    return node ? wrapInTree(DDXMLRecordTree::asKind(node->prev)) : nullptr;
}

fnd::Ref<DDXMLNode> DDXMLNode::nextSibling() const
{
    xmlNodePtr node = nodeRecord();
    return node ? wrapInTree(DDXMLRecordTree::asKind(node->next)) : nullptr;
}

fnd::Ref<DDXMLNode> DDXMLNode::previousNode() const
{
    xmlNodePtr node = nodeRecord();
    if (!node)
        return nullptr;
    // Document order backward: the previous sibling's deepest last descendant. With siblings A(x,
    // y) and B, the node before B is y.
    if (xmlNodePtr previous = node->prev) {
        while (DDXMLRecordTree::isChildBearingKind(previous->type) && previous->last)
            previous = previous->last;
        return wrapInTree(DDXMLRecordTree::asKind(previous));
    }
    // With no previous sibling the parent comes before, unless it is a document, which is never
    // returned.
    if (!node->parent || isDocumentKind(node->parent->type))
        return nullptr;
    return wrapInTree(DDXMLRecordTree::asKind(node->parent));
}

fnd::Ref<DDXMLNode> DDXMLNode::nextNode() const
{
    xmlNodePtr node = nodeRecord();
    if (!node)
        return nullptr;
    // Document order forward: the first child when there is one, otherwise the next sibling of
    // this node or of the nearest ancestor that has one.
    if (DDXMLRecordTree::isChildBearingKind(node->type) && node->children)
        return wrapInTree(DDXMLRecordTree::asKind(node->children));
    for (; node; node = node->parent) {
        if (node->next)
            return wrapInTree(DDXMLRecordTree::asKind(node->next));
    }
    return nullptr;
}

void DDXMLNode::detach()
{
    // Only content kinds that hang under a parent are detached; any other wrapper is left as it
    // is.
    if (!DDXMLRecordTree::isContentKind(kind()) || !hasParent())
        return;
    xmlNodePtr node = nodeRecord();
    detachChildFromNode(node, node->parent);
    // detachChildFromNode has already cleared links and document pointers, so the cut subtree is
    // now self-contained when handed to this wrapper.
    DDXMLOwnership::takeOverCutSubtree(m_genericPtr, this);
}

std::optional<std::string> DDXMLNode::localName() const
{
    return localNameForName(name());
}

std::string DDXMLNode::prefix() const
{
    return prefixForName(name());
}

std::optional<std::string> DDXMLNode::localNameForName(std::optional<std::string_view> name)
{
    if (!name)
        return std::nullopt;
    // Splits at the first colon: "a:b:c" gives local name "b:c" and prefix "a". A name without a
    // colon is all local name, with prefix "".
    size_t colon = name->find(':');
    if (colon == std::string_view::npos)
        return std::string(*name);
    return std::string(name->substr(colon + 1));
}

std::string DDXMLNode::prefixForName(std::optional<std::string_view> name)
{
    if (!name)
        return {};
    size_t colon = name->find(':');
    if (colon == std::string_view::npos)
        return {};
    return std::string(name->substr(0, colon));
}

std::optional<std::string> DDXMLNode::URI() const
{
    if (!DDXMLRecordTree::isContentKind(kind()))
        return std::nullopt;
    xmlNodePtr node = nodeRecord();
    // Reports the href of the namespace the record is in. Declarations the record itself makes are
    // not consulted.
    return node->ns ? stringFrom(node->ns->href) : std::nullopt;
}

void DDXMLNode::setURI(std::optional<std::string_view> URI)
{
    // Only elements carry namespace declarations; libxml2 would never free one put on another kind.
    if (kind() != XML_ELEMENT_NODE)
        return;
    xmlNodePtr element = nodeRecord();
    // A namespace the element declares itself is unlinked and freed. One declared on an ancestor
    // is only dropped, since another element still lists it.
    if (element->ns) {
        if (DDXMLRecordTree::declaresNamespace(element, element->ns))
            removeNamespaceFromNode(element->ns, element);
        else
            element->ns = nullptr;
    }
    if (!URI)
        return;
    // The new declaration has no prefix, so it becomes the element's default namespace. It is put
    // at the head of nsDef and made the element's own namespace. A nullopt URI leaves the element
    // in no namespace.
    xmlNsPtr ns = xmlNewNs(nullptr, DDXMLText(URI).get(), nullptr);
    if (!ns)
        return;
    ns->next = element->nsDef;
    element->nsDef = ns;
    element->ns = ns;
}

// libxml2 copies an attribute's namespace only when it finds it declared in scope; an attribute
// given a URI of its own (a private record) would come out of an element copy in no namespace.
static void restoreAttributeNamespaces(xmlNodePtr original, xmlNodePtr copied)
{
    // Original and copy are walked in lockstep, so this relies on the copy keeping the same order
    // of siblings and attributes. It stops at the shorter list.
    for (; original && copied; original = original->next, copied = copied->next) {
        if (original->type != XML_ELEMENT_NODE || copied->type != XML_ELEMENT_NODE)
            continue;
        xmlAttrPtr copiedAttribute = copied->properties;
        for (xmlAttrPtr attribute = original->properties; attribute && copiedAttribute; attribute = attribute->next, copiedAttribute = copiedAttribute->next) {
            if (attribute->ns && !copiedAttribute->ns)
                copiedAttribute->ns = DDXMLPrivateNamespaces::create(attribute->ns->href, attribute->ns->prefix);
        }
        restoreAttributeNamespaces(original->children, copied->children);
    }
}

fnd::Ref<DDXMLNode> DDXMLNode::copy() const
{
    switch (kind()) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE: {
        // The second argument 1 asks for a recursive copy, so the whole subtree comes along. The
        // copy has no parent and is owned by the new wrapper.
        xmlNodePtr copied = xmlCopyNode(nodeRecord(), 1);
        if (!copied)
            return nullptr;
        // Goes by the wrapper's class rather than the record's kind. An element record held in a
        // plain DDXMLNode is copied as a plain node, and its attributes get no namespace repair.
        if (dynamic_cast<const DDXMLElement*>(this)) {
            if (DDXMLPrivateNamespaces::anyExist()) {
                xmlNodePtr original = nodeRecord();
                restoreAttributeNamespaces(original, copied);
            }
            return std::make_shared<DDXMLElement>(ConstructionKey(), copied, true);
        }
        return std::make_shared<DDXMLNode>(ConstructionKey(), DDXMLRecordTree::asKind(copied), true);
    }
    case XML_ATTRIBUTE_NODE: {
        auto original = reinterpret_cast<xmlAttrPtr>(m_genericPtr);
        // No target element is given, so the copy is free-standing and owned by its wrapper.
        xmlAttrPtr copied = xmlCopyProp(nullptr, original);
        if (!copied)
            return nullptr;
        // Without a target element libxml2 leaves the copy outside any namespace.
        if (original->ns)
            copied->ns = DDXMLPrivateNamespaces::create(original->ns->href, original->ns->prefix);
        // libxml2 gives the copy the original's document, which the copy does not keep alive.
        stripDocPointersFromAttr(copied);
        return std::make_shared<DDXMLAttributeNode>(ConstructionKey(), copied, true);
    }
    case XML_DOCUMENT_NODE: {
        xmlDocPtr copied = xmlCopyDoc(reinterpret_cast<xmlDocPtr>(m_genericPtr), 1);
        return copied ? std::make_shared<DDXMLDocument>(ConstructionKey(), copied, true) : nullptr;
    }
    case XML_DTD_NODE: {
        xmlDtdPtr copied = xmlCopyDtd(reinterpret_cast<xmlDtdPtr>(m_genericPtr));
        return copied ? std::make_shared<DDXMLNode>(ConstructionKey(), DDXMLRecordTree::asKind(copied), true) : nullptr;
    }
    case XML_NAMESPACE_DECL: {
        xmlNsPtr copied = xmlCopyNamespace(reinterpret_cast<xmlNsPtr>(m_genericPtr));
        // A copied declaration has no declaring element, like one made by
        // namespaceWithNameStringValue.
        return copied ? std::make_shared<DDXMLNamespaceNode>(ConstructionKey(), copied, nullptr, true) : nullptr;
    }
    default:
        // Other kinds (entity references, for example) give no copy.
        return nullptr;
    }
}

// MARK: - Serialisation and XPath

std::string DDXMLNode::XMLString() const
{
    return XMLStringWithOptions(0);
}

std::string DDXMLNode::description() const
{
    return XMLString();
}

std::string DDXMLNode::XMLStringWithOptions(unsigned options) const
{
    if (!m_genericPtr)
        return {};
    initialize();
    bool prettyPrint = options & DDXMLNodePrettyPrint;
    // Empty elements are written as "<a></a>" unless DDXMLNodeCompactEmptyElement is given, which
    // writes "<a/>". The settings go back when this function returns.
    OutputSettings settings(!(options & DDXMLNodeCompactEmptyElement), prettyPrint);

    xmlDocPtr document = nullptr;
    // A namespace record has no document field at the node offset, so it is dumped with no
    // document.
    if (kind() != XML_NAMESPACE_DECL)
        document = nodeRecord()->doc;
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return {};
    xmlNodeDump(buffer, document, reinterpret_cast<xmlNodePtr>(m_genericPtr), 0, prettyPrint ? 1 : 0);
    std::string_view written(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    // Text nodes keep their whitespace exactly; every other kind passes through
    // DDXMLString::stringByTrimming.
    std::string result = kind() == XML_TEXT_NODE ? std::string(written) : DDXMLString::stringByTrimming(written);
    // The buffer is freed only after result has been built, because written points into it.
    xmlBufferFree(buffer);
    return result;
}

xmlKindPtr DDXMLNode::XPathPreProcess(std::string&) const
{
    return m_genericPtr;
}

std::string DDXMLNode::XPath() const
{
    std::string path;
    path.reserve(25);
    xmlKindPtr start = XPathPreProcess(path);
    // Steps are prepended while climbing, so the path ends up root-first. Climbing stops at the
    // document, so its node never adds a step.
    for (xmlNodePtr node = DDXMLRecordTree::asNode(start); node && !isDocumentKind(node->type); node = node->parent) {
        auto name = reinterpret_cast<const char*>(node->name);
        std::string step;
        // Position is 1-based and counts only earlier siblings with the same name: the second "b"
        // under root "a" gives "/a[1]/b[2]". A parentless record with no document gets its bare
        // name, so a detached "x" holding "y" gives "x/y[1]".
        if (node->parent || node->doc) {
            int position = 1;
            for (xmlNodePtr sibling = node->prev; sibling; sibling = sibling->prev) {
                if (xmlStrEqual(sibling->name, node->name))
                    ++position;
            }
            step = fnd::format("/%s[%i]", name, position);
        } else {
            step = fnd::format("%s", name);
        }
        path.insert(0, step);
    }
    return path;
}

std::optional<DDXMLNode::Nodes> DDXMLNode::nodesForXPathError(std::string_view xpath, fnd::Ref<fnd::Error>* error) const
{
    return DDXMLXPathQuery::evaluate(*this, xpath, error);
}

fnd::Ref<fnd::Error> DDXMLNode::lastError()
{
    initialize();
    return DDXMLLastError::current();
}

// MARK: - Record surgery

void DDXMLNode::detachChildFromNodeAndNullifyPointers(xmlNodePtr child, xmlNodePtr node, bool nullifyPointers)
{
    // Unlinking a record from a list it is not in would corrupt that list.
    if (!child || !node || child->parent != node)
        return;
    // Runs while child still hangs under node, before the cut.
    DDXMLOwnership::listWrappersOfTreeHolding(node);
    DDXMLRecordTree::unlinkChild(child, node);
    // Without nullifying, the child keeps its old links and document. removeChildFromNode takes
    // this path and frees the record right after.
    if (!nullifyPointers)
        return;
    child->parent = nullptr;
    child->next = nullptr;
    child->prev = nullptr;
    // Once its parent links are cleared, the child may still refer to namespaces declared above
    // it. Making its namespaces self-contained keeps those references from outliving their
    // declarations.
    DDXMLRecordTree::makeNamespacesSelfContained(DDXMLRecordTree::asKind(child));
    if (child->doc)
        recursiveStripDocPointersFromNode(child);
}

void DDXMLNode::detachChildFromNode(xmlNodePtr child, xmlNodePtr node)
{
    detachChildFromNodeAndNullifyPointers(child, node, true);
}

void DDXMLNode::removeChildFromNode(xmlNodePtr child, xmlNodePtr node)
{
    // The same guard as in the detach helper, repeated so that a record under another parent is
    // never freed.
    if (!child || !node || child->parent != node)
        return;
    detachChildFromNodeAndNullifyPointers(child, node, false);
    DDXMLOwnership::freeRemovedRecord(DDXMLRecordTree::asKind(child));
}

void DDXMLNode::removeAllChildrenFromNode(xmlNodePtr node)
{
    if (!node)
        return;
    DDXMLOwnership::listWrappersOfTreeHolding(node);
    for (xmlNodePtr child = node->children; child;) {
        // next is read before the child is freed, since freeing invalidates the record. The list
        // heads are cleared only after every child is gone.
        xmlNodePtr next = child->next;
        DDXMLOwnership::freeRemovedRecord(DDXMLRecordTree::asKind(child));
        child = next;
    }
    node->children = nullptr;
    node->last = nullptr;
}

void DDXMLNode::detachAttributeFromNodeAndNullifyPointers(xmlAttrPtr attribute, xmlNodePtr node, bool nullifyPointers)
{
    if (!attribute || !node || attribute->parent != node)
        return;
    DDXMLOwnership::listWrappersOfTreeHolding(node);
    DDXMLRecordTree::unlinkAttribute(attribute, node);
    if (!nullifyPointers)
        return;
    attribute->parent = nullptr;
    attribute->next = nullptr;
    attribute->prev = nullptr;
    DDXMLRecordTree::makeNamespacesSelfContained(DDXMLRecordTree::asKind(attribute));
    if (attribute->doc)
        stripDocPointersFromAttr(attribute);
}

void DDXMLNode::detachAttributeFromNode(xmlAttrPtr attribute, xmlNodePtr node)
{
    detachAttributeFromNodeAndNullifyPointers(attribute, node, true);
}

void DDXMLNode::removeAttributeFromNode(xmlAttrPtr attribute, xmlNodePtr node)
{
    if (!attribute || !node || attribute->parent != node)
        return;
    detachAttributeFromNodeAndNullifyPointers(attribute, node, false);
    DDXMLOwnership::freeRemovedRecord(DDXMLRecordTree::asKind(attribute));
}

void DDXMLNode::removeAllAttributesFromNode(xmlNodePtr node)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return;
    DDXMLOwnership::listWrappersOfTreeHolding(node);
    for (xmlAttrPtr attribute = node->properties; attribute;) {
        // As with children, next is read before each attribute is freed, and the element's list is
        // emptied afterwards.
        xmlAttrPtr next = attribute->next;
        DDXMLOwnership::freeRemovedRecord(DDXMLRecordTree::asKind(attribute));
        attribute = next;
    }
    node->properties = nullptr;
}

void DDXMLNode::detachNamespaceFromNode(xmlNsPtr ns, xmlNodePtr node)
{
    if (!ns || !node || node->type != XML_ELEMENT_NODE)
        return;
    DDXMLOwnership::listWrappersOfTreeHolding(node);
    // unlinkNamespace reports false when node does not declare ns itself.
    if (!DDXMLRecordTree::unlinkNamespace(ns, node)) {
        // Declared elsewhere: it only stops being the element's namespace.
        if (node->ns == ns)
            node->ns = nullptr;
        return;
    }
    // The declaration has left node's list, so uses of it inside node's subtree are cleared.
    DDXMLRecordTree::forgetNamespaceInSubtree(ns, node);
}

void DDXMLNode::removeNamespaceFromNode(xmlNsPtr ns, xmlNodePtr node)
{
    if (!ns || !node || node->type != XML_ELEMENT_NODE)
        return;
    // Only a declaration node makes itself is freed. One declared elsewhere is merely dropped as
    // node's namespace.
    if (!DDXMLRecordTree::declaresNamespace(node, ns)) {
        if (node->ns == ns)
            node->ns = nullptr;
        return;
    }
    detachNamespaceFromNode(ns, node);
    DDXMLOwnership::freeRemovedRecord(DDXMLRecordTree::asKind(ns));
}

void DDXMLNode::removeAllNamespacesFromNode(xmlNodePtr node)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return;
    DDXMLOwnership::listWrappersOfTreeHolding(node);
    xmlNsPtr declaration = node->nsDef;
    // The whole list is taken off node first, and node stops using any namespace, even one
    // declared on an ancestor.
    node->nsDef = nullptr;
    node->ns = nullptr;
    while (declaration) {
        xmlNsPtr next = declaration->next;
        // Cutting next makes each declaration stand alone, so freeing it cannot reach the rest of
        // the chain.
        declaration->next = nullptr;
        DDXMLRecordTree::forgetNamespaceInSubtree(declaration, node);
        DDXMLOwnership::freeRemovedRecord(DDXMLRecordTree::asKind(declaration));
        declaration = next;
    }
}

void DDXMLNode::stripDocPointersFromAttr(xmlAttrPtr attribute)
{
    // A null attribute is ignored. Clearing its document link keeps the attribute from pointing at
    // a document it does not keep alive.
    if (attribute)
        DDXMLRecordTree::stripDocumentLinks(DDXMLRecordTree::asKind(attribute));
}

void DDXMLNode::recursiveStripDocPointersFromNode(xmlNodePtr node)
{
    if (node)
        DDXMLRecordTree::stripDocumentLinks(DDXMLRecordTree::asKind(node));
}
