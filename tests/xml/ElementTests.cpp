/*
 * Exercises DDXMLElement through its public API: parsing a standalone element, name and namespace
 * lookups, attribute and namespace editing, child insertion and removal, and the DDXMLNode
 * factories. Each test builds a small tree, either by parsing a string with parseRoot or with the
 * factories, then edits it and compares lookup results or the serialized XMLString with expected
 * text. Tests that expect failed preconditions install an AssertionRecorder and then read its
 * count, lastMessage and lastFile. The texts helper turns an element list into its string values,
 * so that order and content are checked in one expectation.
 */
#include "AssertionRecorder.h"

#include "platform/foundation/String.h"
#include "xml/DDXMLAttributeNode.h"
#include "xml/DDXMLDocument.h"
#include "xml/DDXMLElement.h"
#include "xml/DDXMLNamespaceNode.h"

#include <gtest/gtest.h>

namespace {

// Parses text as an element with no document. If parsing fails, the current test fails with the
// error's description, or an empty string when no error was set, and the empty result is returned
// unchanged.
fnd::Ref<DDXMLElement> parseRoot(std::string_view text)
{
    fnd::Ref<fnd::Error> error;
    // Passing &error lets a failed parse report why it failed.
    auto root = DDXMLElement::createWithXMLStringError(text, &error);
    EXPECT_TRUE(root) << (error ? error->description() : "");
    return root;
}

// Maps each element to its stringValue and writes "(nil)" for an element without one. This lets a
// whole list, order included, be compared with a single vector equality.
std::vector<std::string> texts(const DDXMLElement::Elements& elements)
{
    std::vector<std::string> values;
    for (auto& element : elements)
        values.push_back(element->stringValue().value_or("(nil)"));
    return values;
}

}

// An element parsed from a string owns its record (freeOnDealloc) and has no parent and no
// document. Its XPath is the bare name "floor", with no leading "/" and no index.
TEST(DDXMLElementTest, ElementFromXMLStringIsAFreeOwnedRoot)
{
    auto root = parseRoot("<floor><background>a.png</background></floor>");
    EXPECT_TRUE(root->freeOnDealloc());
    EXPECT_FALSE(root->hasParent());
    EXPECT_FALSE(root->rootDocument());
    EXPECT_EQ(root->XPath(), "floor");
    fnd::Ref<fnd::Error> error;
    // "<floor>" is never closed, so creation fails and the error carries code 1.
    EXPECT_FALSE(DDXMLElement::createWithXMLStringError("<floor>", &error));
    EXPECT_EQ(error->code(), 1);
}

TEST(DDXMLElementTest, ElementsForNameFindsDirectChildrenInOrder)
{
    // The floor nested at depth two is not returned, so only direct children are searched. Its
    // text still counts in the first match's stringValue, which gives "1deep".
    auto root = parseRoot("<floor><floor>1<floor>deep</floor></floor><title/><floor>2</floor></floor>");
    EXPECT_EQ(texts(root->elementsForName("floor")), (std::vector<std::string> { "1deep", "2" }));
    EXPECT_TRUE(root->elementsForName("missing").empty());
    // A nullopt name matches nothing rather than every child.
    EXPECT_TRUE(root->elementsForName(std::nullopt).empty());
    // elementForName gives the first match in document order.
    EXPECT_EQ(root->elementForName("floor")->stringValue(), "1deep");
    EXPECT_FALSE(root->elementForName("missing"));
}

TEST(DDXMLElementTest, ElementsForNameWithNamespaces)
{
    // p and q are bound to the same URI, so p:a and q:a are in one namespace even though their
    // prefixes differ.
    auto root = parseRoot("<r xmlns:p='urn:p' xmlns:q='urn:p' xmlns:z='urn:z'>"
                          "<p:a>1</p:a><q:a>2</q:a><a>3</a><z:a>4</z:a></r>");
    // A prefixed name matches the stored name, or the local name within the prefix's namespace.
    EXPECT_EQ(texts(root->elementsForName("p:a")), (std::vector<std::string> { "1", "2" }));
    // Parsed names are stored without their prefix, so the bare name matches them all.
    EXPECT_EQ(texts(root->elementsForName("a")), (std::vector<std::string> { "1", "2", "3", "4" }));
    // With a URI, only z:a matches, although all four children have the local name "a".
    EXPECT_EQ(texts(root->elementsForNameUri("a", "urn:z")), (std::vector<std::string> { "4" }));
    EXPECT_EQ(texts(root->elementsForLocalNameURI("a", "urn:z")), (std::vector<std::string> { "4" }));
    // Both p:a and q:a are found through urn:p, because matching is on the URI and not on the
    // prefix written.
    EXPECT_EQ(texts(root->elementsForLocalNameURI("a", "urn:p")), (std::vector<std::string> { "1", "2" }));
    EXPECT_EQ(root->elementForNameXmlns("a", "urn:z")->stringValue(), "4");
    // Both p and q are bound to urn:p, and the answer here is "p", the prefix declared first.
    EXPECT_EQ(root->resolvePrefixForNamespaceURI("urn:p"), "p");
    EXPECT_FALSE(root->resolvePrefixForNamespaceURI("urn:none"));
}

// A new element starts with an empty attribute dictionary.
TEST(DDXMLElementTest, Attributes)
{
    auto element = DDXMLNode::elementWithName("center");
    EXPECT_TRUE(element->attributesAsDictionary()->isEmpty());
    element->addAttributeWithNameStringValue("x", "160.000000");
    element->addAttributeWithNameStringValue("y", "85.000000");
    // Adding "x" a second time replaces the old x rather than adding another. The serialization
    // shows the new x after y, so the replacement goes at the end instead of taking the old one's
    // place.
    element->addAttributeWithNameStringValue("x", "1");
    EXPECT_EQ(element->XMLString(), "<center y=\"85.000000\" x=\"1\"></center>");
    EXPECT_TRUE(element->hasAttributeWithName("y"));
    EXPECT_FALSE(element->hasAttributeWithName("z"));
    EXPECT_EQ(element->attributes().size(), 2u);
    EXPECT_EQ(element->attributeForName("x")->stringValue(), "1");
    EXPECT_FALSE(element->attributeForName("z"));

    // An attribute built with a nullopt value has no stringValue, yet the dictionary below reports
    // it as an empty string.
    element->addAttribute(DDXMLNode::attributeWithNameStringValue("empty", std::nullopt));
    EXPECT_FALSE(element->attributeForName("empty")->stringValue());
    auto dictionary = element->attributesAsDictionary();
    EXPECT_EQ(dictionary->count(), 3u);
    EXPECT_EQ(dictionary->stringForKey("x"), "1");
    EXPECT_EQ(dictionary->stringForKey("empty"), "");

    element->removeAttributeForName("y");
    // Removing a name that is not present changes nothing.
    element->removeAttributeForName("missing");
    // removeAttribute takes the raw libxml2 attribute record, here obtained from the wrapper's
    // genericPtr.
    element->removeAttribute(reinterpret_cast<xmlAttrPtr>(element->attributeForName("empty")->genericPtr()));
    EXPECT_EQ(element->XMLString(), "<center x=\"1\"></center>");
    element->removeAllAttributes();
    EXPECT_TRUE(element->attributes().empty());
}

TEST(DDXMLElementTest, AttributeWithAParentMustBeDetachedFirst)
{
    AssertionRecorder assertions;
    auto first = DDXMLNode::elementWithName("first");
    auto second = DDXMLNode::elementWithName("second");
    first->addAttributeWithNameStringValue("a", "1");
    auto attribute = first->attributeForName("a");
    // The attribute still belongs to first, so this records one assertion and leaves second
    // unchanged.
    second->addAttribute(attribute);
    EXPECT_EQ(assertions.lastMessage(), "Cannot add an attribute with a parent; detach or copy first");
    EXPECT_EQ(second->XMLString(), "<second></second>");

    // Detaching takes the attribute off first, after which the same wrapper can be added to
    // second. Only the earlier attempt asserted.
    attribute->detach();
    EXPECT_EQ(first->XMLString(), "<first></first>");
    second->addAttribute(attribute);
    EXPECT_EQ(second->XMLString(), "<second a=\"1\"></second>");
    EXPECT_EQ(assertions.count(), 1u);
}

TEST(DDXMLElementTest, AttributeNamesWithPrefixes)
{
    // q is never declared, so "q:y" is stored as a plain name that includes the colon.
    auto root = parseRoot("<r xmlns:p='urn:p' p:x='1' x='2' q:y='3'/>");
    // "p:x" finds the attribute in urn:p, while plain "x" finds the one with no namespace.
    EXPECT_EQ(root->attributeForName("p:x")->stringValue(), "1");
    EXPECT_EQ(root->attributeForName("x")->stringValue(), "2");
    // An undeclared prefix stays part of the stored name.
    EXPECT_EQ(root->attributeForName("q:y")->stringValue(), "3");
    // Replacing "x" leaves the attribute of that name in another namespace alone.
    root->addAttributeWithNameStringValue("x", "new");
    // Only the unnamespaced x is replaced, and the new one moves to the end. p:x stays where it
    // was.
    EXPECT_EQ(root->XMLString(), "<r xmlns:p=\"urn:p\" p:x=\"1\" q:y=\"3\" x=\"new\"></r>");
}

TEST(DDXMLElementTest, Namespaces)
{
    // The factory both declares a default namespace and puts the element in it, so xmlns and URI
    // both report urn:atom.
    auto element = DDXMLElement::elementWithNameXmlns("feed", "urn:atom");
    EXPECT_EQ(element->xmlns(), "urn:atom");
    EXPECT_EQ(element->URI(), "urn:atom");
    element->addNamespace(DDXMLNode::namespaceWithNameStringValue("m", "urn:media"));
    // A second declaration for prefix m replaces the first instead of adding a duplicate, as the
    // serialization shows.
    element->addNamespace(DDXMLNode::namespaceWithNameStringValue("m", "urn:media2"));
    EXPECT_EQ(element->XMLString(), "<feed xmlns=\"urn:atom\" xmlns:m=\"urn:media2\"></feed>");

    // The default declaration comes first, with an empty name. For the m declaration, name() is
    // the prefix and prefix() is empty. Its level is 1, and its XPath uses the namespace:: axis
    // under its element.
    auto namespaces = element->namespaces();
    ASSERT_EQ(namespaces.size(), 2u);
    EXPECT_EQ(namespaces[1]->name(), "m");
    EXPECT_EQ(namespaces[1]->prefix(), "");
    EXPECT_EQ(namespaces[1]->index(), 1u);
    EXPECT_EQ(namespaces[1]->level(), 1u);
    EXPECT_EQ(namespaces[1]->parent()->name(), "feed");
    EXPECT_EQ(namespaces[0]->name(), "");
    EXPECT_EQ(namespaces[1]->XPath(), "feed/namespace::m");
    EXPECT_EQ(element->namespaceForPrefix("m")->stringValue(), "urn:media2");
    EXPECT_FALSE(element->namespaceForPrefix("x"));

    auto child = DDXMLNode::elementWithName("entry");
    element->addChild(child);
    // The child declares nothing itself, so resolution looks up to feed. "m:thumbnail" resolves
    // through m and an empty name gives the default namespace, but an unprefixed "plain" resolves
    // to nothing.
    EXPECT_EQ(child->resolveNamespaceForName("m:thumbnail")->stringValue(), "urn:media2");
    EXPECT_EQ(child->resolveNamespaceForName("")->stringValue(), "urn:atom");
    EXPECT_FALSE(child->resolveNamespaceForName("plain"));
    EXPECT_EQ(DDXMLElement::resolveNamespaceForPrefixAtNode("m", child)->parent()->name(), "feed");
    // A null node resolves to nothing.
    EXPECT_FALSE(DDXMLElement::resolveNamespaceForPrefixAtNode("m", nullptr));

    element->removeNamespaceForPrefix("m");
    EXPECT_EQ(element->namespaces().size(), 1u);
    // setNamespaces replaces every declaration, including the default one, so xmlns is gone
    // afterwards. The child is not affected.
    element->setNamespaces({ DDXMLNode::namespaceWithNameStringValue("a", "urn:a") });
    EXPECT_FALSE(element->xmlns());
    EXPECT_EQ(element->XMLString(), "<feed xmlns:a=\"urn:a\"><entry></entry></feed>");
    element->removeAllNamespaces();
    EXPECT_TRUE(element->namespaces().empty());
}

TEST(DDXMLElementTest, NamespaceOfTheElementMayBeDeclaredAbove)
{
    auto root = parseRoot("<r xmlns='urn:d'><c/></r>");
    auto child = root->elementForName("c");
    // The child declares nothing, so looking up the empty prefix returns r's declaration, which is
    // why that declaration's parent is r.
    auto ns = child->namespaceForPrefix("");
    EXPECT_EQ(ns->stringValue(), "urn:d");
    EXPECT_EQ(ns->parent()->name(), "r");
    EXPECT_EQ(child->xmlns(), "urn:d");

    // Taking the element out of that namespace leaves the declaration above in place.
    child->setURI(std::nullopt);
    EXPECT_FALSE(child->URI());
    EXPECT_EQ(root->xmlns(), "urn:d");
    // A URI that differs from the inherited default makes the child declare its own xmlns.
    child->setURI("urn:own");
    EXPECT_EQ(root->XMLString(), "<r xmlns=\"urn:d\"><c xmlns=\"urn:own\"></c></r>");
}

TEST(DDXMLElementTest, InsertChildCountsContentChildrenOnly)
{
    AssertionRecorder assertions;
    // The DOCTYPE declares entity e, so &e; stays an entity-reference node among r's children.
    auto root = parseRoot("<!DOCTYPE r [<!ENTITY e 'v'>]><r><a/>&e;<b/></r>");
    // Index 1 places "between" before b, after the reference: the index counts only the content
    // children, a and b. Index 3 then appends after a, between and b.
    root->insertChildAtIndex(DDXMLNode::elementWithName("between"), 1);
    root->insertChildAtIndex(DDXMLNode::elementWithName("end"), 3);
    EXPECT_EQ(root->XMLString(), "<r><a></a>&e;<between></between><b></b><end></end></r>");
    EXPECT_EQ(assertions.count(), 0u);

    // Index 5 is refused. The message gives 5 as the bound, nothing is inserted, and childCount
    // stays 5 because it also counts the entity reference.
    root->insertChildAtIndex(DDXMLNode::elementWithName("far"), 5);
    EXPECT_EQ(assertions.lastMessage(), "index (5) beyond bounds (5)");
    EXPECT_EQ(assertions.lastFile(), "Classes/DDXML/DDXMLElement");
    EXPECT_EQ(root->childCount(), 5u);
}

TEST(DDXMLElementTest, RemovingChildren)
{
    auto root = parseRoot("<r><a/><b/><c/></r>");
    // An index past the end is ignored and the three children remain.
    root->removeChildAtIndex(7);
    EXPECT_EQ(root->childCount(), 3u);
    root->removeChildAtIndex(1);
    EXPECT_EQ(root->XMLString(), "<r><a></a><c></c></r>");
    auto c = root->childAtIndex(1);
    // Removal frees the record at once, so the wrapper c reports the invalid kind.
    root->removeChild(c);
    EXPECT_EQ(c->kind(), DDXMLInvalidKind);
    auto stranger = DDXMLNode::elementWithName("a");
    // An element outside the tree is not removed, even though its name "a" matches a child, and it
    // stays usable.
    root->removeChild(stranger);
    EXPECT_EQ(root->XMLString(), "<r><a></a></r>");
    EXPECT_EQ(stranger->name(), "a");
}

TEST(DDXMLElementTest, ElementFactories)
{
    // Empty child and attribute lists give a bare element.
    auto bare = DDXMLNode::elementWithNameChildrenAttributes("e", {}, {});
    EXPECT_EQ(bare->childCount(), 0u);
    EXPECT_TRUE(bare->attributes().empty());

    auto built = DDXMLNode::elementWithNameChildrenAttributes("center",
        { DDXMLNode::elementWithNameStringValue("t", "x"), DDXMLNode::commentWithStringValue("c") },
        { DDXMLNode::attributeWithNameStringValue("x", "1") });
    EXPECT_EQ(built->XMLString(), "<center x=\"1\"><t>x</t><!--c--></center>");

    // A nullopt string value gives an empty element.
    EXPECT_EQ(DDXMLNode::elementWithNameStringValue("type", std::nullopt)->XMLString(), "<type></type>");
    EXPECT_EQ(DDXMLNode::elementWithNameURI("a", "urn:a")->XMLString(), "<a xmlns=\"urn:a\"></a>");
    EXPECT_EQ(DDXMLNode::processingInstructionWithNameStringValue("pi", "go")->XMLString(), "<?pi go?>");
    // A nullopt attribute value serializes as empty quotes.
    EXPECT_EQ(DDXMLNode::attributeWithNameStringValue("n", std::nullopt)->XMLString(), "n=\"\"");
    // Binding the reserved prefix "xml" yields no node.
    EXPECT_FALSE(DDXMLNode::namespaceWithNameStringValue("xml", "http://www.w3.org/XML/1998/namespace"));
    // An empty name produces a default-namespace declaration.
    EXPECT_EQ(DDXMLNode::namespaceWithNameStringValue("", "urn:d")->XMLString(), "xmlns=\"urn:d\"");
}

TEST(DDXMLElementTest, RemoveChildRemovesEntityReferences)
{
    AssertionRecorder assertions;
    auto root = parseRoot("<!DOCTYPE r [<!ENTITY e 'v'>]><r><a/>&e;<b/></r>");
    // children() lists all three nodes, the reference included, unlike the content-only indexing
    // of insertChildAtIndex.
    auto children = root->children();
    ASSERT_EQ(children->size(), 3u);
    auto reference = children->at(1);
    ASSERT_EQ(reference->kind(), DDXMLEntityReferenceKind);
    // Removing the reference frees it, and both childCount and the serialization drop it.
    root->removeChild(reference);
    EXPECT_EQ(root->XMLString(), "<r><a></a><b></b></r>");
    EXPECT_EQ(root->childCount(), 2u);
    EXPECT_EQ(reference->kind(), DDXMLInvalidKind);
    // The wrapper for b, taken before the removal, now sees a as its previous sibling, so the
    // sibling links were joined across the gap.
    EXPECT_EQ(children->at(2)->previousSibling()->name(), "a");

    // A reference of another element stays where it is.
    auto other = parseRoot("<!DOCTYPE o [<!ENTITY e 'v'>]><o>&e;</o>");
    // The reference belongs to other, so this call leaves it in place and records no assertion.
    root->removeChild(other->childAtIndex(0));
    EXPECT_EQ(other->XMLString(), "<o>&e;</o>");
    EXPECT_EQ(assertions.count(), 0u);
}
