#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "xml/DDXMLKind.h"
#include "xml/DDXMLTree.h"
#include "xml/DDXMLWrapperAllocator.h"

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DDXMLAttributeNode;
class DDXMLDocument;
class DDXMLElement;
class DDXMLNamespaceNode;
class DDXMLOwnership;
class DDXMLXPathQuery;

// Bits of XMLStringWithOptions(); other bits are ignored.
enum : unsigned {
    // An element without children is written as one empty-element tag ("<a/>" instead of "<a></a>").
    DDXMLNodeCompactEmptyElement = 0x4,
    // Line breaks between elements and two spaces of indentation per level.
    DDXMLNodePrettyPrint = 0x20000,
};

// The libxml2 structured error handler the model installs: keeps a copy of the last error reported
// on the calling thread (nothing given: forgets it).
void xml_store_last_error(void* userData, xmlErrorPtr error);

// A wrapper of one libxml2 record. Parses, factories and copies own their record and free it when
// the wrapper dies; navigation returns new wrappers that do not own their record but keep its tree
// alive, so a tree lives while any wrapper into it lives. Inserting a record into a tree hands its
// ownership to that tree, detaching takes it back, and removal frees at once: wrappers of freed
// records are left without a record (kind 0), on which every operation is inert.
// A tree and its wrappers are used from one thread at a time.
class DDXMLNode : public fnd::Object {
protected:
    struct ConstructionKey {
        explicit ConstructionKey() = default;
    };

public:
    // Lists of nodes come from the wrapper pool, as the wrappers do: a walk makes one per element.
    using Nodes = std::vector<fnd::Ref<DDXMLNode>, DDXMLWrapperAllocator<fnd::Ref<DDXMLNode>>>;

    // A wrapper that owns its record, or with `freeOnDealloc` false one that neither owns its record
    // nor keeps a tree alive.
    DDXMLNode(ConstructionKey, xmlKindPtr record, bool freeOnDealloc);

    // A wrapper of a record (never null) that it does not own, keeping `tree` alive (none: a record
    // that the model does not own). Navigation makes these by the thousand, so this stays inline
    // and cheap.
    struct InTree {
        DDXMLTree* tree;
    };
    DDXMLNode(ConstructionKey, xmlKindPtr record, InTree where)
        : m_genericPtr(record)
        , m_tree(where.tree)
    {
        if (m_tree) {
            m_tree->retain();
            listOnTree();
        } else if (m_genericPtr) {
            listOnRecord();
        }
    }

    ~DDXMLNode() override
    {
        if (m_listedOnRecord)
            unlistFromRecord();
        else if (m_tree)
            unlistFromTree();
        if (m_tree)
            m_tree->release();
    }

    DDXMLNode(const DDXMLNode&) = delete;
    DDXMLNode& operator=(const DDXMLNode&) = delete;

    // Prepares libxml2 for the model once per process and installs the error handler on the calling
    // thread; parsing, the factories, serialisation, XPath and lastError() call it, so callers never
    // need to.
    static void initialize();

    // Wrappers over existing records. A non-owning wrapper of a record in a tree the model owns
    // keeps that tree alive; the model uses the records' _private field for its bookkeeping.
    static fnd::Ref<DDXMLNode> createWithPrimitiveFreeOnDealloc(xmlKindPtr, bool freeOnDealloc);
    static fnd::Ref<DDXMLNode> nodeWithPrimitiveFreeOnDealloc(xmlKindPtr, bool freeOnDealloc);
    // Picks the wrapper class by the record's kind.
    static fnd::Ref<DDXMLNode> nodeWithUnknownPrimitiveFreeOnDealloc(xmlKindPtr, bool freeOnDealloc);

    // Factories: owning wrappers of new parentless records, nil when libxml2 cannot make them.
    static fnd::Ref<DDXMLElement> elementWithName(std::string_view name);
    static fnd::Ref<DDXMLElement> elementWithNameStringValue(std::string_view name, std::optional<std::string_view> stringValue);
    static fnd::Ref<DDXMLElement> elementWithNameChildrenAttributes(std::string_view name, const Nodes& children, const Nodes& attributes);
    static fnd::Ref<DDXMLElement> elementWithNameURI(std::string_view name, std::optional<std::string_view> URI);
    static fnd::Ref<DDXMLAttributeNode> attributeWithNameStringValue(std::string_view name, std::optional<std::string_view> stringValue);
    static fnd::Ref<DDXMLAttributeNode> attributeWithNameURIStringValue(std::string_view name, std::optional<std::string_view> URI, std::optional<std::string_view> stringValue);
    // An empty name declares a default namespace (no prefix).
    static fnd::Ref<DDXMLNamespaceNode> namespaceWithNameStringValue(std::string_view name, std::optional<std::string_view> stringValue);
    static fnd::Ref<DDXMLNode> processingInstructionWithNameStringValue(std::string_view name, std::optional<std::string_view> stringValue);
    static fnd::Ref<DDXMLNode> commentWithStringValue(std::optional<std::string_view> stringValue);
    static fnd::Ref<DDXMLNode> textWithStringValue(std::optional<std::string_view> stringValue);

    int kind() const { return m_genericPtr ? int(m_genericPtr->type) : 0; }
    virtual std::optional<std::string> name() const;
    virtual void setName(std::string_view);
    // Elements: the text of all descendants; text, CDATA, comments, processing instructions: their content.
    virtual std::optional<std::string> stringValue() const;
    // Stores the text exactly as given (elements replace their children with it).
    virtual void setStringValue(std::optional<std::string_view>);

    virtual size_t index() const;
    virtual size_t level() const;
    virtual fnd::Ref<DDXMLDocument> rootDocument() const;
    virtual fnd::Ref<DDXMLNode> parent() const;
    virtual bool hasParent() const;
    virtual size_t childCount() const;
    // Nothing for kinds that cannot hold children (attributes, namespaces, entity references).
    // Keep the result in a variable before iterating: `for (auto& c : *node->children())` would
    // iterate a destroyed temporary.
    virtual std::optional<Nodes> children() const;
    // Fails "index (%u) beyond bounds (%u)" past the last child of a record that has children.
    virtual fnd::Ref<DDXMLNode> childAtIndex(size_t index) const;
    virtual fnd::Ref<DDXMLNode> previousSibling() const;
    virtual fnd::Ref<DDXMLNode> nextSibling() const;
    // Document order.
    virtual fnd::Ref<DDXMLNode> previousNode() const;
    virtual fnd::Ref<DDXMLNode> nextNode() const;
    // Takes the record out of its tree; this wrapper owns it afterwards.
    virtual void detach();

    virtual std::optional<std::string> localName() const;
    virtual std::string prefix() const;
    // "a:b:c" gives "b:c"; nil gives nil.
    static std::optional<std::string> localNameForName(std::optional<std::string_view> name);
    // "a:b:c" gives "a"; no colon or nil gives "".
    static std::string prefixForName(std::optional<std::string_view> name);

    virtual std::optional<std::string> URI() const;
    virtual void setURI(std::optional<std::string_view>);

    // A deep, parentless copy owned by the returned wrapper; nil for kinds that cannot be copied.
    fnd::Ref<DDXMLNode> copy() const;

    std::string XMLString() const;
    std::string XMLStringWithOptions(unsigned options) const;
    // The node's position, e.g. "/floor[1]/picture[2]/@x".
    std::string XPath() const;
    // Appends this node's own step to `path` and answers the record the ancestor walk starts from.
    virtual xmlKindPtr XPathPreProcess(std::string& path) const;
    // Evaluates the expression with this node as the context node; nil (and the thread's last error
    // through `error`) when it cannot be evaluated, nil without error for kinds that cannot be queried.
    std::optional<Nodes> nodesForXPathError(std::string_view xpath, fnd::Ref<fnd::Error>* error) const;
    // The last libxml2 error reported on the calling thread, in "DDXMLErrorDomain"; nil when none.
    static fnd::Ref<fnd::Error> lastError();

    // Record surgery on raw libxml2 records, used by the editing operations. Freeing a record leaves
    // every wrapper into it without a record. Detaching with `nullifyPointers` also makes the
    // subtree self-contained: no document links, no references to namespace declarations outside it.
    static void detachChildFromNodeAndNullifyPointers(xmlNodePtr child, xmlNodePtr node, bool nullifyPointers);
    static void detachChildFromNode(xmlNodePtr child, xmlNodePtr node);
    static void removeChildFromNode(xmlNodePtr child, xmlNodePtr node);
    static void removeAllChildrenFromNode(xmlNodePtr node);
    static void detachAttributeFromNodeAndNullifyPointers(xmlAttrPtr attribute, xmlNodePtr node, bool nullifyPointers);
    static void detachAttributeFromNode(xmlAttrPtr attribute, xmlNodePtr node);
    static void removeAttributeFromNode(xmlAttrPtr attribute, xmlNodePtr node);
    static void removeAllAttributesFromNode(xmlNodePtr node);
    static void detachNamespaceFromNode(xmlNsPtr ns, xmlNodePtr node);
    static void removeNamespaceFromNode(xmlNsPtr ns, xmlNodePtr node);
    static void removeAllNamespacesFromNode(xmlNodePtr node);
    static void stripDocPointersFromAttr(xmlAttrPtr attribute);
    static void recursiveStripDocPointersFromNode(xmlNodePtr node);

    // The wrapped record, nullptr once it was freed by a removal.
    xmlKindPtr genericPtr() const { return m_genericPtr; }
    bool freeOnDealloc() const { return m_freeOnDealloc; }

    std::string_view className() const override { return "DDXMLNode"; }
    // The node's XML text.
    std::string description() const override;

protected:
    xmlNodePtr nodeRecord() const;
    // The tree this wrapper keeps alive, nullptr for a record the model does not own.
    DDXMLTree* tree() const { return m_tree; }
    // A non-owning wrapper of a record in this wrapper's tree, of the class that suits its kind.
    fnd::Ref<DDXMLNode> wrapInTree(xmlKindPtr record) const { return record ? wrapperForKind(record, InTree { m_tree }) : nullptr; }
    // The same when the record's class is known.
    template<typename Wrapper, typename Record>
    fnd::Ref<Wrapper> wrapInTreeAs(Record* record) const
    {
        if (!record)
            return nullptr;
        return std::allocate_shared<Wrapper>(DDXMLWrapperAllocator<Wrapper>(), ConstructionKey(), record, InTree { m_tree });
    }
    fnd::Ref<DDXMLNamespaceNode> wrapNamespaceInTree(xmlNsPtr, xmlNodePtr declaringElement) const;

private:
    friend class DDXMLOwnership;
    friend class DDXMLXPathQuery;

    // A wrapper of the class that suits the record's kind.
    static fnd::Ref<DDXMLNode> wrapperForKind(xmlKindPtr record, InTree);
    static fnd::Ref<DDXMLNode> wrapperForKind(xmlKindPtr record, bool freeOnDealloc);
    template<typename Where>
    static fnd::Ref<DDXMLNode> wrapperOfKind(xmlKindPtr record, Where);

    // A wrapper is on one list: its record's (DDXMLTree::wrapperListOf), or its tree's until an edit
    // of the tree moves it to its record's.
    void listOnRecord()
    {
        void*& head = DDXMLTree::wrapperListOf(m_genericPtr);
        auto first = static_cast<DDXMLNode*>(head);
        m_previousWrapper = nullptr;
        m_nextWrapper = first;
        if (first)
            first->m_previousWrapper = this;
        head = this;
        m_listedOnRecord = true;
    }

    void unlistFromRecord()
    {
        if (m_previousWrapper)
            m_previousWrapper->m_nextWrapper = m_nextWrapper;
        else if (m_genericPtr)
            DDXMLTree::wrapperListOf(m_genericPtr) = m_nextWrapper;
        if (m_nextWrapper)
            m_nextWrapper->m_previousWrapper = m_previousWrapper;
        m_previousWrapper = nullptr;
        m_nextWrapper = nullptr;
        m_listedOnRecord = false;
    }

    void listOnTree()
    {
        DDXMLNode*& head = m_tree->unlistedWrappers();
        m_previousWrapper = nullptr;
        m_nextWrapper = head;
        if (head)
            head->m_previousWrapper = this;
        head = this;
    }

    void unlistFromTree()
    {
        if (m_previousWrapper)
            m_previousWrapper->m_nextWrapper = m_nextWrapper;
        else
            m_tree->unlistedWrappers() = m_nextWrapper;
        if (m_nextWrapper)
            m_nextWrapper->m_previousWrapper = m_previousWrapper;
        m_previousWrapper = nullptr;
        m_nextWrapper = nullptr;
    }

    xmlKindPtr m_genericPtr { nullptr };
    // Every wrapper into a tree keeps it alive, the owning one included.
    DDXMLTree* m_tree { nullptr };
    DDXMLNode* m_previousWrapper { nullptr };
    DDXMLNode* m_nextWrapper { nullptr };
    bool m_freeOnDealloc { false };
    bool m_listedOnRecord { false };
};
