#pragma once
// The table over every modal dialog class of a program: on the offscreen platform a dialog without a
// driver is cancelled at once, a driver that leaves it open has it cancelled, and a driver that clicks
// its accept button ends it as accepted. A dialog that ran a loop of its own instead would wait for an
// answer nobody gives: the row's guard closes it and the row fails. A row with steps before an Escape
// also runs them and presses Escape once on the dialog's focus: that one key ends it as cancelled.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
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
    std::string name;
    std::function<int(ModalAnswer, bool& clicked)> run;
    int cancelled;
    int accepted;
    bool escapes = false; // the row is also run with the Escaped answer
};

template <class D>
ModalDialogRow modalRow(std::string name, std::function<int()> open,
                        std::function<QAbstractButton*(D&)> acceptButton, int cancelled,
                        int accepted = QDialog::Accepted, std::function<void(D&)> beforeEscape = {})
{
    auto run = [open, acceptButton, beforeEscape](ModalAnswer answer, bool& clicked) {
        typename D::Driver driver;
        if (answer == ModalAnswer::LeftOpen)
            driver = [](D&) {};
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
            const int result = r.run(answer, clicked);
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
