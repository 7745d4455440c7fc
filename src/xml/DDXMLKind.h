#pragma once

#include <libxml/tree.h>

// Every libxml2 record (node, attribute, namespace declaration, document) begins with a pointer
// followed by its kind, so the kind can be read before the record's real type is known.
struct _xmlKind {
    void* ignore;
    xmlElementType type;
};
using xmlKindPtr = _xmlKind*;

// kind() answers libxml2's record kind numbers.
enum DDXMLNodeKind : int {
    DDXMLInvalidKind = 0,
    DDXMLElementKind = XML_ELEMENT_NODE,
    DDXMLAttributeKind = XML_ATTRIBUTE_NODE,
    DDXMLTextKind = XML_TEXT_NODE,
    DDXMLCDataKind = XML_CDATA_SECTION_NODE,
    DDXMLEntityReferenceKind = XML_ENTITY_REF_NODE,
    DDXMLProcessingInstructionKind = XML_PI_NODE,
    DDXMLCommentKind = XML_COMMENT_NODE,
    DDXMLDocumentKind = XML_DOCUMENT_NODE,
    DDXMLDTDKind = XML_DTD_NODE,
    DDXMLNamespaceKind = XML_NAMESPACE_DECL,
};
