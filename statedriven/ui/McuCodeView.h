#pragma once
// The function list: one titled group box per function set of a CAM (or of a CAM type's merged code),
// in each one entry per function: the wrapped description above a check box labelled with the
// prototype.
#include <QScrollArea>
#include <string>
#include <vector>

#include "statedriven/McuDisplayManager.h"
#include "statedriven/ui/McuGroupBox.h"

class McuCheckBox;
class McuFunction;
class McuVariable;

class McuFunctionWnd : public QWidget
{
public:
    McuFunctionWnd() = default;

    void Create(McuVariable* set, McuFunction* function, int x, int y, int width, QWidget* parent,
                int& nextId);
    // Re-wraps and re-lays the entry with the current fonts and options, then moves it.
    void Move(int x, int y);
    void LoadState();
    void StoreState();

    McuCheckBox* GetCheckBox() const { return myCheckBox; }
    McuFunction* GetFunction() const { return myFunction; }
    const std::vector<std::string>& GetDescriptionLines() const { return myLines; }
    int GetLineHeight() const;
    int GetDlgCtrlID() const { return myId; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Wraps the description when it is shown and answers its height.
    int layoutDescription();

    McuVariable* mySet = nullptr;
    McuFunction* myFunction = nullptr;
    McuCheckBox* myCheckBox = nullptr;
    std::vector<std::string> myLines;
    int myId = 0;
};

class McuVariableWnd : public McuGroupBox
{
public:
    static constexpr int kMargin = 10;
    static constexpr int kSpacing = 10;
    static constexpr int kInnerSpacing = 4;

    McuVariableWnd() = default;

    void Create(McuVariable* set, int x, int y, int width, QWidget* parent, int& nextId);
    // Sorts the entries by function name, places them and moves the window to (x, y).
    void Layout(int x, int y);
    void LoadStates();
    void StoreStates();

    McuVariable* GetVariable() const { return mySet; }
    const std::vector<McuFunctionWnd*>& GetEntries() const { return myEntries; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    McuVariable* mySet = nullptr;
    std::vector<McuFunctionWnd*> myEntries; // children of the window
};

class McuCodeView : public QScrollArea, public McuDisplayObserver
{
public:
    static constexpr int kViewId = 5409;
    static constexpr int kFirstSetId = 5410;
    static constexpr int kMargin = 5;

    explicit McuCodeView(QWidget* parent = nullptr);
    ~McuCodeView() override;

    void OnInitialUpdate();
    void AddVariable(McuVariable* set);
    void Sort(bool relayoutNow);
    void SetMessage(const std::string& text) { myMessage = text; }
    const std::string& GetMessage() const { return myMessage; }
    void LoadStates();
    void StoreStates();
    void OnDisplayChanged() override;
    void Relayout();

    const std::vector<McuVariableWnd*>& GetVariables() const { return mySets; }
    QWidget* GetCanvas() const { return myCanvas; }
    bool NeedsLayout() const { return myNeedsLayout; }
    // The view's client width, less the vertical scroll bar while it shows.
    int ClientWidth() const;
    int ClientHeight() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateScrollSize();
    void layoutSets();
    int totalHeight() const;

    QWidget* myCanvas = nullptr;
    std::vector<McuVariableWnd*> mySets; // children of the canvas
    std::string myMessage = "CAM contains no C Code";
    bool myNeedsLayout = false;
    bool myBarNeeded = false;
    bool myObserving = false;
};
