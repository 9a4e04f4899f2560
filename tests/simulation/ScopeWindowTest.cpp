// The oscilloscope window: time base ranges and readouts, the rendered display with its four trace
// colours and the cursor, dragging a trace, resizing, and the close message.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "foundation/GrafUtil.h"
#include "simulation/ui/oScope.h"

namespace {

class Scope : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scope = std::make_unique<oScope>();
        scope->Show("Test");
        QApplication::processEvents();
        scope->ResizeDisplay(400, 240);
    }
    void TearDown() override { scope.reset(); }

    // n samples of a constant on a channel, at a 10 µs step.
    void fill(int channel, int n, double volts)
    {
        scope->SetSampleInterval(1e-5);
        for (int i = 0; i < n; ++i)
            scope->AddSample(channel, volts);
    }
    QRgb px(int x, int y) const { return scope->GetDisplayImage().pixel(x, y) & 0xFFFFFF; }
    static QRgb rgb(COLORREF c) { return gdi::toQColor(c).rgb() & 0xFFFFFF; }
    // Whether the colour stands within two rows of y at column x.
    bool colourNear(int x, int y, COLORREF c) const
    {
        for (int dy = -2; dy <= 2; ++dy)
            if (scope->GetDisplayImage().valid(x, y + dy) && px(x, y + dy) == rgb(c))
                return true;
        return false;
    }
    // The columns of a row that show the cursor colour.
    std::set<int> cursorColumns(int y) const
    {
        std::set<int> cols;
        for (int x = 0; x < scope->GetDisplayWidth(); ++x)
            if (px(x, y) == rgb(oScope::kCursorColor))
                cols.insert(x);
        return cols;
    }
    // Screen row of a voltage on a channel at its scale.
    int rowOf(int channel, double volts) const
    {
        const oScopeChannel& c = scope->GetChannel(channel);
        return RoundToInt(c.GetVerticalOffset() - volts * c.GetPixelsPerVolt());
    }

    std::unique_ptr<oScope> scope;
};

} // namespace

TEST(ScopeTables, TimeTexts)
{
    EXPECT_EQ(oScope::FormatTime(0.03), "  30.000 \xB5s");
    EXPECT_EQ(oScope::FormatTime(0.13), " 130.000 \xB5s");
    EXPECT_EQ(oScope::FormatTime(0.5), "   0.500 ms");
    EXPECT_EQ(oScope::FormatTime(499.0), " 499.000 ms");
    EXPECT_EQ(oScope::FormatTime(1500.0), "   1.500 s");
    EXPECT_EQ(oScope::ChannelColor(3), 0xFFFF66u); // light cyan
    EXPECT_EQ(oScope::ChannelColor(4), 0x33FFFFu); // yellow
    EXPECT_EQ(std::string(oScope::TimePerDivisionText(9)), " 10 \xB5s");
    EXPECT_EQ(std::string(oScope::VoltsPerDivisionText(9)), "1.0 V ");
}

TEST_F(Scope, StartsAsTheTemplateSays)
{
    EXPECT_TRUE(scope->IsVisible());
    EXPECT_EQ(scope->GetWindow()->windowTitle().toStdString(), "Oscilloscope - Test");
    EXPECT_EQ(scope->GetTimePerDivisionIndex(), 9);
    EXPECT_TRUE(scope->IsGridOn());
    EXPECT_FALSE(scope->IsCursorOn());
    EXPECT_EQ(scope->GetCursorX(), RoundToInt(5.0 * scope->GetHorizontalGridSpacing()));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_FALSE(scope->IsChannelEnabled(n));
        EXPECT_EQ(scope->GetVoltsPerDivisionIndex(n), 9);
        EXPECT_EQ(scope->GetChannel(n).GetColor(), oScope::ChannelColor(n));
        EXPECT_EQ(scope->GetChannel(n).GetCapacity(), std::size_t(2 * scope->GetDisplayWidth()));
    }
    EXPECT_EQ(scope->GetHorizontalGridSpacing(), RoundToInt(scope->GetDisplayWidth() * 0.1));
    EXPECT_EQ(scope->GetVerticalGridSpacing(), RoundToInt(scope->GetDisplayHeight() * 0.125));
}

TEST_F(Scope, RangesFollowTheLongestTrace)
{
    fill(1, 150, 0.0);
    scope->Refresh();
    EXPECT_EQ(scope->GetStartOffsetMaximum(), 149);
    EXPECT_EQ(scope->GetTimePerDivisionMaximum(), 13);
    EXPECT_EQ(std::string(oScope::TimePerDivisionText(13)), "200 \xB5s");
    // Beyond the narrowed range the time base stops.
    scope->SetTimePerDivisionIndex(20);
    EXPECT_EQ(scope->GetTimePerDivisionIndex(), 13);
    scope->SetTimePerDivisionIndex(9);
    scope->SetStartOffset(3);
    EXPECT_EQ(scope->GetStartText(), "  30.000 \xB5s");
    EXPECT_EQ(scope->GetEndText(), " 130.000 \xB5s");
    // The track bar: line, page, home and end, clamped to the range.
    struct Step
    {
        int code, thumb, offset;
    } steps[] = {{1, 0, 4},   {0, 0, 3},   {3, 0, 13},  {2, 0, 3}, {2, 0, 0},
                 {7, 0, 149}, {3, 0, 149}, {5, 42, 42}, {6, 0, 0}};
    for (const Step& s : steps) {
        scope->ScrollStartOffset(s.code, s.thumb);
        EXPECT_EQ(scope->GetStartOffset(), s.offset) << "code " << s.code;
    }
    // A slower time base keeps the start time where it was.
    scope->SetStartOffset(40);          // 400 µs
    scope->SetTimePerDivisionIndex(12); // 100 µs
    EXPECT_EQ(scope->GetStartOffset(), 4);
    EXPECT_EQ(scope->GetStartText(), " 400.000 \xB5s");
}

// Start, End and Time show their unit: the time texts are eleven characters.
TEST_F(Scope, ReadoutsShowTheWholeTimeText)
{
    fill(1, 150, 0.0);
    scope->Refresh();
    scope->SetStartOffset(3);
    scope->SetTimePerDivisionIndex(12);
    scope->SetCursorOn(true);
    QApplication::processEvents();
    const auto utf8 = [](const std::string& cp1252) { return QString::fromLatin1(cp1252.c_str()).toStdString(); };
    const std::set<std::string> wanted{utf8(scope->GetStartText()), utf8(scope->GetEndText()),
                                       utf8(scope->GetTimeText())};
    std::set<std::string> shown;
    for (QLineEdit* e : scope->GetWindow()->findChildren<QLineEdit*>()) {
        if (!e->isVisible())
            continue;
        if (wanted.count(e->text().toStdString()))
            shown.insert(e->text().toStdString());
        const int room = e->contentsRect().width() - e->textMargins().left() - e->textMargins().right() - 4;
        EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), room) << e->text().toStdString();
    }
    EXPECT_EQ(shown, wanted);
}

TEST_F(Scope, SamplesOutsideTheChannelsAreRefused)
{
    for (int channel : {5, 0, -1, 1000})
        EXPECT_FALSE(scope->AddSample(channel, 1.0)) << channel;
    EXPECT_TRUE(scope->AddSample(4, 1.0));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(scope->GetChannel(n).GetCount(), 0u);
    EXPECT_EQ(scope->GetChannel(4).GetCount(), 1u);
}

// Four constant traces, each in its colour, and the red cursor line.
TEST_F(Scope, RendersTheFourChannelsAndTheCursor)
{
    const double volts[5] = {0, 0.25, 1.5, -0.5, -1.5};
    for (int n = 1; n <= 4; ++n) {
        fill(n, 1000, volts[n]);
        scope->EnableChannel(n);
    }
    scope->Refresh();
    const int x = scope->GetHorizontalGridSpacing() / 2 + 1;
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(scope->IsChannelShown(n));
        EXPECT_TRUE(colourNear(x, rowOf(n, volts[n]), oScope::ChannelColor(n))) << "channel " << n;
    }
    // The grid dots between the traces.
    EXPECT_EQ(px(0, 0), rgb(oScope::kGridColor));
    EXPECT_EQ(px(1, 0), 0u);
    // The cursor: one line of two columns at the cursor column.
    const int freeRow = rowOf(1, 0.0) + 3;
    EXPECT_TRUE(cursorColumns(freeRow).empty());
    scope->SetCursorOn(true);
    const std::set<int> cols = cursorColumns(freeRow);
    EXPECT_EQ(cols, (std::set<int>{scope->GetCursorX() - 1, scope->GetCursorX()}));
    EXPECT_EQ(scope->GetVoltageText(1), " 250.00 mV");
    EXPECT_EQ(scope->GetVoltageText(2), "   1.50  V");
    // Off and on again: exactly one line.
    scope->SetCursorOn(false);
    EXPECT_TRUE(cursorColumns(freeRow).empty());
    EXPECT_EQ(scope->GetVoltageText(1), "");
    scope->SetCursorOn(true);
    EXPECT_EQ(cursorColumns(freeRow), cols);
    // A click places the cursor; the old line goes.
    scope->OnDisplayMouseDown(x, freeRow);
    EXPECT_EQ(cursorColumns(freeRow), (std::set<int>{x - 1, x}));
    EXPECT_EQ(scope->GetDisplayCursorId(), 1014);
    // A hidden channel leaves the screen and the readout.
    scope->ToggleChannel(3);
    EXPECT_FALSE(scope->IsChannelShown(3));
    EXPECT_FALSE(colourNear(x, rowOf(3, volts[3]), oScope::ChannelColor(3)));
    EXPECT_EQ(scope->GetVoltageText(3), "");
    // Cleared, it cannot be shown again until a probe takes it.
    scope->ClearChannel(4);
    EXPECT_FALSE(scope->IsChannelEnabled(4));
    EXPECT_EQ(scope->GetChannel(4).GetCount(), 0u);
    EXPECT_FALSE(colourNear(x, rowOf(4, volts[4]), oScope::ChannelColor(4)));
    scope->ToggleChannel(4);
    EXPECT_FALSE(scope->IsChannelShown(4));
}

TEST_F(Scope, DraggingATraceMovesItsPosition)
{
    fill(2, 1000, 0.5);
    scope->EnableChannel(2);
    const int x = scope->GetHorizontalGridSpacing() / 2 + 1;
    int y = rowOf(2, 0.5);
    while (px(x, y) != rgb(oScope::ChannelColor(2)) && y > rowOf(2, 0.5) - 3)
        --y;
    ASSERT_EQ(px(x, y), rgb(oScope::ChannelColor(2)));
    scope->OnDisplayMouseDown(x, y);
    EXPECT_EQ(scope->GetDraggedChannel(), 2);
    scope->OnDisplayMouseMove(x, y - scope->GetVerticalGridSpacing(), true);
    EXPECT_EQ(scope->GetPosition(2), 10);
    EXPECT_TRUE(colourNear(x, rowOf(2, 0.5), oScope::ChannelColor(2)));
    scope->OnDisplayMouseUp();
    EXPECT_EQ(scope->GetDraggedChannel(), 0);
    // Over a trace the cursor tells that it can be dragged.
    int onTrace = rowOf(2, 0.5) - 2;
    while (px(x, onTrace) != rgb(oScope::ChannelColor(2)) && onTrace < rowOf(2, 0.5) + 2)
        ++onTrace;
    scope->OnDisplayMouseMove(x, onTrace, false);
    EXPECT_EQ(scope->GetDisplayCursorId(), 1015);
    scope->OnDisplayMouseMove(x, rowOf(2, 0.5) + 20, false);
    EXPECT_EQ(scope->GetDisplayCursorId(), 0);
}

TEST_F(Scope, ResizingKeepsTheDivisionsAndTheCursorPlace)
{
    scope->SetCursorOn(true);
    const int w = scope->GetDisplayWidth(), h = scope->GetDisplayHeight();
    const double relative = double(scope->GetCursorX()) / scope->GetHorizontalGridSpacing();
    scope->ResizeDisplay(w * 2, h * 2);
    EXPECT_EQ(scope->GetDisplayWidth(), w * 2);
    EXPECT_EQ(scope->GetHorizontalGridSpacing(), RoundToInt(w * 2 * 0.1));
    EXPECT_EQ(scope->GetVerticalGridSpacing(), RoundToInt(h * 2 * 0.125));
    EXPECT_NEAR(double(scope->GetCursorX()) / scope->GetHorizontalGridSpacing(), relative, 0.05);
    EXPECT_EQ(scope->GetChannel(1).GetCapacity(), std::size_t(4 * w));
    EXPECT_EQ(cursorColumns(1).size(), 2u);
}

// The window grown by the user: the controls on the right and below keep their distance from the right
// and bottom edges, "Start:" its distance from the left, the track bar and the display stretch.
TEST_F(Scope, AGrownWindowKeepsItsControlsAtTheEdges)
{
    QDialog* w = scope->GetWindow();
    QApplication::processEvents();
    auto named = [w](const QString& text) -> QWidget* {
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->text() == text)
                return b;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text() == text)
                return l;
        return nullptr;
    };
    const std::vector<QWidget*> right{named("Grid"),  named("Cursor"), named("Display Data"),
                                      named("Time:"), named("Close"),  named("End:")};
    QWidget* start = named("Start:");
    auto* track = w->findChild<QSlider*>();
    for (QWidget* c : right)
        ASSERT_NE(c, nullptr);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(track, nullptr);
    // At the opening size they start at the top, level with the display.
    QWidget* display = w->childAt(start->mapTo(w, QPoint(2, -10))); // above "Start:"
    ASSERT_NE(display, nullptr);
    EXPECT_LE(std::abs(right[0]->mapTo(w, QPoint(0, 0)).y() - display->mapTo(w, QPoint(0, 0)).y()), 8);
    auto fromRightBottom = [w](QWidget* c) {
        const QRect g(c->mapTo(w, QPoint(0, 0)), c->size());
        return QPoint(w->width() - g.right(), w->height() - g.bottom());
    };
    std::vector<QPoint> before;
    for (QWidget* c : right)
        before.push_back(fromRightBottom(c));
    const QPoint startBefore = start->mapTo(w, QPoint(0, 0));
    const int startBottom = fromRightBottom(start).y();
    const int trackWidth = track->width();
    // (the fixture set the display's size itself: the window gives it its own again)
    w->resize(w->size() + QSize(20, 10));
    QApplication::processEvents();
    const int displayWidth = scope->GetDisplayWidth() + 180, displayHeight = scope->GetDisplayHeight() + 140;

    w->resize(w->size() + QSize(180, 140));
    QApplication::processEvents();
    for (size_t i = 0; i < right.size(); ++i)
        EXPECT_EQ(fromRightBottom(right[i]), before[i]) << right[i]->objectName().toStdString() << i;
    EXPECT_EQ(start->mapTo(w, QPoint(0, 0)).x(), startBefore.x());
    EXPECT_EQ(fromRightBottom(start).y(), startBottom);
    EXPECT_EQ(track->width(), trackWidth + 200);
    EXPECT_EQ(scope->GetDisplayWidth(), displayWidth);
    EXPECT_EQ(scope->GetDisplayHeight(), displayHeight);
}

// With a notify window, closing posts message 0x405 instead of hiding the window.
TEST_F(Scope, CloseNotifiesOrHides)
{
    struct Receiver : QObject
    {
        std::vector<int> got;
        bool event(QEvent* e) override
        {
            if (e->type() == oScopeCloseEvent::eventType()) {
                got.push_back(static_cast<oScopeCloseEvent*>(e)->how);
                return true;
            }
            return QObject::event(e);
        }
    } receiver;
    scope->SetNotifyWindow(&receiver);
    scope->Close(1);
    scope->Close(2);
    QApplication::processEvents();
    EXPECT_EQ(receiver.got, (std::vector<int>{1, 2}));
    EXPECT_TRUE(scope->IsVisible());
    scope->SetNotifyWindow(nullptr);
    scope->Close(1);
    EXPECT_FALSE(scope->IsVisible());
}
