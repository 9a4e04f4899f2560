#pragma once
// The data of the browser tree's items: each kind owns one panel in the host's panel rectangle, loads
// it from the CAMs when it is selected and writes it back when it stops being selected.
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "statedriven/ui/McuTreeScheme.h"

class McuCheckView;
class McuCode;
class McuCodeView;
class McuModuleTree;
class QWidget;

class McuTreeItem
{
public:
    virtual ~McuTreeItem();
    virtual void Select(bool selected) = 0;
    QWidget* GetPanel() const { return myPanel; }

protected:
    QPointer<QWidget> myPanel;
};

// A check list of whole groups of CAMs.
class McuCheckListItem : public McuTreeItem
{
public:
    McuCheckView* GetCheckView() const;
    void Select(bool selected) override;

protected:
    McuCheckListItem(McuModuleTree& tree, const std::string& title, int controlId);
    virtual void LoadStates() = 0;
    virtual void StoreStates() = 0;
    // Sets a row from a combined state; answers whether the row may write back.
    bool loadRow(const std::string& text, const void* key, int combined);
};

class McuInstanceHeaderItem : public McuCheckListItem
{
public:
    McuInstanceHeaderItem(McuModuleTree& tree, const McuCamArray& cams);

protected:
    void LoadStates() override;
    void StoreStates() override;

private:
    const McuCamArray& myCams;
    // The CAMs whose rows loaded a definite state, and so write back.
    std::vector<CAMg*> myWriters;
};

class McuChipHeaderItem : public McuCheckListItem
{
public:
    explicit McuChipHeaderItem(McuModuleTree& tree);
    void AddChip(chip* c, const McuCamArray& cams);
    void Finish();

protected:
    void LoadStates() override;
    void StoreStates() override;

private:
    struct Row
    {
        chip* c;
        const McuCamArray* cams;
        std::string text;
        bool writes = false;
    };
    std::vector<Row> myRows;
};

class McuTypeHeaderItem : public McuCheckListItem
{
public:
    explicit McuTypeHeaderItem(McuModuleTree& tree);
    void AddType(const std::string& key, const McuCamArray& cams);
    void Finish();

protected:
    void LoadStates() override;
    void StoreStates() override;

private:
    struct Row
    {
        std::string key;
        const McuCamArray* cams;
        bool eligible;
        bool writes = false;
    };
    std::vector<Row> myRows;
};

class McuChipItem : public McuCheckListItem
{
public:
    static constexpr int kPanelId = 5522;
    McuChipItem(McuModuleTree& tree, chip* c, const McuCamArray& cams);

protected:
    void LoadStates() override;
    void StoreStates() override;

private:
    chip* myChip;
    const McuCamArray& myCams;
    bool myWrites = false;
};

// The function list of one CAM.
class McuInstanceItem : public McuTreeItem
{
public:
    McuInstanceItem(McuModuleTree& tree, CAMg* cam);
    void Select(bool selected) override;
    McuCodeView* GetCodeView() const;
    // Fills a function list with the CAM's sets, or its message when the chip is not reconfigurable.
    static void FillCodeView(McuCodeView& view, CAMg* cam);

private:
    CAMg* myCam;
    bool myFilled = false;
};

// The function list of one CAM type, on a merged code model of its own.
class McuTypeItem : public McuTreeItem
{
public:
    McuTypeItem(McuModuleTree& tree, const McuCamArray& cams);
    ~McuTypeItem() override;
    void Select(bool selected) override;
    McuCodeView* GetCodeView() const;
    McuCode& GetMergedCode() const { return *myCode; }

    void BuildMergedCode();
    void LoadStates();
    void StoreStates();

private:
    const McuCamArray& myCams;
    std::unique_ptr<McuCode> myCode;
    bool myAnyProgrammable = false;
    bool myFilled = false;
};
