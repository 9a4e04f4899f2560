#pragma once
// Running a dialog's modal loop, and the base of the program's modal dialogs. Tests install a driver
// instead: the dialog is shown without a loop, the driver sets fields and presses buttons, and a dialog
// the driver leaves open is cancelled. Without a screen (offscreen or minimal platform) and without a
// driver nobody could answer, so the dialog is cancelled at once, unless a test that answers the real
// loop by mouse and keyboard has asked for real loops (setModalLoopsWithoutScreen). A quasi-modal run
// follows the same rules; its dialog is not modal to the toolkit, the program's main window is disabled
// instead, so that the dialog can hand the main window the mouse for a while.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QBoxLayout;
class QDialogButtonBox;
class QPushButton;

namespace vemo {

inline bool& modalLoopsWithoutScreen()
{
    static bool allowed = false;
    return allowed;
}

// Lets modal loops run on the offscreen platform; returns the previous setting.
inline bool setModalLoopsWithoutScreen(bool allowed)
{
    return std::exchange(modalLoopsWithoutScreen(), allowed);
}

inline bool isHeadlessPlatform()
{
    if (modalLoopsWithoutScreen())
        return !qobject_cast<QApplication*>(QCoreApplication::instance());
    return !qobject_cast<QApplication*>(QCoreApplication::instance()) ||
           QGuiApplication::platformName() == QLatin1String("offscreen") ||
           QGuiApplication::platformName() == QLatin1String("minimal");
}

// A dialog opened from a mouse handler: the window that pressed still holds the mouse, and while it
// does the dialog gets no click. The grab goes before the dialog shows.
inline void releaseMouseGrab()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

// The program's main window (the first top-level main window), null when there is none.
QWidget* programMainWindow();

// For one quasi-modal run of a dialog: the program's main window disabled, and at the end as it was
// at the start; meanwhile the dialog is the innermost quasi-modal window, and the disabled main window,
// when the desktop activates it (a click on it), hands the activation back to the dialog, which
// comes to the front again.
class MainWindowBlock : public QObject
{
public:
    explicit MainWindowBlock(QWidget* dialog);
    ~MainWindowBlock() override;
    MainWindowBlock(const MainWindowBlock&) = delete;
    MainWindowBlock& operator=(const MainWindowBlock&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> myMain;
    QPointer<QWidget> myDialog;
    bool myWasEnabled = false;
};

// The dialog of the innermost quasi-modal run, null when none runs.
QWidget* quasiModalWindow();

// The loop of a quasi-modal run: the dialog shown without modality until it is finished.
int runQuasiModalLoop(QDialog& dialog);

// The OK/Cancel/Help row of a dialog, always in this order left to right after a stretch, whatever the
// desktop's button order. A null text leaves a button out; without a help context there is no Help,
// and Help calls the sheet host's help at the context it gives. The accept button is the default, the
// others take no default.
struct DialogButtonRow
{
    QDialogButtonBox* box = nullptr;
    QPushButton* accept = nullptr;
    QPushButton* reject = nullptr;
    QPushButton* help = nullptr;
};
DialogButtonRow addDialogButtonRow(QBoxLayout* layout, const char* acceptText, const char* rejectText,
                                   std::function<unsigned()> helpContext = {});
// The same row at a fixed place of a dialog laid out by coordinates: buttons of one size, the gap
// between them, the first at x, y.
DialogButtonRow placeDialogButtonRow(QWidget* dialog, int x, int y, int buttonWidth, int buttonHeight,
                                     int gap, const char* acceptText, const char* rejectText,
                                     std::function<unsigned()> helpContext = {});

} // namespace vemo

// A modal dialog with its tests' driver: Derived::SetDriver installs one for every dialog of that
// class, and RunModalLoop runs the loop with it. The base knows when the dialog ended (done()) and
// with what, and holds the OK/Cancel/Help row it builds; a dialog that lays out its own buttons keeps
// them itself.
template <class Derived> class ModalDialog : public QDialog
{
public:
    using Driver = std::function<void(Derived&)>;
    // Returns the driver installed before.
    static Driver SetDriver(Driver driver) { return std::exchange(driverSlot(), std::move(driver)); }

    // A dialog that does more when it closes overrides this and calls it last.
    void done(int result) override
    {
        myEnded = true;
        myResult = result;
        QDialog::done(result);
    }

    // The buttons of the row the base built; null where the row has none (or the dialog built its own).
    QPushButton* OkButton() const { return myRow.accept; }
    QPushButton* CancelButton() const { return myRow.reject; }
    QPushButton* HelpButton() const { return myRow.help; }

protected:
    using QDialog::QDialog;
    static Driver CurrentDriver() { return driverSlot(); }
    // From done() until the next run begins.
    bool IsEnded() const { return myEnded; }
    // One run: setUp first (the dialog's own initialisation, which may end it already), then the loop;
    // the result is the one done() was given.
    int RunModalLoop(const std::function<void()>& setUp = {}) { return run(false, setUp); }
    // The same run, quasi-modal.
    int RunQuasiModalLoop(const std::function<void()>& setUp = {}) { return run(true, setUp); }
    // The row of vemo::addDialogButtonRow and vemo::placeDialogButtonRow, held by the base.
    const vemo::DialogButtonRow& AddButtonRow(QBoxLayout* layout, const char* acceptText,
                                              const char* rejectText,
                                              std::function<unsigned()> helpContext = {})
    {
        myRow = vemo::addDialogButtonRow(layout, acceptText, rejectText, std::move(helpContext));
        return myRow;
    }
    const vemo::DialogButtonRow& PlaceButtonRow(int x, int y, int buttonWidth, int buttonHeight, int gap,
                                                const char* acceptText, const char* rejectText,
                                                std::function<unsigned()> helpContext = {})
    {
        myRow = vemo::placeDialogButtonRow(this, x, y, buttonWidth, buttonHeight, gap, acceptText, rejectText,
                                           std::move(helpContext));
        return myRow;
    }

private:
    int run(bool quasiModal, const std::function<void()>& setUp)
    {
        myEnded = false;
        if (setUp)
            setUp();
        if (!myEnded) {
            const int result = runLoop(quasiModal);
            if (!myEnded)
                return result;
        }
        return myResult;
    }
    int runLoop(bool quasiModal)
    {
        vemo::releaseMouseGrab();
        const Driver driver = driverSlot();
        if (!driver && vemo::isHeadlessPlatform()) {
            reject();
            return result();
        }
        if (!quasiModal && !driver)
            return exec();
        std::optional<vemo::MainWindowBlock> block;
        if (quasiModal) {
            setWindowModality(Qt::NonModal);
            block.emplace(this);
        }
        if (!driver)
            return vemo::runQuasiModalLoop(*this);
        // Modal while the driver answers and the active window, as in the real loop.
        const bool wasModal = testAttribute(Qt::WA_ShowModal);
        if (!quasiModal)
            setAttribute(Qt::WA_ShowModal, true);
        show();
        activateWindow();
        QApplication::processEvents();
        driver(static_cast<Derived&>(*this));
        if (!myEnded)
            reject();
        if (!quasiModal)
            setAttribute(Qt::WA_ShowModal, wasModal);
        return result();
    }
    static Driver& driverSlot()
    {
        static Driver driver;
        return driver;
    }

    vemo::DialogButtonRow myRow;
    bool myEnded = false;
    int myResult = 0;
};
