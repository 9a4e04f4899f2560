/*
 * Carries the quasi-modal runs and the button rows that ModalDialog builds on. A MainWindowBlock
 * spans one run: it disables the main window, enters its dialog in a shared list of runs, and
 * takes both back when destroyed. While it lives, runQuasiModalLoop shows the dialog and spins a
 * local event loop. Both row functions take their buttons from makeRow and differ in how they
 * place the box.
 */
#include "foundation/ModalDialog.h"

#include "foundation/SheetHost.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QMainWindow>
#include <QProxyStyle>
#include <QPushButton>
#include <QTimer>

#include <vector>

namespace vemo {

namespace {

// The button order of the box: stretch, accept, reject, help, on every desktop.
class FixedButtonOrder : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::WinLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

DialogButtonRow makeRow(const char* acceptText, const char* rejectText, std::function<unsigned()> helpContext)
{
    // Shared by the rows and never deleted, because setStyle does not take ownership and the boxes
    // go on using it.
    static FixedButtonOrder* order = new FixedButtonOrder;
    DialogButtonRow row;
    // Has no parent yet; the caller gives it one through a layout or setParent.
    row.box = new QDialogButtonBox;
    row.box->setStyle(order);
    if (acceptText) {
        row.accept = row.box->addButton(QString::fromLatin1(acceptText), QDialogButtonBox::AcceptRole);
        row.accept->setDefault(true);
    }
    if (rejectText) {
        row.reject = row.box->addButton(QString::fromLatin1(rejectText), QDialogButtonBox::RejectRole);
        // An auto-default button would take Enter from the accept button while it has the focus.
        row.reject->setAutoDefault(false);
    }
    if (helpContext) {
        row.help = row.box->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
        row.help->setAutoDefault(false);
        // The context is asked for at each click, not when the row is built, so it may change
        // while the dialog is open. The connection ends with the box.
        QObject::connect(row.help, &QPushButton::clicked, row.box,
                         [context = std::move(helpContext)] { sheetHost().ShowHelpContext(context()); });
    }
    return row;
}

} // namespace

QWidget* programMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

namespace {
// Innermost run last; an entry turns null when its dialog is destroyed.
std::vector<QPointer<QWidget>>& quasiModalRuns()
{
    static std::vector<QPointer<QWidget>> runs;
    return runs;
}
} // namespace

MainWindowBlock::MainWindowBlock(QWidget* dialog) : myMain(programMainWindow()), myDialog(dialog)
{
    // Entered before the return below, so that quasiModalWindow() finds the dialog even without a
    // main window.
    quasiModalRuns().push_back(myDialog);
    if (!myMain)
        return;
    // In a nested run the window is already disabled and is put back as disabled; only the end of
    // the outer run enables it, so blocks must end in reverse order.
    myWasEnabled = myMain->isEnabled();
    myMain->setEnabled(false);
    myMain->installEventFilter(this);
}

MainWindowBlock::~MainWindowBlock()
{
    if (myMain) {
        myMain->removeEventFilter(this);
        myMain->setEnabled(myWasEnabled);
    }
    std::vector<QPointer<QWidget>>& runs = quasiModalRuns();
    // Searched from the end and stopped at the first match, so each block removes at most one
    // entry, the innermost.
    for (auto it = runs.end(); it != runs.begin();)
        if (*--it == myDialog) {
            runs.erase(it);
            break;
        }
}

bool MainWindowBlock::eventFilter(QObject* watched, QEvent* event)
{
    // A main window enabled again during the run keeps its activation, and a hidden or disabled
    // dialog does not claim it.
    if (event->type() == QEvent::WindowActivate && watched == myMain && !myMain->isEnabled() && myDialog &&
        myDialog->isVisible() && myDialog->isEnabled()) {
        // Later, so that the desktop's activation of the main window has ended.
        QTimer::singleShot(0, myDialog, [dialog = myDialog] {
            // Asked again, since the dialog may have closed or been disabled before the timer
            // fired.
            if (dialog && dialog->isVisible() && dialog->isEnabled()) {
                dialog->raise();
                dialog->activateWindow();
            }
        });
    }
    return false;
}

QWidget* quasiModalWindow()
{
    const std::vector<QPointer<QWidget>>& runs = quasiModalRuns();
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

int runQuasiModalLoop(QDialog& dialog)
{
    QEventLoop loop;
    // Tied to finished, which hiding alone does not emit, so a dialog may hide for a while and
    // keep its loop.
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    // A dialog that ended while it was shown has no loop to run.
    if (dialog.isVisible())
        loop.exec(QEventLoop::DialogExec);
    return dialog.result();
}

DialogButtonRow addDialogButtonRow(QBoxLayout* layout, const char* acceptText, const char* rejectText,
                                   std::function<unsigned()> helpContext)
{
    DialogButtonRow row = makeRow(acceptText, rejectText, std::move(helpContext));
    layout->addWidget(row.box);
    return row;
}

DialogButtonRow placeDialogButtonRow(QWidget* dialog, int x, int y, int buttonWidth, int buttonHeight,
                                     int gap, const char* acceptText, const char* rejectText,
                                     std::function<unsigned()> helpContext)
{
    DialogButtonRow row = makeRow(acceptText, rejectText, std::move(helpContext));
    row.box->setParent(dialog);
    row.box->layout()->setContentsMargins(0, 0, 0, 0);
    row.box->layout()->setSpacing(gap);
    int n = 0;
    for (QPushButton* b : {row.accept, row.reject, row.help})
        if (b) {
            b->setFixedSize(buttonWidth, buttonHeight);
            ++n;
        }
    // Exactly the width of the buttons and gaps, so the stretch gets no room and the first button
    // stays at x: three buttons of 75 with gap 6 give 237.
    row.box->setGeometry(x, y, n * buttonWidth + (n - 1) * gap, buttonHeight);
    return row;
}

} // namespace vemo
