// Drives the XML document model through random sequences of navigation, copying, moving and
// removal over a parsed document and a few free nodes. Wrappers outlive, share and lose their
// records in every order, so that any slip in who frees which record shows under AddressSanitizer.
//
// Input: one byte n, then 4n bytes of XML text, then operations of four bytes each: what to do, on
// which held node, with which other held node, and a number.

#include "platform/foundation/Assertion.h"
#include "xml/DDXMLAttributeNode.h"
#include "xml/DDXMLDocument.h"
#include "xml/DDXMLElement.h"
#include "xml/DDXMLNamespaceNode.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The operation byte is taken modulo Count, so adding a value before Count changes which byte
// picks each existing operation and what stored inputs do.
enum class Operation : uint8_t {
    HoldChildren,
    Detach,
    HoldParent,
    HoldCopy,
    AddChild,
    RemoveChildAtIndex,
    SetStringValue,
    Serialize,
    Release,
    HoldRootDocument,
    KeepEveryOtherChild,
    AddAttribute,
    RemoveAttribute,
    HoldXPathResults,
    SetRootElement,
    HoldElementsByName,
    HoldNextOrPreviousNode,
    InsertChild,
    AddNamespace,
    RemoveAllNamespaces,
    HoldAttributesAndNamespaces,
    SetAttributes,
    Rename,
    ResolveAndRemoveChild,
    SetURI,
    RemoveAllAttributes,
    RemoveNamespaceForPrefix,
    SetNamespaces,
    SetXmlns,
    HoldParsedElement,
    HoldElementByName,
    SetChildrenToOther,
    // Not an operation: the number of operations, used as the modulus for the operation byte.
    Count,
};

// At most this many four-byte operations are read from one input; later bytes are ignored.
constexpr size_t longestRun = 256;
// Caps the held list so HoldChildren and XPath results cannot grow it without bound; past the cap,
// hold drops new nodes without a word.
constexpr size_t mostHeldNodes = 512;

// Owns the node references that operations choose among: a held reference keeps its wrapper alive
// and Release drops one, so the input decides when each wrapper goes.
class Run {
public:
    // The document and its root come first when parsing succeeded; the five free nodes of
    // different kinds are offered in every case, so unparsable text still leaves nodes to work on.
    explicit Run(fnd::Ref<DDXMLDocument> document)
    {
        if (document) {
            // The root is fetched before the document is moved into the list, since the moved-from
            // reference cannot be used afterwards.
            auto root = document->rootElement();
            hold(std::move(document));
            hold(std::move(root));
        }
        hold(DDXMLNode::elementWithNameStringValue("e", "v"));
        hold(DDXMLNode::attributeWithNameStringValue("a", "1"));
        hold(DDXMLNode::namespaceWithNameStringValue("p", "urn:p"));
        hold(DDXMLNode::textWithStringValue("t"));
        hold(DDXMLNode::commentWithStringValue("c"));
    }

    void perform(Operation, size_t nodeChoice, size_t otherChoice, size_t number);

private:
    void hold(fnd::Ref<DDXMLNode> node)
    {
        // Null results (no parent, no next node, a failed parse) are dropped here, so callers pass
        // factory and navigation results straight in.
        if (node && m_held.size() < mostHeldNodes)
            m_held.push_back(std::move(node));
    }
    template<typename Nodes>
    void holdAll(const Nodes& nodes)
    {
        for (auto& node : nodes)
            hold(node);
    }

    std::vector<fnd::Ref<DDXMLNode>> m_held;
};

void Run::perform(Operation operation, size_t nodeChoice, size_t otherChoice, size_t number)
{
    // Release can empty the list, after which every later operation does nothing.
    if (m_held.empty())
        return;
    // Both choices are reduced modulo the current count, so any byte picks a held node, and node
    // and other may be the same node.
    fnd::Ref<DDXMLNode> node = m_held[nodeChoice % m_held.size()];
    fnd::Ref<DDXMLNode> other = m_held[otherChoice % m_held.size()];
    // Null when node is not an element; the operations that need an element then do nothing.
    auto element = std::dynamic_pointer_cast<DDXMLElement>(node);
    switch (operation) {
    case Operation::HoldChildren:
        // children() may return no list, for example for nodes that cannot have children.
        if (auto children = node->children())
            holdAll(*children);
        break;
    case Operation::Detach:
        node->detach();
        break;
    case Operation::HoldParent:
        hold(node->parent());
        break;
    case Operation::HoldCopy:
        hold(node->copy());
        break;
    case Operation::AddChild:
        if (element)
            element->addChild(other);
        break;
    case Operation::RemoveChildAtIndex:
        // The index comes straight from the input byte (0...255) and is used only when it is below
        // the child count.
        if (element && number < element->childCount())
            element->removeChildAtIndex(number);
        break;
    case Operation::SetStringValue:
        // Odd numbers set text holding & and <, which serialisation must escape; even numbers pass
        // no value.
        node->setStringValue(number % 2 ? std::optional<std::string_view>("x&y<z") : std::nullopt);
        break;
    case Operation::Serialize:
        // The results are discarded; these calls only have to read through the node's record.
        node->XMLString();
        node->XPath();
        node->description();
        node->stringValue();
        break;
    case Operation::Release:
        // number picks the position to drop, so the last wrapper of a node can go while wrappers
        // of its parent or children are still held.
        m_held.erase(m_held.begin() + static_cast<std::ptrdiff_t>(number % m_held.size()));
        break;
    case Operation::HoldRootDocument:
        hold(node->rootDocument());
        break;
    case Operation::KeepEveryOtherChild:
        if (element) {
            DDXMLNode::Nodes kept;
            if (auto children = element->children()) {
                for (size_t index = 0; index < children->size(); index += 2)
                    kept.push_back((*children)[index]);
            }
            // Keeps children 0, 2, 4 and so on, and appends other when number is a multiple of
            // three: five children and number 6 leave children 0, 2 and 4 plus other.
            if (number % 3 == 0)
                kept.push_back(other);
            element->setChildren(kept);
        }
        break;
    case Operation::AddAttribute:
        if (element)
            element->addAttribute(other);
        break;
    case Operation::RemoveAttribute:
        if (element)
            element->removeAttributeForName("a");
        break;
    case Operation::HoldXPathResults:
        // Odd numbers select every element and even ones every attribute; holding the results lets
        // later steps act on nodes reached only through XPath.
        if (auto results = node->nodesForXPathError(number % 2 ? "//*" : "//@*", nullptr))
            holdAll(*results);
        break;
    case Operation::SetRootElement:
        // Acts only when node is a document and other is an element.
        if (auto document = std::dynamic_pointer_cast<DDXMLDocument>(node)) {
            if (auto root = std::dynamic_pointer_cast<DDXMLElement>(other))
                document->setRootElement(root);
        }
        break;
    case Operation::HoldElementsByName:
        if (element)
            holdAll(element->elementsForName("e"));
        break;
    case Operation::HoldNextOrPreviousNode:
        // Odd numbers step forward in document order, even ones back.
        hold(number % 2 ? node->nextNode() : node->previousNode());
        break;
    case Operation::InsertChild:
        if (element)
            element->insertChildAtIndex(other, number % (element->childCount() + 1));
        break;
    case Operation::AddNamespace:
        if (element)
            element->addNamespace(other);
        break;
    case Operation::RemoveAllNamespaces:
        if (element)
            element->removeAllNamespaces();
        break;
    case Operation::HoldAttributesAndNamespaces:
        if (element) {
            holdAll(element->attributes());
            holdAll(element->namespaces());
        }
        break;
    case Operation::SetAttributes:
        if (element)
            element->setAttributes({ other });
        break;
    case Operation::Rename:
        // Odd numbers give a prefixed name, so URI, localName and prefix have a prefix to work
        // with; the getters' results are discarded.
        node->setName(number % 2 ? "p:n" : "m");
        node->name();
        node->URI();
        node->localName();
        node->prefix();
        break;
    case Operation::ResolveAndRemoveChild:
        if (element) {
            element->resolveNamespaceForName("p:x");
            element->namespaceForPrefix("p");
            element->removeChild(other);
        }
        break;
    case Operation::SetURI:
        node->setURI(number % 2 ? std::optional<std::string_view>("urn:q") : std::nullopt);
        break;
    case Operation::RemoveAllAttributes:
        if (element)
            element->removeAllAttributes();
        break;
    case Operation::RemoveNamespaceForPrefix:
        // Even numbers pass the empty prefix.
        if (element)
            element->removeNamespaceForPrefix(number % 2 ? "p" : "");
        break;
    case Operation::SetNamespaces:
        if (element)
            element->setNamespaces({ other });
        break;
    case Operation::SetXmlns:
        if (element)
            element->setXmlns(number % 2 ? std::optional<std::string_view>("urn:d") : std::nullopt);
        break;
    case Operation::HoldParsedElement:
        // Each call parses a fresh free element with its own subtree: one with a declared prefix
        // and a prefixed attribute, the other with text and a comment.
        hold(DDXMLElement::createWithXMLStringError(number % 2 ? "<p:x xmlns:p='urn:p' p:a='1'><y/>t</p:x>" : "<x a='1'>t<!--c--></x>", nullptr));
        break;
    case Operation::HoldElementByName:
        if (element)
            hold(element->elementForName(number % 2 ? "p:e" : "e"));
        break;
    case Operation::SetChildrenToOther:
        if (element)
            element->setChildren({ other });
        break;
    // Count never arrives because of the modulo in LLVMFuzzerTestOneInput; the case keeps the
    // switch exhaustive.
    case Operation::Count:
        break;
    }
}

}

// libFuzzer calls this once per input; it returns 0 on every path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Misuse of the model (adding a node that has a parent, say) is refused and the run goes on.
    static auto* refusalsAreQuiet = new fnd::ScopedAssertionHandler([](const fnd::AssertionInfo&) { });
    (void)refusalsAreQuiet;
    // An empty input has no length byte.
    if (size < 1)
        return 0;
    // Four times byte 0 gives 0...1020 bytes of XML, cut to what the input holds: data[0] = 10
    // with 30 bytes in all gives 29 bytes of text and no operations.
    size_t textLength = std::min<size_t>(size_t(data[0]) * 4, size - 1);
    std::string text(reinterpret_cast<const char*>(data + 1), textLength);
    // The text may fail to parse; Run then starts with only its free nodes.
    Run run(DDXMLDocument::createWithXMLStringOptionsError(text, 0, nullptr));
    const uint8_t* operations = data + 1 + textLength;
    // A tail shorter than four bytes is ignored: 11 bytes after the text give two operations.
    size_t operationCount = std::min((size - 1 - textLength) / 4, longestRun);
    for (size_t index = 0; index < operationCount; ++index) {
        const uint8_t* step = operations + index * 4;
        // The modulo maps all 256 byte values onto a real operation, never onto Count.
        auto operation = static_cast<Operation>(step[0] % static_cast<uint8_t>(Operation::Count));
        run.perform(operation, step[1], step[2], step[3]);
    }
    return 0;
}
