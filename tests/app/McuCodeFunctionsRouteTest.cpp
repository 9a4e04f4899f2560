// The roads to the CAM C-code function dialogs: the Generate C Code dialog's "CAM Functions..." from
// the menu bar, a CAM dialog's "C Code..." button, and the CAM's own menu on the sheet.
#include "MenuBarKeys.h"
#include "ViewFixture.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/ui/CamDialog.h"
#include "chip/chip.h"
#include "platform/BCMenu.h"
#include "statedriven/ui/McuCodeView.h"
#include "statedriven/ui/McuModuleTree.h"
#include "statedriven/ui/McuSettingsDlg.h"
#include "statedriven/ui/McuWriteCodeDlg.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using viewtest::ViewFixture;

namespace {

// Walks from an outer window to a function dialog with real key strokes and mouse clicks. Each
// test first installs a driver callback for the dialogs it expects, then triggers the outermost
// step; a callback runs while its dialog is open, checks it, and presses the button that leads on
// or closes it. Flags captured by reference record that the innermost dialog was reached and are
// checked after the trigger returns, so a broken link in the chain fails the test even though the
// checks inside the callback never ran.
class CodeFunctionsRoute : public ViewFixture
{
protected:
    void TearDown() override
    {
        // The drivers are set through static functions and capture locals of the test by
        // reference. Left in place, they would point into a finished stack frame when a later test
        // opens the same dialog.
        McuWriteCodeDlg::SetDriver(nullptr);
        McuSettingsDlg::SetDriver(nullptr);
        McuModuleSettingsDlg::SetDriver(nullptr);
        CAM_Dialog::SetDriver(nullptr);
        ViewFixture::TearDown();
    }

    void clickMenu(const QString& title, const QString& item)
    {
        viewtest::chooseByKeys(frame->menuBar(), title, item);
    }
};

} // namespace

TEST_F(CodeFunctionsRoute, GenerateDialogOpensTheBrowser)
{
    start();
    view->CreateChip(0, 10, 10);
    // Creating the chip comes before this reset, so the IsModified check at the end reflects the
    // dialogs and not the setup.
    frame->GetDocument().SetModifiedFlag(false);
    bool browsed = false;
    McuSettingsDlg::SetDriver([&](McuSettingsDlg& d) {
        browsed = true;
        EXPECT_EQ(d.windowTitle(), "CAM C Code Functions");
        // The chip's input cells carry C functions: the first scheme lists them.
        EXPECT_NE(d.GetTree()->Dump().find("InputCell1"), std::string::npos) << d.GetTree()->Dump();
        QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    });
    McuWriteCodeDlg::SetDriver([&](McuWriteCodeDlg& d) {
        QTest::mouseClick(d.FunctionsButton(), Qt::LeftButton);
        QTest::mouseClick(d.CloseButton(), Qt::LeftButton);
    });
    clickMenu("&Dynamic Config.", "Algorithmic method...");
    EXPECT_TRUE(browsed);
    EXPECT_TRUE(frame->GetDocument().IsModified());
}

TEST_F(CodeFunctionsRoute, CamDialogOpensTheCamsFunctions)
{
    start();
    chip* c = view->CreateChip(0, 10, 10);
    CAMg* cam = placeCam(c, "Stage", 40, 40);
    bool shown = false;
    McuModuleSettingsDlg::SetDriver([&](McuModuleSettingsDlg& d) {
        shown = true;
        EXPECT_EQ(d.windowTitle(), "\"Stage\" C Code Functions");
        EXPECT_EQ(d.GetCodeView()->GetMessage(), "CAM contains no C Code");
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    CAM_Dialog::SetDriver([&](CAM_Dialog& d) {
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "C Code...")
                QTest::mouseClick(b, Qt::LeftButton);
        // The dialog left open is cancelled.
    });
    cam->DoModal();
    EXPECT_TRUE(shown);
    // No "cannot be set" message.
    for (const std::string& t : boxTexts)
        EXPECT_EQ(t.find("cannot be set"), std::string::npos) << t;
}

TEST_F(CodeFunctionsRoute, CamMenuOnTheSheetOpensTheCamsFunctions)
{
    start();
    chip* c = view->CreateChip(0, 10, 10);
    CAMg* cam = placeCam(c, "Stage", 40, 40);
    view->viewport()->repaint();
    // The menu the right click brings up is answered with its "C Code Functions" item.
    std::string items;
    const auto previous = BCMenu::SetTrackHook([&](BCMenu& menu) {
        // Searches depth first and calls itself for submenus, hence a std::function and not auto.
        // Zero means no match and lets the loop go on; a nonzero id ends the search at once. The
        // captions passed on the way collect in items for the failure message.
        std::function<int(QMenu*)> find = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                items += a->text().toStdString() + "|";
                if (a->menu()) {
                    if (const int id = find(a->menu()))
                        return id;
                } else if (QString(a->text()).remove('&') == "C Code Functions") {
                    return BCMenu::CommandIdOf(a);
                }
            }
            return 0;
        };
        return find(&menu);
    });
    bool shown = false;
    McuModuleSettingsDlg::SetDriver([&](McuModuleSettingsDlg& d) {
        shown = true;
        EXPECT_EQ(d.windowTitle(), "\"Stage\" C Code Functions");
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    // GetLocation is in logical sheet coordinates, while the mouse event needs viewport pixels.
    const POINT p = view->GetGrafUtil()->LogicalToDevice(cam->GetLocation(), true);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(p.x, p.y));
    // Pending events are handled while the hook is still installed, so a menu or command the click
    // has queued still gets its answer.
    QApplication::processEvents();
    BCMenu::SetTrackHook(previous);
    EXPECT_TRUE(shown) << items;
}
