// The display manager: scheme selection, observers told once and in order, colour adjustment.
#include "statedriven/McuDisplayManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Recorders share one log by reference, so the log shows both who was told and in which order. It
// must outlive them.
struct Recorder : McuDisplayObserver
{
    Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void OnDisplayChanged() override { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
};

} // namespace

TEST(McuDisplayManagerTest, SchemesAndTheirColours)
{
    McuDisplayManager m;
    // A new manager starts in scheme 2.
    EXPECT_EQ(m.GetScheme(), 2);
    EXPECT_EQ(m.GetColor(3), 0x141428u);
    EXPECT_EQ(m.GetFont(1).faceName, "Tahoma");
    m.SetScheme(0, false);
    EXPECT_EQ(m.GetColor(3), 0x502828u);
    EXPECT_EQ(m.GetColor(9), 0x282850u);
    EXPECT_EQ(m.GetFont(1).faceName, "Times New Roman");
    EXPECT_EQ(m.GetFont(1).weight, 400);
    m.SetScheme(1, false);
    EXPECT_EQ(m.GetColor(1), 0x003C00u);
    // Both 7 and -1 lie outside the schemes and end on 2. Coming from scheme 1, the first call
    // shows that the old scheme is not simply kept.
    m.SetScheme(7, false);
    EXPECT_EQ(m.GetScheme(), 2);
    m.SetScheme(-1, false);
    EXPECT_EQ(m.GetScheme(), 2);
    // RGB(40, 40, 80): the lowest byte is red.
    EXPECT_EQ(McuQColor(0x502828), QColor(40, 40, 80));
}

TEST(McuDisplayManagerTest, ObserversAreToldOnceEachHeadFirstAndOnlyOnAChange)
{
    std::vector<std::string> log;
    Recorder a(log, "a"), b(log, "b"), stranger(log, "x");
    McuDisplayManager m;
    m.AddObserver(&a);
    m.AddObserver(&b);
    // The second registration of a must have no effect: the log later holds "a" once. Removing the
    // stranger, which was never added, must do no harm either.
    m.AddObserver(&a);
    m.RemoveObserver(&stranger);
    m.SetScheme(2, true); // already current
    EXPECT_TRUE(log.empty());
    m.SetScheme(0, false); // a change without notify
    EXPECT_TRUE(log.empty());
    m.SetScheme(1, true);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    m.RemoveObserver(&a);
    log.clear();
    // A direct call tells the observers without any scheme change.
    m.NotifyObservers();
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

TEST(McuDisplayManagerTest, AdjustColorClampsEachChannel)
{
    // 0xFA is 250, and 250 + 125 = 375 is cut to 255. In the next check 48, 32 and 16 less 32 give
    // 16, 0 and -16, and the last is raised to 0.
    EXPECT_EQ(McuDisplayManager::AdjustColor(0xFAFAFA, 125), 0xFFFFFFu);
    EXPECT_EQ(McuDisplayManager::AdjustColor(gdi::RGB(48, 32, 16), -32), gdi::RGB(16, 0, 0));
    // The top byte stays zero.
    EXPECT_EQ(McuDisplayManager::AdjustColor(0xFF000000u | gdi::RGB(1, 2, 3), 1), gdi::RGB(2, 3, 4));
}

TEST(McuDisplayManagerTest, SetDefaultsTurnsTheFlagsOnAndKeepsTheScheme)
{
    McuDisplayManager m;
    // Scheme 1 is not the starting scheme, so a reset to 2 would be noticed.
    m.SetScheme(1, false);
    m.ShowArguments = m.ShowBoldFace = m.ShowDescription = m.HighlightParams = m.OnlyShowProgrammable = false;
    m.SetDefaults();
    EXPECT_TRUE(m.ShowArguments && m.ShowBoldFace && m.ShowDescription && m.HighlightParams &&
                m.OnlyShowProgrammable);
    EXPECT_EQ(m.GetScheme(), 1);
}
