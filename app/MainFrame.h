#pragma once
// The main window: the owner-drawn main menu, the main toolbar, the status bar, the window placement
// kept in the registry, context help by object type, and the document frame's file commands (New,
// Open, Save, Save As, the recent files, Exit).
#include "app/VEMODoc.h"

#include <QMainWindow>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BCMenu;
class CVEMOView;
class QKeyEvent;
class QLabel;
class QToolBar;

// The recent-file list of the profile (section "Recent File List", "File1" ...).
class RecentFileList
{
public:
    explicit RecentFileList(int size = 4) : maxSize(size) {}
    void ReadList();
    void WriteList() const;
    void Add(const std::string& path);
    void Remove(int index);
    const std::vector<std::string>& Files() const { return files; }
    int GetSize() const { return maxSize; }

private:
    int maxSize;
    std::vector<std::string> files;
};

class CMainFrame : public QMainWindow, public CVEMODoc::Framework
{
    Q_OBJECT
public:
    static constexpr int kFrameHelpId = 0x203ED;
    static constexpr unsigned kShowHidden = 0, kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3,
                              kShow = 5;
    // The status bar's text while nothing else is told.
    static constexpr const char* kIdleStatusText = "For Help, Press F1";

    CMainFrame();
    ~CMainFrame() override;

    // The frame's window contents: toolbar (1005 images), status bar with its four indicators. The
    // start-up makes the status bar once the design is read, so that reading the design need not wait
    // for the font database the bar's first measuring loads.
    bool OnCreate(bool withStatusBar = true);
    // The status bar, with its message pane and indicators made at the first call.
    QStatusBar* StatusBar();
    // A message for the status bar; one given before the bar is made is kept and shown when it is.
    void ShowStatusMessage(const QString& text);
    // Loads menu 1005, puts the chip types into "Insert new chip", gives the items their images.
    BCMenu* BuildMainMenu();
    // Installs a freshly built main menu.
    void SetMainMenu(BCMenu* menu);
    BCMenu* GetMainMenu() const { return mainMenu; }

    // The saved placement is applied (the window stays hidden); returns the saved show command.
    unsigned RestorePlacement();
    void SavePlacement();
    // The window state of a show command (0 and unknown values show normal).
    static Qt::WindowStates WindowStateOf(unsigned showCmd);

    void SetView(CVEMOView* view);
    CVEMOView* GetView() const { return view; }
    CVEMODoc& GetDocument() { return document; }
    RecentFileList& GetRecentFiles() { return recentFiles; }

    // A command of the menus, toolbar or accelerators: the view (and its mode) first, then the frame.
    bool OnCommand(unsigned id);
    // The help popup for a point of the view: the object type's popup id (1530 for nothing).
    int HelpPopupIdAt(int x, int y);
    // Asks to save a modified document; false when the user cancels.
    bool SaveModified();

    // CVEMODoc::Framework
    bool FileNew(CVEMODoc& doc) override;
    bool OpenDocumentFile(CVEMODoc& doc, const std::string& path) override;
    bool FileSave(CVEMODoc& doc) override;
    bool SaveAs(CVEMODoc& doc, const std::string& path) override;
    bool SaveModified(CVEMODoc&) override { return SaveModified(); }
    void AddToRecentFileList(const std::string& path) override;
    void ShowMainWindow() override;
    void SetWindowTitle(const std::string& title) override;

    // Text of the four status-bar indicators.
    std::vector<std::string> IndicatorTexts();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void updateCommandStates(QMenu* menu);
    void updateRecentFileMenu();
    bool doSaveAs(CVEMODoc& doc);
    void notAvailable(unsigned id);
    static bool isTextField(const QWidget* w);
    // Whether the key is one of the frame's accelerators.
    bool isAccelerator(const QKeyEvent& key) const;

    CVEMODoc document;
    CVEMOView* view = nullptr;
    BCMenu* mainMenu = nullptr;
    bool menuBarConnected = false;
    QAction* lastMenuAction = nullptr;
    void runMenuAction(QAction* a);
    QToolBar* toolBar = nullptr;
    std::vector<QLabel*> indicators;
    std::optional<QString> keptStatusMessage;
    RecentFileList recentFiles;
};

// The main window, null until it exists.
CMainFrame* GetMainFrame();
