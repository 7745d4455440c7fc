/*
 * Edits and walks raw libxml2 records directly. Some helpers climb parent chains, and some splice
 * a child, an attribute or a namespace declaration out of its sibling list. Others prepare a
 * detached subtree to stand on its own by clearing its document links and pointing its namespace
 * references at declarations inside it. The subtree helpers run through forEachRecordInSubtree,
 * and makeNamespacesSelfContained relies on the local declareCopy and equivalentInside, which add
 * declarations to elements as they go. freeByKind picks the libxml2 free function that matches a
 * record's type.
 */
#include "xml/DDXMLRecordTree.h"

#include "xml/DDXMLPrivateNamespaces.h"

#include <libxml/valid.h>

#include <cstring>

// Climbs until the parent link is null, and a null node gives null.
xmlNodePtr DDXMLRecordTree::topOf(xmlNodePtr node)
{
    while (node && node->parent)
        node = node->parent;
    return node;
}

// Walks up from node, so a node counts as its own ancestor, and a null node answers false.
bool DDXMLRecordTree::isAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node)
{
    for (; node; node = node->parent) {
        if (node == candidate)
            return true;
    }
    return false;
}

// Splices the child out through its sibling links and updates the parent's first and last pointers
// in four cases: only child, first, last and middle. The child's own prev, next and parent fields
// are not touched here.
void DDXMLRecordTree::unlinkChild(xmlNodePtr child, xmlNodePtr parent)
{
    if (!child->prev && !child->next) {
        parent->children = nullptr;
        parent->last = nullptr;
    } else if (!child->prev) {
        parent->children = child->next;
        child->next->prev = nullptr;
    } else if (!child->next) {
        parent->last = child->prev;
        child->prev->next = nullptr;
    } else {
        child->prev->next = child->next;
        child->next->prev = child->prev;
    }
}

// Does the same splice as unlinkChild over the element's properties list, but an element keeps no
// pointer to its last attribute, so only the head is updated.
void DDXMLRecordTree::unlinkAttribute(xmlAttrPtr attribute, xmlNodePtr element)
{
    if (!attribute->prev && !attribute->next) {
        element->properties = nullptr;
    } else if (!attribute->prev) {
        element->properties = attribute->next;
        attribute->next->prev = nullptr;
    } else if (!attribute->next) {
        attribute->prev->next = nullptr;
    } else {
        attribute->prev->next = attribute->next;
        attribute->next->prev = attribute->prev;
    }
}

// Walks the singly linked nsDef list while tracking the predecessor, since declarations have no
// back link. When ns is not declared on this element it answers false and changes nothing.
bool DDXMLRecordTree::unlinkNamespace(xmlNsPtr ns, xmlNodePtr element)
{
    xmlNsPtr previous = nullptr;
    for (xmlNsPtr declaration = element->nsDef; declaration; declaration = declaration->next) {
        if (declaration == ns) {
            if (previous)
                previous->next = ns->next;
            else
                element->nsDef = ns->next;
            // Without this, an element in this namespace would keep pointing at a declaration that
            // is no longer in its own list.
            if (element->ns == ns)
                element->ns = nullptr;
            // Clearing next means the removed record no longer leads into the element's remaining
            // declarations.
            ns->next = nullptr;
            return true;
        }
        previous = declaration;
    }
    return false;
}

void DDXMLRecordTree::forgetNamespaceInSubtree(xmlNsPtr ns, xmlNodePtr element)
{
    // Reads attributes through the node layout, whose ns field sits at the same place in both
    // structures; other kinds are skipped.
    forEachRecordInSubtree(asKind(element), [&](xmlKindPtr record) {
        if (record->type == XML_ELEMENT_NODE || record->type == XML_ATTRIBUTE_NODE) {
            auto node = reinterpret_cast<xmlNodePtr>(record);
            if (node->ns == ns)
                node->ns = nullptr;
        }
    });
}

void DDXMLRecordTree::stripDocumentLinks(xmlKindPtr top)
{
    forEachRecordInSubtree(top, [](xmlKindPtr record) {
        // Namespace declarations have a different layout and are left as they are.
        if (record->type == XML_NAMESPACE_DECL)
            return;
        if (record->type == XML_ATTRIBUTE_NODE) {
            auto attribute = reinterpret_cast<xmlAttrPtr>(record);
            // The document's ID table points at its ID attributes; one that leaves must leave the table.
            if (attribute->atype == XML_ATTRIBUTE_ID && attribute->doc)
                xmlRemoveID(attribute->doc, attribute);
            attribute->doc = nullptr;
            // The attribute's value records are visited separately by the walk and lose their doc
            // link there.
            return;
        }
        auto node = reinterpret_cast<xmlNodePtr>(record);
        if (node->type == XML_ENTITY_REF_NODE) {
            // These point at the entity declared in the old document's DTD, and borrow its text as
            // their content. Out of the document the reference has no expansion, as an undeclared
            // one has none; libxml2 never frees the content of a reference.
            node->children = nullptr;
            node->last = nullptr;
            node->content = nullptr;
        }
        // Every other node, whether element, text or reference, drops its document pointer.
        node->doc = nullptr;
    });
}

// Builds the declaration by hand with xmlMalloc so that xmlFreeNs can release it, and the memset
// leaves next and the other fields null. A null href or prefix stays null, and a null prefix means
// the default namespace. Answers null when the allocation fails.
xmlNsPtr DDXMLRecordTree::newNamespaceRecord(const xmlChar* href, const xmlChar* prefix)
{
    auto ns = static_cast<xmlNsPtr>(xmlMalloc(sizeof(xmlNs)));
    if (!ns)
        return nullptr;
    std::memset(ns, 0, sizeof(xmlNs));
    ns->type = XML_LOCAL_NAMESPACE;
    ns->href = href ? xmlStrdup(href) : nullptr;
    ns->prefix = prefix ? xmlStrdup(prefix) : nullptr;
    return ns;
}

namespace {

// Appends at the end of nsDef, so declarations keep the order in which they were added.
void appendDeclaration(xmlNodePtr element, xmlNsPtr ns)
{
    if (!element->nsDef) {
        element->nsDef = ns;
        return;
    }
    xmlNsPtr last = element->nsDef;
    while (last->next)
        last = last->next;
    last->next = ns;
}

// A declaration equal to `outside` on `element`, or nothing when the element declares the prefix already.
xmlNsPtr declareCopy(xmlNodePtr element, xmlNsPtr outside)
{
    // Any declaration of the same prefix blocks the copy, whatever its href, so one element never
    // declares a prefix twice.
    for (xmlNsPtr declaration = element->nsDef; declaration; declaration = declaration->next) {
        if (xmlStrEqual(declaration->prefix, outside->prefix))
            return nullptr;
    }
    xmlNsPtr copy = DDXMLRecordTree::newNamespaceRecord(outside->href, outside->prefix);
    // When the allocation fails, nothing is appended and the null result is passed on.
    if (copy)
        appendDeclaration(element, copy);
    return copy;
}

// What `user` (an element of the subtree under `top`) should refer to instead of `ns`.
xmlNsPtr equivalentInside(xmlNsPtr ns, xmlNodePtr user, xmlNodePtr top)
{
    // Climbs from user towards top, checking each element's own declarations, nearest first.
    // Example: user <b> sits under top <a xmlns:p="u"> and refers to an outside declaration p="u".
    // Nothing is found at <b>, and at <a> the prefix p with the same href matches, so <a>'s
    // declaration is used. Had <a> declared p="v" instead, a new p="u" declaration would be added
    // to <b> itself.
    for (xmlNodePtr element = user;; element = element->parent) {
        for (xmlNsPtr declaration = element->nsDef; declaration; declaration = declaration->next) {
            if (declaration == ns)
                return ns;
            if (xmlStrEqual(declaration->prefix, ns->prefix)) {
                if (xmlStrEqual(declaration->href, ns->href))
                    return declaration;
                // The prefix means something else here: only a declaration on the user itself keeps its meaning.
                return declareCopy(user, ns);
            }
        }
        // Stopping at top keeps declarations above the subtree out of the answer, and a top
        // without a parent also ends the climb.
        if (element == top || !element->parent)
            break;
    }
    // No element up to top declares the prefix, so the copy goes on top, where it is in scope for
    // the whole subtree.
    return declareCopy(top, ns);
}

}

void DDXMLRecordTree::makeNamespacesSelfContained(xmlKindPtr top)
{
    if (!top)
        return;
    // A lone attribute has no element to declare on, so one that is not already on a private
    // record gets a new private record with the same href and prefix.
    if (top->type == XML_ATTRIBUTE_NODE) {
        auto attribute = reinterpret_cast<xmlAttrPtr>(top);
        if (attribute->ns && !DDXMLPrivateNamespaces::contains(attribute->ns))
            attribute->ns = DDXMLPrivateNamespaces::create(attribute->ns->href, attribute->ns->prefix);
        return;
    }
    // Any other kind of top is left unchanged.
    if (top->type != XML_ELEMENT_NODE)
        return;
    auto root = reinterpret_cast<xmlNodePtr>(top);
    forEachRecordInSubtree(top, [&](xmlKindPtr record) {
        if (record->type == XML_ELEMENT_NODE) {
            auto element = reinterpret_cast<xmlNodePtr>(record);
            if (element->ns)
                element->ns = equivalentInside(element->ns, element, root);
        } else if (record->type == XML_ATTRIBUTE_NODE) {
            auto attribute = reinterpret_cast<xmlAttrPtr>(record);
            // Attributes already on a private record keep it, and the rest are resolved from their
            // owning element.
            if (attribute->ns && !DDXMLPrivateNamespaces::contains(attribute->ns))
                attribute->ns = equivalentInside(attribute->ns, attribute->parent, root);
        }
    });
}

// Stops at the first record that is not an element, so a document or the top of a detached subtree
// ends the search. xmlStrEqual counts two null prefixes as equal, so a null prefix finds the
// default declaration.
xmlNsPtr DDXMLRecordTree::declarationInScope(xmlNodePtr element, const xmlChar* prefix)
{
    for (; element && element->type == XML_ELEMENT_NODE; element = element->parent) {
        for (xmlNsPtr declaration = element->nsDef; declaration; declaration = declaration->next) {
            if (xmlStrEqual(declaration->prefix, prefix))
                return declaration;
        }
    }
    return nullptr;
}

// Compares records by identity, not by prefix or href.
bool DDXMLRecordTree::declaresNamespace(xmlNodePtr element, xmlNsPtr ns)
{
    if (!element || element->type != XML_ELEMENT_NODE)
        return false;
    for (xmlNsPtr declaration = element->nsDef; declaration; declaration = declaration->next) {
        if (declaration == ns)
            return true;
    }
    return false;
}

// Matches one record by identity up the element chain, and answers null when no element on the way
// declares it.
xmlNodePtr DDXMLRecordTree::declaringElement(xmlNsPtr ns, xmlNodePtr start)
{
    for (xmlNodePtr element = start; element && element->type == XML_ELEMENT_NODE; element = element->parent) {
        if (declaresNamespace(element, ns))
            return element;
    }
    return nullptr;
}

// Each case calls the libxml2 function that frees a record of that type together with what hangs
// below it. Any other type stays alive and answers false. The types listed match isFreedByKind in
// DDXMLTree.cpp, which decides whether destroy calls this.
bool DDXMLRecordTree::freeByKind(xmlKindPtr record)
{
    switch (record->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
        xmlFreeNode(reinterpret_cast<xmlNodePtr>(record));
        return true;
    case XML_ATTRIBUTE_NODE:
        xmlFreeProp(reinterpret_cast<xmlAttrPtr>(record));
        return true;
    case XML_DOCUMENT_NODE:
        xmlFreeDoc(reinterpret_cast<xmlDocPtr>(record));
        return true;
    case XML_DTD_NODE:
        xmlFreeDtd(reinterpret_cast<xmlDtdPtr>(record));
        return true;
    case XML_NAMESPACE_DECL:
        xmlFreeNs(reinterpret_cast<xmlNsPtr>(record));
        return true;
    default:
        return false;
    }
}
