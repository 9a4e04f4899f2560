// The document's modified flag keeps a visible version check sheet in step with the design.
#include "TestFolders.h"
#include "app/VEMODoc.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/ui/CheckSheet.h"
#include "foundation/Singleton.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CheckSheetRefresh, EverySettingOrClearingOfTheModifiedFlagRefillsTheSheet)
{
    QTemporaryDir dir;
    // The registry is pointed at a file in the temporary folder before the document is made, so
    // settings land there.
    vemo::setRegistryFile(dir.path().toStdString() + "/VEMO.conf");
    CVEMODoc doc;
    doc.SetModifiedFlag(true); // no sheet yet: nothing is made
    EXPECT_FALSE(Singleton<CheckSheet>::Exists());

    // The Exists() check has to stand before this line, which asks for the sheet itself.
    CheckSheet* sheet = Singleton<CheckSheet>::Instance();
    sheet->ShowSheet();
    CAMVersion_ListCtrl& list = *sheet->GetWindow()->Tabs()->CamPage()->List();
    EXPECT_EQ(list.GetItemCount(), 0);
    auto* cam = new CAMg("test");
    cam->SetUserVisibleInstanceName("Gain1");
    Singleton<CAMManager>::Instance()->AddCAM(cam);
    doc.SetModifiedFlag(true);
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), "Gain1");
    Singleton<CAMManager>::Instance()->DeleteCAM(cam);
    // The CAM is deleted before the flag is cleared, so a clearing that did not refill the list
    // would still show the Gain1 row.
    doc.SetModifiedFlag(false);
    EXPECT_EQ(list.GetItemCount(), 0);

    sheet->prepareForExit();
    vemo::setRegistryFile("");
}
