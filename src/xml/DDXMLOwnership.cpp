/*
 * Keeps wrappers, records and trees consistent across edits: a record's wrappers form a doubly
 * linked list reached through DDXMLTree::wrapperListOf, and each wrapper holds one reference on
 * the tree in m_tree. Edits first call listWrappersOnRecords so wrappers waiting on a tree's list
 * can be found from their records, then use moveToTree, adoptSubtree, takeOverCutSubtree,
 * freeRemovedRecord or followMergedRecord to repoint them. Tree references are swapped through
 * DeferredReleases, so old trees are released only when the operation's scope ends.
 */
#include "xml/DDXMLOwnership.h"

#include "xml/DDXMLPrivateNamespaces.h"
#include "xml/DDXMLRecordTree.h"

#include <utility>

namespace {

DDXMLNode* firstWrapperOf(xmlKindPtr record)
{
    return static_cast<DDXMLNode*>(DDXMLTree::wrapperListOf(record));
}

}

DDXMLOwnership::DeferredReleases::~DeferredReleases()
{
    // One release per add: a tree added twice had two references moved away from it.
    for (DDXMLTree* tree : m_trees)
        tree->release();
}

std::vector<DDXMLNode*> DDXMLOwnership::wrappersOf(xmlKindPtr record)
{
    std::vector<DDXMLNode*> wrappers;
    if (!record)
        return wrappers;
    // A snapshot, so callers may relink these wrappers while going through the vector.
    for (DDXMLNode* wrapper = firstWrapperOf(record); wrapper; wrapper = wrapper->m_nextWrapper)
        wrappers.push_back(wrapper);
    return wrappers;
}

DDXMLTree* DDXMLOwnership::treeHolding(xmlKindPtr record)
{
    // Namespace declarations are not walked up a parent chain; they are looked up as tops
    // themselves.
    if (!record || record->type == XML_NAMESPACE_DECL)
        return DDXMLTree::ofTop(record);
    return DDXMLTree::ofTop(DDXMLRecordTree::asKind(DDXMLRecordTree::topOf(DDXMLRecordTree::asNode(record))));
}

void DDXMLOwnership::takeOwnership(DDXMLNode& owner)
{
    DDXMLTree* tree = DDXMLTree::ofTop(owner.m_genericPtr);
    // A record that already heads a tree keeps that tree, so other wrappers into it stay valid.
    if (!tree)
        tree = DDXMLTree::create(owner.m_genericPtr);
    DeferredReleases releases;
    moveToTree(owner, tree, releases);
    owner.m_freeOnDealloc = true;
}

void DDXMLOwnership::listWrappersOnRecords(DDXMLTree* tree)
{
    if (!tree)
        return;
    // The tree's list is emptied first; `next` is read before listOnRecord, which overwrites
    // m_nextWrapper.
    for (DDXMLNode* wrapper = std::exchange(tree->unlistedWrappers(), nullptr); wrapper;) {
        DDXMLNode* next = wrapper->m_nextWrapper;
        wrapper->listOnRecord();
        wrapper = next;
    }
}

void DDXMLOwnership::listWrappersOfTreeHolding(xmlNodePtr node)
{
    if (node)
        listWrappersOnRecords(treeHolding(DDXMLRecordTree::asKind(node)));
}

void DDXMLOwnership::moveToTree(DDXMLNode& wrapper, DDXMLTree* tree, DeferredReleases& releases)
{
    // Returning here keeps retain and release balanced when the tree does not change.
    if (wrapper.m_tree == tree)
        return;
    // Only the trees' own lists tell which tree a waiting wrapper belongs to.
    if (!wrapper.m_listedOnRecord && wrapper.m_tree) {
        // unlistFromTree edits m_tree's list, so the wrapper must leave it before m_tree changes.
        wrapper.unlistFromTree();
        wrapper.listOnRecord();
    }
    // The new tree is retained at once, the old one released at scope end.
    if (tree)
        tree->retain();
    if (wrapper.m_tree)
        releases.add(wrapper.m_tree);
    wrapper.m_tree = tree;
}

void DDXMLOwnership::adoptSubtree(xmlKindPtr top, DDXMLTree* tree)
{
    DeferredReleases releases;
    auto adopt = [&](xmlKindPtr record) {
        for (DDXMLNode* wrapper = firstWrapperOf(record); wrapper; wrapper = wrapper->m_nextWrapper) {
            wrapper->m_freeOnDealloc = false;
            moveToTree(*wrapper, tree, releases);
        }
    };
    if (DDXMLTree* source = DDXMLTree::ofTop(top)) {
        listWrappersOnRecords(source);
        source->letGoOfTop();
        // Every wrapper into the subtree keeps its tree alive: when those of the top account for all
        // of its references, there is none further down to look for.
        unsigned referencesFromTop = 0;
        for (DDXMLNode* wrapper = firstWrapperOf(top); wrapper; wrapper = wrapper->m_nextWrapper)
            referencesFromTop += wrapper->m_tree == source;
        // E.g. the source has 2 references and top has 2 wrappers on it: no deeper wrapper exists,
        // so only top's wrappers move.
        if (source->references() == referencesFromTop) {
            adopt(top);
            return;
        }
    }
    DDXMLRecordTree::forEachRecordInSubtree(top, adopt);
}

void DDXMLOwnership::takeOverCutSubtree(xmlKindPtr top, DDXMLNode* preferredOwner)
{
    std::vector<DDXMLNode*> wrappers;
    DDXMLRecordTree::forEachRecordInSubtree(top, [&](xmlKindPtr record) {
        for (DDXMLNode* wrapper = firstWrapperOf(record); wrapper; wrapper = wrapper->m_nextWrapper)
            wrappers.push_back(wrapper);
    });
    // No wrapper could reach the cut subtree, so nothing would keep a new tree alive.
    if (wrappers.empty()) {
        freeRemovedRecord(top);
        return;
    }

    DeferredReleases releases;
    DDXMLTree* tree = DDXMLTree::create(top);
    for (DDXMLNode* wrapper : wrappers) {
        wrapper->m_freeOnDealloc = false;
        moveToTree(*wrapper, tree, releases);
    }
    // With no wrapper on top itself, no one owns it; the wrappers further down still keep the new
    // tree alive.
    DDXMLNode* owner = preferredOwner && preferredOwner->m_genericPtr == top ? preferredOwner : firstWrapperOf(top);
    if (owner)
        owner->m_freeOnDealloc = true;
}

void DDXMLOwnership::freeRemovedRecord(xmlKindPtr record)
{
    DeferredReleases releases;
    if (DDXMLTree* tree = DDXMLTree::ofTop(record)) {
        listWrappersOnRecords(tree);
        tree->letGoOfTop();
    }
    // Collected before the free, while the subtree can still be walked; freed only after the
    // records that may refer to them.
    std::vector<xmlNsPtr> privateNamespaces = DDXMLPrivateNamespaces::collectBelow(record);
    DDXMLRecordTree::forEachRecordInSubtree(record, [&](xmlKindPtr held) {
        void*& head = DDXMLTree::wrapperListOf(held);
        for (auto wrapper = static_cast<DDXMLNode*>(head); wrapper; wrapper = wrapper->m_nextWrapper)
            moveToTree(*wrapper, nullptr, releases);
        // The record's list head is cleared before libxml2 frees the record.
        forgetRecord(std::exchange(head, nullptr));
    });
    switch (record->type) {
    case XML_ATTRIBUTE_NODE:
        xmlFreeProp(reinterpret_cast<xmlAttrPtr>(record));
        break;
    case XML_NAMESPACE_DECL:
        xmlFreeNs(reinterpret_cast<xmlNsPtr>(record));
        break;
    default:
        xmlFreeNode(reinterpret_cast<xmlNodePtr>(record));
        break;
    }
    DDXMLPrivateNamespaces::freeAll(privateNamespaces);
}

void DDXMLOwnership::forgetRecord(void* wrapperList)
{
    for (auto wrapper = static_cast<DDXMLNode*>(wrapperList); wrapper;) {
        // Read before the link is cleared.
        DDXMLNode* next = wrapper->m_nextWrapper;
        wrapper->m_previousWrapper = nullptr;
        wrapper->m_nextWrapper = nullptr;
        wrapper->m_genericPtr = nullptr;
        wrapper->m_freeOnDealloc = false;
        wrapper->m_listedOnRecord = false;
        wrapper = next;
    }
}

void DDXMLOwnership::followMergedRecord(const std::vector<DDXMLNode*>& wrappersOfMerged, DDXMLTree* treeOfMerged, xmlKindPtr survivor, DDXMLTree* tree)
{
    DeferredReleases releases;
    if (treeOfMerged)
        treeOfMerged->forgetFreedTop();
    for (DDXMLNode* wrapper : wrappersOfMerged) {
        wrapper->m_genericPtr = survivor;
        wrapper->m_freeOnDealloc = false;
        // The merged record's list died with it; each wrapper joins the survivor's list.
        wrapper->listOnRecord();
        moveToTree(*wrapper, tree, releases);
    }
}
