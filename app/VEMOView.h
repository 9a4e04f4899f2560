#pragma once
// The one design view: a scrolling window showing the design sheet. It holds the view model (the
// design's lists and the host of the design objects), the drawing utilities, the interaction mode
// and the preferences, draws the sheet through the off-screen bitmap and hands every mouse,
// keyboard, scroll and command message to the mode.
#include "app/PreferenceSheet.h"
#include "app/PrintLayout.h"
#include "app/VEMOViewModel.h"
#include "foundation/GrafUtil.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QEvent>
#include <QPageLayout>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>

class AutomatedCommandProcessor;
class CVEMODoc;
class QPainter;
class QPrinter;
class ViewState;
class WindowTimers;
class chip;
namespace vemo {
class SoundEffect;
}

// A window message of the view or a thread message of the application, posted as an event whose type
// is the message number.
class WindowMessageEvent : public QEvent
{
public:
    WindowMessageEvent(int message, long wParam = 0, long lParam = 0)
        : QEvent(QEvent::Type(message)), wParam(wParam), lParam(lParam)
    {
    }
    long wParam;
    long lParam;
};

// Message numbers of the view.
inline constexpr int WM_HIDE_OSCILLOSCOPE = 0x405;
inline constexpr int WM_LABEL_EDIT_ENDED = 0x406;
inline constexpr int WM_SIGNAL_FILE_MISSING = 0x407;
inline constexpr int WM_PENDING_COMMAND_DONE = 0x465;
inline constexpr int WM_AUTOMATION_CONTINUE = 1419;
inline constexpr int WM_AUTOMATION_WAKEUP = 1430;

class CVEMOView : public QAbstractScrollArea,
                  public GrafWindow,
                  public GrafScrollView,
                  public VEMOViewModel::Window
{
    Q_OBJECT
public:
    static constexpr double kZoomSteps[4] = {1.0 / 3.0, 0.5, 1.0, 2.0};

    // Runs the interpreter self-test; a failure shows the fatal error and ends the process with 3.
    explicit CVEMOView(QWidget* parent = nullptr);
    ~CVEMOView() override;

    VEMOViewModel& Model() { return model; }
    GrafUtil* GetGrafUtil() const { return grafUtil.get(); }
    ViewState* GetViewState() const { return currentState.get(); }
    CPreferenceSheet& GetPreferences() { return sheet; }
    bool HasWindow() const override { return true; }

    void SetDocument(CVEMODoc* doc);
    CVEMODoc* GetDocument() const { return model.GetDocument(); }

    // The initial update: reset, first-time set-up, a new mode, then load the document's path or place
    // a new design's chips.
    void OnInitialUpdate();
    // Stores the new mode, then deletes the previous one.
    void SetViewState(ViewState* state);
    void ClearWorkspace();
    // Paints the whole sheet into the drawing utilities' current target.
    void DrawWorkspace();
    void DrawWires();
    // The next paint draws the whole sheet again (what a paint lays out changed for every object).
    void InvalidateLayout();
    void DrawProbes();

    chip* CreateChip(int type, double x, double y);
    // A new chip at (-200, -200), then placed by the mouse or at the first free position; a placement
    // failure removes the chip and passes on (as a thrown std::string).
    chip* InsertChip(int type, bool byMouse);
    chip* GetActiveChip(bool makeActive) { return model.GetActiveChip(makeActive); }
    chip* GetChipAtCursor();
    chip* NextChipInLoadOrder(int after);

    // Restores and repaints the main window at once, then deletes every CAM and input/output cell.
    void DeleteAllCAMsAndRedraw();
    bool IsInsertingChip() const { return insertingChip; }
    // The queue of automation command lines, owned by the view.
    AutomatedCommandProcessor* GetCommandProcessor() const { return commandProcessor.get(); }
    // The file of the compilable simulation equations ("CreateSimEquations").
    void SetSimEquationsFileName(const std::string& name) { model.simEquationsFileName = name; }

    // What the modes ask of the window.
    // The program's cursor of a resource id (0 the arrow; a negative id is a system cursor shape).
    static QCursor ProgramCursor(int id);
    void SetModeCursor(int id);
    void SetToolTipsEnabled(bool on) { toolTipsOn = on; }
    bool AreToolTipsEnabled() const { return toolTipsOn; }
    void CaptureMouseFor();
    void ReleaseMouseCapture();
    void RepaintNow();
    // Posts a command to the view, run after the current message.
    void PostViewCommand(unsigned id);
    // The mode menu ("Change State Context Menu") without the item of the current mode.
    void ShowModeMenu(int x, int y, const std::string& withoutItem);
    // The rubber band's focus rectangle, drawn over the sheet while shown.
    void SetRubberBand(const RECT& r, bool show);
    bool IsRubberBandShown() const { return rubberBandShown; }
    // The drag image of the selection changed: the view repaints.
    void InvalidateDragImage();
    // The last mouse point of the view's own messages (client coordinates).
    QPoint CursorPosition() const { return lastMousePoint; }
    // A scroll the mode already wrapped in its own BeforeScroll and AfterScroll.
    void ScrollWithoutModeHooks(POINT p);
    // The window timers (101 and 102 of the edit mode's auto-scroll).
    WindowTimers& Timers() { return *timers; }
    // Commands 33122-33125: a fresh edit mode, then a new chip of the type on the mouse.
    void InsertChipByMouse(int type);
    // Commands 33048 and 33046: a fresh edit mode with a new probe or generator on the mouse.
    void CreateProbeOnMouse();
    void CreateGeneratorOnMouse();
    // Sends a left press to the mode as if the button went down at the window point.
    void SimulateLButtonDown(int x, int y);

    // Zoom In and Zoom Out through the view's steps.
    void ZoomIn();
    void ZoomOut();
    static double NextZoomIn(double z);
    static double NextZoomOut(double z);

    // A command: the mode first, then the view's own table. True when something took it.
    bool OnCommand(unsigned id);
    // The chip settings sheet for the active chip; on OK the chip takes its values.
    void OnChipSettings();
    // Whether a command of the view's table is enabled now.
    bool IsCommandEnabled(unsigned id);
    void PlaySoundFile(const std::string& name) { model.PlaySoundFile(name); }
    void Refresh();

    // The Tools menu from section "DynamicToolsMenu" of the settings file.
    void BuildToolsMenu();
    // Starts the program of Tools item n (commands 33000-33009).
    void RunTool(int n);
    // The first initial update: the suppressed messages and the preferences from the settings file,
    // and the default Tools entries written when there are none.
    void LoadSettingsAndToolsDefaults();
    // Writes the suppressed messages and the preferences; reports a failure. The sheet's result.
    bool SavePreferences(int flag);
    // Per Tools item, the full path of its program or empty.
    const std::string& GetToolPath(int n) const { return toolPath[std::size_t(n)]; }

    // The report of the last load by the initial update, empty after a success.
    const std::string& GetLastLoadReport() const { return lastLoadReport; }
    // Printing: the report is built, the job's pages counted, then each page printed (1 the picture).
    void OnPreparePrinting();
    int OnBeginPrinting(QPrinter& printer);
    void OnPrint(QPainter& painter, int page);
    void OnEndPrinting();
    void PrintTextPage(QPainter& painter, const std::string& text, int page);
    // Prints the prepared report's pages (the printer's page range, else all); false when the printer
    // cannot be opened.
    bool PrintDesign(QPrinter& printer);
    // Commands 57607 and 57608 (without the dialog when a default printer exists) and 57609.
    void OnFilePrint(bool direct);
    void OnFilePrintPreview();
    // Command 57606: the page set-up dialog; its choice holds for later prints and previews.
    void OnFilePrintSetup();
    // The page set-up chosen last (none before the first set-up).
    const std::optional<QPageLayout>& GetPrintSetup() const { return printSetup; }
    PrintLayout printLayout;
    std::optional<QPageLayout> printSetup;
    QString printSetupPrinter;
    void applyPrintSetup(QPrinter& printer) const;

    // The help popup id of the object at a window point (1530 for nothing there).
    int HelpPopupIdAt(int x, int y);

    // Scroll sizes as set by the drawing utilities.
    QSize GetTotalSize() const { return totalSize; }
    // The first paint has happened (the start-up bench quits then).
    bool HasPainted() const { return painted; }

    // GrafWindow
    QSize ClientSize() const override;
    void Invalidate(bool erase) override;
    void InvalidateRect(const RECT& r) override;
    bool IsParentMaximized() const override;
    QWidget* Widget() override { return viewport(); }
    // GrafScrollView
    POINT GetScrollPosition() const override;
    void ScrollToPosition(POINT p) override;
    void SetScrollSizes(int width, int height) override;
    void ResizeParentToFit(bool shrinkOnly) override;
    int VScrollBarWidth() const override;
    int HScrollBarHeight() const override;
    void HandleSize(int type, int cx, int cy) override;
    // VEMOViewModel::Window
    void ShowStatusText(const std::string& text) override;
    void UpdateMainWindow() override;
    bool PlaySoundPath(const std::string& path) override;
    void Beep() override;
    chip* ChipUnderCursor() override;
    bool StartWireMode(const POINT* at) override;

signals:
    void firstPaint();

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* e) override;

private:
    void runInterpreterSelfTest();
    void placeNewDesignChips();
    void dropOffSheetObjects();
    void onWindowMessage(WindowMessageEvent* e);
    void onTimer(int id);
    void printPicturePage(QPainter& painter);
    // What a drawing of the sheet lays out with: a paint in the same context as the last whole drawing
    // may leave what lies out of sight as that drawing left it.
    struct LayoutContext
    {
        POINT scroll{};
        DPoint units, aspect;
        double zoom = 0.0;
        int displayMode = 0;
        QSize client;
        bool operator==(const LayoutContext& o) const;
    };
    LayoutContext currentLayout();
    // onlyShown: a paint, which may leave out what is out of sight and unchanged (see LayoutContext).
    void drawWorkspace(bool onlyShown);
    // Wires wholly outside shown (sheet units; null for none) that are not routed again are not drawn,
    // nor their nets' labels measured.
    void drawWires(const DRect* shown);

    VEMOViewModel model;
    CPreferenceSheet sheet;
    std::unique_ptr<ViewState> currentState;
    std::unique_ptr<GrafUtil> grafUtil;
    std::unique_ptr<vemo::SoundEffect> sound;
    QSize totalSize{0, 0};
    std::string lastLoadReport;
    std::unique_ptr<WindowTimers> timers;
    std::array<std::string, 10> toolPath;
    bool insertingChip = false;
    bool toolTipsOn = true;
    bool rubberBandShown = false;
    RECT rubberBandRect{};
    QPoint lastMousePoint;
    bool painted = false;
    bool scrolling = false;
    LayoutContext lastLayout;
    bool layoutKept = false;
    uint64_t layoutPass = 0;
    std::shared_ptr<AutomatedCommandProcessor> commandProcessor;
};

// The one design view, null until it exists.
CVEMOView* GetVEMOView();

// Chip-type codes of the development board's chip list.
int ChipTypeFromBoardCode(const std::string& code, int previous);
