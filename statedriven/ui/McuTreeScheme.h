#pragma once
// Grouping schemes of the C-code browser: a named list of root nodes, each node one level of
// grouping (by instance, chip or CAM type) that inserts its items and builds its children under each.
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAMg;
class chip;
class McuModuleTree;
class QTreeWidgetItem;

using McuCamArray = std::vector<CAMg*>;

class McuTreeSchemeNode
{
public:
    explicit McuTreeSchemeNode(bool showHeader) : myShowHeader(showHeader) {}
    McuTreeSchemeNode(const McuTreeSchemeNode&) = delete;
    McuTreeSchemeNode& operator=(const McuTreeSchemeNode&) = delete;
    virtual ~McuTreeSchemeNode() = default;
    // Inserts the node's items for the CAMs under the parent (null: the tree's root).
    virtual void Build(McuModuleTree& tree, QTreeWidgetItem* parent, const McuCamArray& cams) = 0;

    void AddChild(McuTreeSchemeNode* node) { myChildren.emplace_back(node); }
    int GetChildCount() const { return int(myChildren.size()); }
    McuTreeSchemeNode* GetChild(int index) const { return myChildren[size_t(index)].get(); }
    bool ShowsHeader() const { return myShowHeader; }
    // Frees the group arrays of this node and its children; called once their items are gone.
    void ReleaseGroups();

protected:
    // A new array owned by the node until ReleaseGroups.
    McuCamArray& newGroup();
    void buildChildren(McuModuleTree& tree, QTreeWidgetItem* item, const McuCamArray& cams);

private:
    bool myShowHeader;
    std::vector<std::unique_ptr<McuTreeSchemeNode>> myChildren;
    std::vector<std::unique_ptr<McuCamArray>> myGroups;
};

// One item per listed CAM.
class McuInstanceNode : public McuTreeSchemeNode
{
public:
    using McuTreeSchemeNode::McuTreeSchemeNode;
    void Build(McuModuleTree& tree, QTreeWidgetItem* parent, const McuCamArray& cams) override;
};

// One item per chip holding listed CAMs; CAMs on no chip are left out.
class McuChipNode : public McuTreeSchemeNode
{
public:
    using McuTreeSchemeNode::McuTreeSchemeNode;
    void Build(McuModuleTree& tree, QTreeWidgetItem* parent, const McuCamArray& cams) override;

private:
    // In the order the chips are first met; the arrays are owned as groups.
    std::vector<std::pair<chip*, McuCamArray*>> myChipMap;
};

// One item per CAM type ("<library>\<module id>") of the listed CAMs.
class McuTypeNode : public McuTreeSchemeNode
{
public:
    using McuTreeSchemeNode::McuTreeSchemeNode;
    void Build(McuModuleTree& tree, QTreeWidgetItem* parent, const McuCamArray& cams) override;

private:
    std::map<std::string, McuCamArray*> myTypeMap;
};

class McuTreeScheme
{
public:
    explicit McuTreeScheme(std::string name) : myName(std::move(name)) {}
    void AddRoot(McuTreeSchemeNode* node) { myRoots.emplace_back(node); }
    const std::string& GetName() const { return myName; }
    int GetRootCount() const { return int(myRoots.size()); }
    McuTreeSchemeNode* GetRoot(int index) const { return myRoots[size_t(index)].get(); }

private:
    std::string myName;
    std::vector<std::unique_ptr<McuTreeSchemeNode>> myRoots;
};
