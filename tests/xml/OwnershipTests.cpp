// Ownership of libxml2 records across wrappers. Run under AddressSanitizer: a fault here shows as a
// use-after-free, a double free or a leak rather than as a failed expectation.

#include "AssertionRecorder.h"

#include "xml/DDXMLAttributeNode.h"
#include "xml/DDXMLDocument.h"
#include "xml/DDXMLElement.h"
#include "xml/DDXMLNamespaceNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace {

// Parses a whole document with options 0 and no error out-parameter, so a failed parse only yields
// the empty Ref.
fnd::Ref<DDXMLDocument> parse(std::string_view text)
{
    return DDXMLDocument::createWithXMLStringOptionsError(text, 0, nullptr);
}

}

TEST(DDXMLOwnershipTest, NavigatedWrappersKeepTheirTreeAlive)
{
    fnd::Ref<DDXMLNode> grandchild;
    fnd::Ref<DDXMLAttributeNode> attribute;
    {
        auto document = parse("<r><a><b x='1'>text</b></a></r>");
        // Every intermediate wrapper, and the document wrapper too, is released when this scope
        // closes. Only grandchild and attribute survive it.
        auto b = document->rootElement()->elementForName("a")->elementForName("b");
        grandchild = b->childAtIndex(0);
        attribute = b->attributeForName("x");
    }
    // Reads after the scope still succeed, so a wrapper into a document keeps both the tree and
    // its document alive.
    EXPECT_EQ(grandchild->stringValue(), "text");
    EXPECT_EQ(grandchild->rootDocument()->rootElement()->name(), "r");
    EXPECT_EQ(attribute->stringValue(), "1");
    // Inside a document, XPath starts with "/" and indexes every step.
    EXPECT_EQ(attribute->XPath(), "/r[1]/a[1]/b[1]/@x");
}

TEST(DDXMLOwnershipTest, ReleasingNavigatedWrappersLeavesTheTreeIntact)
{
    auto document = parse("<r><a/><b/></r>");
    // Each round makes new non-owning wrappers of the same children and drops them, and the tree
    // must come through unchanged.
    for (int round = 0; round < 3; ++round) {
        auto children = document->rootElement()->children();
        EXPECT_EQ(children->size(), 2u);
    }
    EXPECT_EQ(document->rootElement()->XMLString(), "<r><a></a><b></b></r>");
}

TEST(DDXMLOwnershipTest, DetachedSubtreeOutlivesItsParsedDocument)
{
    // Names in a parse dictionary would dangle here once the document is freed.
    auto document = parse("<r><picture id='7'><title>Ann</title></picture></r>");
    auto picture = document->rootElement()->elementForName("picture");
    // After detach, the wrapper owns the subtree and no longer leads to the document.
    picture->detach();
    EXPECT_TRUE(picture->freeOnDealloc());
    EXPECT_FALSE(picture->rootDocument());
    // The serialization, lookup and rename below all read names that came from the freed parse.
    document.reset();
    EXPECT_EQ(picture->XMLString(), "<picture id=\"7\"><title>Ann</title></picture>");
    EXPECT_EQ(picture->elementForName("title")->stringValue(), "Ann");
    picture->setName("renamed");
    EXPECT_EQ(picture->name(), "renamed");
}

TEST(DDXMLOwnershipTest, CopiesOutliveTheirOriginalsDocument)
{
    auto document = parse("<r a='1'><e b='2'>text</e></r>");
    // Copies are taken while the document is alive and read only after it is released.
    auto attribute = document->rootElement()->attributeForName("a")->copy();
    auto element = document->rootElement()->elementForName("e")->copy();
    document.reset();
    // A copy belongs to no document, so nothing leads back to the freed one.
    EXPECT_FALSE(attribute->rootDocument());
    EXPECT_FALSE(element->rootDocument());
    EXPECT_EQ(attribute->XMLString(), "a=\"1\"");
    EXPECT_EQ(element->XMLString(), "<e b=\"2\">text</e>");
}

TEST(DDXMLOwnershipTest, WrappersIntoADetachedSubtreeFollowIt)
{
    fnd::Ref<DDXMLNode> title;
    {
        auto document = parse("<r><picture><title>Ann</title></picture></r>");
        auto picture = document->rootElement()->elementForName("picture");
        title = picture->elementForName("title");
        // title was taken before the detach. Once this scope ends, it is the only remaining
        // wrapper into the subtree.
        picture->detach();
    }
    // Both the document and the detaching wrapper are gone; the title keeps the subtree alive.
    EXPECT_EQ(title->stringValue(), "Ann");
    // title's parent is picture, which now has no parent: it is the top of the detached subtree.
    EXPECT_EQ(title->parent()->name(), "picture");
    EXPECT_FALSE(title->parent()->hasParent());
}

TEST(DDXMLOwnershipTest, RemovalFreesAtOnceAndLeavesWrappersWithoutRecord)
{
    auto root = DDXMLNode::elementWithName("r");
    auto child = DDXMLNode::elementWithName("c");
    auto grandchild = DDXMLNode::elementWithNameStringValue("g", "x");
    child->addChild(grandchild);
    child->addAttributeWithNameStringValue("a", "1");
    root->addChild(child);
    auto attribute = child->attributeForName("a");

    // Removing child frees child, its grandchild and its attribute at once, even though wrappers
    // still refer to all three.
    root->removeChildAtIndex(0);
    // On an invalid wrapper, every accessor gives an empty result and every mutator is ignored.
    for (auto& node : std::vector<fnd::Ref<DDXMLNode>> { child, grandchild, attribute }) {
        EXPECT_EQ(node->kind(), DDXMLInvalidKind);
        EXPECT_FALSE(node->name());
        EXPECT_FALSE(node->parent());
        EXPECT_EQ(node->XMLString(), "");
        EXPECT_EQ(node->XPath(), "");
        node->detach();
        node->setStringValue("ignored");
    }
    // Adding an invalid wrapper adds nothing.
    root->addChild(child);
    EXPECT_EQ(root->XMLString(), "<r></r>");
}

TEST(DDXMLOwnershipTest, AnAddedAttributeReplacesEveryAttributeOfItsName)
{
    auto element = DDXMLNode::elementWithName("e");
    element->addAttributeWithNameStringValue("a", "1");
    element->addAttributeWithNameStringValue("b", "2");
    auto first = element->attributeForName("a");
    auto renamed = element->attributeForName("b");
    // A rename leaves the element with two attributes called "a".
    renamed->setName("a");

    // Adding "a" removes both attributes named "a", not only the first one found, and both old
    // wrappers become invalid.
    element->addAttribute(DDXMLNode::attributeWithNameStringValue("a", "3"));
    EXPECT_EQ(element->XMLString(), "<e a=\"3\"></e>");
    for (auto& replaced : { first, renamed }) {
        EXPECT_EQ(replaced->kind(), DDXMLInvalidKind);
        EXPECT_FALSE(replaced->stringValue());
    }
}

TEST(DDXMLOwnershipTest, InsertionHandsOwnershipToTheTree)
{
    auto root = DDXMLNode::elementWithName("r");
    auto child = DDXMLNode::elementWithName("c");
    auto grandchild = DDXMLNode::elementWithName("g");
    child->addChild(grandchild);
    root->addChild(child);
    // Once added, child no longer owns its record; the tree does.
    EXPECT_FALSE(child->freeOnDealloc());
    // Releasing root frees nothing, because child and grandchild still point into the tree.
    root.reset();
    // The tree is kept by the wrappers into it and freed once with the last of them.
    EXPECT_EQ(grandchild->parent()->parent()->name(), "r");
    child.reset();
    // grandchild alone now keeps the tree. Its XPath has no leading "/" because the tree has no
    // document.
    EXPECT_EQ(grandchild->XPath(), "r/c[1]/g[1]");
}

TEST(DDXMLOwnershipTest, AddingANonOwningWrapperOfAFreeTreeTakesItOver)
{
    auto target = DDXMLNode::elementWithName("target");
    auto top = DDXMLNode::elementWithName("top");
    top->addChild(DDXMLNode::elementWithName("inner"));
    // topAgain is a second, non-owning wrapper of top's record, reached by navigating up from its
    // child.
    auto topAgain = top->childAtIndex(0)->parent();
    ASSERT_FALSE(topAgain->freeOnDealloc());
    // Adding through the non-owning wrapper still moves the tree under target and takes ownership
    // from top, so releasing top frees nothing.
    target->addChild(topAgain);
    EXPECT_FALSE(top->freeOnDealloc());
    top.reset();
    EXPECT_EQ(target->XMLString(), "<target><top><inner></inner></top></target>");
}

TEST(DDXMLOwnershipTest, NoCycles)
{
    AssertionRecorder assertions;
    auto root = DDXMLNode::elementWithName("r");
    auto child = DDXMLNode::elementWithName("c");
    root->addChild(child);
    // Three refusals follow: root under itself, and root under its own child through addChild and
    // insertChildAtIndex. Each records one assertion, the tree is unchanged, and root still owns
    // its record.
    root->addChild(root);
    EXPECT_EQ(assertions.lastMessage(), "Cannot add an element as a child of itself or of one of its descendants");
    child->addChild(root);
    child->insertChildAtIndex(root, 0);
    EXPECT_EQ(assertions.count(), 3u);
    EXPECT_EQ(root->XMLString(), "<r><c></c></r>");
    EXPECT_TRUE(root->freeOnDealloc());
}

TEST(DDXMLOwnershipTest, FailedPreconditionsInsertNothing)
{
    AssertionRecorder assertions;
    auto document = parse("<r><a/></r>");
    auto a = document->rootElement()->childAtIndex(0);
    auto other = DDXMLNode::elementWithName("other");
    // a still has a parent in the document, so it is refused and stays in place.
    other->addChild(a);
    EXPECT_EQ(assertions.lastMessage(), "Cannot add a child that has a parent; detach or copy first");
    // Each wrong kind fails its own check. The last message and the file come from DDXMLElement,
    // and neither tree changes.
    other->addChild(DDXMLNode::namespaceWithNameStringValue("p", "u"));
    EXPECT_EQ(assertions.lastMessage(), "Elements can only have text, elements, processing instructions, and comments as children");
    other->addAttribute(DDXMLNode::elementWithName("x"));
    EXPECT_EQ(assertions.lastMessage(), "Not an attribute");
    other->addNamespace(DDXMLNode::textWithStringValue("t"));
    EXPECT_EQ(assertions.lastMessage(), "Not a namespace");
    EXPECT_EQ(assertions.lastFile(), "Classes/DDXML/DDXMLElement");
    EXPECT_EQ(other->XMLString(), "<other></other>");
    EXPECT_EQ(document->rootElement()->XMLString(), "<r><a></a></r>");
}

TEST(DDXMLOwnershipTest, MergedTextKeepsItsWrapperValid)
{
    auto element = DDXMLNode::elementWithNameStringValue("e", "Hello");
    auto added = DDXMLNode::textWithStringValue(", world");
    // Text added next to existing text merges into the existing node rather than making a second
    // child. The added wrapper is redirected to the merged record, which the tree owns.
    element->addChild(added);
    EXPECT_EQ(element->childCount(), 1u);
    EXPECT_FALSE(added->freeOnDealloc());
    EXPECT_EQ(added->genericPtr(), element->childAtIndex(0)->genericPtr());
    EXPECT_EQ(added->stringValue(), "Hello, world");

    auto before = DDXMLNode::textWithStringValue(">> ");
    // Text inserted before it merges the same way, giving one node with ">> Hello, world".
    element->insertChildAtIndex(before, 0);
    EXPECT_EQ(element->childCount(), 1u);
    EXPECT_EQ(before->stringValue(), ">> Hello, world");
    // With element and added released, before alone keeps the tree alive.
    element.reset();
    added.reset();
    EXPECT_EQ(before->parent()->name(), "e");
}

TEST(DDXMLOwnershipTest, ReplacedRootLivesWhileReachable)
{
    auto document = parse("<old><kept>1</kept></old>");
    auto oldRoot = document->rootElement();
    auto kept = oldRoot->childAtIndex(0);
    // The old root leaves the document: its wrapper now owns it and it has no document.
    document->setRootElement(DDXMLNode::elementWithName("new"));
    EXPECT_EQ(document->rootElement()->name(), "new");
    EXPECT_TRUE(oldRoot->freeOnDealloc());
    EXPECT_FALSE(oldRoot->rootDocument());
    document.reset();
    oldRoot.reset();
    // kept still reaches the old root after both the document and the oldRoot wrapper are
    // released.
    EXPECT_EQ(kept->parent()->XMLString(), "<old><kept>1</kept></old>");

    // Nothing reaches this one: it is freed at once (a leak would fail under LeakSanitizer).
    auto other = DDXMLDocument::createWithRootElement(DDXMLNode::elementWithName("a"));
    other->setRootElement(DDXMLNode::elementWithName("b"));
    // A document's serialization starts with the XML declaration and a newline before the root
    // element.
    EXPECT_EQ(other->XMLString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<b></b>");
}

TEST(DDXMLOwnershipTest, RootElementMustBeFree)
{
    AssertionRecorder assertions;
    auto document = DDXMLDocument::createWithRootElement(DDXMLNode::elementWithName("root"));
    auto parent = DDXMLNode::elementWithName("p");
    auto child = DDXMLNode::elementWithName("c");
    parent->addChild(child);
    // child has parent p, so it is refused. Both the document's root and p keep their content.
    document->setRootElement(child);
    EXPECT_EQ(assertions.lastMessage(), "Cannot set a root element that has a parent; detach or copy first");
    EXPECT_EQ(document->rootElement()->name(), "root");
    EXPECT_EQ(parent->XMLString(), "<p><c></c></p>");
    // Setting the current root again is accepted without an assertion, so the count stays 1.
    document->setRootElement(document->rootElement());
    EXPECT_EQ(assertions.count(), 1u);
}

TEST(DDXMLOwnershipTest, DetachedSubtreeCarriesItsNamespaces)
{
    auto document = parse("<r xmlns='urn:d' xmlns:p='urn:p'><p:a xml:lang='en' p:x='1'><b/></p:a></r>");
    auto a = document->rootElement()->childAtIndex(0);
    // b is a non-owning wrapper built straight from the raw record of a's first child.
    auto b = DDXMLElement::nodeWithElementPrimitiveFreeOnDealloc(reinterpret_cast<xmlNodePtr>(a->childAtIndex(0)->genericPtr()), false);
    a->detach();
    document.reset();
    // After the detach and the document's release, both URIs still resolve: a through its prefix
    // to urn:p, and b through the default urn:d it inherited from r.
    EXPECT_EQ(a->URI(), "urn:p");
    EXPECT_EQ(b->URI(), "urn:d");
    // The declarations the subtree uses now appear on a, so the text stands alone. xml:lang needs
    // no declaration.
    EXPECT_EQ(a->XMLString(), "<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\" xml:lang=\"en\" p:x=\"1\"><b></b></p:a>");

    // Reparsing that text shows the carried declarations bind p:x to urn:p again.
    auto reparsed = parse(a->XMLString());
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(reparsed->rootElement()->attributeForName("p:x")->URI(), "urn:p");
}

TEST(DDXMLOwnershipTest, DetachedAttributeKeepsItsNamespace)
{
    auto document = parse("<r xmlns:p='urn:p' p:x='1'/>");
    auto attribute = document->rootElement()->attributeForName("p:x");
    attribute->detach();
    document.reset();
    // The attribute keeps urn:p after both the detach and the document's release.
    EXPECT_EQ(attribute->URI(), "urn:p");
    EXPECT_EQ(attribute->XMLString(), "p:x=\"1\"");
    // A detached attribute's XPath is only "@" followed by its local name.
    EXPECT_EQ(attribute->XPath(), "@x");
}

TEST(DDXMLOwnershipTest, AttributeNamespaceRecordsGoWithTheirAttribute)
{
    auto attribute = DDXMLNode::attributeWithNameURIStringValue("x", "urn:first", "1");
    // Changing the URI of a free attribute swaps its namespace record, and the element later
    // reports urn:second for it.
    attribute->setURI("urn:second");
    EXPECT_EQ(attribute->URI(), "urn:second");
    auto element = DDXMLNode::elementWithName("e");
    element->addAttribute(attribute);
    EXPECT_EQ(element->attributeForName("x")->URI(), "urn:second");
    element->addAttribute(DDXMLNode::attributeWithNameURIStringValue("y", "urn:third", "2"));
    element->removeAttributeForName("x");
    EXPECT_EQ(element->XMLString(), "<e y=\"2\"></e>");
    // LeakSanitizer reports the namespace records if they outlive the attributes.
}

TEST(DDXMLOwnershipTest, RemovedDeclarationIsForgottenByItsUsers)
{
    auto document = parse("<r xmlns:p='urn:p'><p:a p:x='1'/></r>");
    auto root = document->rootElement();
    auto ns = root->namespaceForPrefix("p");
    // Removing the declaration invalidates its wrapper ns. It also takes the namespace away from
    // the element and the attribute that used it, so both serialize without a prefix.
    root->removeNamespaceForPrefix("p");
    EXPECT_EQ(ns->kind(), DDXMLInvalidKind);
    auto a = root->childAtIndex(0);
    EXPECT_FALSE(a->URI());
    EXPECT_FALSE(fnd::as<DDXMLElement>(a)->attributeForName("x")->URI());
    EXPECT_EQ(root->XMLString(), "<r><a x=\"1\"></a></r>");
}

TEST(DDXMLOwnershipTest, DetachedDeclarationIsOwnedByItsWrapper)
{
    auto root = DDXMLNode::elementWithName("r");
    // setXmlns adds a default declaration. declaration and another are two wrappers of that one
    // record.
    root->setXmlns("urn:d");
    auto declaration = root->namespaces().at(0);
    auto another = root->namespaceForPrefix("");
    // After the detach, declaration owns the record, another sees no parent, and root has no xmlns
    // left.
    declaration->detach();
    EXPECT_TRUE(declaration->freeOnDealloc());
    EXPECT_FALSE(another->hasParent());
    EXPECT_FALSE(root->xmlns());
    EXPECT_EQ(root->XMLString(), "<r></r>");
    root.reset();
    EXPECT_EQ(another->stringValue(), "urn:d");
    auto other = DDXMLNode::elementWithName("o");
    // Adding the same wrapper to another element attaches the record there, and another follows it
    // to o.
    other->addNamespace(declaration);
    EXPECT_EQ(other->xmlns(), "urn:d");
    EXPECT_EQ(another->parent()->name(), "o");
}

TEST(DDXMLOwnershipTest, IDAttributesLeaveTheDocumentWithTheirElement)
{
    auto document = parse("<r><a xml:id='one'/></r>");
    auto a = document->rootElement()->childAtIndex(0);
    // Detaching a and releasing its only wrapper frees the element together with its xml:id
    // attribute.
    a->detach();
    a.reset();
    fnd::Ref<fnd::Error> error;
    // XPath's id() looks in the document's ID table, which must no longer hold "one".
    auto found = document->nodesForXPathError("id('one')", &error);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->empty());
}

TEST(DDXMLOwnershipTest, EntityReferencesDetachWithoutTheirDeclaration)
{
    auto document = parse("<!DOCTYPE r [<!ENTITY e 'v'>]><r><a>x&e;</a></r>");
    auto a = document->rootElement()->childAtIndex(0);
    a->detach();
    document.reset();
    // The reference no longer points into the freed document's DTD.
    auto reference = reinterpret_cast<xmlNodePtr>(a->childAtIndex(1)->genericPtr());
    // A null children pointer means the reference no longer points at the entity's content.
    EXPECT_EQ(reference->children, nullptr);
    EXPECT_EQ(a->XMLString(), "<a>x&e;</a>");
    // Only the "x" text is found, because the reference has no expansion left.
    auto found = a->nodesForXPathError("//text()", nullptr);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 1u);
}

TEST(DDXMLOwnershipTest, SetChildrenKeepsListedChildren)
{
    auto parent = DDXMLNode::elementWithName("p");
    auto kept = DDXMLNode::elementWithName("kept");
    auto dropped = DDXMLNode::elementWithName("dropped");
    parent->addChild(kept);
    parent->addChild(dropped);
    // setChildren frees each child left out of the list, so dropped becomes invalid. Listed
    // children are kept, including kept, which was already a child.
    parent->setChildren({ DDXMLNode::elementWithName("new"), kept });
    EXPECT_EQ(parent->XMLString(), "<p><new></new><kept></kept></p>");
    EXPECT_EQ(dropped->kind(), DDXMLInvalidKind);

    auto attribute = DDXMLNode::attributeWithNameStringValue("a", "1");
    parent->addAttribute(attribute);
    // The attribute already on parent is kept, and b is added after it.
    parent->setAttributes({ attribute, DDXMLNode::attributeWithNameStringValue("b", "2") });
    EXPECT_EQ(parent->XMLString(), "<p a=\"1\" b=\"2\"><new></new><kept></kept></p>");
}

TEST(DDXMLOwnershipTest, WrappersOnDifferentThreadsOverSeparateTrees)
{
    std::vector<std::thread> threads;
    std::atomic<int> correct { 0 };
    // Four threads each build, serialize and reparse their own tree of 200 children. Apart from
    // the atomic counter, they share nothing.
    for (int index = 0; index < 4; ++index) {
        threads.emplace_back([&correct, index] {
            auto root = DDXMLNode::elementWithName("r");
            for (int child = 0; child < 200; ++child)
                root->addChild(DDXMLNode::elementWithNameStringValue("c", std::to_string(index)));
            auto document = DDXMLDocument::createWithXMLStringOptionsError(root->XMLString(), 0, nullptr);
            if (document && document->rootElement()->elementsForName("c").size() == 200)
                ++correct;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(correct.load(), 4);
}

TEST(DDXMLOwnershipTest, ListsOfChildrenOfEverySizeOutliveTheThreadThatMadeThem)
{
    // Lists of 1 to 300 children span every block size of the wrapper pool and the allocations
    // past it; they are read and released on another thread than the one that made them.
    constexpr size_t counts[] = { 1, 8, 9, 16, 17, 64, 65, 128, 129, 300 };
    std::vector<std::optional<DDXMLNode::Nodes>> lists;
    // The lists are made on a thread that has ended by the time they are read and released.
    std::thread([&] {
        for (size_t count : counts) {
            std::string text = "<r>";
            for (size_t child = 0; child < count; ++child)
                text += "<c n='" + std::to_string(child) + "'/>";
            // Only the lists' wrappers keep the documents alive.
            lists.push_back(parse(text + "</r>")->rootElement()->children());
        }
    }).join();
    ASSERT_EQ(lists.size(), std::size(counts));
    // In each list the last child's n is count - 1; for example, 299 in the list of 300.
    for (size_t index = 0; index < lists.size(); ++index) {
        ASSERT_EQ(lists[index]->size(), counts[index]);
        auto last = std::dynamic_pointer_cast<DDXMLElement>(lists[index]->back());
        EXPECT_EQ(last->attributeForName("n")->stringValue(), std::to_string(counts[index] - 1));
    }
    // Releasing the lists frees the documents they kept.
    lists.clear();
    // The blocks freed here serve this thread's next lists.
    auto again = parse("<r><a/><b/></r>")->rootElement()->children();
    EXPECT_EQ(again->size(), 2u);
}

TEST(DDXMLOwnershipTest, ReplacedRootReachedOnlyFromBelow)
{
    auto document = parse("<old><a><b>deep</b></a></old>");
    auto b = document->rootElement()->elementForName("a")->elementForName("b");
    document->setRootElement(DDXMLNode::elementWithName("new"));
    document.reset();
    // No wrapper of the old root itself: a hidden one owns it for as long as b lives.
    EXPECT_EQ(b->parent()->parent()->XMLString(), "<old><a><b>deep</b></a></old>");
    // The old tree belongs to no document.
    EXPECT_FALSE(b->rootDocument());
}

TEST(DDXMLOwnershipTest, ChangedIDValueLeavesTheIDTable)
{
    auto document = parse("<r><a xml:id='one'/></r>");
    // The ID changes from "one" to "two" before a is removed, so the table entry for "one" must
    // already be gone by then.
    document->rootElement()->elementForName("a")->attributeForName("xml:id")->setStringValue("two");
    document->rootElement()->removeChildAtIndex(0);
    auto found = document->nodesForXPathError("id('one')", nullptr);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->empty());
}

TEST(DDXMLOwnershipTest, RawWrappersFindTheOwnerOfTheirTree)
{
    auto document = parse("<r a='1'/>");
    // Raw records are taken from the document and wrapped below without ownership.
    auto documentRecord = reinterpret_cast<xmlDocPtr>(document->genericPtr());
    auto attributeRecord = xmlDocGetRootElement(documentRecord)->properties;
    auto attribute = DDXMLAttributeNode::nodeWithAttrPrimitiveFreeOnDealloc(attributeRecord, false);
    auto sameDocument = DDXMLDocument::nodeWithDocPrimitiveFreeOnDealloc(documentRecord, false);
    // After the document wrapper is released, the raw wrappers still read the tree, so they keep
    // its owner alive.
    document.reset();
    EXPECT_EQ(attribute->stringValue(), "1");
    EXPECT_EQ(sameDocument->rootElement()->name(), "r");
}

TEST(DDXMLOwnershipTest, RawWrapperWithoutOwnerLosesItsRecordWithTheOwner)
{
    // The record comes straight from libxml2 and is first wrapped without ownership.
    xmlNodePtr record = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("e"));
    auto raw = DDXMLNode::nodeWithPrimitiveFreeOnDealloc(reinterpret_cast<xmlKindPtr>(record), false);
    {
        // owner takes ownership of the record and frees it when this scope ends.
        auto owner = DDXMLElement::nodeWithElementPrimitiveFreeOnDealloc(record, true);
        EXPECT_EQ(raw->name(), "e");
    }
    // raw reports the invalid kind instead of reading the freed record.
    EXPECT_EQ(raw->kind(), DDXMLInvalidKind);
}

TEST(DDXMLOwnershipTest, RawSurgeryRefusesRecordsOfAnotherParent)
{
    auto first = DDXMLElement::createWithXMLStringError("<first a='1'><c/></first>", nullptr);
    auto second = DDXMLElement::createWithXMLStringError("<second b='2'><d/></second>", nullptr);
    auto firstRecord = reinterpret_cast<xmlNodePtr>(first->genericPtr());
    auto secondRecord = reinterpret_cast<xmlNodePtr>(second->genericPtr());
    // Each call gives a record from first but names second's record as the parent. All four are
    // refused and neither tree changes.
    DDXMLNode::removeChildFromNode(firstRecord->children, secondRecord);
    DDXMLNode::detachChildFromNode(firstRecord->children, secondRecord);
    DDXMLNode::removeAttributeFromNode(firstRecord->properties, secondRecord);
    DDXMLNode::detachAttributeFromNode(firstRecord->properties, secondRecord);
    EXPECT_EQ(first->XMLString(), "<first a=\"1\"><c></c></first>");
    EXPECT_EQ(second->XMLString(), "<second b=\"2\"><d></d></second>");

    // The removeAll calls on second's own record clear its children and attributes.
    DDXMLNode::removeAllChildrenFromNode(secondRecord);
    DDXMLNode::removeAllAttributesFromNode(secondRecord);
    EXPECT_EQ(second->XMLString(), "<second></second>");
}

TEST(DDXMLOwnershipTest, EntityReferencesInAttributesOutliveTheirDeclaration)
{
    // Read once the document that declared the entity is gone: AddressSanitizer reports a reference
    // still borrowing the declaration's text.
    auto fromString = DDXMLElement::createWithXMLStringError("<!DOCTYPE r [<!ENTITY e \"entity-text\">]><r a=\"x&e;y\"/>", nullptr);
    ASSERT_TRUE(fromString);
    auto attribute = fromString->attributeForName("a");
    // Out of the document, the reference has no expansion, as an undeclared one has none.
    EXPECT_EQ(attribute->stringValue(), "xy");
    EXPECT_EQ(fromString->XMLString(), "<r a=\"x&e;y\"></r>");
    // The copy also keeps the reference as written in its serialization.
    EXPECT_EQ(fromString->copy()->XMLString(), "<r a=\"x&e;y\"></r>");

    auto source = parse("<!DOCTYPE r [<!ENTITY e \"entity-text\">]><r><p a=\"&e;\">t&e;</p></r>");
    auto p = source->rootElement()->elementForName("p");
    auto copiedAttribute = p->attributeForName("a")->copy();
    auto copiedElement = p->copy();
    // While its document lives, the reference expands to the entity text.
    EXPECT_EQ(p->attributeForName("a")->stringValue(), "entity-text");
    p->detach();
    auto elsewhere = parse("<s/>");
    // p moves into a document that does not declare e, and the document that declared it is
    // released next.
    elsewhere->rootElement()->addChild(p);
    source.reset();
    // Without a declaration the expansions are empty, yet the serialization below still writes
    // &e;.
    EXPECT_EQ(p->attributeForName("a")->stringValue(), "");
    EXPECT_EQ(p->stringValue(), "t");
    // The copies also lose the expansion.
    EXPECT_EQ(copiedAttribute->stringValue(), "");
    EXPECT_EQ(fnd::as<DDXMLElement>(copiedElement)->attributeForName("a")->stringValue(), "");
    EXPECT_EQ(elsewhere->rootElement()->XMLString(), "<s><p a=\"&e;\">t&e;</p></s>");

    // In a document that declares the entity (and uses it, so that libxml2 has read its text), the
    // reference reads that declaration.
    auto declaring = parse("<!DOCTYPE s [<!ENTITY e \"declared-here\">]><s>&e;</s>");
    p->detach();
    // Moved into a document that declares e, the reference reads that document's text.
    declaring->rootElement()->addChild(p);
    elsewhere.reset();
    EXPECT_EQ(p->attributeForName("a")->stringValue(), "declared-here");
}

TEST(DDXMLOwnershipTest, WrappersOfAWalkFollowTheEditsThatComeAfterIt)
{
    // A walk's wrappers wait on their tree until it is first edited; every kind of edit must still
    // find them, also when the walk ran on another thread.
    auto document = parse("<r><a><b>text</b><c x='1'/></a><d>one</d><e><f/></e></r>");
    std::vector<fnd::Ref<DDXMLNode>> walked;
    std::thread([&] {
        // Collects a wrapper for every node, and for each element's attributes, in document order.
        std::function<void(const fnd::Ref<DDXMLNode>&)> walk = [&](const fnd::Ref<DDXMLNode>& node) {
            walked.push_back(node);
            if (auto element = fnd::as<DDXMLElement>(node)) {
                for (auto& attribute : element->attributes())
                    walked.push_back(attribute);
            }
            if (auto children = node->children()) {
                for (auto& child : *children)
                    walk(child);
            }
        };
        walk(document->rootElement());
    }).join();
    // Finds a walked wrapper by its current XPath. Text nodes appear as text[1] in these paths.
    auto byXPath = [&](std::string_view path) {
        auto found = std::find_if(walked.begin(), walked.end(), [&](auto& node) { return node->XPath() == path; });
        return found == walked.end() ? nullptr : *found;
    };
    auto root = fnd::as<DDXMLElement>(byXPath("/r[1]"));
    auto a = fnd::as<DDXMLElement>(byXPath("/r[1]/a[1]"));
    auto one = byXPath("/r[1]/d[1]/text[1]");
    auto f = byXPath("/r[1]/e[1]/f[1]");
    auto x = byXPath("/r[1]/a[1]/c[1]/@x");
    ASSERT_TRUE(root && a && one && f && x);

    // Index 2 of r is e, so f, its child, is freed and its wrapper becomes invalid.
    root->removeChildAtIndex(2);
    EXPECT_EQ(f->kind(), DDXMLInvalidKind);

    // The added text merges into d's text, so the wrapper one sees "one more".
    fnd::as<DDXMLElement>(one->parent())->addChild(DDXMLNode::textWithStringValue(" more"));
    EXPECT_EQ(one->stringValue(), "one more");

    // After the detach, x has no document and its XPath is relative, starting at a.
    a->detach();
    EXPECT_FALSE(x->rootDocument());
    EXPECT_EQ(x->XPath(), "a/c[1]/@x");
    auto other = parse("<o/>");
    // a moves under other, and both document and root are released afterwards.
    other->rootElement()->addChild(a);
    document.reset();
    root.reset();
    EXPECT_EQ(x->rootDocument()->rootElement()->XMLString(), "<o><a><b>text</b><c x=\"1\"></c></a></o>");

    // Released in an order unlike the one they were made in, with the other document gone first.
    other.reset();
    // The first half is reversed, then wrappers are removed from the middle until none are left.
    std::reverse(walked.begin(), walked.begin() + long(walked.size() / 2));
    while (!walked.empty())
        walked.erase(walked.begin() + long(walked.size() / 2));
    // x is still held, so the tree it is in stays readable.
    EXPECT_EQ(x->stringValue(), "1");
}
