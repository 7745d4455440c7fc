#pragma once

#include "xml/DDXMLNode.h"
#include "xml/DDXMLRecordTree.h"

#include <vector>

// Who frees which record, and which wrappers point where. Before an edit moves records between
// trees, lets libxml2 merge them or frees them, every wrapper into the tree is listed on its record,
// so that the wrappers into those records follow: they keep their current tree alive, or lose their
// record. Internal to the model.
class DDXMLOwnership {
public:
    // What any edit of a tree does first: its wrappers that wait on the tree's list join their
    // records' lists, where the edit finds them.
    static void listWrappersOnRecords(DDXMLTree*);
    // The same for the tree that holds the node (nothing for records the model does not own).
    static void listWrappersOfTreeHolding(xmlNodePtr);

    static std::vector<DDXMLNode*> wrappersOf(xmlKindPtr record);
    // The tree that holds the record: that of the top of its parent chain; nullptr when the model
    // owns none.
    static DDXMLTree* treeHolding(xmlKindPtr record);
    // Whether the record heads a tree of the model's: a free record made by a factory, a parse, a
    // copy or a detach.
    static bool isOwnedTop(xmlKindPtr record) { return DDXMLTree::ofTop(record); }

    // Trees that lose references during an operation are released when it is over, so that no tree
    // is freed while its records are being relinked.
    class DeferredReleases {
    public:
        DeferredReleases() = default;
        ~DeferredReleases();
        DeferredReleases(const DeferredReleases&) = delete;
        DeferredReleases& operator=(const DeferredReleases&) = delete;

        void add(DDXMLTree* tree) { m_trees.push_back(tree); }

    private:
        std::vector<DDXMLTree*> m_trees;
    };

    // A wrapper made to own its record: it keeps the record's tree, made now if the record heads none.
    static void takeOwnership(DDXMLNode& owner);
    // Makes the wrapper keep `tree` alive instead of the tree it kept (released later).
    static void moveToTree(DDXMLNode&, DDXMLTree*, DeferredReleases&);

    // The subtree now belongs to `tree`: every wrapper into it gives up ownership and keeps `tree`
    // alive instead of the tree the subtree headed.
    static void adoptSubtree(xmlKindPtr top, DDXMLTree* tree);
    // The subtree was cut out of its tree and made self-contained: it heads a tree of its own, owned
    // by `preferredOwner` or else another wrapper of its top record; with no wrapper into it at all it
    // is freed at once.
    static void takeOverCutSubtree(xmlKindPtr top, DDXMLNode* preferredOwner);
    // Frees a record that is no longer linked into a tree, with everything below it; every wrapper
    // into it is left without a record.
    static void freeRemovedRecord(xmlKindPtr record);
    // libxml2 merged an inserted text record into `survivor` and freed it: its former wrappers
    // (listed before the insertion, with the tree it headed) wrap the survivor now.
    static void followMergedRecord(const std::vector<DDXMLNode*>& wrappersOfMerged, DDXMLTree* treeOfMerged, xmlKindPtr survivor, DDXMLTree* tree);
    // The wrappers that were listed on a freed record lose it.
    static void forgetRecord(void* wrapperList);
};
