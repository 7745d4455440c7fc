/*
 * Wraps libxml2 document records as DDXMLDocument nodes. The parsing factories read text, data or
 * callback input with fixed parser options and return a wrapper that frees the record. The
 * primitive factories either take ownership the same way or join the wrapper to the tree that
 * already holds the record. The accessors read and write the root element, version and standalone
 * flag directly on the record. Each returns nil or false, or does nothing, when the wrapped record
 * is not a document node. Serialization reuses the node's XML string.
 */
#include "xml/DDXMLDocument.h"

#include "platform/foundation/Assertion.h"
#include "xml/DDXMLElement.h"
#include "xml/DDXMLOwnership.h"
#include "xml/DDXMLRecordTree.h"
#include "xml/DDXMLText.h"

#include <libxml/parser.h>

#include <climits>

namespace {

// Tag passed to every assertion in this file.
constexpr const char* sourceFile = "Classes/DDXML/DDXMLDocument";

// No dictionary: names interned in a document's dictionary would dangle in records detached from it.
constexpr int alwaysOn = XML_PARSE_NOBLANKS | XML_PARSE_NODICT | XML_PARSE_NONET;
// Cleared from the caller's options in the callback factory; the in-memory parse passes only
// alwaysOn, so these are off there as well.
constexpr int neverOn = XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE;

// A null `error` means the caller asked for no error object; the nil return still reports the
// failure.
void setError(fnd::Ref<fnd::Error>* error, int64_t code)
{
    if (error)
        *error = fnd::Error::create("DDXMLErrorDomain", code);
}

}

DDXMLDocument::DDXMLDocument(ConstructionKey key, xmlDocPtr document, bool freeOnDealloc)
    : DDXMLNode(key, DDXMLRecordTree::asKind(document), freeOnDealloc)
{
}

// Null input gives nil. With freeOnDealloc the new wrapper owns the record and later frees it.
// Otherwise the wrapper is attached to the tree that treeHolding finds for that record, so
// ownership stays where it is.
fnd::Ref<DDXMLDocument> DDXMLDocument::createWithDocPrimitiveFreeOnDealloc(xmlDocPtr document, bool freeOnDealloc)
{
    if (!document)
        return nullptr;
    if (freeOnDealloc)
        return std::make_shared<DDXMLDocument>(ConstructionKey(), document, true);
    initialize();
    return std::make_shared<DDXMLDocument>(ConstructionKey(), document, InTree { DDXMLOwnership::treeHolding(DDXMLRecordTree::asKind(document)) });
}

fnd::Ref<DDXMLDocument> DDXMLDocument::nodeWithDocPrimitiveFreeOnDealloc(xmlDocPtr document, bool freeOnDealloc)
{
    return createWithDocPrimitiveFreeOnDealloc(document, freeOnDealloc);
}

// Refuses whatever it is given: the assertion fires and nil is returned.
fnd::Ref<DDXMLNode> DDXMLDocument::createWithPrimitiveFreeOnDealloc(xmlKindPtr, bool)
{
    FND_ASSERT(false, sourceFile, "Use initWithDocPrimitive:freeOnDealloc:");
    return nullptr;
}

fnd::Ref<DDXMLNode> DDXMLDocument::nodeWithPrimitiveFreeOnDealloc(xmlKindPtr, bool)
{
    FND_ASSERT(false, sourceFile, "Use nodeWithDocPrimitive:freeOnDealloc:");
    return nullptr;
}

fnd::Ref<DDXMLDocument> DDXMLDocument::createWithXMLStringOptionsError(std::optional<std::string_view> xml, unsigned, fnd::Ref<fnd::Error>* error)
{
    // Nil and empty text are reported as code 0, distinct from code 1 for text that does not
    // parse.
    if (!xml || xml->empty()) {
        setError(error, 0);
        return nullptr;
    }
    return parse(*xml, error);
}

fnd::Ref<DDXMLDocument> DDXMLDocument::createWithDataOptionsError(const fnd::Ref<fnd::Data>& data, unsigned, fnd::Ref<fnd::Error>* error)
{
    if (!data || !data->length()) {
        setError(error, 0);
        return nullptr;
    }
    return parse(data->asStringView(), error);
}

fnd::Ref<DDXMLDocument> DDXMLDocument::parse(std::string_view bytes, fnd::Ref<fnd::Error>* error)
{
    initialize();
    xmlDocPtr document = nullptr;
    // xmlReadMemory takes an int length, so longer input is never handed over. For example,
    // 2,147,483,648 bytes exceeds INT_MAX by one, so the document stays null and the caller gets
    // code 1.
    if (bytes.size() <= size_t(INT_MAX))
        document = xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr, alwaysOn);
    if (!document) {
        setError(error, 1);
        return nullptr;
    }
    return std::make_shared<DDXMLDocument>(ConstructionKey(), document, true);
}

fnd::Ref<DDXMLDocument> DDXMLDocument::createWithReadIOCloseIOContextOptionsError(xmlInputReadCallback read, xmlInputCloseCallback close, void* context, int options, fnd::Ref<fnd::Error>* error)
{
    initialize();
    // Caller options are kept except for the forced ones. For example, passing XML_PARSE_NOENT |
    // XML_PARSE_NOCDATA keeps NOCDATA, drops NOENT and adds NOBLANKS, NODICT and NONET.
    xmlDocPtr document = xmlReadIO(read, close, context, nullptr, nullptr, (options | alwaysOn) & ~neverOn);
    if (!document) {
        setError(error, 1);
        return nullptr;
    }
    return std::make_shared<DDXMLDocument>(ConstructionKey(), document, true);
}

fnd::Ref<DDXMLDocument> DDXMLDocument::createWithRootElement(const fnd::Ref<DDXMLElement>& element)
{
    initialize();
    xmlDocPtr record = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!record)
        return nullptr;
    auto document = std::make_shared<DDXMLDocument>(ConstructionKey(), record, true);
    // The root is set only after the wrapper owns the record, so setRootElement adopts the element
    // into this document's tree.
    if (element)
        document->setRootElement(element);
    return document;
}

xmlDocPtr DDXMLDocument::documentRecord() const
{
    // Null for any other kind of record; every accessor below treats that as having no document.
    return kind() == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(genericPtr()) : nullptr;
}

fnd::Ref<DDXMLElement> DDXMLDocument::rootElement() const
{
    xmlDocPtr document = documentRecord();
    if (!document)
        return nullptr;
    return wrapInTreeAs<DDXMLElement>(xmlDocGetRootElement(document));
}

void DDXMLDocument::setRootElement(const fnd::Ref<DDXMLElement>& element)
{
    xmlDocPtr document = documentRecord();
    if (!document || !element || element->kind() != XML_ELEMENT_NODE)
        return;
    auto root = reinterpret_cast<xmlNodePtr>(element->genericPtr());
    // Setting the current root again would otherwise detach and re-adopt it for nothing.
    if (root == xmlDocGetRootElement(document))
        return;
    if (!FND_ASSERT(!root->parent, sourceFile, "Cannot set a root element that has a parent; detach or copy first"))
        return;

    DDXMLOwnership::listWrappersOnRecords(tree());
    // libxml2 unlinks the previous root, if there is one, and returns it without freeing it.
    xmlNodePtr replaced = xmlDocSetRootElement(document, root);
    DDXMLOwnership::adoptSubtree(DDXMLRecordTree::asKind(root), tree());
    if (replaced) {
        // The cut-off old root is made independent of this document before it leaves. Its
        // namespaces are made self-contained and its links to this document are stripped.
        // Ownership of it is then taken over with no tree, so it lives on for wrappers that still
        // reach it.
        DDXMLRecordTree::makeNamespacesSelfContained(DDXMLRecordTree::asKind(replaced));
        DDXMLRecordTree::stripDocumentLinks(DDXMLRecordTree::asKind(replaced));
        DDXMLOwnership::takeOverCutSubtree(DDXMLRecordTree::asKind(replaced), nullptr);
    }
}

std::optional<std::string> DDXMLDocument::version() const
{
    xmlDocPtr document = documentRecord();
    if (!document || !document->version)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(document->version));
}

void DDXMLDocument::setVersion(std::optional<std::string_view> version)
{
    xmlDocPtr document = documentRecord();
    if (!document)
        return;
    // The old string is freed before a copy of the new one, or null for nil, is stored, so the
    // record holds a single version string.
    xmlFree(const_cast<xmlChar*>(document->version));
    DDXMLText text(version);
    document->version = text.isNil() ? nullptr : xmlStrdup(text.get());
}

bool DDXMLDocument::isStandalone() const
{
    xmlDocPtr document = documentRecord();
    // Only 1 means standalone="yes". libxml2 stores 0 for "no" and negative values when the
    // declaration has no standalone attribute, and all of these read false here.
    return document && document->standalone == 1;
}

void DDXMLDocument::setStandalone(bool standalone)
{
    // False stores 0, which libxml2 writes out as standalone="no" rather than leaving the
    // attribute off.
    if (xmlDocPtr document = documentRecord())
        document->standalone = standalone ? 1 : 0;
}

fnd::Ref<fnd::Data> DDXMLDocument::XMLData() const
{
    // The bytes are those of the node's XMLString serialization.
    return fnd::Data::create(XMLString());
}

fnd::Ref<fnd::Data> DDXMLDocument::XMLDataWithOptions(unsigned options) const
{
    return fnd::Data::create(XMLStringWithOptions(options));
}
