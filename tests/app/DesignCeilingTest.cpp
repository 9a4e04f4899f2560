// The ceilings of a design as the editor holds them: every insert that would pass the object limit is
// refused with the limit's message, through the window's own roads, and one that fits goes in; an insert
// or paste that would pass the text a design file holds is refused naming that limit; and the README's
// table of the most chips of each kind is what chips of those kinds take.
#include "DesignKinds.h"
#include "IdFiller.h"
#include "TestFolders.h"
#include "WalkSupport.h"

#include "app/ClipboardManager.h"
#include "app/CommandIds.h"
#include "app/DesignCeiling.h"
#include "app/DesignFile.h"
#include "app/SelectionManager.h"
#include "cam/ui/SelectCamDlg.h"
#include "cam/ui/CamDialog.h"
#include "foundation/id_table.h"
#include "foundation/core/StrFormat.h"
#include "simulation/instruments/sProbe.h"

#include <QFile>
#include <QRegularExpression>
#include <QTreeWidget>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <tuple>

using namespace walk;

namespace {

std::string limitMessage(const std::string& outcome)
{
    return vemo::strFormat("The design would hold more than the %d objects a design may hold; %s.",
                           id_table::kMaxObjects, outcome.c_str());
}

class CeilingWalk : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        RealWindowFixture::SetUp();
        vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    }
    void TearDown() override
    {
        fill.Clear();
        RealWindowFixture::TearDown();
    }

    QWidget* sheet() const { return view->viewport(); }
    void clickAt(QPoint p)
    {
        QTest::mouseMove(sheet(), p);
        QTest::mouseClick(sheet(), Qt::LeftButton, {}, p);
        QApplication::processEvents();
    }
    static QPoint qp(POINT p) { return QPoint(p.x, p.y); }
    QPoint centreOf(chip* c) const
    {
        const RECT r = normalized(c->GetDeviceRect());
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // A message box with the text, answered with OK.
    void expectBox(const std::string& what, const std::string& text)
    {
        answers->expect(
            what, [](QWidget* w) { return qobject_cast<VMMsgBox*>(w) != nullptr; },
            [text, what](QWidget* w) {
                auto* box = qobject_cast<VMMsgBox*>(w);
                EXPECT_EQ(box->RichEdit()->toPlainText().trimmed().toStdString(), text) << what;
                QTest::mouseClick(buttonNamed(w, "OK"), Qt::LeftButton);
            });
    }
    // The library browser answered by creating a GainInv of the chip's family.
    void expectBrowserCreatesGainInv()
    {
        answers->expect<SelectCamDlg>("library browser", [](SelectCamDlg* d) {
            CListCtrlEx* libraries = d->LibraryList();
            for (int i = 0; i < libraries->topLevelItemCount(); ++i)
                if (libraries->topLevelItem(i)->text(0) == "KPx10 Standard")
                    QTest::mouseClick(libraries->viewport(), Qt::LeftButton, {},
                                      libraries->visualItemRect(libraries->topLevelItem(i)).center());
            CListCtrlEx* cams = d->CamList();
            QTreeWidgetItem* row = nullptr;
            waitUntil([&] {
                for (int i = 0; i < cams->topLevelItemCount(); ++i)
                    if (cams->topLevelItem(i)->text(0) == "GainInv")
                        row = cams->topLevelItem(i);
                return row != nullptr;
            });
            ASSERT_NE(row, nullptr) << "GainInv is listed";
            cams->scrollToItem(row);
            QTest::mouseClick(cams->viewport(), Qt::LeftButton, {}, cams->visualItemRect(row).center());
            QTest::mouseClick(buttonNamed(d, "Create CAM"), Qt::LeftButton);
        });
    }

    IdFiller fill;
};

} // namespace

// Each road of the window that adds objects, with one id fewer left than its objects take: refused with
// the limit's message and the design as it was, no id past the limit; with just enough ids left the same
// road adds its objects. The roads: a chip from Edit > Insert new chip, a CAM from the library browser,
// a wire drawn in the wire mode, a signal generator from the Simulation menu and a paste (Ctrl+V).
TEST_F(CeilingWalk, AtTheObjectLimitEachRoadOfTheWindowIsRefusedWithTheLimitsMessage)
{
    startWindow(false);
    answers->tolerate(
        [](QWidget* w) {
            auto* box = qobject_cast<VMMsgBox*>(w);
            return box && box->RichEdit() && box->RichEdit()->toPlainText().contains("Out of range values");
        },
        [](QWidget* w) { QTest::mouseClick(buttonNamed(w, "No"), Qt::LeftButton); });
    // A CAM dialog at placement is accepted as it stands.
    answers->tolerate([](QWidget* w) { return dynamic_cast<CAM_Dialog*>(w) != nullptr; },
                      [](QWidget* w) { QTest::mouseClick(buttonNamed(w, "OK"), Qt::LeftButton); });
    choose({"File", "New"});
    ASSERT_TRUE(answers->settle());
    ASSERT_EQ(chips().size(), 1u);
    chip* first = chips().front();
    CAMg* input = first->FindCAM("InputCell1");
    CAMg* output = first->FindCAM("OutputCell1");
    ASSERT_TRUE(input && output);
    id_table& ids = *id_table::Global();
    const QString chipType = QString::fromStdString(first->GetChipTypeNameText());

    struct Road
    {
        const char* name;
        int short_, enough;   // the ids left for a refusal and for the insert (the objects it adds)
        std::string message;  // the refusal's text, in a message box (or the program's message)
        // Makes the insert; expectRefusal is called before the step that refuses it.
        std::function<void(bool refused, const std::function<void()>& expectRefusal)> act;
        // The design's objects of the insert's kind.
        std::function<size_t()> count;
        // Before the ids are counted out: the mode the insert is made in (its own objects take ids).
        std::function<void()> prepare = [] {};
    };
    const Road roads[] = {
        {"chip from the menu", 35, 36, limitMessage("the chip was not inserted"),
         [&](bool refused, const std::function<void()>& expectRefusal) {
             expectRefusal();
             choose({"Edit", "Insert new chip", chipType});
             if (refused)
                 return;
             // The chip hangs on the mouse until a click below the first.
             clickAt(centreOf(first) + QPoint(0, 330));
         },
         [] { return chips().size(); }},
        {"CAM from the library browser", 2, 3, limitMessage("the CAM was not inserted"),
         [&](bool refused, const std::function<void()>& expectRefusal) {
             expectBrowserCreatesGainInv();
             expectRefusal();
             QTest::keyClick(sheet(), Qt::Key_M);
             ASSERT_TRUE(answers->settle()) << answers->next();
             if (!refused)
                 clickAt(centreOf(first) + QPoint(-60, -40));
         },
         [] { return size_t(Singleton<CAMManager>::Instance()->GetCount()); }},
        // Counted out once the wire's first end is clicked: the wire mode's own objects (the wire it
        // shows, its loose end) come after, and go before the wire is made.
        {"wire in the wire mode", 1, 2, limitMessage("the wire was not made"),
         [&](bool, const std::function<void()>& expectRefusal) {
             expectRefusal();
             const QPoint a = qp(at(input->FindContactByName("Out"))), b = qp(at(output->FindContactByName("In")));
             QTest::mouseMove(sheet(), a + QPoint(10, 10));
             clickAt(b);
             QTest::keyClick(sheet(), Qt::Key_Escape);
         },
         [&] { return view->Model().wireList.size(); },
         [&] {
             QTest::keyClick(sheet(), Qt::Key_W);
             clickAt(qp(at(input->FindContactByName("Out"))));
         }},
        {"signal generator from the menu", 0, 1, limitMessage("the signal generator was not placed"),
         [&](bool refused, const std::function<void()>&) {
             choose({"Simulation", "Create Signal Generator"});
             if (!refused)
                 clickAt(qp(at(input->FindContactByName("In_pos"))));
             QTest::keyClick(sheet(), Qt::Key_Escape);
         },
         [&] { return view->Model().generatorList.size(); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        for (const bool refused : {true, false}) {
            SCOPED_TRACE(refused ? "one id short" : "just enough ids");
            road.prepare();
            fill.LeaveIds(refused ? road.short_ : road.enough);
            const size_t before = road.count();
            road.act(refused, [&] {
                if (refused)
                    expectBox(road.name, road.message);
            });
            ASSERT_TRUE(answers->settle()) << answers->next();
            EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
            answers->unexpected.clear();
            EXPECT_FALSE(ids.HoldsIdsPastLimit());
            EXPECT_EQ(road.count(), before + (refused ? 0 : 1));
            if (refused && std::string(road.name) == "signal generator from the menu")
                EXPECT_EQ(messages.empty() ? std::string() : messages.back(), road.message);
            fill.Clear();
            QTest::keyClick(sheet(), Qt::Key_Escape);
            // The window takes the keys again once the box has gone.
            frame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        }
    }

    // A paste of the first chip with its wire: the status bar names the limit (the net the paste read
    // keeps its label for the next net, as a net that goes does).
    SelectionManager& selection = *Singleton<SelectionManager>::Instance();
    selection.ClearSelection();
    selection.AddToSelection(first);
    QTest::keyClick(sheet(), Qt::Key_C, Qt::ControlModifier);
    fill.LeaveIds(10);
    const auto holds = [&] {
        return std::make_tuple(chips().size(), Singleton<CAMManager>::Instance()->GetCount(),
                               view->Model().wireList.size());
    };
    const auto before = holds();
    QTest::keyClick(sheet(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(statusText(), "Paste Error - the design would hold more than the 64999 objects a design may hold; "
                            "nothing was pasted.");
    EXPECT_EQ(holds(), before);
    EXPECT_FALSE(ids.HoldsIdsPastLimit());
}

namespace {

class CeilingTest : public viewtest::ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
        start();
        view->Model().ClearWorkspace();
    }
    void TearDown() override
    {
        vemo::noteEmptyDesignText();
        ViewFixture::TearDown();
    }

    vemo::DesignTextCount designText()
    {
        vemo::DesignTextCount count;
        BuildCircuitPieces(view->Model(), [&count](std::vector<std::string>& piece) {
            for (const std::string& l : piece)
                count.Add(l);
        });
        return count;
    }
};

// The README's rows of the most chips of a kind: the row's kind text, the chips, the limit that stops them.
struct ReadmeCeiling
{
    long chips = 0;
    std::string limit;
};

ReadmeCeiling readmeCeiling(const std::string& kind)
{
    std::ifstream readme(std::string(VEMO_DATA_DIR) + "/../README.md");
    std::string line;
    ReadmeCeiling c;
    while (std::getline(readme, line)) {
        if (line.rfind("| " + kind + " |", 0) != 0)
            continue;
        // | kind | objects | text | chips (limit) |
        const QRegularExpression last(R"(\|\s*([\d,]+) \((objects|lines|bytes)\)\s*\|\s*$)");
        const QRegularExpressionMatch m = last.match(QString::fromStdString(line));
        if (m.hasMatch()) {
            c.chips = m.captured(1).remove(',').toLong();
            c.limit = m.captured(2).toStdString();
        }
    }
    return c;
}

} // namespace

// The most chips of a kind a design holds follow from one chip of the kind: its objects against the
// object limit, its text against the limits of a design file's text (the text of two chips less that of
// one, and what the design writes besides them); the README states them so.
TEST_F(CeilingTest, TheReadmeStatesTheMostChipsOfEachKind)
{
    const struct
    {
        const char* kind;     // of tests/common/DesignKinds.h
        const char* readme;   // the README's row
    } kinds[] = {
        {"cells", "input/output cells alone"},
        {"gaininv", "one GainInv"},
        {"bench", "the large-design benchmark's"},
        {"comphyst", "four CompHyst"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        view->Model().ClearWorkspace();
        const int empty = id_table::Global()->GetLiveObjectCount();
        std::vector<vemo::DesignTextCount> text;
        std::vector<int> objects;
        for (int i = 0; i < 2; ++i) {
            ASSERT_NO_THROW(designkinds::makeChip(*view, k.kind, i, 40));
            objects.push_back(id_table::Global()->GetLiveObjectCount() - empty);
            text.push_back(designText());
        }
        const long perChipObjects = objects[1] - objects[0];
        ASSERT_EQ(objects[0], perChipObjects) << "a chip of a kind takes its objects alone";
        const size_t chipBytes = text[1].bytes - text[0].bytes, chipLines = text[1].Lines() - text[0].Lines();
        const size_t otherBytes = text[0].bytes - chipBytes, otherLines = text[0].Lines() - chipLines;
        const struct
        {
            const char* limit;
            long chips;
        } bounds[] = {
            {"objects", long(vemo::kMaxDesignObjects) / perChipObjects},
            {"lines", long((vemo::kMaxDesignLines - otherLines) / chipLines)},
            {"bytes", long((vemo::kMaxInflatedDesignBytes - otherBytes) / chipBytes)},
        };
        const auto* most = &bounds[0];
        for (const auto& b : bounds)
            if (b.chips < most->chips)
                most = &b;
        const ReadmeCeiling stated = readmeCeiling(k.readme);
        EXPECT_EQ(stated.chips, most->chips) << "the README's row \"" << k.readme << "\"";
        EXPECT_EQ(stated.limit, most->limit);
    }
}

// With the design's text measured near a limit of a design file (as the recovery copy measures it), a
// chip or a paste whose records would pass it is refused with a message naming the limit, and the
// design keeps what it held; below the limit they go in.
TEST_F(CeilingTest, AnInsertOrPasteThatWouldPassTheTextOfADesignFileIsRefused)
{
    ASSERT_NO_THROW(designkinds::makeChip(*view, "cells", 0, 40));
    const vemo::DesignTextCount now = designText();
    chip* first = chips().front();
    // The chip with its cells, as a copy of the chip takes them.
    std::vector<Drawable*> selected;
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetOwner() == first)
            selected.push_back(*it);
    selected.push_back(first);
    std::vector<std::string> copied;
    ClipboardManager::BuildSelectionLines(selected, copied);
    const int live = id_table::Global()->GetLiveObjectCount();
    for (const bool byLines : {false, true}) {
        SCOPED_TRACE(byLines ? "lines" : "bytes");
        vemo::DesignTextCount measured = now;
        // Room for half a chip more.
        if (byLines)
            measured.lines = vemo::kMaxDesignLines - (now.Lines() / 2);
        else
            measured.bytes = vemo::kMaxInflatedDesignBytes - now.bytes / 2;
        vemo::noteDesignText(measured, vemo::designTextMark());
        std::string refusal;
        try {
            view->InsertChip(0, false);
        } catch (const std::string& text) {
            refusal = text;
        }
        const std::string limit = byLines ? vemo::strFormat("more than the %zu lines a design file may hold",
                                                            vemo::kMaxDesignLines)
                                          : "more than the 508 MB a design file may hold";
        EXPECT_NE(refusal.find(limit + "; the chip was not inserted."), std::string::npos) << refusal;
        ASSERT_TRUE(Singleton<ClipboardManager>::Instance()->PasteLines(copied, POINT{-1, -1}) == false);
        EXPECT_NE(statusText().find(limit + "; nothing was pasted."), std::string::npos) << statusText();
        EXPECT_EQ(chips().size(), 1u);
        EXPECT_EQ(id_table::Global()->GetLiveObjectCount(), live);
    }
    vemo::noteDesignText(now, vemo::designTextMark());
    EXPECT_NO_THROW(view->InsertChip(0, false));
    EXPECT_EQ(chips().size(), 2u);
}
