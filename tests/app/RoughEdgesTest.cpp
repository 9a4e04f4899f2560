// Small things a user meets on the main road, through the real window: the status text after a drop,
// the wait cursor while New asks the board for its chips, generators sharing one cell.
#include "WalkSupport.h"

#include "config/CommPorts.h"
#include "config/vtConfigurationIO.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/instruments/sigGen.h"
#include "simulation/ui/SigGenDialog.h"
#include "tests/config/FakeBoard.h"

#include <QStatusBar>

#include <atomic>

using namespace walk;

namespace {

class RoughEdges : public RealWindowFixture
{
protected:
    QWidget* sheet() const { return view->viewport(); }
    QPoint centreOf(CAMg* cam) const
    {
        const POINT p = view->GetGrafUtil()->LogicalToDevice(cam->GetLocation(), true);
        return QPoint(int(p.x), int(p.y));
    }
};

} // namespace

// A CAM dragged to a new place: once dropped, hovering it again shows its hover text, not the text of
// the drag.
TEST_F(RoughEdges, AfterADropTheNextHoverSendsItsText)
{
    startWindow();
    chip* c = chips().front();
    CAMg* cam = placeCam(c, "Gain1", 60, 60);
    view->DrawWorkspace();
    const QPoint from = centreOf(cam);
    QTest::mouseMove(sheet(), from + QPoint(-40, -40));
    QTest::mouseMove(sheet(), from);
    const std::string hoverText = statusText();
    ASSERT_FALSE(hoverText.empty());
    ASSERT_NE(hoverText, "Place selection with mouse.");

    QTest::mousePress(sheet(), Qt::LeftButton, {}, from);
    const QPoint to = from + QPoint(60, 40);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(sheet(), from + (to - from) * step / 6);
    EXPECT_EQ(statusText(), "Place selection with mouse.");
    QTest::mouseRelease(sheet(), Qt::LeftButton, {}, to);
    QApplication::processEvents();
    ASSERT_NE(centreOf(cam), from) << "the CAM moved";

    QTest::mouseMove(sheet(), centreOf(cam) + QPoint(2, 1));
    EXPECT_EQ(statusText(), hoverText);
}

// New asks the board on the serial port for its chips; the wait cursor shows while it does.
TEST_F(RoughEdges, NewShowsTheWaitCursorDuringTheBoardQuery)
{
    startWindow();
    vemo::test::FakeBoard board;
    ASSERT_TRUE(board.ok());
    // The board takes the query while the program waits for its answer; it gives none, so the wait
    // runs to its time-out. (The program's thread is blocked in that wait when the cursor is read.)
    std::atomic<int> queries{0}, shape{-1};
    board.start([&](const std::string& frame) {
        if (frame == "T") {
            const QCursor* c = QApplication::overrideCursor();
            shape = c ? int(c->shape()) : -2;
            ++queries;
        }
        return std::string();
    });
    const char* port = "COM7";
    SetCommPortDevice(port, board.slavePath());
    vtConfigurationIO::Timings slowAnswer = vemo::test::FastBoardTimings();
    slowAnswer.queryTimeoutMs = 300;
    auto previousTimings = vtConfigurationIO::SetTimings(slowAnswer);
    view->GetPreferences().serialPage.appliedPort = port;
    view->GetPreferences().serialPage.baudRate = "115200";

    QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(answers->settle()) << answers->next();
    QApplication::processEvents();

    vtConfigurationIO::SetTimings(previousTimings);
    board.stop();
    SetCommPortDevice(port, "");
    ASSERT_EQ(queries, 1) << "the board was asked once";
    EXPECT_EQ(shape, int(Qt::WaitCursor));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(chips().empty());
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
}

// Four generators on the pads of the multiplexed input cell: no symbol covers another, and a
// double-click on each opens that generator's settings.
TEST_F(RoughEdges, GeneratorsOnOneCellCanEachBeReached)
{
    startWindow();
    chip* c = chips().front();
    CAMg* cell = c->FindCAM("InputCell4");
    ASSERT_NE(cell, nullptr);
    view->DrawWorkspace();
    std::vector<sProbe*> generators;
    for (const char* pin : {"In_A_pos", "In_B_pos", "In_C_pos", "In_D_pos"}) {
        Contact* contact = cell->FindContactByName(pin);
        ASSERT_NE(contact, nullptr) << pin;
        auto* g = new sProbe(view->GetGrafUtil());
        g->GetGenerator().SetType(sigGen::kSine);
        g->GetGenerator().frequency = 1111.0 * double(generators.size() + 1);
        ASSERT_TRUE(g->AttachToContact(contact));
        view->Model().AddSignalGenerator(g);
        generators.push_back(g);
    }
    view->viewport()->repaint();
    QApplication::processEvents();
    for (size_t i = 0; i < generators.size(); ++i)
        for (size_t j = i + 1; j < generators.size(); ++j) {
            const RECT a = generators[i]->GetPictureRect(), b = generators[j]->GetPictureRect();
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                << i << " and " << j;
        }
    for (sProbe* g : generators) {
        const RECT r = g->GetPictureRect();
        const QPoint centre(int(r.left + r.right) / 2, int(r.top + r.bottom) / 2);
        const QString wanted = QString::number(g->GetGenerator().frequency / 1000.0, 'f', 3) + " k";
        bool found = false;
        answers->expect<SigGenDialog>("generator settings", [&](SigGenDialog* d) {
            for (QLineEdit* e : d->findChildren<QLineEdit*>())
                found = found || (e->isVisible() && e->text().trimmed() == wanted);
            QTest::mouseClick(qobject_cast<QAbstractButton*>(d->Control(SigGenDialog::kDone)), Qt::LeftButton);
        });
        QTest::mouseMove(sheet(), centre);
        QTest::mouseDClick(sheet(), Qt::LeftButton, {}, centre);
        ASSERT_TRUE(answers->settle()) << answers->next();
        EXPECT_TRUE(found) << wanted.toStdString();
    }
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
}
