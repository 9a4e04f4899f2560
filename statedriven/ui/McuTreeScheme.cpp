/*
 * Turns a flat array of CAMs into nested rows of the browser tree. Each Build skips the CAMs that
 * isListed turns down, inserts an item for each group and hands that group to the child nodes,
 * which build beneath the item. Items keep their arrays by reference or pointer, so the nodes own
 * the arrays until ReleaseGroups, and the items must be gone before that call.
 */
#include "statedriven/ui/McuTreeScheme.h"

#include "cam/CAMg.h"
#include "chip/chip.h"
#include "statedriven/ui/McuBrowserStates.h"
#include "statedriven/ui/McuModuleTree.h"
#include "statedriven/ui/McuTreeItems.h"

#include <algorithm>

void McuTreeSchemeNode::ReleaseGroups()
{
    myGroups.clear();
    for (auto& child : myChildren)
        child->ReleaseGroups();
}

McuCamArray& McuTreeSchemeNode::newGroup()
{
    // Each array has its own heap block, so its address stays the same when myGroups grows; items
    // and the maps below hold on to that address.
    myGroups.push_back(std::make_unique<McuCamArray>());
    return *myGroups.back();
}

void McuTreeSchemeNode::buildChildren(McuModuleTree& tree, QTreeWidgetItem* item, const McuCamArray& cams)
{
    for (auto& child : myChildren)
        child->Build(tree, item, cams);
}

void McuInstanceNode::Build(McuModuleTree& tree, QTreeWidgetItem* parent, const McuCamArray& cams)
{
    bool first = true;
    for (CAMg* cam : cams) {
        if (!mcubrowser::isListed(cam))
            continue;
        // The header waits for the first listed CAM, so an array with none adds no row.
        // Redirecting parent puts this and the later CAMs under the header.
        if (first && ShowsHeader()) {
            QTreeWidgetItem* header =
                tree.InsertItem(parent, "Instance Name", McuModuleTree::kInstanceHeaderImage, false,
                                new McuInstanceHeaderItem(tree, cams));
            parent = header;
        }
        first = false;
        QTreeWidgetItem* item = tree.InsertItem(parent, cam->GetInstanceName(), McuModuleTree::kInstanceImage,
                                                true, new McuInstanceItem(tree, cam));
        McuCamArray& one = newGroup();
        one.push_back(cam);
        buildChildren(tree, item, one);
    }
}

void McuChipNode::Build(McuModuleTree& tree, QTreeWidgetItem* parent, const McuCamArray& cams)
{
    // A child node is built once for each group of its parent, so the map starts empty; the arrays
    // of earlier passes stay alive in myGroups.
    myChipMap.clear();
    for (CAMg* cam : cams) {
        chip* c = mcubrowser::groupingChip(cam);
        if (!c || !mcubrowser::isListed(cam))
            continue;
        auto it =
            std::find_if(myChipMap.begin(), myChipMap.end(), [c](const auto& e) { return e.first == c; });
        // emplace_back may move the vector's storage, so the iterator is taken afresh. CAMs on
        // chips B, A, B give B with two CAMs, then A with one.
        if (it == myChipMap.end()) {
            myChipMap.emplace_back(c, &newGroup());
            it = myChipMap.end() - 1;
        }
        it->second->push_back(cam);
    }
    McuChipHeaderItem* header = nullptr;
    if (ShowsHeader() && !myChipMap.empty()) {
        header = new McuChipHeaderItem(tree);
        parent = tree.InsertItem(parent, "Chip Name", McuModuleTree::kChipHeaderImage, false, header);
    }
    for (const auto& [c, group] : myChipMap) {
        if (header)
            header->AddChip(c, *group);
        QTreeWidgetItem* item = tree.InsertItem(parent, c->GetChipName(), McuModuleTree::kChipImage, true,
                                                new McuChipItem(tree, c, *group));
        buildChildren(tree, item, *group);
    }
    if (header)
        header->Finish();
}

void McuTypeNode::Build(McuModuleTree& tree, QTreeWidgetItem* parent, const McuCamArray& cams)
{
    myTypeMap.clear();
    for (CAMg* cam : cams) {
        if (!mcubrowser::isListed(cam))
            continue;
        // For a new key operator[] makes a null pointer, and the reference puts the new array into
        // the map. Items come out in key order, whatever the order of the CAMs.
        McuCamArray*& group = myTypeMap[mcubrowser::typeKey(cam)];
        if (!group)
            group = &newGroup();
        group->push_back(cam);
    }
    McuTypeHeaderItem* header = nullptr;
    if (ShowsHeader() && !myTypeMap.empty()) {
        header = new McuTypeHeaderItem(tree);
        parent = tree.InsertItem(parent, "CAM Type", McuModuleTree::kTypeHeaderImage, false, header);
    }
    for (const auto& [key, group] : myTypeMap) {
        if (header)
            header->AddType(key, *group);
        QTreeWidgetItem* item =
            tree.InsertItem(parent, key, McuModuleTree::kTypeImage, true, new McuTypeItem(tree, *group));
        buildChildren(tree, item, *group);
    }
    if (header)
        header->Finish();
}
