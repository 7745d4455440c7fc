/*
 * Wraps libxml2 element records and edits their children, attribute list and namespace
 * declarations. Lookups walk the record's child list, properties and nsDef chain, or climb parent
 * links to resolve prefixes and URIs, and return wrappers made in this element's tree. Mutators
 * relink records through libxml2 or by hand, then tell DDXMLOwnership that the records now belong
 * to this tree. The set-all methods first detach listed records this element already holds, so
 * that the remove-all step does not free them. Most instance methods return empty, nil or false,
 * or do nothing, when the wrapped record is not an element.
 */
#include "xml/DDXMLElement.h"

#include "platform/foundation/Assertion.h"
#include "platform/foundation/String.h"
#include "xml/DDXMLAttributeNode.h"
#include "xml/DDXMLDocument.h"
#include "xml/DDXMLNamespaceNode.h"
#include "xml/DDXMLOwnership.h"
#include "xml/DDXMLRecordTree.h"
#include "xml/DDXMLText.h"

namespace {

// Tag passed to every assertion in this file.
constexpr const char* sourceFile = "Classes/DDXML/DDXMLElement";

// Copies the text into the caller's string to get a NUL-terminated buffer. The pointer stays valid
// only while that string lives unchanged, which is why each lookup gives every call its own
// storage.
const xmlChar* bytesOf(std::string_view text, std::string& storage)
{
    storage.assign(text);
    return reinterpret_cast<const xmlChar*>(storage.c_str());
}

// A null or empty prefix marks a default-namespace declaration.
bool isDefaultNamespace(xmlNsPtr ns)
{
    return !ns->prefix || !*ns->prefix;
}

// A nil or empty prefix asks for the default declaration; any other prefix must equal the
// declaration's prefix byte for byte.
bool prefixMatches(xmlNsPtr ns, std::optional<std::string_view> prefix)
{
    if (!prefix || prefix->empty())
        return isDefaultNamespace(ns);
    std::string storage;
    return xmlStrEqual(ns->prefix, bytesOf(*prefix, storage));
}

}

// Null input gives nil. With freeOnDealloc the wrapper owns the element; otherwise it joins the
// tree that treeHolding finds for the record.
fnd::Ref<DDXMLElement> DDXMLElement::createWithElementPrimitiveFreeOnDealloc(xmlNodePtr element, bool freeOnDealloc)
{
    if (!element)
        return nullptr;
    if (freeOnDealloc)
        return std::make_shared<DDXMLElement>(ConstructionKey(), element, true);
    initialize();
    return std::make_shared<DDXMLElement>(ConstructionKey(), element, InTree { DDXMLOwnership::treeHolding(DDXMLRecordTree::asKind(element)) });
}

fnd::Ref<DDXMLElement> DDXMLElement::nodeWithElementPrimitiveFreeOnDealloc(xmlNodePtr element, bool freeOnDealloc)
{
    return createWithElementPrimitiveFreeOnDealloc(element, freeOnDealloc);
}

// Refuses whatever it is given: the assertion fires and nil is returned.
fnd::Ref<DDXMLNode> DDXMLElement::createWithPrimitiveFreeOnDealloc(xmlKindPtr, bool)
{
    FND_ASSERT(false, sourceFile, "Use initWithElementPrimitive:freeOnDealloc:");
    return nullptr;
}

fnd::Ref<DDXMLNode> DDXMLElement::nodeWithPrimitiveFreeOnDealloc(xmlKindPtr, bool)
{
    FND_ASSERT(false, sourceFile, "Use nodeWithElementPrimitive:freeOnDealloc:");
    return nullptr;
}

fnd::Ref<DDXMLElement> DDXMLElement::createWithName(std::string_view name)
{
    initialize();
    // No namespace is attached, so a name like "p:x" is stored whole as the element's name.
    xmlNodePtr element = xmlNewNode(nullptr, DDXMLText(name).get());
    if (!element)
        return nullptr;
    return std::make_shared<DDXMLElement>(ConstructionKey(), element, true);
}

fnd::Ref<DDXMLElement> DDXMLElement::createWithNameURI(std::string_view name, std::optional<std::string_view> URI)
{
    auto element = createWithName(name);
    if (element)
        element->setURI(URI);
    return element;
}

fnd::Ref<DDXMLElement> DDXMLElement::createWithNameStringValue(std::string_view name, std::optional<std::string_view> stringValue)
{
    auto element = createWithName(name);
    if (element)
        element->setStringValue(stringValue);
    return element;
}

fnd::Ref<DDXMLElement> DDXMLElement::createWithXMLStringError(std::optional<std::string_view> xml, fnd::Ref<fnd::Error>* error)
{
    // The parse supplies the error, including code 0 for nil or empty text.
    auto document = DDXMLDocument::createWithXMLStringOptionsError(xml, 0, error);
    if (!document)
        return nullptr;
    auto root = document->rootElement();
    // The root is detached from its document before returning, because the document wrapper is
    // released when this function ends.
    if (root)
        root->detach();
    return root;
}

xmlNodePtr DDXMLElement::elementRecord() const
{
    xmlNodePtr node = nodeRecord();
    // Null when there is no record or the record is not an element.
    return node && node->type == XML_ELEMENT_NODE ? node : nullptr;
}

// MARK: - Elements by name

DDXMLElement::Elements DDXMLElement::elementsForName(std::optional<std::string_view> name) const
{
    xmlNodePtr element = elementRecord();
    if (!name || !element)
        return {};
    std::optional<std::string> uri;
    std::string prefix = prefixForName(name);
    // Only a prefixed name is resolved to a URI. "xml" is bound to the fixed XML namespace without
    // any declaration, and any other prefix is looked up on this element and its ancestors. An
    // unbound prefix leaves the URI unset, so only children with the same full name match.
    // Example: with xmlns:a="urn:x" in scope, "a:item" becomes elementsForNameUri("a:item",
    // "urn:x").
    if (!prefix.empty()) {
        if (prefix == "xml") {
            uri = reinterpret_cast<const char*>(XML_XML_NAMESPACE);
        } else {
            std::string storage;
            xmlNsPtr ns = DDXMLRecordTree::declarationInScope(element, bytesOf(prefix, storage));
            if (ns && ns->href)
                uri = reinterpret_cast<const char*>(ns->href);
        }
    }
    return elementsForNameUri(*name, uri);
}

DDXMLElement::Elements DDXMLElement::elementsForLocalNameURI(std::optional<std::string_view> localName, std::optional<std::string_view> URI) const
{
    if (!localName || !elementRecord())
        return {};
    std::string name(*localName);
    // A prefix bound to the URI in scope is put in front, so that children whose names were stored
    // whole also match. For example, local name "item" with "urn:x" bound to "a" searches for
    // "a:item". With no bound prefix the name stays "item".
    if (URI) {
        if (auto prefix = resolvePrefixForNamespaceURI(*URI))
            name = *prefix + ":" + name;
    }
    return elementsForNameUri(name, URI);
}

DDXMLElement::Elements DDXMLElement::elementsForNameUri(std::string_view name, std::optional<std::string_view> uri) const
{
    xmlNodePtr element = elementRecord();
    if (!element)
        return {};
    std::string nameStorage;
    std::string localStorage;
    std::string uriStorage;
    const xmlChar* fullName = bytesOf(name, nameStorage);
    // A name without a local part compares as "".
    const xmlChar* localName = bytesOf(localNameForName(name).value_or(""), localStorage);
    const xmlChar* uriBytes = uri ? bytesOf(*uri, uriStorage) : nullptr;
    bool prefixed = !prefixForName(name).empty();

    // Without a URI, only the exact full name counts. With a URI and a prefixed name, a child
    // matches by full name, or by local name when its namespace href equals the URI. With a URI
    // and an unprefixed name, both the full name and the namespace must match. Example, URI
    // "urn:x": searching "a:item" finds a parsed child named "item" in urn:x and also a built
    // child named "a:item". Searching "item" finds only the parsed one.
    Elements found;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        bool fullMatch = xmlStrEqual(child->name, fullName);
        bool matches = fullMatch;
        if (uriBytes) {
            bool uriMatch = child->ns && child->ns->href && xmlStrEqual(child->ns->href, uriBytes);
            bool localMatch = xmlStrEqual(child->name, localName);
            matches = prefixed ? (fullMatch || (localMatch && uriMatch)) : (fullMatch && uriMatch);
        }
        if (!matches)
            continue;
        found.push_back(wrapInTreeAs<DDXMLElement>(child));
    }
    return found;
}

// MARK: - Attributes

bool DDXMLElement::hasAttributeWithName(std::string_view name) const
{
    xmlNodePtr element = elementRecord();
    if (!element)
        return false;
    std::string storage;
    const xmlChar* bytes = bytesOf(name, storage);
    // Only the record's own name is compared, so a namespaced attribute x with prefix p is found
    // under "x", not "p:x", unlike in attributeForName.
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
        if (xmlStrEqual(attribute->name, bytes))
            return true;
    }
    return false;
}

std::vector<fnd::Ref<DDXMLAttributeNode>> DDXMLElement::attributes() const
{
    std::vector<fnd::Ref<DDXMLAttributeNode>> found;
    xmlNodePtr element = elementRecord();
    if (!element)
        return found;
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next)
        found.push_back(wrapInTreeAs<DDXMLAttributeNode>(attribute));
    return found;
}

fnd::Ref<DDXMLAttributeNode> DDXMLElement::attributeForName(std::string_view name) const
{
    xmlNodePtr element = elementRecord();
    if (!element)
        return nullptr;
    std::string storage;
    const xmlChar* bytes = bytesOf(name, storage);
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
        // An attribute in a prefixed namespace is compared as "prefix:name" through xmlStrQEqual,
        // so attribute x in the namespace with prefix p matches "p:x" and not "x". Other
        // attributes compare by plain name.
        bool matches = attribute->ns && attribute->ns->prefix
            ? xmlStrQEqual(attribute->ns->prefix, attribute->name, bytes)
            : xmlStrEqual(attribute->name, bytes);
        if (matches)
            return wrapInTreeAs<DDXMLAttributeNode>(attribute);
    }
    return nullptr;
}

void DDXMLElement::addAttribute(const fnd::Ref<DDXMLNode>& node)
{
    xmlNodePtr element = elementRecord();
    if (!element || !node || !node->genericPtr())
        return;
    // A failed assertion makes the method return, so a parented or non-attribute node is refused
    // without any change.
    if (!FND_ASSERT(!node->hasParent(), sourceFile, "Cannot add an attribute with a parent; detach or copy first"))
        return;
    if (!FND_ASSERT(node->kind() == XML_ATTRIBUTE_NODE, sourceFile, "Not an attribute"))
        return;
    auto attribute = reinterpret_cast<xmlAttrPtr>(node->genericPtr());
    // The attribute replaces the one of the same name in the same namespace (libxml2 would free that
    // one by itself; removing it here lets its wrappers know). A rename can have left several such
    // attributes, and libxml2 would free the next one, so all of them go. One of the same name in
    // another namespace is a different attribute and stays.
    const xmlChar* href = attribute->ns ? attribute->ns->href : nullptr;
    // xmlHasNsProp is asked again after each removal because the record it found has been freed.
    // The loop stops on the new attribute itself, or on anything that is not one of this element's
    // attributes.
    for (xmlAttrPtr same = xmlHasNsProp(element, attribute->name, href);
         same && same != attribute && same->type == XML_ATTRIBUTE_NODE && same->parent == element;
         same = xmlHasNsProp(element, attribute->name, href))
        removeAttributeFromNode(same, element);
    // If libxml2 refuses the link, ownership is left untouched.
    if (!xmlAddChild(element, reinterpret_cast<xmlNodePtr>(attribute)))
        return;
    // Only after linking does the attribute record pass to this element's tree.
    DDXMLOwnership::adoptSubtree(DDXMLRecordTree::asKind(attribute), tree());
}

void DDXMLElement::removeAttribute(xmlAttrPtr attribute)
{
    xmlNodePtr element = elementRecord();
    // A record held by another element is ignored.
    if (element && attribute && attribute->parent == element)
        removeAttributeFromNode(attribute, element);
}

void DDXMLElement::removeAttributeForName(std::string_view name)
{
    xmlNodePtr element = elementRecord();
    if (!element)
        return;
    std::string storage;
    const xmlChar* bytes = bytesOf(name, storage);
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
        if (xmlStrEqual(attribute->name, bytes)) {
            // Only the first attribute with that name goes. The loop returns at once because the
            // freed record's next link can no longer be read.
            removeAttributeFromNode(attribute, element);
            return;
        }
    }
}

void DDXMLElement::removeAllAttributes()
{
    if (xmlNodePtr element = elementRecord())
        removeAllAttributesFromNode(element);
}

void DDXMLElement::setAttributes(const Nodes& attributes)
{
    if (!elementRecord())
        return;
    // Listed attributes already on this element are detached first, so removeAllAttributes does
    // not free them. All listed attributes are then added in list order. Because each add replaces
    // an attribute of the same name and namespace, the last of several such duplicates remains.
    keepListedRecords(attributes, XML_ATTRIBUTE_NODE);
    removeAllAttributes();
    for (auto& attribute : attributes)
        addAttribute(attribute);
}

void DDXMLElement::addAttributeWithNameStringValue(std::string_view name, std::optional<std::string_view> stringValue)
{
    addAttribute(attributeWithNameStringValue(name, stringValue));
}

fnd::Ref<fnd::Dictionary> DDXMLElement::attributesAsDictionary() const
{
    auto attributes = this->attributes();
    // The size is a capacity hint only.
    auto dictionary = fnd::MutableDictionary::create(attributes.size());
    for (auto& attribute : attributes) {
        auto key = fnd::String::create(attribute->name().value_or(""));
        // Missing names and values become ""; a repeated name overwrites the earlier entry.
        dictionary->setObjectForKey(fnd::String::create(attribute->stringValue().value_or("")), key);
    }
    return dictionary;
}

// MARK: - Namespaces

void DDXMLElement::addNamespace(const fnd::Ref<DDXMLNode>& node)
{
    xmlNodePtr element = elementRecord();
    if (!element || !node || !node->genericPtr())
        return;
    // A declaration that no wrapper owns sits somewhere else (a document's implicit xml namespace).
    bool isFree = !node->hasParent()
        && (node->kind() != XML_NAMESPACE_DECL || DDXMLOwnership::isOwnedTop(node->genericPtr()));
    // Non-namespace nodes only need to lack a parent here; the kind check below then refuses them.
    if (!FND_ASSERT(isFree, sourceFile, "Cannot add a namespace with a parent; detach or copy first"))
        return;
    if (!FND_ASSERT(node->kind() == XML_NAMESPACE_DECL, sourceFile, "Not a namespace"))
        return;
    auto ns = reinterpret_cast<xmlNsPtr>(node->genericPtr());
    // A null prefix is passed as "", so an added default declaration replaces the existing default
    // one.
    removeNamespaceForPrefix(ns->prefix ? reinterpret_cast<const char*>(ns->prefix) : "");

    // The next link is cleared so that no chain from the declaration's previous place comes along.
    // The declaration is appended at the end to keep declaration order.
    ns->next = nullptr;
    if (!element->nsDef) {
        element->nsDef = ns;
    } else {
        xmlNsPtr last = element->nsDef;
        while (last->next)
            last = last->next;
        last->next = ns;
    }
    DDXMLOwnership::adoptSubtree(DDXMLRecordTree::asKind(ns), tree());
    // After ownership moves, the declaration's wrappers are told that this element now declares
    // it.
    DDXMLNamespaceNode::setParentOfWrappers(ns, element);
    // Only a default declaration changes the element's own namespace; a prefixed one is declared
    // without being applied.
    if (isDefaultNamespace(ns))
        element->ns = ns;
}

void DDXMLElement::removeNamespace(xmlNsPtr ns)
{
    if (xmlNodePtr element = elementRecord())
        removeNamespaceFromNode(ns, element);
}

void DDXMLElement::removeNamespaceForPrefix(std::string_view prefix)
{
    xmlNodePtr element = elementRecord();
    if (!element)
        return;
    for (xmlNsPtr declaration = element->nsDef; declaration; declaration = declaration->next) {
        // Only the first matching declaration is removed, and the loop stops because that record
        // has been freed.
        if (prefixMatches(declaration, prefix)) {
            removeNamespaceFromNode(declaration, element);
            return;
        }
    }
}

void DDXMLElement::removeAllNamespaces()
{
    if (xmlNodePtr element = elementRecord())
        removeAllNamespacesFromNode(element);
}

std::vector<fnd::Ref<DDXMLNamespaceNode>> DDXMLElement::namespaces() const
{
    std::vector<fnd::Ref<DDXMLNamespaceNode>> found;
    xmlNodePtr element = elementRecord();
    if (!element)
        return found;
    for (xmlNsPtr declaration = element->nsDef; declaration; declaration = declaration->next)
        found.push_back(wrapNamespaceInTree(declaration, element));
    return found;
}

fnd::Ref<DDXMLNamespaceNode> DDXMLElement::namespaceForPrefix(std::string_view prefix) const
{
    xmlNodePtr element = elementRecord();
    if (!element)
        return nullptr;
    if (prefix.empty()) {
        if (!element->ns)
            return nullptr;
        // The declaration may sit on an ancestor; the wrapper names the element that really holds it.
        return wrapNamespaceInTree(element->ns, DDXMLRecordTree::declaringElement(element->ns, element));
    }
    // Non-empty prefixes are looked up among this element's own declarations only; ancestors are
    // not searched.
    for (xmlNsPtr declaration = element->nsDef; declaration; declaration = declaration->next) {
        if (prefixMatches(declaration, prefix))
            return wrapNamespaceInTree(declaration, element);
    }
    return nullptr;
}

void DDXMLElement::setNamespaces(const Nodes& namespaces)
{
    if (!elementRecord())
        return;
    // Same order as in setAttributes: detach the listed declarations held here, clear the rest,
    // then add all listed declarations in list order.
    keepListedRecords(namespaces, XML_NAMESPACE_DECL);
    removeAllNamespaces();
    for (auto& ns : namespaces)
        addNamespace(ns);
}

fnd::Ref<DDXMLNamespaceNode> DDXMLElement::namespaceInScope(std::optional<std::string_view> prefix) const
{
    // Climbs parent links until it reaches a non-element or none, and the nearest declaration
    // wins. For example, if the parent binds p to "urn:a" and this element binds p to "urn:b", the
    // result is "urn:b".
    for (xmlNodePtr element = elementRecord(); element && element->type == XML_ELEMENT_NODE; element = element->parent) {
        for (xmlNsPtr declaration = element->nsDef; declaration; declaration = declaration->next) {
            if (prefixMatches(declaration, prefix))
                return wrapNamespaceInTree(declaration, element);
        }
    }
    return nullptr;
}

fnd::Ref<DDXMLNamespaceNode> DDXMLElement::resolveNamespaceForPrefixAtNode(std::optional<std::string_view> prefix, const fnd::Ref<DDXMLElement>& node)
{
    return node ? node->namespaceInScope(prefix) : nullptr;
}

fnd::Ref<DDXMLNamespaceNode> DDXMLElement::resolveNamespaceForName(std::optional<std::string_view> name) const
{
    if (!name)
        return nullptr;
    // An empty name asks for the default namespace in scope. A non-empty name without a prefix
    // gets nil rather than the default namespace, while "p:x" looks up p.
    if (name->empty())
        return namespaceInScope(std::nullopt);
    std::string prefix = prefixForName(name);
    if (prefix.empty())
        return nullptr;
    return namespaceInScope(prefix);
}

std::optional<std::string> DDXMLElement::prefixInScope(std::string_view URI, xmlNodePtr start)
{
    std::string storage;
    const xmlChar* bytes = bytesOf(URI, storage);
    // Same climb as in namespaceInScope. Declarations without a prefix are skipped, so a URI bound
    // only as the default namespace yields nullopt. On each element, the first matching
    // declaration in order wins.
    for (xmlNodePtr element = start; element && element->type == XML_ELEMENT_NODE; element = element->parent) {
        for (xmlNsPtr declaration = element->nsDef; declaration; declaration = declaration->next) {
            if (declaration->prefix && xmlStrEqual(declaration->href, bytes))
                return std::string(reinterpret_cast<const char*>(declaration->prefix));
        }
    }
    return std::nullopt;
}

std::optional<std::string> DDXMLElement::resolvePrefixForURIAtNode(std::string_view URI, const fnd::Ref<DDXMLElement>& node)
{
    // A nil node gives nullopt.
    return node ? prefixInScope(URI, node->elementRecord()) : std::nullopt;
}

std::optional<std::string> DDXMLElement::resolvePrefixForNamespaceURI(std::string_view URI) const
{
    return prefixInScope(URI, elementRecord());
}

fnd::Ref<DDXMLElement> DDXMLElement::elementWithNameXmlns(std::string_view name, std::optional<std::string_view> ns)
{
    auto element = elementWithName(name);
    if (element)
        element->setXmlns(ns);
    return element;
}

std::optional<std::string> DDXMLElement::xmlns() const
{
    auto ns = namespaceForPrefix("");
    // Through namespaceForPrefix(""), this is the URI of whatever namespace the element is in,
    // whether bound with a prefix or as the default.
    return ns ? ns->stringValue() : std::nullopt;
}

void DDXMLElement::setXmlns(std::optional<std::string_view> ns)
{
    // The new declaration has an empty prefix, so addNamespace replaces any default declaration
    // here and moves the element into it.
    addNamespace(namespaceWithNameStringValue("", ns));
}

// MARK: - Children

bool DDXMLElement::canAddChild(const fnd::Ref<DDXMLNode>& child) const
{
    // A failed assertion returns false. The ancestor check prevents cycles: a parentless root R
    // with child C cannot be added under C.
    xmlNodePtr element = elementRecord();
    if (!element || !child || !child->genericPtr())
        return false;
    if (!FND_ASSERT(!child->hasParent(), sourceFile, "Cannot add a child that has a parent; detach or copy first"))
        return false;
    if (!FND_ASSERT(DDXMLRecordTree::isContentKind(child->kind()), sourceFile, "Elements can only have text, elements, processing instructions, and comments as children"))
        return false;
    auto record = reinterpret_cast<xmlNodePtr>(child->genericPtr());
    return FND_ASSERT(!DDXMLRecordTree::isAncestorOrSelf(record, element), sourceFile, "Cannot add an element as a child of itself or of one of its descendants");
}

void DDXMLElement::insertRecord(xmlNodePtr child, xmlNodePtr before)
{
    // A text record may be merged into a text neighbour and freed; its wrappers must be known first.
    std::vector<DDXMLNode*> wrappersOfChild;
    // The child's tree is taken while the record is still its top, before libxml2 links it here.
    DDXMLTree* treeOfChild = DDXMLTree::ofTop(DDXMLRecordTree::asKind(child));
    DDXMLOwnership::listWrappersOnRecords(treeOfChild);
    // Only text can be merged, so only a text child's wrappers are collected.
    if (child->type == XML_TEXT_NODE)
        wrappersOfChild = DDXMLOwnership::wrappersOf(DDXMLRecordTree::asKind(child));
    // A non-null `before` inserts the child ahead of that sibling; otherwise the record is
    // appended.
    xmlNodePtr result = before ? xmlAddPrevSibling(before, child) : xmlAddChild(elementRecord(), child);
    if (!result)
        return;
    // A different result means libxml2 merged the text into a neighbour and freed the child, so
    // its wrappers are moved onto the merged record. Otherwise the child's subtree is adopted into
    // this tree.
    if (result != child)
        DDXMLOwnership::followMergedRecord(wrappersOfChild, treeOfChild, DDXMLRecordTree::asKind(result), tree());
    else
        DDXMLOwnership::adoptSubtree(DDXMLRecordTree::asKind(child), tree());
}

void DDXMLElement::addChild(const fnd::Ref<DDXMLNode>& child)
{
    if (canAddChild(child))
        insertRecord(reinterpret_cast<xmlNodePtr>(child->genericPtr()), nullptr);
}

// Needs a non-null element record; its callers check for one first. Only content kinds are
// counted. Returns the child at `index`, or null with the count set to the total. Example: for
// children text, entity reference, element, index 1 is the element because the reference is
// skipped, and index 2 gives null with count 2.
xmlNodePtr DDXMLElement::contentChildAtPosition(size_t index, size_t& contentChildCount) const
{
    contentChildCount = 0;
    for (xmlNodePtr child = elementRecord()->children; child; child = child->next) {
        if (!DDXMLRecordTree::isContentKind(child->type))
            continue;
        if (contentChildCount == index)
            return child;
        ++contentChildCount;
    }
    return nullptr;
}

void DDXMLElement::insertChildAtIndex(const fnd::Ref<DDXMLNode>& child, size_t index)
{
    if (!canAddChild(child))
        return;
    size_t count = 0;
    xmlNodePtr before = contentChildAtPosition(index, count);
    // An index equal to the count appends. With three content children, index 3 adds at the end
    // and index 4 is refused.
    if (!before && !FND_ASSERT(count == index, sourceFile, "index (%u) beyond bounds (%u)", index, count + 1))
        return;
    insertRecord(reinterpret_cast<xmlNodePtr>(child->genericPtr()), before);
}

void DDXMLElement::removeChildAtIndex(size_t index)
{
    xmlNodePtr element = elementRecord();
    if (!element)
        return;
    size_t count = 0;
    // An index past the last content child does nothing.
    if (xmlNodePtr child = contentChildAtPosition(index, count))
        removeChildFromNode(child, element);
}

void DDXMLElement::removeChild(const fnd::Ref<DDXMLNode>& child)
{
    xmlNodePtr element = elementRecord();
    if (!element || !child)
        return;
    // Entity references are children too (children() lists them), though positions skip them.
    int kind = child->kind();
    if (!DDXMLRecordTree::isContentKind(kind) && kind != XML_ENTITY_REF_NODE)
        return;
    auto record = reinterpret_cast<xmlNodePtr>(child->genericPtr());
    // A node that is not a direct child of this element is left alone.
    if (record->parent == element)
        removeChildFromNode(record, element);
}

void DDXMLElement::setChildren(const Nodes& children)
{
    xmlNodePtr element = elementRecord();
    if (!element)
        return;
    // The element kind selects the content-child branch of keepListedRecords, which covers all
    // content kinds, not only elements.
    keepListedRecords(children, XML_ELEMENT_NODE);
    removeAllChildrenFromNode(element);
    for (auto& child : children)
        addChild(child);
}

void DDXMLElement::keepListedRecords(const Nodes& nodes, int kind)
{
    xmlNodePtr element = elementRecord();
    for (auto& node : nodes) {
        // Nil entries and wrappers without a record are skipped.
        if (!node || !node->genericPtr())
            continue;
        xmlKindPtr record = node->genericPtr();
        bool held = false;
        if (kind == XML_NAMESPACE_DECL)
            held = record->type == XML_NAMESPACE_DECL && DDXMLRecordTree::declaresNamespace(element, reinterpret_cast<xmlNsPtr>(record));
        else if (kind == XML_ATTRIBUTE_NODE)
            held = record->type == XML_ATTRIBUTE_NODE && reinterpret_cast<xmlAttrPtr>(record)->parent == element;
        else
            held = DDXMLRecordTree::isContentKind(record->type) && reinterpret_cast<xmlNodePtr>(record)->parent == element;
        if (held)
            node->detach();
    }
}

fnd::Ref<DDXMLElement> DDXMLElement::elementForName(std::string_view name) const
{
    auto elements = elementsForName(name);
    // The first match in document order, or nil.
    return elements.empty() ? nullptr : elements.front();
}

fnd::Ref<DDXMLElement> DDXMLElement::elementForNameXmlns(std::string_view name, std::optional<std::string_view> xmlns) const
{
    // Matches by local name and namespace URI, not by the name as written.
    auto elements = elementsForLocalNameURI(name, xmlns);
    return elements.empty() ? nullptr : elements.front();
}
