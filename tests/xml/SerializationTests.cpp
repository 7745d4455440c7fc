/*
 * Tests that the XML node model writes and reads trees: pretty-printed and compact output,
 * escaping, empty-element forms, XPath paths and queries, and per-thread error reporting through
 * libxml2. Helpers build a nested "floor" tree, which is serialised, parsed back and serialised
 * again so the two texts can be compared. The XPath tests cover document-backed and free trees,
 * namespace nodes and malformed expressions, and check that the error out-parameter is cleared on
 * success and set on failure. The last tests run on fresh threads so that libxml2's per-thread
 * error handler and output globals start from a known state.
 */
#include "xml/DDXMLAttributeNode.h"
#include "xml/DDXMLDocument.h"
#include "xml/DDXMLElement.h"
#include "xml/DDXMLNamespaceNode.h"

#include <gtest/gtest.h>

#include <libxml/globals.h>

#include <algorithm>
#include <thread>

namespace {

fnd::Ref<DDXMLElement> element(std::string_view name, std::optional<std::string_view> text = std::nullopt)
{
    return DDXMLNode::elementWithNameStringValue(name, text);
}

// One picture of the board as the board writes it.
fnd::Ref<DDXMLElement> picture(std::string_view image, std::string_view type, std::string_view centerX, std::string_view centerY)
{
    // The children are added in a fixed order, and the expected strings below list them in exactly
    // that order.
    auto floor = DDXMLNode::elementWithName("floor");
    floor->addChild(element("background", image));
    floor->addChild(element("type", type));
    floor->addChild(element("parameters", ""));
    floor->addChild(element("title", ""));
    floor->addChild(element("id", "0"));
    auto center = DDXMLNode::elementWithName("center");
    center->addAttribute(DDXMLNode::attributeWithNameStringValue("x", centerX));
    center->addAttribute(DDXMLNode::attributeWithNameStringValue("y", centerY));
    floor->addChild(center);
    auto badge = DDXMLNode::elementWithName("badge");
    // The value holds &, " and <, so the writer must escape it as &amp;&quot;&lt; and the parser
    // must turn it back into the raw text.
    badge->addAttribute(DDXMLNode::attributeWithNameStringValue("string", "a&\"<b"));
    floor->addChild(badge);
    return floor;
}

}

TEST(DDXMLSerializationTest, PrettyPrintedBoardFile)
{
    auto board = picture("defaultbackground.png", "background", "160.000000", "230.000000");
    // The second picture becomes the last child of the first, so it prints after badge and its own
    // children sit one level deeper, at four spaces.
    board->addChild(picture("contact-placeholder.png", "unknown", "60.000000", "85.000000"));
    const std::string expected =
        "<floor>\n"
        "  <background>defaultbackground.png</background>\n"
        "  <type>background</type>\n"
        "  <parameters></parameters>\n"
        "  <title></title>\n"
        "  <id>0</id>\n"
        "  <center x=\"160.000000\" y=\"230.000000\"></center>\n"
        "  <badge string=\"a&amp;&quot;&lt;b\"></badge>\n"
        "  <floor>\n"
        "    <background>contact-placeholder.png</background>\n"
        "    <type>unknown</type>\n"
        "    <parameters></parameters>\n"
        "    <title></title>\n"
        "    <id>0</id>\n"
        "    <center x=\"60.000000\" y=\"85.000000\"></center>\n"
        "    <badge string=\"a&amp;&quot;&lt;b\"></badge>\n"
        "  </floor>\n"
        "</floor>";
    // Pretty printing indents two spaces per level and ends at the final close tag with no
    // trailing newline.
    EXPECT_EQ(board->XMLStringWithOptions(DDXMLNodePrettyPrint), expected);

    // Read back as the board reads it.
    auto document = DDXMLDocument::createWithXMLStringOptionsError(expected, 0, nullptr);
    ASSERT_TRUE(document);
    auto root = document->rootElement();
    EXPECT_EQ(root->elementForName("background")->stringValue(), "defaultbackground.png");
    EXPECT_EQ(root->elementForName("title")->stringValue(), "");
    // A name with no matching child gives a null element rather than an empty one.
    EXPECT_FALSE(root->elementForName("color"));
    EXPECT_EQ(root->elementForName("badge")->attributeForName("string")->stringValue(), "a&\"<b");
    auto children = root->elementsForName("floor");
    // Only the nested floor is counted; the root does not match its own name here.
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->elementForName("center")->attributeForName("y")->stringValue(), "85.000000");
    // The indentation read back from the text does not double up, so a second pretty print gives
    // the same string.
    EXPECT_EQ(root->XMLStringWithOptions(DDXMLNodePrettyPrint), expected);
}

TEST(DDXMLSerializationTest, EmptyElementOption)
{
    auto parent = DDXMLNode::elementWithName("p");
    parent->addChild(DDXMLNode::elementWithName("empty"));
    EXPECT_EQ(parent->XMLStringWithOptions(DDXMLNodePrettyPrint), "<p>\n  <empty></empty>\n</p>");
    // The two options combine with bitwise OR; CompactEmptyElement alone switches the empty child
    // to the self-closing form.
    EXPECT_EQ(parent->XMLStringWithOptions(DDXMLNodePrettyPrint | DDXMLNodeCompactEmptyElement), "<p>\n  <empty/>\n</p>");
    EXPECT_EQ(parent->XMLStringWithOptions(DDXMLNodeCompactEmptyElement), "<p><empty/></p>");
    // With no options, empty elements are written as an open/close pair on one line, and
    // description gives the same text.
    EXPECT_EQ(parent->XMLString(), "<p><empty></empty></p>");
    EXPECT_EQ(parent->description(), parent->XMLString());
}

TEST(DDXMLSerializationTest, TextKeepsItsBlanksOtherKindsAreTrimmed)
{
    // A text node keeps its leading and trailing blanks, and only the < is escaped.
    auto text = DDXMLNode::textWithStringValue("  a < b  ");
    EXPECT_EQ(text->XMLString(), "  a &lt; b  ");
    auto holder = element("e", "  inner  ");
    EXPECT_EQ(holder->XMLString(), "<e>  inner  </e>");
    EXPECT_EQ(DDXMLNode::commentWithStringValue(" c ")->XMLString(), "<!-- c -->");
    // Non-ASCII UTF-8 bytes pass through as raw bytes, not as numeric character references.
    EXPECT_EQ(element("u", "\xC3\xA9\xE2\x82\xAC")->XMLString(), "<u>\xC3\xA9\xE2\x82\xAC</u>");
}

TEST(DDXMLSerializationTest, XPathOfNodes)
{
    auto document = DDXMLDocument::createWithXMLStringOptionsError(
        "<floor x='1' xmlns:p='urn:p'><picture/><title/><picture>t</picture></floor>", 0, nullptr);
    auto root = document->rootElement();
    // Each step carries a 1-based position, even for the only root.
    EXPECT_EQ(root->XPath(), "/floor[1]");
    // Positions count only same-named siblings: this node is the third child of floor but the
    // second picture, so it is picture[2].
    EXPECT_EQ(root->elementsForName("picture")[1]->XPath(), "/floor[1]/picture[2]");
    // A text child gets the step text[1].
    EXPECT_EQ(root->childAtIndex(2)->childAtIndex(0)->XPath(), "/floor[1]/picture[2]/text[1]");
    EXPECT_EQ(root->attributeForName("x")->XPath(), "/floor[1]/@x");
    EXPECT_EQ(root->namespaceForPrefix("p")->XPath(), "/floor[1]/namespace::p");
    // The document node itself has an empty path.
    EXPECT_EQ(document->XPath(), "");
    // A node with no parent gets only its own step, with no leading slash and no position.
    EXPECT_EQ(DDXMLNode::attributeWithNameStringValue("x", "1")->XPath(), "@x");
    EXPECT_EQ(DDXMLNode::namespaceWithNameStringValue("p", "u")->XPath(), "namespace::p");
    EXPECT_EQ(DDXMLNode::elementWithName("free")->XPath(), "free");
}

TEST(DDXMLSerializationTest, XPathQueries)
{
    auto document = DDXMLDocument::createWithXMLStringOptionsError(
        "<floor xmlns:p='urn:p'><picture n='1'/><p:picture n='2'/><picture n='3'/></floor>", 0, nullptr);
    auto root = document->rootElement();
    // The error starts out set to a stale value, so the check below shows that a successful query
    // clears it.
    fnd::Ref<fnd::Error> error = fnd::Error::create("stale", 9);
    // Only the unprefixed pictures match, so the result holds the attributes with values 1 and 3;
    // p:picture is in another namespace.
    auto pictures = root->nodesForXPathError("picture/@n", &error);
    ASSERT_TRUE(pictures);
    EXPECT_FALSE(error);
    ASSERT_EQ(pictures->size(), 2u);
    EXPECT_TRUE(fnd::is<DDXMLAttributeNode>(pictures->at(1)));
    EXPECT_EQ(pictures->at(1)->stringValue(), "3");
    // The prefix p resolves through the declaration on the root element.
    EXPECT_EQ(root->nodesForXPathError("p:picture", nullptr)->size(), 1u);
    EXPECT_EQ(document->nodesForXPathError("/floor/*", nullptr)->size(), 3u);

    auto none = root->nodesForXPathError("missing", &error);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // An expression whose result is a number, not a node set, gives an empty list.
    EXPECT_TRUE(root->nodesForXPathError("count(*)", nullptr)->empty());

    // A malformed expression gives no list and fills the error with the model's domain, a nonzero
    // code and a message with its trailing newline removed.
    EXPECT_FALSE(root->nodesForXPathError("picture[", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "DDXMLErrorDomain");
    EXPECT_NE(error->code(), 0);
    EXPECT_FALSE(error->localizedDescription().empty());
    EXPECT_NE(error->localizedDescription().back(), '\n');

    error = nullptr;
    // Querying from an attribute node returned by the earlier query gives no list, and this is not
    // reported as an error.
    EXPECT_FALSE(pictures->at(0)->nodesForXPathError("..", &error));
    EXPECT_FALSE(error);
}

TEST(DDXMLSerializationTest, XPathOnAFreeTreeLeavesItAsItWas)
{
    auto root = DDXMLNode::elementWithName("r");
    auto child = DDXMLNode::elementWithName("c");
    auto leaf = element("leaf", "x");
    root->addChild(child);
    child->addChild(leaf);

    // The tree has no document, yet the ancestor axis still reaches r.
    auto found = leaf->nodesForXPathError("ancestor::r/c", nullptr);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    // Comparing the underlying pointers shows the result is the same node in the tree, not a copy.
    EXPECT_EQ(found->at(0)->genericPtr(), child->genericPtr());
    // After the query the tree is unchanged: same parent, still no document, same serialisation.
    EXPECT_EQ(leaf->parent()->genericPtr(), child->genericPtr());
    EXPECT_FALSE(root->rootDocument());
    EXPECT_FALSE(leaf->rootDocument());
    EXPECT_EQ(root->XMLString(), "<r><c><leaf>x</leaf></c></r>");
    // The temporary document is not part of the answer.
    EXPECT_TRUE(root->nodesForXPathError("/", nullptr)->empty());
    // An absolute path starts at r, the top of the free tree.
    EXPECT_EQ(root->nodesForXPathError("/r/c/leaf", nullptr)->size(), 1u);
}

TEST(DDXMLSerializationTest, XPathNamespaceNodesOutliveTheQuery)
{
    auto document = DDXMLDocument::createWithXMLStringOptionsError("<r xmlns:p='urn:p'><c/></r>", 0, nullptr);
    // c declares nothing itself, so it has the p namespace inherited from r plus the built-in xml
    // namespace, two nodes in all.
    auto found = document->rootElement()->elementForName("c")->nodesForXPathError("namespace::*", nullptr);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2u);
    std::vector<std::string> uris;
    for (auto& node : *found) {
        ASSERT_TRUE(fnd::is<DDXMLNamespaceNode>(node));
        uris.push_back(node->stringValue().value_or(""));
    }
    // The result order is not fixed, so the URIs are sorted before comparison.
    std::sort(uris.begin(), uris.end());
    EXPECT_EQ(uris, (std::vector<std::string> { "http://www.w3.org/XML/1998/namespace", "urn:p" }));
    for (auto& node : *found) {
        if (node->name() == "p") {
            // The p node is still usable after the query and reports r, where it is declared, as
            // its parent.
            EXPECT_EQ(node->parent()->name(), "r");
        }
    }
}

TEST(DDXMLSerializationTest, XPathOnADocumentWithoutRootElement)
{
    auto document = DDXMLDocument::createWithRootElement(nullptr);
    // A document with no root element gives an empty list, not a null one.
    auto found = document->nodesForXPathError("/*", nullptr);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->empty());
}

TEST(DDXMLSerializationTest, LastErrorIsKeptPerThread)
{
    std::thread([] {
        // A fresh thread starts with no recorded error.
        EXPECT_FALSE(DDXMLNode::lastError());
        auto element = DDXMLNode::elementWithName("e");
        // The malformed query fails with no out-parameter, but lastError still records the
        // failure.
        EXPECT_FALSE(element->nodesForXPathError("][", nullptr));
        auto error = DDXMLNode::lastError();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), "DDXMLErrorDomain");
    }).join();

    // Started before any model use on it, a second thread gets the handler too and keeps its own error.
    std::thread([] {
        EXPECT_FALSE(DDXMLNode::lastError());
        // The mismatched end tag makes the parse fail, and the message the thread keeps names the
        // mismatch.
        EXPECT_FALSE(DDXMLDocument::createWithXMLStringOptionsError("<a></b>", 0, nullptr));
        auto error = DDXMLNode::lastError();
        ASSERT_TRUE(error);
        EXPECT_NE(error->localizedDescription().find("mismatch"), std::string::npos) << error->localizedDescription();
        // A child thread does not see its parent thread's error.
        std::thread([] { EXPECT_FALSE(DDXMLNode::lastError()); }).join();
    }).join();

    // A thread whose libxml2 state was set up without the model's handler still gets it.
    std::thread([] {
        // Clearing the structured handler on this thread does not stop the model from capturing
        // the next error.
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        EXPECT_FALSE(DDXMLNode::elementWithName("e")->nodesForXPathError("(", nullptr));
        EXPECT_TRUE(DDXMLNode::lastError());
    }).join();
}

TEST(DDXMLSerializationTest, SerialisingLeavesLibxml2OutputSettingsAsItFoundThem)
{
    // The settings are the thread's: what other users of libxml2 on it write must not change.
    std::thread([] {
        auto empty = [] {
            // This dumps a bare libxml2 node directly, so its output shows the thread's raw
            // settings, not the model's.
            xmlNodePtr node = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("a"));
            xmlBufferPtr buffer = xmlBufferCreate();
            xmlNodeDump(buffer, nullptr, node, 0, 0);
            std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
            xmlBufferFree(buffer);
            xmlFreeNode(node);
            return text;
        };
        // Both globals are set to zero to show that the model's output does not depend on them.
        xmlSaveNoEmptyTags = 0;
        xmlIndentTreeOutput = 0;
        auto tree = DDXMLElement::createWithXMLStringError("<r><c/></r>", nullptr);
        // Even with both globals at zero, the model writes <c></c> by default and indents under
        // PrettyPrint.
        EXPECT_EQ(tree->XMLStringWithOptions(0), "<r><c></c></r>");
        EXPECT_EQ(tree->XMLStringWithOptions(DDXMLNodePrettyPrint), "<r>\n  <c></c>\n</r>");
        // The globals still hold the values set above, so a direct dump still collapses the empty
        // node.
        EXPECT_EQ(xmlSaveNoEmptyTags, 0);
        EXPECT_EQ(xmlIndentTreeOutput, 0);
        EXPECT_EQ(empty(), "<a/>");

        xmlSaveNoEmptyTags = 1;
        // With xmlSaveNoEmptyTags at 1, the compact option still gives <c/>. Afterwards the global
        // is back at 1, so libxml2's own dump expands the empty node.
        EXPECT_EQ(tree->XMLStringWithOptions(DDXMLNodeCompactEmptyElement), "<r><c/></r>");
        EXPECT_EQ(xmlSaveNoEmptyTags, 1);
        EXPECT_EQ(empty(), "<a></a>");
    }).join();
}
