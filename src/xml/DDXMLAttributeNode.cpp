/*
 * Wraps a libxml2 attribute record as a DDXMLNode. The value is read and written through the
 * record's text children, and the namespace URI through a private namespace record. A detached
 * attribute is handed to this wrapper. A free attribute is owned by its wrapper, while an
 * attribute inside a tree joins the holder that DDXMLOwnership keeps for that tree. The generic
 * node factories are refused, so an attribute wrapper comes only from the attribute factories. An
 * attribute has no previous or next node here, and XPath steps for it are written as "@name".
 */
#include "xml/DDXMLAttributeNode.h"

#include "platform/foundation/Assertion.h"
#include "platform/foundation/Format.h"
#include "xml/DDXMLOwnership.h"
#include "xml/DDXMLPrivateNamespaces.h"
#include "xml/DDXMLRecordTree.h"
#include "xml/DDXMLText.h"

#include <libxml/valid.h>

namespace {

// This is the label given to the two refusing assertions below.
constexpr const char* sourceFile = "Classes/DDXML/DDXMLNode";

}

DDXMLAttributeNode::DDXMLAttributeNode(ConstructionKey key, xmlAttrPtr attribute, bool freeOnDealloc)
    : DDXMLNode(key, DDXMLRecordTree::asKind(attribute), freeOnDealloc)
{
}

fnd::Ref<DDXMLAttributeNode> DDXMLAttributeNode::createWithAttrPrimitiveFreeOnDealloc(xmlAttrPtr attribute, bool freeOnDealloc)
{
    // A null record gives a null wrapper.
    if (!attribute)
        return nullptr;
    if (freeOnDealloc)
        return std::make_shared<DDXMLAttributeNode>(ConstructionKey(), attribute, true);
    // For an attribute inside a tree, the wrapper does not own the record; it joins the holder of
    // the record's tree. initialize() runs before that holder is looked up.
    initialize();
    return std::make_shared<DDXMLAttributeNode>(ConstructionKey(), attribute, InTree { DDXMLOwnership::treeHolding(DDXMLRecordTree::asKind(attribute)) });
}

fnd::Ref<DDXMLAttributeNode> DDXMLAttributeNode::nodeWithAttrPrimitiveFreeOnDealloc(xmlAttrPtr attribute, bool freeOnDealloc)
{
    return createWithAttrPrimitiveFreeOnDealloc(attribute, freeOnDealloc);
}

fnd::Ref<DDXMLNode> DDXMLAttributeNode::createWithPrimitiveFreeOnDealloc(xmlKindPtr, bool)
{
    // The call always asserts, and it answers nil wherever the assertion does not stop execution.
    FND_ASSERT(false, sourceFile, "Use initWithAttrPrimitive:freeOnDealloc:");
    return nullptr;
}

fnd::Ref<DDXMLNode> DDXMLAttributeNode::nodeWithPrimitiveFreeOnDealloc(xmlKindPtr, bool)
{
    FND_ASSERT(false, sourceFile, "Use nodeWithAttrPrimitive:freeOnDealloc:");
    return nullptr;
}

xmlAttrPtr DDXMLAttributeNode::attributeRecord() const
{
    // The kind check guards the cast: a wrapper around any other kind answers null, which turns
    // every method below into a no-op.
    return kind() == XML_ATTRIBUTE_NODE ? reinterpret_cast<xmlAttrPtr>(genericPtr()) : nullptr;
}

std::optional<std::string> DDXMLAttributeNode::stringValue() const
{
    xmlAttrPtr attribute = attributeRecord();
    // An attribute without child records has no value, so nil is returned rather than an empty
    // string.
    if (!attribute || !attribute->children)
        return std::nullopt;
    // The whole value: one text record normally, more when it holds entity references.
    xmlChar* content = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute));
    std::string value = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return value;
}

void DDXMLAttributeNode::setStringValue(std::optional<std::string_view> value)
{
    xmlAttrPtr attribute = attributeRecord();
    if (!attribute)
        return;
    // The document's ID table finds ID attributes by value; a changed value must leave it.
    if (attribute->atype == XML_ATTRIBUTE_ID && attribute->doc)
        xmlRemoveID(attribute->doc, attribute);
    auto node = reinterpret_cast<xmlNodePtr>(attribute);
    removeAllChildrenFromNode(node);
    // Attribute content is parsed for entity references, so the text goes in escaped.
    DDXMLText text(value);
    // For example, "a&b" goes in as "a&amp;b", which xmlNodeSetContent parses back into the text
    // a&b.
    xmlChar* escaped = xmlEncodeSpecialChars(attribute->doc, text.get());
    xmlNodeSetContent(node, escaped);
    xmlFree(escaped);
}

fnd::Ref<DDXMLNode> DDXMLAttributeNode::previousNode() const
{
    // Attributes are not siblings of element children, so a walk that starts from an attribute
    // stops at once.
    return nullptr;
}

fnd::Ref<DDXMLNode> DDXMLAttributeNode::nextNode() const
{
    return nullptr;
}

void DDXMLAttributeNode::detach()
{
    xmlAttrPtr attribute = attributeRecord();
    // A free attribute has no element to leave.
    if (!attribute || !attribute->parent)
        return;
    detachAttributeFromNode(attribute, attribute->parent);
    // Once it is unlinked from the element, the cut record and its text children are taken over by
    // this wrapper.
    DDXMLOwnership::takeOverCutSubtree(genericPtr(), this);
}

std::optional<std::string> DDXMLAttributeNode::URI() const
{
    xmlAttrPtr attribute = attributeRecord();
    // The result is nil when there is no namespace, or when the namespace has no href.
    if (!attribute || !attribute->ns || !attribute->ns->href)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(attribute->ns->href));
}

void DDXMLAttributeNode::setURI(std::optional<std::string_view> URI)
{
    xmlAttrPtr attribute = attributeRecord();
    if (!attribute)
        return;
    // A declaration on an element stays where it is; the attribute's own record goes.
    if (DDXMLPrivateNamespaces::contains(attribute->ns))
        DDXMLPrivateNamespaces::free(attribute->ns);
    // The field is cleared first, so a nil URI leaves the attribute with no namespace at all.
    attribute->ns = nullptr;
    if (URI)
        attribute->ns = DDXMLPrivateNamespaces::create(DDXMLText(URI).get(), nullptr);
}

xmlKindPtr DDXMLAttributeNode::XPathPreProcess(std::string& path) const
{
    xmlAttrPtr attribute = attributeRecord();
    if (!attribute)
        return nullptr;
    auto name = reinterpret_cast<const char*>(attribute->name);
    // For example, an attribute id on an element appends "/@id" and returns the element, so the
    // caller continues the path from there. A free attribute appends "@id" and returns null.
    path.append(attribute->parent ? fnd::format("/@%s", name) : fnd::format("@%s", name));
    return DDXMLRecordTree::asKind(attribute->parent);
}
