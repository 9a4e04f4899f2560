// The modal dialog base: each dialog class has its own test driver, and the OK/Cancel/Help row keeps
// its order on every desktop, with Help calling the sheet host's help at the dialog's context.
#include "foundation/ModalDialog.h"
#include "foundation/SheetHost.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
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
