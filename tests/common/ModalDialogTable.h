#pragma once
// The table over every modal dialog class of a program: on the offscreen platform a dialog without a
// driver is cancelled at once, a driver that leaves it open has it cancelled, and a driver that clicks
// its accept button ends it as accepted. A dialog that ran a loop of its own instead would wait for an
// answer nobody gives: the row's guard closes it and the row fails. A row with steps before an Escape
// also runs them and presses Escape once on the dialog's focus: that one key ends it as cancelled.
// The driver that leaves it open first looks at it as the user sees it (lookAtDialog).
#include "DialogLayoutChecks.h"
#include "foundation/ModalDialog.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vemo::test {

enum class ModalAnswer { NoDriver, LeftOpen, Accepted, Escaped };

// One dialog class: how it is opened (its own DoModal or run entry), which button accepts it, and the
// results its cancelling and its accepting give.
struct ModalDialogRow
{
    using Look = std::function<void(QDialog&)>;
    std::string name;
    // The look runs on the dialog that the LeftOpen answer leaves open.
    std::function<int(ModalAnswer, bool& clicked, const Look& look)> run;
    int cancelled;
    int accepted;
    bool escapes = false;    // the row is also run with the Escaped answer
    bool fixedSize = false;  // the dialog keeps its size when it is made wider
    bool quasiModal = false; // the dialog is not modal to the toolkit; the main window is disabled

    ModalDialogRow&& withFixedSize() &&
    {
        fixedSize = true;
        return std::move(*this);
    }
    ModalDialogRow&& asQuasiModal() &&
    {
        quasiModal = true;
        return std::move(*this);
    }
};

template <class D>
ModalDialogRow modalRow(std::string name, std::function<int()> open,
                        std::function<QAbstractButton*(D&)> acceptButton, int cancelled,
                        int accepted = QDialog::Accepted, std::function<void(D&)> beforeEscape = {})
{
    auto run = [open, acceptButton, beforeEscape](ModalAnswer answer, bool& clicked,
                                                  const ModalDialogRow::Look& look) {
        typename D::Driver driver;
        if (answer == ModalAnswer::LeftOpen)
            driver = [&look](D& d) { look(d); };
        if (answer == ModalAnswer::Accepted)
            driver = [&clicked, acceptButton](D& d) {
                QAbstractButton* button = acceptButton(d);
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
                clicked = true;
            };
        if (answer == ModalAnswer::Escaped)
            driver = [&clicked, beforeEscape](D& d) {
                beforeEscape(d);
                QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
                clicked = !d.isVisible();
            };
        const typename D::Driver before = D::SetDriver(driver);
        const int result = open();
        D::SetDriver(before);
        return result;
    };
    return {std::move(name), run, cancelled, accepted, bool(beforeEscape)};
}

// A top-level dialog on the screen, null when none.
inline QDialog* visibleDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// A dialog still open after ten seconds is one that waits in a loop: the guard closes it and notes that
// it had to, one each time it fires, the innermost modal one first, else any dialog on the screen (a
// loop that is not modal to the toolkit).
class ModalLoopGuard
{
public:
    ModalLoopGuard()
    {
        myTimer.setInterval(10000);
        QObject::connect(&myTimer, &QTimer::timeout, [this] {
            myFired = true;
            if (QWidget* w = QApplication::activeModalWidget()) {
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->done(QDialog::Rejected);
                else
                    w->close();
                return;
            }
            if (QDialog* d = visibleDialog())
                d->done(QDialog::Rejected);
        });
        myTimer.start();
    }
    bool Fired() const { return myFired; }

private:
    QTimer myTimer;
    bool myFired = false;
};

// A message box raised from a shown window by the program's message hook: it belongs to the window,
// and once it is closed the window has the focus again (and is the modal one again, when it is modal).
inline void checkMessageBoxReturns(QWidget& window, const std::string& name, bool modal)
{
    const vemo::MessageHook hook = vemo::setMessageHook({});
    vemo::installMessageBoxHook();
    const VMMsgBox::AutoAnswer answer = VMMsgBox::SetAutoAnswer({});
    const bool wasModal = VMMsgBox::SetModalWithoutScreen(true);
    QPointer<QWidget> owner;
    bool shown = false;
    // The box's own loop answers it; the timer goes with this scope when no box came.
    QTimer answerer;
    answerer.setSingleShot(true);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<VMMsgBox*>(w); box && box->isVisible()) {
                shown = QApplication::activeModalWidget() == box;
                owner = box->parentWidget();
                box->PressButton(VMMsgBox::kButtonIds[3]);
            }
    });
    answerer.start(0);
    vemo::showMessage(vemo::MessageKind::Information, "A message from the window.", "Look");
    VMMsgBox::SetModalWithoutScreen(wasModal);
    VMMsgBox::SetAutoAnswer(answer);
    vemo::setMessageHook(hook);
    EXPECT_TRUE(shown) << name << ": the message box was not the modal window";
    EXPECT_EQ(owner.data(), &window) << name << ": the message box belongs to "
                                     << (owner ? widgetName(owner) : std::string("no window"));
    if (modal) {
        EXPECT_EQ(QApplication::activeModalWidget(), &window) << name << ": not the modal window after the box";
    }
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &window)
        << name << ": the active window after the box is "
        << (QApplication::activeWindow() ? widgetName(QApplication::activeWindow()) : std::string("none"));
}

// A shown window's layout at its opening size, 200 px wider and at its smallest size; a window of a
// fixed size keeps it.
inline void checkLayoutAtEachSize(QWidget& w, const std::string& name, bool fixedSize)
{
    std::vector<std::string> faults = layoutFaults(&w);
    EXPECT_TRUE(faults.empty()) << name << " at its opening size " << w.width() << "x" << w.height()
                                << joined(faults);
    const QSize opening = w.size();
    w.resize(opening.width() + 200, opening.height());
    QApplication::processEvents();
    if (fixedSize) {
        EXPECT_EQ(w.size(), opening) << name << " was made wider";
        return;
    }
    EXPECT_EQ(w.width(), opening.width() + 200) << name << " could not be made wider";
    faults = layoutFaults(&w);
    EXPECT_TRUE(faults.empty()) << name << " 200 px wider" << joined(faults);
    w.resize(1, 1);
    QApplication::processEvents();
    faults = layoutFaults(&w, false);
    EXPECT_TRUE(faults.empty()) << name << " at its smallest size " << w.width() << "x" << w.height()
                                << joined(faults);
    w.resize(opening);
    QApplication::processEvents();
}

// A shown dialog as the user sees it: its layout at each size, and a message box raised from it.
inline void lookAtDialog(QDialog& d, const ModalDialogRow& row)
{
    ASSERT_TRUE(d.isVisible()) << row.name;
    checkLayoutAtEachSize(d, row.name, row.fixedSize);
    checkMessageBoxReturns(d, row.name, !row.quasiModal);
    if (QWidget* main = vemo::programMainWindow(); main && row.quasiModal) {
        EXPECT_FALSE(main->isEnabled()) << row.name << ": the main window took input after the box";
    }
}

// A window that is not modal (a sheet, an instrument) as the user sees it: active, its layout at each
// size, and a message box raised from it.
inline void lookAtWindow(QWidget& w, const std::string& name, bool fixedSize = false)
{
    ASSERT_TRUE(w.isVisible()) << name;
    w.activateWindow();
    QApplication::processEvents();
    checkLayoutAtEachSize(w, name, fixedSize);
    checkMessageBoxReturns(w, name, false);
}

// A message box as the user sees it, looked at while its own loop runs: its layout, at its fixed size.
inline void lookAtMessageBox(const std::string& name, const std::function<void()>& show)
{
    const VMMsgBox::AutoAnswer answer = VMMsgBox::SetAutoAnswer({});
    const bool wasModal = VMMsgBox::SetModalWithoutScreen(true);
    bool looked = false;
    QTimer answerer;
    answerer.setSingleShot(true);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<VMMsgBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        looked = true;
        checkLayoutAtEachSize(*box, name, true);
        for (int position = 3; position >= 0; --position)
            if (box->Button(position)->isVisible() && box->Button(position)->text() != "Help") {
                box->PressButton(VMMsgBox::kButtonIds[size_t(position)]);
                break;
            }
    });
    answerer.start(0);
    show();
    VMMsgBox::SetModalWithoutScreen(wasModal);
    VMMsgBox::SetAutoAnswer(answer);
    EXPECT_TRUE(looked) << name << ": no box was shown";
}

// Every row with each answer.
inline void runModalDialogTable(const std::vector<ModalDialogRow>& rows)
{
    for (const ModalDialogRow& r : rows)
        for (ModalAnswer answer :
             {ModalAnswer::NoDriver, ModalAnswer::LeftOpen, ModalAnswer::Accepted, ModalAnswer::Escaped}) {
            if (answer == ModalAnswer::Escaped && !r.escapes)
                continue;
            const char* how = answer == ModalAnswer::NoDriver   ? "no driver"
                              : answer == ModalAnswer::LeftOpen ? "left open"
                              : answer == ModalAnswer::Accepted ? "accepted"
                                                                : "one Escape";
            bool clicked = false;
            ModalLoopGuard guard;
            const int result = r.run(answer, clicked, [&r](QDialog& d) { lookAtDialog(d, r); });
            EXPECT_FALSE(guard.Fired()) << r.name << ", " << how << ": the dialog waited in a loop of its own";
            EXPECT_EQ(result, answer == ModalAnswer::Accepted ? r.accepted : r.cancelled) << r.name << ", " << how;
            if (answer == ModalAnswer::Accepted || answer == ModalAnswer::Escaped) {
                EXPECT_TRUE(clicked) << r.name << ", " << how;
            }
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << r.name << ", " << how;
            EXPECT_EQ(visibleDialog(), nullptr) << r.name << ", " << how;
        }
}

} // namespace vemo::test
