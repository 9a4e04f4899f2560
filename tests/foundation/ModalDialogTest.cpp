// The modal dialog base: each dialog class has its own test driver, and the OK/Cancel/Help row keeps
// its order on every desktop, with Help calling the sheet host's help at the dialog's context.
#include "foundation/ModalDialog.h"
#include "foundation/SheetHost.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <vector>

namespace {

class FirstDialog : public ModalDialog<FirstDialog>
{
public:
    int DoModal() { return RunModalLoop(); }
};

class SecondDialog : public ModalDialog<SecondDialog>
{
public:
    int DoModal() { return RunModalLoop(); }
};

class QuasiDialog : public ModalDialog<QuasiDialog>
{
public:
    int DoModal() { return RunQuasiModalLoop(); }
};

// A desktop whose dialogs put Help first and Cancel before OK.
class DesktopOrder : public QProxyStyle
{
public:
    DesktopOrder(QStyle* base, int layout) : QProxyStyle(base), myLayout(layout) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return myLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int myLayout;
};

struct HelpHost : vemo::SheetHost
{
    std::vector<unsigned> contexts;
    bool ShowHelpContext(unsigned context) override
    {
        contexts.push_back(context);
        return true;
    }
};

} // namespace

TEST(ModalDialog, EachDialogClassHasItsOwnDriver)
{
    int firstRuns = 0;
    FirstDialog::SetDriver([&](FirstDialog& d) {
        ++firstRuns;
        d.accept();
    });
    FirstDialog first;
    SecondDialog second;
    EXPECT_EQ(first.DoModal(), QDialog::Accepted);
    // Without a driver of its own the dialog is cancelled at once on the offscreen platform.
    EXPECT_EQ(second.DoModal(), QDialog::Rejected);
    EXPECT_EQ(firstRuns, 1);
    // A driver that leaves the dialog open has it cancelled; SetDriver hands back the one before.
    const FirstDialog::Driver previous = FirstDialog::SetDriver([](FirstDialog&) {});
    EXPECT_TRUE(previous);
    EXPECT_EQ(first.DoModal(), QDialog::Rejected);
    EXPECT_EQ(firstRuns, 1);
    FirstDialog::SetDriver(nullptr);
}

// A quasi-modal run is not modal to the toolkit: the main window is disabled for the run instead, and
// left at its end as it was at its start, whatever the dialog did with it meanwhile. Its driver and its rule without a
// screen are those of the modal run.
TEST(ModalDialog, AQuasiModalRunDisablesTheMainWindowInsteadOfBeingModal)
{
    QMainWindow main;
    main.show();
    struct Seen
    {
        bool mainEnabled = true, modal = true;
    };
    std::vector<Seen> seen;
    QuasiDialog::SetDriver([&](QuasiDialog& d) {
        seen.push_back({main.isEnabled(), d.isModal()});
        // The dialog may hand the main window the mouse for a while.
        main.setEnabled(true);
        d.done(7);
    });
    QuasiDialog dialog;
    for (bool enabledBefore : {true, false}) {
        main.setEnabled(enabledBefore);
        EXPECT_EQ(dialog.DoModal(), 7);
        EXPECT_EQ(main.isEnabled(), enabledBefore);
    }
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.mainEnabled);
        EXPECT_FALSE(s.modal);
    }

    // Without a driver or a screen it is cancelled at once and leaves the main window alone.
    QuasiDialog::SetDriver(nullptr);
    main.setEnabled(true);
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    EXPECT_TRUE(main.isEnabled());

    // Its own loop, where real loops are asked for: the main window stays usable to other code.
    const bool loops = vemo::setModalLoopsWithoutScreen(true);
    bool mainDisabledInLoop = false;
    QTimer::singleShot(0, [&] {
        mainDisabledInLoop = !main.isEnabled() && dialog.isVisible() && !QApplication::activeModalWidget();
        dialog.done(QDialog::Accepted);
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    vemo::setModalLoopsWithoutScreen(loops);
    EXPECT_TRUE(mainDisabledInLoop);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(dialog.isVisible());
}

// A click on the disabled main window (the desktop activates it) brings the running quasi-modal dialog
// back to the front with the focus; while the dialog has handed the main window the mouse, the main
// window keeps the activation.
TEST(ModalDialog, TheDisabledMainWindowHandsItsActivationToTheQuasiModalDialog)
{
    QMainWindow main;
    main.show();
    bool backToTheDialog = false, keptWhileHandedOver = false;
    QuasiDialog::SetDriver([&](QuasiDialog& d) {
        main.activateWindow();
        QTest::qWait(50);
        backToTheDialog = QApplication::activeWindow() == &d;
        d.setEnabled(false);
        main.setEnabled(true);
        main.activateWindow();
        QTest::qWait(50);
        keptWhileHandedOver = QApplication::activeWindow() == &main;
        d.setEnabled(true);
        d.done(QDialog::Accepted);
    });
    QuasiDialog dialog;
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    QuasiDialog::SetDriver(nullptr);
    EXPECT_TRUE(backToTheDialog);
    EXPECT_TRUE(keptWhileHandedOver);
}

TEST(ModalDialog, ButtonRowKeepsItsOrderOnEveryDesktop)
{
    HelpHost host;
    vemo::SheetHost* before = vemo::setSheetHost(&host);
    for (int layout : {int(QDialogButtonBox::WinLayout), int(QDialogButtonBox::GnomeLayout),
                       int(QDialogButtonBox::KdeLayout), int(QDialogButtonBox::MacLayout)}) {
        const QString appStyle = QApplication::style()->name();
        // The application owns its style from here on.
        QApplication::setStyle(new DesktopOrder(QStyleFactory::create(appStyle), layout));
        {
            QDialog dialog;
            auto* column = new QVBoxLayout(&dialog);
            const vemo::DialogButtonRow row =
                vemo::addDialogButtonRow(column, "OK", "Cancel", [] { return 0x20000u + 105; });
            dialog.resize(400, 80);
            dialog.show();
            ASSERT_TRUE(row.accept && row.reject && row.help) << layout;
            EXPECT_EQ(row.accept->text(), "OK");
            EXPECT_EQ(row.reject->text(), "Cancel");
            EXPECT_EQ(row.help->text(), "Help");
            EXPECT_LT(row.accept->x(), row.reject->x()) << layout;
            EXPECT_LT(row.reject->x(), row.help->x()) << layout;
            EXPECT_TRUE(row.accept->isDefault()) << layout;
            QTest::mouseClick(row.help, Qt::LeftButton);
        }
        QApplication::setStyle(appStyle);
    }
    EXPECT_EQ(host.contexts, std::vector<unsigned>(4, 0x20000u + 105));
    vemo::setSheetHost(before);
}

TEST(ModalDialog, PlacedRowKeepsTheGivenPlaces)
{
    QDialog dialog;
    dialog.setFixedSize(300, 170);
    const vemo::DialogButtonRow row = vemo::placeDialogButtonRow(&dialog, 14, 130, 90, 26, 2, "OK", "Cancel");
    dialog.show();
    EXPECT_EQ(row.help, nullptr);
    EXPECT_EQ(row.accept->mapTo(&dialog, QPoint(0, 0)), QPoint(14, 130));
    EXPECT_EQ(row.reject->mapTo(&dialog, QPoint(0, 0)), QPoint(106, 130));
    EXPECT_EQ(row.reject->size(), QSize(90, 26));
}
