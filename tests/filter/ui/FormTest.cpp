// The design form through its widgets: validation colours, the message line, the buttons, the handlers.
#include "FilterUiFixture.h"

#include "foundation/core/StrFormat.h"

#include <algorithm>
#include <cmath>

namespace {

const QColor kRed(255, 0, 0), kWhite(255, 255, 255), kYellowField(255, 242, 0);

} // namespace

TEST_F(FilterUi, InputChecksColourTheFieldsAndStopThePlot)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, std::string>> inputs;
        std::vector<int> marked;
        const char* message;
    };
    std::vector<Case> cases = {
        {"gain 12", {{1019, "12"}}, {1019}, "INPUT PARAMETER OUT OF RANGE - UNABLE TO PLOT"},
        {"attenuation 8 below ripple 9",
         {{1016, "9"}, {1021, "8"}},
         {1016, 1021},
         "PARAMETER CONFLICT - UNABLE TO PLOT"},
        // Attenuation 3 is below its own range: the range check marks it alone.
        {"ripple 3 and attenuation 3",
         {{1021, "3"}},
         {1021},
         "INPUT PARAMETER OUT OF RANGE - UNABLE TO PLOT"},
        {"corner 2 above stop 1",
         {{1038, "2"}, {1036, "1"}},
         {1038, 1036},
         "PARAMETER CONFLICT - UNABLE TO PLOT"},
        {"text that is no number", {{1019, "abc"}}, {1019}, "INPUT PARAMETER OUT OF RANGE - UNABLE TO PLOT"},
        {"master clock 0", {{1023, "0"}}, {1023}, "INPUT PARAMETER OUT OF RANGE - UNABLE TO PLOT"},
        {"gain nan", {{1019, "nan"}}, {1019}, "INPUT PARAMETER OUT OF RANGE - UNABLE TO PLOT"},
        {"corner inf", {{1038, "inf"}}, {1038}, "INPUT PARAMETER OUT OF RANGE - UNABLE TO PLOT"},
    };
    for (const Case& c : cases) {
        newDesign(); // a new design for each case
        for (const auto& [id, value] : c.inputs)
            type(id, value);
        for (int id : {1016, 1019, 1021, 1038, 1036, 1023}) {
            bool listed = std::find(c.marked.begin(), c.marked.end(), id) != c.marked.end();
            EXPECT_EQ(background(id), listed ? kRed : kWhite) << c.name << " field " << id;
            if (listed) {
                QImage img = edit(id)->grab().toImage();
                bool yellowText = false;
                for (int x = 0; x < img.width(); ++x)
                    for (int y = 0; y < img.height(); ++y) {
                        QColor p = img.pixelColor(x, y);
                        if (p.red() > 200 && p.green() > 200 && p.blue() < 80)
                            yellowText = true;
                    }
                EXPECT_TRUE(yellowText) << c.name << " field " << id << " has yellow text";
            }
        }
        EXPECT_EQ(messageLine(), c.message) << c.name;
        EXPECT_FALSE(button(1048)->isEnabled()) << c.name;
        EXPECT_FALSE(button(1020)->isEnabled()) << c.name;
        EXPECT_EQ(text(1026), "") << c.name << ": the Poles boxes are emptied";
    }
    // Gain 5 after gain 12 restores everything.
    newDesign();
    type(1019, "12");
    type(1019, "5");
    EXPECT_EQ(background(1019), kWhite);
    EXPECT_EQ(messageLine(), "");
    EXPECT_TRUE(button(1048)->isEnabled());
    EXPECT_TRUE(button(1020)->isEnabled());
    EXPECT_EQ(text(1026), "5");
    EXPECT_EQ(text(1047), "1!");
}

TEST_F(FilterUi, TypeAndApproximationHandlers)
{
    // Band-pass with the defaults exchanges corner and stop texts, which pass the band-pass checks.
    click(radio(1002));
    EXPECT_EQ(text(1038), "2.0");
    EXPECT_EQ(text(1040), "10.0");
    EXPECT_EQ(text(1036), "1.0");
    EXPECT_EQ(text(1032), "20.0");
    EXPECT_EQ(form->ParameterError, 0);
    EXPECT_TRUE(edit(1040)->isEnabled());
    click(radio(1000));
    EXPECT_EQ(text(1038), "1.0");
    EXPECT_FALSE(edit(1040)->isEnabled());

    // Bessel while band-stop is chosen: low-pass, and the band types are disabled.
    click(radio(1003));
    click(radio(1009));
    EXPECT_TRUE(radio(1000)->isChecked());
    EXPECT_FALSE(radio(1002)->isEnabled());
    EXPECT_FALSE(radio(1003)->isEnabled());
    EXPECT_EQ(messageLine(), "! = Bessel is limited to 8 poles ");
    click(radio(1004));
    EXPECT_TRUE(radio(1003)->isEnabled());

    // High-pass enables the high fields only.
    click(radio(1001));
    EXPECT_TRUE(edit(1040)->isEnabled());
    EXPECT_FALSE(edit(1038)->isEnabled());
}

TEST_F(FilterUi, PlotBoxesExcludeEachOther)
{
    click(check(1041));
    EXPECT_FALSE(check(1010)->isChecked());
    EXPECT_EQ(form->MagnitudeInDb, 0);
    click(check(1010));
    EXPECT_FALSE(check(1041)->isChecked());
    EXPECT_EQ(form->MagnitudeInDb, 1);
    click(check(1017));
    click(check(1012));
    click(check(1011));
    EXPECT_TRUE(check(1011)->isChecked());
    EXPECT_FALSE(check(1017)->isChecked());
    EXPECT_FALSE(check(1012)->isChecked());
    EXPECT_TRUE(frame->IsModified());
}

TEST_F(FilterUi, CamClockChangesMarkModifiedFromHalfAKilohertz)
{
    click(check(1065));
    frame->SetModifiedFlag(false);
    double base = std::stod(text(1015));
    type(1015, vemo::strFormat("%g", base + 0.4));
    EXPECT_FALSE(frame->IsModified()) << "0.4 kHz";
    EXPECT_EQ(background(1015), kYellowField) << "the override paints the field yellow";
    type(1015, vemo::strFormat("%g", base + 1.0));
    EXPECT_TRUE(frame->IsModified()) << "0.6 kHz";
}

// The CAM clock field shows a newly computed clock at once, also while it has the focus, unless the
// user has typed into it since it took the focus or the override is on.
TEST_F(FilterUi, CamClockFieldFollowsTheMasterClockWhileFocused)
{
    QLineEdit* master = edit(1023);
    QLineEdit* cam = edit(1015);
    auto typeMasterAndTab = [&](const char* value) {
        QTest::mouseClick(master, Qt::LeftButton);
        QTest::keyClick(master, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(master, value);
        QTest::keyClick(master, Qt::Key_Tab);
        settle();
        ASSERT_TRUE(cam->hasFocus()) << "Tab leads from the master clock to the CAM clock";
    };

    // A low-pass corner of 0.239 kHz: 11.976 kHz from the 16 MHz master clock, 12 from 3 MHz.
    type(1038, "0.239");
    type(1036, "0.478");
    ASSERT_EQ(text(1015), "11.976");
    typeMasterAndTab("3000");
    EXPECT_EQ(text(1015), "12");

    // Typed into while focused: Enter recomputes, the field keeps what the user typed until it is left.
    QTest::keyClick(cam, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cam, "20");
    QTest::keyClick(cam, Qt::Key_Return);
    settle();
    EXPECT_TRUE(cam->hasFocus());
    EXPECT_EQ(text(1015), "20");
    QTest::mouseClick(master, Qt::LeftButton);
    settle();
    EXPECT_EQ(text(1015), "12") << "once left, the field shows the computed clock";

    // Typing that left the text as computed: the field is left unchanged; once focused again, that
    // typing no longer holds it.
    QTest::mouseClick(cam, Qt::LeftButton);
    QTest::keyClick(cam, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cam, "12");
    QTest::keyClick(cam, Qt::Key_Return);
    settle();
    typeMasterAndTab("16000");
    EXPECT_EQ(text(1015), "11.976");

    // With the override on, the field keeps the user's clock.
    click(check(1065));
    typeMasterAndTab("3000");
    EXPECT_EQ(text(1015), "11.976");
}

TEST_F(FilterUi, ClockWarningOncePerExcursion)
{
    type(1036, "200");
    type(1038, "100");
    settle();
    int warnings = 0;
    for (const std::string& b : boxes)
        warnings += b.find("exceeds the maximum recommended limit of 4Mhz") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(text(1015), "4000");
    EXPECT_EQ(background(1015), kYellowField);
    form->Plot()->repaint();
    type(1019, "1");
    settle();
    warnings = 0;
    for (const std::string& b : boxes)
        warnings += b.find("exceeds the maximum recommended limit of 4Mhz") != std::string::npos;
    EXPECT_EQ(warnings, 1) << "no second warning while the clock stays clamped";
}

TEST_F(FilterUi, PreferencesAndRangeMenus)
{
    struct Chip
    {
        int command, index;
    };
    for (Chip c : {Chip{137, 0}, Chip{138, 1}, Chip{141, 3}, Chip{140, 2}}) {
        trigger(c.command);
        EXPECT_EQ(form->TargetChip, c.index) << c.command;
    }
    trigger(32785);
    EXPECT_EQ(form->ExistingDesignWarning, 0);
    trigger(32785);
    EXPECT_EQ(form->ExistingDesignWarning, 1);

    for (int n : {1, 7, 3}) {
        trigger(32775 + n);
        EXPECT_EQ(form->design.Decades, n);
        EXPECT_EQ(form->design.Response.PointCount, 108 * n + 4) << n << " decades";
    }
    // While an input is in error the decade commands do not recompute.
    type(1019, "12");
    trigger(32781);
    EXPECT_EQ(form->design.Decades, 6);
    EXPECT_EQ(form->design.Response.PointCount, 108 * 3 + 4);
}

TEST_F(FilterUi, SmallSignalAndMaxInput)
{
    click(check(1042));
    EXPECT_EQ(text(1058), "");
    EXPECT_TRUE(frame->IsModified());
    click(check(1042));
    EXPECT_EQ(text(1058), "4.00");
    EXPECT_FALSE(edit(1058)->isVisible()) << "Max Input V is carried, not offered";
}
