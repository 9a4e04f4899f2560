// The program driven as a user drives it, only by mouse and keyboard on the real window: a design
// made from a new one with a library CAM, wires, a generator and a probe, simulated (once before the
// generator, meeting the error box and going on after it), written out in
// every configuration format, saved, closed and opened again; and the places where a mouse or key
// handler hands over to an editor or a dialog: Esc in a label editor, a CAM's dialog opened by a
// double click.
#include "TestFolders.h"
#include "WalkSupport.h"

#include "app/CamPlacement.h"
#include "app/CommandIds.h"
#include "app/ConfigDialogs.h"
#include "app/EditState.h"
#include "app/SelectionManager.h"
#include "cam/CAMManager.h"
#include "cam/ui/CamDialog.h"
#include "cam/ui/SelectCamDlg.h"
#include "cam/ui/WindowPlacement.h"
#include "foundation/EditableText.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"
#include "simulation/ui/oScope.h"
#include "wiring/CompoundWire.h"

#include "cam/DialogItemList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <cmath>

using namespace walk;

namespace {

CAMg* camOfModule(const std::string& module)
{
    CAMManager& m = *Singleton<CAMManager>::Instance();
    for (auto it = m.Begin(); it != m.End(); ++it)
        if ((*it)->GetModuleId() == module)
            return *it;
    return nullptr;
}

// The value of a CAM's dialog item, NaN when it has none of the name.
double dialogValue(CAMg* cam, const std::string& name)
{
    for (const auto& v : cam->GetCurrentDialogItemList().GetValues())
        if (v->name == name)
            return v->value;
    return std::nan("");
}

QPoint qp(POINT p)
{
    return QPoint(p.x, p.y);
}

// Pixels that differ between two grabs inside a box around a point.
int changedAround(const QImage& before, const QImage& after, QPoint at, int radius)
{
    int changed = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (before.valid(x, y) && after.valid(x, y) && before.pixel(x, y) != after.pixel(x, y))
                ++changed;
    return changed;
}

class UserWalk : public RealWindowFixture
{
protected:
    QWidget* sheet() const { return view->viewport(); }

    QImage grabSheet() const
    {
        sheet()->repaint();
        return sheet()->grab().toImage();
    }

    chip* onlyChip() const
    {
        const std::vector<chip*> all = chips();
        return all.size() == 1 ? all.front() : nullptr;
    }

    Contact* contactOf(CAMg* cam, const char* name) const
    {
        Contact* c = cam ? cam->FindContactByName(name) : nullptr;
        EXPECT_NE(c, nullptr) << (cam ? cam->GetInstanceName() : "no CAM") << "/" << name;
        return c;
    }

    // A wire drawn by a click on one end and a click on the other.
    void wire(QPoint a, QPoint b)
    {
        QTest::keyClick(sheet(), Qt::Key_W);
        clickAt(a);
        QTest::mouseMove(sheet(), a + QPoint(10, 10));
        clickAt(b);
    }

    void clickAt(QPoint p)
    {
        QTest::mouseMove(sheet(), p);
        QTest::mouseClick(sheet(), Qt::LeftButton, {}, p);
        QApplication::processEvents();
    }

    // The row of the CAM dialog whose value is described by the text, -1 when none.
    static int valueRow(CAM_Dialog* d, const std::string& description)
    {
        for (int row = 0; row < CAM_Dialog::kValueRows; ++row)
            if (d->m_description[size_t(row)].find(description) != std::string::npos)
                return row;
        return -1;
    }

    // The browser's row of a CAM once the list shows it, scrolled into view; null when it never does.
    static QTreeWidgetItem* listedCam(CListCtrlEx* cams, const QString& name)
    {
        QTreeWidgetItem* row = nullptr;
        waitUntil([&] {
            for (int i = 0; i < cams->topLevelItemCount(); ++i)
                if (cams->topLevelItem(i)->text(0) == name)
                    row = cams->topLevelItem(i);
            return row != nullptr;
        });
        if (row)
            cams->scrollToItem(row);
        return row;
    }

    // Esc, so that the next step starts in the plain edit mode.
    void escape() { QTest::keyClick(sheet(), Qt::Key_Escape); }
};

} // namespace

TEST_F(UserWalk, FromANewDesignToItsReopeningByMouseAndKeyboard)
{
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    startWindow(false);
    const std::string out = root + "out/";
    QDir().mkpath(QString::fromStdString(out));
    // A library CAM whose defaults lie outside its limits asks before its dialog can be used.
    bool defaultsOutOfRange = false;
    answers->tolerate(
        [](QWidget* w) {
            auto* box = qobject_cast<VMMsgBox*>(w);
            return box && box->RichEdit() && box->RichEdit()->toPlainText().contains("Out of range values");
        },
        [&defaultsOutOfRange](QWidget* w) {
            defaultsOutOfRange = true;
            QTest::mouseClick(buttonNamed(w, "No"), Qt::LeftButton);
        });

    // New, through the menu bar.
    choose({"File", "New"});
    ASSERT_TRUE(answers->settle());
    chip* amp = onlyChip();
    ASSERT_NE(amp, nullptr) << "a new design has its chip";
    CAMg* input = amp->FindCAM("InputCell1");
    CAMg* output = amp->FindCAM("OutputCell1");
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);

    // The library browser (M): the filter chosen and created, then dropped into the chip, and its
    // centre frequency set in its dialog.
    {
        SCOPED_TRACE("library CAM");
        // The chip's library: KP411R06 takes the CAMs of "KPx11 Standard".
        const QString family = QString::fromStdString(amp->GetChipTypeNameText()).mid(3, 2);
        answers->expect<SelectCamDlg>("library browser", [family](SelectCamDlg* d) {
            CListCtrlEx* libraries = d->LibraryList();
            QTreeWidgetItem* library = nullptr;
            for (int i = 0; i < libraries->topLevelItemCount(); ++i)
                if (libraries->topLevelItem(i)->text(0) == "KPx" + family + " Standard")
                    library = libraries->topLevelItem(i);
            ASSERT_NE(library, nullptr) << family.toStdString();
            QTest::mouseClick(libraries->viewport(), Qt::LeftButton, {},
                              libraries->visualItemRect(library).center());
            CListCtrlEx* cams = d->CamList();
            ASSERT_NE(cams, nullptr);
            QTreeWidgetItem* row = listedCam(cams, "FILTERBIQUAD");
            ASSERT_NE(row, nullptr) << "FILTERBIQUAD is listed";
            QTest::mouseClick(cams->viewport(), Qt::LeftButton, {}, cams->visualItemRect(row).center());
            QAbstractButton* create = buttonNamed(d, "Create CAM");
            ASSERT_NE(create, nullptr);
            ASSERT_TRUE(create->isEnabled());
            QTest::mouseClick(create, Qt::LeftButton);
        });
        QTest::keyClick(sheet(), Qt::Key_M);
        ASSERT_TRUE(answers->settle()) << answers->next();
        RECT r = normalized(amp->GetDeviceRect());
        const QPoint drop((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        QTest::mouseMove(sheet(), drop - QPoint(20, 20));
        QTest::mouseMove(sheet(), drop);
        // Dropped, the CAM shows its dialog: the centre frequency is typed in.
        answers->expect<CAM_Dialog>("CAM dialog at placement", [&](CAM_Dialog* d) {
            const int row = valueRow(d, "Centre frequency");
            ASSERT_GE(row, 0);
            typeInto(d->ValueEdit(row), "10");
            QTest::mouseClick(buttonNamed(d, "OK"), Qt::LeftButton);
        });
        QTest::mouseClick(sheet(), Qt::LeftButton, {}, drop);
        ASSERT_TRUE(answers->settle()) << answers->next();
        EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
        CAMg* filter = camOfModule("FILTERBIQUAD");
        ASSERT_NE(filter, nullptr) << "the filter is placed";
        EXPECT_EQ(filter->GetOwner(), amp);
        EXPECT_DOUBLE_EQ(dialogValue(filter, "Fo"), 10.0);
    }
    CAMg* filter = camOfModule("FILTERBIQUAD");
    ASSERT_NE(filter, nullptr);

    // Wires: input cell to the filter, the filter to the output cell.
    {
        SCOPED_TRACE("wires");
        grabSheet();
        wire(qp(at(contactOf(input, "Out"))), qp(at(contactOf(filter, "In"))));
        wire(qp(at(contactOf(output, "In"))), qp(at(contactOf(filter, "Out"))));
        EXPECT_EQ(view->Model().wireList.size(), 2u);
        escape();
    }

    // Begin Simulation before the generator: the error box is answered and the walk goes on.
    {
        SCOPED_TRACE("simulation without a generator");
        answers->expect(
            "Simulation Error", [](QWidget* w) { return qobject_cast<VMMsgBox*>(w) != nullptr; },
            [](QWidget* w) {
                EXPECT_EQ(w->windowTitle(), "Simulation Error");
                QTest::mouseClick(buttonNamed(w, "OK"), Qt::LeftButton);
                EXPECT_FALSE(w->isVisible()) << "OK closes the box";
            });
        choose({"Simulation", "Begin Simulation"});
        ASSERT_TRUE(answers->settle()) << answers->next();
        EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
        EXPECT_EQ(view->Model().wireList.size(), 2u);
    }

    // A generator on the input pin and a probe on the output cell, each seen on the sheet.
    {
        SCOPED_TRACE("generator and probe");
        const QPoint pin = qp(at(contactOf(input, "In_pos")));
        QImage before = grabSheet();
        choose({"Simulation", "Create Signal Generator"});
        QTest::mouseMove(sheet(), pin + QPoint(30, 30));
        clickAt(pin);
        ASSERT_EQ(view->Model().generatorList.size(), 1u) << "the generator is placed";
        QImage after = grabSheet();
        EXPECT_GT(changedAround(before, after, pin, 12), 8) << "the generator shows on the sheet";

        const QPoint probeAt = qp(at(contactOf(output, "In")));
        before = after;
        // The probe by its key (P), right after the generator placed through the menu bar.
        QTest::keyClick(sheet(), Qt::Key_P);
        ASSERT_NE(view->Model().placingProbe, nullptr) << "P starts a probe";
        QTest::mouseMove(sheet(), probeAt + QPoint(30, 30));
        clickAt(probeAt);
        ASSERT_EQ(view->Model().probeList.size(), 1u) << "the probe is placed";
        after = grabSheet();
        EXPECT_GT(changedAround(before, after, probeAt, 12), 8) << "the probe shows on the sheet";
    }

    // Setup Simulation through the menu bar: a short run.
    {
        SCOPED_TRACE("setup simulation");
        answers->expect<SetupSimulation>("Setup Simulation", [](SetupSimulation* d) {
            typeInto(d->EndTimeEdit(), "0.002");
            QTest::mouseClick(buttonNamed(d, "OK"), Qt::LeftButton);
        });
        choose({"Simulation", "Setup Simulation..."});
        ASSERT_TRUE(answers->settle()) << answers->next();
        EXPECT_DOUBLE_EQ(view->Model().simulationEndTime, 0.002);
    }

    // Begin Simulation: the oscilloscope shows the probe's trace.
    {
        SCOPED_TRACE("simulation");
        choose({"Simulation", "Begin Simulation"});
        ASSERT_TRUE(answers->settle());
        EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
        oScope& scope = *Singleton<oScope>::Instance();
        ASSERT_TRUE(waitUntil([&] { return scope.IsVisible(); })) << "the oscilloscope opens";
        const int channel = static_cast<oProbe*>(view->Model().probeList.front())->GetChannel();
        const QImage shot = scope.GetWindow()->grab().toImage();
        const QRgb trace = gdi::toQColor(oScope::ChannelColor(channel)).rgb();
        int traced = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                traced += (shot.pixel(x, y) & 0xFFFFFF) == (trace & 0xFFFFFF);
        EXPECT_GT(traced, 50) << "the trace is drawn in its channel's colour";
    }

    // Every configuration output format through the menu bar, each file written.
    {
        SCOPED_TRACE("configuration files");
        // Motorola records may ask for their start address: the proposed one is taken.
        answers->tolerate([](QWidget* w) { return dynamic_cast<StartAddressDlg*>(w) != nullptr; },
                          [](QWidget* w) { QTest::mouseClick(buttonNamed(w, "OK"), Qt::LeftButton); });
        QMenu* configure = openByMouse("Configure");
        ASSERT_NE(configure, nullptr);
        QStringList items;
        for (QAction* a : configure->actions())
            if (plainText(a->text()).contains(" file"))
                items << plainText(a->text());
        closeMenus();
        EXPECT_EQ(items.size(), 8);
        for (int i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(items[i].toStdString());
            const QString path = QString::fromStdString(out) + QString("config%1").arg(i);
            answers->expectFile(items[i].toStdString(), path);
            choose({"Configure", items[i]});
            ASSERT_TRUE(answers->settle()) << answers->next();
            EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
            answers->unexpected.clear();
            // The dialog adds the format's extension.
            QStringList written = QDir(QString::fromStdString(out)).entryList({QString("config%1.*").arg(i)});
            ASSERT_FALSE(written.isEmpty()) << "no file written";
            EXPECT_GT(QFileInfo(QString::fromStdString(out) + written.front()).size(), 0);
        }
    }

    // Save As, close the design, open it through the menu bar.
    const size_t wires = view->Model().wireList.size();
    const std::string savedAs = out + "walk.vmo";
    answers->expectFile("Save As", QString::fromStdString(savedAs));
    choose({"File", "Save As..."});
    ASSERT_TRUE(answers->settle()) << answers->next();
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(savedAs)));

    choose({"File", "New"});
    ASSERT_TRUE(answers->settle());
    EXPECT_EQ(camOfModule("FILTERBIQUAD"), nullptr) << "the design is closed";

    answers->expectFile("Open", QString::fromStdString(savedAs));
    choose({"File", "Open..."});
    ASSERT_TRUE(answers->settle()) << answers->next();
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
    EXPECT_TRUE(view->GetLastLoadReport().empty()) << view->GetLastLoadReport();
    ASSERT_EQ(chips().size(), 1u) << "the placed chip is kept at load";
    CAMg* reopened = camOfModule("FILTERBIQUAD");
    ASSERT_NE(reopened, nullptr);
    EXPECT_DOUBLE_EQ(dialogValue(reopened, "Fo"), 10.0);
    EXPECT_EQ(view->Model().wireList.size(), wires);
    EXPECT_EQ(view->Model().generatorList.size(), 1u);
    EXPECT_EQ(view->Model().probeList.size(), 1u);
    EXPECT_FALSE(defaultsOutOfRange) << "FILTERBIQUAD's defaults ask the out-of-range question";
}

// Esc in the editor of a chip's name gives the old name back, with the main window's Esc command
// (back to the edit mode) present; Return keeps the typed one.
TEST_F(UserWalk, EscInALabelEditorRestoresTheOldName)
{
    startWindow();
    chip* c = onlyChip();
    ASSERT_NE(c, nullptr);
    struct KeyCase
    {
        Qt::Key key;
        bool renamed;
    };
    for (const KeyCase& k : {KeyCase{Qt::Key_Escape, false}, KeyCase{Qt::Key_Return, true}}) {
        SCOPED_TRACE(k.key == Qt::Key_Escape ? "Esc" : "Return");
        const std::string old = c->GetChipName();
        EditableText* label = c->GetNameLabel();
        ASSERT_NE(label, nullptr);
        grabSheet();
        const RECT& r = label->GetRect();
        clickAt(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        QLineEdit* edit = Singleton<CNameEdit>::Instance()->EditWindow();
        ASSERT_NE(edit, nullptr) << "a click on the name opens its editor";
        ASSERT_TRUE(waitUntil([edit] { return edit->hasFocus(); }));
        QTest::keyClicks(edit, "Renamed");
        QTest::keyClick(edit, k.key);
        QApplication::processEvents();
        EXPECT_EQ(c->GetChipName(), k.renamed ? "Renamed" : old);
        EXPECT_EQ(label->GetText(), k.renamed ? "Renamed" : old);
    }
}

// A double click on a CAM opens its dialog, which takes the mouse: a click on OK closes it, and the
// sheet takes the next click again.
TEST_F(UserWalk, CamDialogOpenedByADoubleClickTakesTheMouse)
{
    startWindow();
    chip* c = onlyChip();
    ASSERT_NE(c, nullptr);
    CAMg* cam = placeCam(c, "Gain1", 120, 120);
    grabSheet();
    const QPoint centre = qp(view->GetGrafUtil()->LogicalToDevice(cam->GetLocation(), true));

    bool closedByClick = false;
    answers->expect<CAM_Dialog>("CAM dialog", [&](CAM_Dialog* d) {
        QAbstractButton* ok = buttonNamed(d, "OK");
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        closedByClick = !d->isVisible();
        if (!closedByClick)
            QTest::keyClick(d, Qt::Key_Escape); // keyboard still works: end the dialog
    });
    QTest::mouseMove(sheet(), centre);
    QTest::mouseDClick(sheet(), Qt::LeftButton, {}, centre);
    ASSERT_TRUE(answers->settle());
    EXPECT_TRUE(closedByClick) << "the click on OK reached the dialog";
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // The sheet's next click is not swallowed: it selects the CAM.
    Singleton<SelectionManager>::Instance()->ClearSelection();
    clickAt(centre);
    EXPECT_TRUE(Singleton<SelectionManager>::Instance()->IsSelected(cam));
}

// The filter sections' dialogs, each opened by a double click: the input sampling phase is offered for
// the low-pass alone, greyed for the types that read phase 1 whatever it says, and the note tells on which
// phase the high-pass (and the band-stop) output is the filter's value.
TEST_F(UserWalk, TheFilterDialogsGreyTheSamplingPhaseWhereItDoesNothing)
{
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    startWindow();
    chip* c = onlyChip();
    ASSERT_NE(c, nullptr);
    struct Step
    {
        int type;     // the Type button clicked
        bool offered; // the sampling phase's buttons enabled
    };
    const struct
    {
        const char* id;
        std::vector<Step> steps;
    } cams[] = {
        {"FILTERBIQUAD", {{1, false}, {2, false}, {3, false}, {0, true}}},
        {"FILTERBILINEAR", {{1, false}, {0, true}}},
        {"BilinearAllpass", {{1, false}, {2, false}, {0, true}}},
    };
    for (const auto& k : cams) {
        SCOPED_TRACE(k.id);
        std::string error;
        CAMg* cam = vemo::MakeCAM(c, view->GetGrafUtil(), k.id, std::string(k.id) + "0", 50, 50,
                                  {0, -1, -1, -1}, error);
        ASSERT_NE(cam, nullptr) << error;
        grabSheet();
        const QPoint centre = qp(view->GetGrafUtil()->LogicalToDevice(cam->GetLocation(), true));
        answers->expect<CAM_Dialog>("CAM dialog", [&](CAM_Dialog* d) {
            ASSERT_EQ(d->RadioButton(1, 0)->text(), "Phase 1");
            EXPECT_TRUE(d->RadioButton(1, 0)->isEnabled() && d->RadioButton(1, 1)->isEnabled()) << "low-pass";
            for (const Step& step : k.steps) {
                SCOPED_TRACE(d->RadioButton(0, step.type)->text().toStdString());
                // On the button's mark: the control is wider than its text.
                QAbstractButton* type = d->RadioButton(0, step.type);
                QTest::mouseClick(type, Qt::LeftButton, {}, QPoint(6, type->height() / 2));
                QApplication::processEvents();
                EXPECT_TRUE(type->isChecked());
                for (int option : {0, 1}) {
                    EXPECT_TRUE(d->RadioButton(1, option)->isVisible());
                    EXPECT_EQ(d->RadioButton(1, option)->isEnabled(), step.offered);
                }
            }
            const QTextEdit* notes = d->findChild<QTextEdit*>();
            ASSERT_NE(notes, nullptr);
            EXPECT_TRUE(notes->isVisible());
            EXPECT_NE(notes->toPlainText().replace('\n', ' ').indexOf("filter's value on phase 1 only"), -1);
            // The note's box beside the options, not over them, and its lines within it.
            const QRect box(notes->mapTo(d, QPoint(0, 0)), notes->size());
            EXPECT_TRUE(d->rect().contains(box));
            for (int row : {0, 1})
                EXPECT_FALSE(box.intersects(
                    QRect(d->RadioButton(row, 0)->mapTo(d, QPoint(0, 0)), d->RadioButton(row, 0)->size())));
            EXPECT_EQ(notes->horizontalScrollBar()->maximum(), 0);
            QTest::mouseClick(buttonNamed(d, "Cancel"), Qt::LeftButton);
        });
        QTest::mouseMove(sheet(), centre);
        QTest::mouseDClick(sheet(), Qt::LeftButton, {}, centre);
        ASSERT_TRUE(answers->settle()) << answers->next();
        EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
        Singleton<CAMManager>::Instance()->DeleteCAM(cam);
        view->DrawWorkspace();
    }
}

// The library browser (M) first opens on the Standard library of the chip's family, later on the
// library chosen last.
TEST_F(UserWalk, TheLibraryBrowserOpensOnTheChipsFamilyThenOnTheLastLibrary)
{
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    ASSERT_TRUE(SelectCamDlg::GetCurrentLibrary().empty()) << "the session's first opening";
    startWindow();
    chip* c = onlyChip();
    ASSERT_NE(c, nullptr);
    const QString family = "KPx" + QString::fromStdString(c->GetChipTypeNameText()).mid(3, 2) + " Standard";
    ASSERT_NE(family, "KPx10 Standard") << "the first library is not the family's";
    struct Opening
    {
        QString shown;
        QString chosen; // clicked before Close; empty: none
    };
    for (const Opening& o : {Opening{family, "KPx10 Standard"}, Opening{"KPx10 Standard", ""}}) {
        SCOPED_TRACE(o.shown.toStdString());
        QString selected;
        answers->expect<SelectCamDlg>("library browser", [&](SelectCamDlg* d) {
            CListCtrlEx* libraries = d->LibraryList();
            const int row = libraries->GetSelectedRow();
            selected = row >= 0 ? QString::fromStdString(libraries->GetItemText(row, 0)) : QString();
            for (int i = 0; !o.chosen.isEmpty() && i < libraries->topLevelItemCount(); ++i)
                if (libraries->topLevelItem(i)->text(0) == o.chosen)
                    QTest::mouseClick(libraries->viewport(), Qt::LeftButton, {},
                                      libraries->visualItemRect(libraries->topLevelItem(i)).center());
            QTest::mouseClick(buttonNamed(d, "Close"), Qt::LeftButton);
        });
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QTest::keyClick(sheet(), Qt::Key_M);
        ASSERT_TRUE(answers->settle()) << answers->next();
        EXPECT_EQ(selected, o.shown);
    }
}

// A CAM dragged from the library browser into the chip: while it is on the mouse the browser waits
// disabled and the main window takes the mouse; after the drop the browser holds the main window again
// until it is closed. The browser's run holds the key press that opened it, so the whole drag is its
// answer.
TEST_F(UserWalk, ACamDraggedFromTheLibraryBrowserIsDroppedIntoTheChip)
{
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    startWindow();
    chip* c = onlyChip();
    ASSERT_NE(c, nullptr);
    RECT r = normalized(c->GetDeviceRect());
    const QPoint drop((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QPointer<SelectCamDlg> browser;
    CAMg* cam = nullptr;
    answers->expect<SelectCamDlg>("library browser", [&](SelectCamDlg* d) {
        browser = d;
        EXPECT_FALSE(frame->isEnabled()) << "the browser holds the main window";
        CListCtrlEx* cams = d->CamList();
        QTreeWidgetItem* row = listedCam(cams, "GainInv");
        ASSERT_NE(row, nullptr) << "GainInv is listed";
        // Pressed near the row's lower edge and pulled down over the next row: the pressed row is
        // the one dragged.
        const QRect rect = cams->visualItemRect(row);
        const QPoint from(rect.center().x(), rect.bottom() - 1);
        QTest::mouseClick(cams->viewport(), Qt::LeftButton, {}, from);
        QTest::mousePress(cams->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(cams->viewport(), from + QPoint(0, 4));
        QTest::mouseMove(cams->viewport(), from + QPoint(0, QApplication::startDragDistance() + 4));
        QApplication::processEvents();

        cam = camOfModule("GainInv");
        ASSERT_NE(cam, nullptr) << "the dragged CAM is on the mouse";
        EXPECT_TRUE(SelectCamDlg::IsWaitingForPlacement());
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->isEnabled());
        EXPECT_TRUE(frame->isEnabled());

        // Dropped into the chip, the CAM opens its dialog; then the browser has the mouse again.
        QTest::mouseMove(sheet(), drop - QPoint(20, 20));
        QTest::mouseMove(sheet(), drop);
        QTest::mouseRelease(sheet(), Qt::LeftButton, {}, drop);
        ASSERT_TRUE(waitUntil([&] { return answers->empty() && !SelectCamDlg::IsWaitingForPlacement(); }))
            << answers->next();
        EXPECT_FALSE(SelectCamDlg::IsWaitingForPlacement());
        EXPECT_TRUE(d->isEnabled());
        EXPECT_TRUE(waitUntil([d] { return QApplication::activeWindow() == d; })) << "the browser has the focus";
        EXPECT_FALSE(frame->isEnabled());
        QTest::mouseClick(buttonNamed(d, "Close"), Qt::LeftButton);
    });
    answers->expect<CAM_Dialog>("CAM dialog at the drop",
                                [](CAM_Dialog* d) { QTest::mouseClick(buttonNamed(d, "OK"), Qt::LeftButton); });
    QTest::keyClick(sheet(), Qt::Key_M);
    ASSERT_TRUE(answers->settle()) << answers->next();
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->GetOwner(), c);
    EXPECT_EQ(browser, nullptr) << "the browser closed and its run ended";
    EXPECT_TRUE(frame->isEnabled());
}

// The configuration-file dialog starts in the design's folder, and after a file was written in the
// folder of that file.
TEST_F(UserWalk, TheConfigurationFileDialogStartsInTheDesignsFolderThenInTheLastOne)
{
    startWindow();
    const QString designs = QString::fromStdString(root + "designs"),
                  out = QString::fromStdString(root + "out");
    QDir().mkpath(designs);
    QDir().mkpath(out);
    CVEMODoc& doc = frame->GetDocument();
    ASSERT_TRUE(doc.OnSaveDocument((designs + "/Design.vmo").toStdString()));
    doc.SetPathName((designs + "/Design.vmo").toStdString(), true);
    answers->tolerate([](QWidget* w) { return dynamic_cast<StartAddressDlg*>(w) != nullptr; },
                      [](QWidget* w) { QTest::mouseClick(buttonNamed(w, "OK"), Qt::LeftButton); });
    QMenu* configure = openByMouse("Configure");
    ASSERT_NE(configure, nullptr);
    QString item;
    for (QAction* a : configure->actions())
        if (item.isEmpty() && plainText(a->text()).contains(" file"))
            item = plainText(a->text());
    closeMenus();
    ASSERT_FALSE(item.isEmpty());
    for (const QString& expected : {designs, out}) {
        SCOPED_TRACE(expected.toStdString());
        QString shown;
        answers->expect<QFileDialog>("configuration file", [&](QFileDialog* d) {
            shown = d->directory().absolutePath();
            auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            auto* box = d->findChild<QDialogButtonBox*>("buttonBox");
            ASSERT_NE(box, nullptr);
            QPushButton* save = box->button(QDialogButtonBox::Save);
            ASSERT_NE(save, nullptr);
            d->setDirectory(out);
            QApplication::processEvents();
            typeInto(edit, "config");
            if (QCompleter* c = edit->completer(); c && c->popup() && c->popup()->isVisible())
                QTest::keyClick(c->popup(), Qt::Key_Escape);
            waitUntil([save] { return save->isEnabled(); }, 3000);
            QTest::mouseClick(save, Qt::LeftButton);
        });
        choose({"Configure", item});
        ASSERT_TRUE(answers->settle()) << answers->next();
        EXPECT_EQ(shown, expected);
        EXPECT_FALSE(QDir(out).entryList({"config.*"}).isEmpty()) << "the file is written";
    }
}

// An oscilloscope on the screen takes the name of the design created or opened.
TEST_F(UserWalk, TheOscilloscopeNamesTheDesignOpenedOrCreated)
{
    startWindow();
    const std::string saved = root + "Scoped.vmo";
    CVEMODoc& doc = frame->GetDocument();
    ASSERT_TRUE(doc.OnSaveDocument(saved));
    view->Model().ShowOscilloscope();
    oScope& scope = *Singleton<oScope>::Instance();
    ASSERT_TRUE(scope.IsVisible());
    const QString first = scope.GetWindow()->windowTitle();

    answers->expectFile("Open", QString::fromStdString(saved));
    choose({"File", "Open..."});
    ASSERT_TRUE(answers->settle()) << answers->next();
    EXPECT_EQ(scope.GetWindow()->windowTitle(), "Oscilloscope - Scoped.vmo");

    choose({"File", "New"});
    ASSERT_TRUE(answers->settle()) << answers->next();
    EXPECT_EQ(scope.GetWindow()->windowTitle(), first);
    view->Model().HideOscilloscope();
}

// A box raised in the library browser (a library holding a CAM that cannot be read, a CAM without
// documentation) belongs to the browser: once it is answered the browser has the focus again and the
// main window, which the browser holds, still takes no input.
TEST_F(UserWalk, ABoxRaisedInTheLibraryBrowserReturnsToTheBrowser)
{
    const std::string libraries = root + "program/Libraries/";
    const std::string gain = std::string(VEMO_DATA_DIR) + "/Libraries/KPx10 Standard/GainInv.cam";
    QDir().mkpath(QString::fromStdString(libraries + "Basic"));
    QDir().mkpath(QString::fromStdString(libraries + "Broken"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(gain), QString::fromStdString(libraries + "Basic/GainInv.cam")));
    vemo::test::writeFileBytes(libraries + "Broken/Empty.cam", "");
    const vemo::MessageHook hook = vemo::setMessageHook({});
    vemo::installMessageBoxHook();
    startWindow();
    QPointer<SelectCamDlg> browser;
    std::vector<std::string> owners;
    const auto box = [&](const char* what, const QString& text) {
        answers->expect<VMMsgBox>(what, [&owners, text, what](VMMsgBox* b) {
            EXPECT_TRUE(b->RichEdit()->toPlainText().contains(text)) << what;
            owners.push_back(b->parentWidget() ? b->parentWidget()->metaObject()->className() : "none");
            QTest::mouseClick(buttonNamed(b, "OK"), Qt::LeftButton);
        });
    };
    const auto backInTheBrowser = [&](const char* after) {
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == browser.data(); }))
            << "the browser has the focus after " << after;
        EXPECT_TRUE(browser->isVisible() && browser->isEnabled()) << after;
        EXPECT_FALSE(frame->isEnabled()) << "the main window stays held after " << after;
    };
    answers->expect<SelectCamDlg>("library browser", [&](SelectCamDlg* d) {
        browser = d;
        CListCtrlEx* list = d->LibraryList();
        const auto clickRow = [](CListCtrlEx* l, const QString& text) {
            for (int i = 0; i < l->topLevelItemCount(); ++i)
                if (l->topLevelItem(i)->text(0) == text)
                    QTest::mouseClick(l->viewport(), Qt::LeftButton, {},
                                      l->visualItemRect(l->topLevelItem(i)).center());
        };
        clickRow(list, "Broken");
        backInTheBrowser("the corrupted CAM's box");
        clickRow(list, "Basic");
        QTreeWidgetItem* row = listedCam(d->CamList(), "GainInv");
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(d->CamList()->viewport(), Qt::LeftButton, {}, d->CamList()->visualItemRect(row).center());
        QTest::mouseClick(d->DocumentationButton(), Qt::LeftButton);
        backInTheBrowser("the documentation's box");
        QTest::mouseClick(buttonNamed(d, "Close"), Qt::LeftButton);
    });
    box("corrupted CAM", "Corrupted CAM:");
    box("no documentation", "Documentation for this CAM is not available");
    QTest::keyClick(sheet(), Qt::Key_M);
    EXPECT_TRUE(answers->settle()) << answers->next();
    vemo::setMessageHook(hook);
    EXPECT_EQ(owners, (std::vector<std::string>{"SelectCamDlg", "SelectCamDlg"}));
    EXPECT_TRUE(frame->isEnabled());
}

// A library filled before the browser is on screen raises its box while the browser has no place yet:
// the box opens over the place the browser then takes, the middle of the screen or its stored place.
TEST_F(UserWalk, ABoxOfALibraryFilledBeforeTheBrowserShowsOpensOverIt)
{
    const std::string libraries = root + "program/Libraries/";
    QDir().mkpath(QString::fromStdString(libraries + "Broken"));
    vemo::test::writeFileBytes(libraries + "Broken/Empty.cam", "");
    const vemo::MessageHook hook = vemo::setMessageHook({});
    vemo::installMessageBoxHook();
    startWindow();
    int screenW = 0, screenH = 0;
    vemo::screenSize(screenW, screenH);
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "a stored place" : "no stored place");
        vemo::StoredPlacement place;
        if (stored) {
            // The place the first opening kept, moved to the screen's bottom left corner.
            ASSERT_TRUE(vemo::readPlacement("SelectCam", place));
            const int w = place.x2 - place.x1, h = place.y2 - place.y1;
            place.x1 = 0;
            place.y1 = screenH - h;
            place.x2 = w;
            place.y2 = screenH;
            vemo::writePlacement("SelectCam", place);
        }
        QRect box, browser;
        answers->expect<VMMsgBox>("corrupted CAM", [&box](VMMsgBox* b) {
            EXPECT_TRUE(b->RichEdit()->toPlainText().contains("Corrupted CAM:"));
            box = b->frameGeometry();
            QTest::mouseClick(buttonNamed(b, "OK"), Qt::LeftButton);
        });
        answers->expect<SelectCamDlg>("library browser", [&browser](SelectCamDlg* d) {
            browser = d->frameGeometry();
            QTest::mouseClick(buttonNamed(d, "Close"), Qt::LeftButton);
        });
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QTest::keyClick(sheet(), Qt::Key_M);
        ASSERT_TRUE(answers->settle()) << answers->next();
        if (stored)
            EXPECT_EQ(browser.topLeft(), QPoint(place.x1, place.y1));
        // Centred on the browser, to a few pixels (the browser's layout settles once it shows).
        const QPoint off = box.center() - browser.center();
        EXPECT_LE(off.manhattanLength(), 6)
            << "box at " << box.x() << "," << box.y() << ", browser at " << browser.x() << "," << browser.y();
    }
    vemo::setMessageHook(hook);
}
