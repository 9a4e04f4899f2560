// A new or opened design starts C-code generation afresh: no identifier, mark or option of the last.
#include "ViewFixture.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuFileCodeOptions.h"
#include "mcucode/McuNameChecker.h"

using viewtest::ViewFixture;

// The state under test sits in singletons, so it outlives a document unless opening one clears it.
// The first half moves each piece away from its fresh value; the second half opens another design
// and reads the pieces back.
TEST_F(ViewFixture, OpeningASecondDesignLeavesNothingOfTheFirst)
{
    start();
    ASSERT_TRUE(
        frame->OpenDocumentFile(frame->GetDocument(), sampleCopy("OneChip.vmo")));
    ASSERT_FALSE(chips().empty());
    McuFileCodeOptions& options = *Singleton<McuFileCodeOptions>::Instance();
    McuNameChecker& names = *Singleton<McuNameChecker>::Instance();
    chip* first = chips().front();
    // Tests in the same process share this singleton, and a leftover "Gain" could change the
    // identifier asserted next.
    names.Reset();
    ASSERT_EQ(names.RegisterName("Gain", 0), "kp_Gain");
    options.SetPrefix("first_");
    options.SetCrc16Mode(1);
    options.SetReconfigSettings(first, true, 200, 50);
    options.SetClocksOn(first, true);
    Singleton<McuApiDataTypes>::Instance()->MarkUsed("Chip");
    Singleton<McuApiEnumerations>::Instance()->MarkUsed("SwitchState");

    ASSERT_TRUE(
        frame->OpenDocumentFile(frame->GetDocument(), sampleCopy("TwoChips.vmo")));
    EXPECT_EQ(options.GetPrefix(), "kp_");
    EXPECT_EQ(options.GetCrc16Mode(), 0);
    EXPECT_TRUE(options.GetReconfigSettingsMap().empty());
    // chips() now gives the second design's chips; the pointer first dates from the design just
    // replaced and is not used again.
    for (chip* c : chips())
        EXPECT_FALSE(options.IsClocksOn(c));
    // The checker holds a prefix of its own, read here apart from the one in the options.
    EXPECT_EQ(names.GetPrefix(), "kp_");
    EXPECT_EQ(names.GetName("Gain", 0), "<Not Found: Gain>");
    // The same name registers plainly again: nothing of the first design holds its identifier.
    EXPECT_EQ(names.RegisterName("Gain", 0), "kp_Gain");
    for (const McuApiDataType& t : Singleton<McuApiDataTypes>::Instance()->GetTable())
        EXPECT_FALSE(Singleton<McuApiDataTypes>::Instance()->IsUsed(t)) << t.name;
    for (const McuApiEnumType& t : Singleton<McuApiEnumerations>::Instance()->GetTable())
        EXPECT_FALSE(Singleton<McuApiEnumerations>::Instance()->IsUsed(t)) << t.name;
}
