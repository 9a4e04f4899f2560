// Every modal dialog class of the program runs through the one base (the table's rule is in
// ModalDialogTable.h), the library browser's quasi-modal run too.
#include "ModalDialogTable.h"
#include "WalkSupport.h"

#include "app/AboutDlg.h"
#include "app/ConfigDialogs.h"
#include "app/CrashDlg.h"
#include "app/PreferenceDialog.h"
#include "app/PrintSetupDlg.h"
#include "cam/DialogItemList.h"
#include "cam/ui/CamDialog.h"
#include "cam/ui/CheckSheet.h"
#include "cam/ui/LookupTableDialog.h"
#include "cam/ui/SelectCamDlg.h"
#include "chip/ChipSettingsDlg.h"
#include "foundation/MenuButton.h"
#include "foundation/RtfHeader.h"
#include "simulation/instruments/sigGen.h"
#include "simulation/ui/DebugDialogs.h"
#include "simulation/ui/SigGenDialog.h"
#include "simulation/ui/oScope.h"
#include "statedriven/ui/GenerateDlg.h"
#include "statedriven/ui/LoadChipsDlg.h"
#include "statedriven/ui/McuFolderBrowser.h"
#include "statedriven/ui/McuOutputSettingsDlg.h"
#include "statedriven/ui/McuSettingsDlg.h"
#include "statedriven/ui/McuWriteCodeDlg.h"
#include "statedriven/ui/StateDrivenMainDlg.h"
#include "statedriven/ui/StateDrivenSettingsDlg.h"

#include <QPageLayout>

namespace {

using vemo::test::ModalDialogRow;
using vemo::test::modalRow;
using walk::buttonNamed;

// Turns a factory into the function a table row runs. Each call makes a fresh dialog, so one run's
// state does not carry over in the dialog object. D cannot be deduced from a lambda, so callers
// have to name it.
template <class D> std::function<int()> opens(std::function<std::unique_ptr<D>()> make)
{
    // The factory is copied into the lambda, which outlives this call. The temporary pointer keeps
    // the dialog alive until DoModal has returned its result, then destroys it.
    return [make] { return make()->DoModal(); };
}

template <class D> std::function<QAbstractButton*(D&)> byText(const char* text)
{
    // The button is looked up only when the dialog exists. The lambda keeps the bare text pointer,
    // so the text must outlive the row, as the string literals used here do.
    return [text](D& d) { return buttonNamed(&d, QString::fromLatin1(text)); };
}

// Add Circuits pressed, and the file dialog it opens cancelled by the user: the button's release and
// an Escape land on that dialog, which gives no file.
void cancelledAddCircuits(StateDrivenMainDlg& d)
{
    // The chooser is replaced for this one press and the previous one is kept, to be put back at
    // the end. An empty list is the answer for a cancelled file dialog.
    const StateDrivenMainDlg::FileChooser before = StateDrivenMainDlg::SetFileChooser([](QWidget* parent) {
        QDialog files(parent);
        files.setWindowTitle("Open");
        files.show();
        // The press on the button opens this dialog before the button is released, so the release
        // arrives here. It must neither choose a file nor close the dialog, which is left to
        // Escape.
        QTest::mouseRelease(&files, Qt::LeftButton);
        QTest::keyClick(&files, Qt::Key_Escape);
        EXPECT_FALSE(files.isVisible());
        return std::vector<std::string>();
    });
    MenuButton* add = d.AddButton();
    // Only a press is sent, 10 pixels from the left edge at half height; with a height of 24 that
    // is the point (10, 12). The matching release is sent inside the chooser.
    QTest::mousePress(add, Qt::LeftButton, {}, QPoint(10, add->height() / 2));
    StateDrivenMainDlg::SetFileChooser(before);
}

// Holds what the dialogs are built on: a chip, a CAM placed on it, and lookup table, preference
// and generator data. The functions returned by rows() reach these through the fixture, so they
// may run only while it lives.
class ModalDialogs : public viewtest::ViewFixture
{
protected:
    // The order matters: the base fixture and start() give the chip, and the CAM needs that chip.
    // An empty chip list stops the set-up before front() is called on it.
    void SetUp() override
    {
        viewtest::ViewFixture::SetUp();
        start();
        const std::vector<chip*> all = chips();
        ASSERT_FALSE(all.empty());
        onChip = all.front();
        cam = placeCam(onChip, "A1", 60, 60);
        lutEntries = std::make_unique<CLUTDlg::Entries>();
        // Makes four entries numbered 0 to 3 whose requested and realized values equal their
        // index. The count has to agree with the table size set below and with the 4 given to
        // CLUTDlg in rows().
        for (int i = 0; i < 4; ++i) {
            auto e = std::make_unique<CLUTDlg::LookUpTableEntryInformation>();
            e->index = i;
            e->requested = e->realized = i;
            lutEntries->push_back(std::move(e));
        }
        lut.tableSize = 4;
    }

    // Builds one row per dialog class: a name, how to run it, how to find the button that ends it,
    // and the result expected from a cancel, followed by the button's own result where it is
    // given. Some classes answer a cancel with QDialog::Rejected and others with IDCANCEL, so each
    // row states its own. Nothing is opened here; the dialogs are made when the table is run.
    std::vector<ModalDialogRow> rows()
    {
        QWidget* parent = frame.get();
        // A local copy lets the folder browser's lambda capture the string by value, so it stays
        // valid after rows() returns.
        const std::string folder = root;
        return {
            modalRow<CAboutDlg>("About", opens<CAboutDlg>([=] { return std::make_unique<CAboutDlg>(parent); }),
                           byText<CAboutDlg>("OK"), QDialog::Rejected)
                .withFixedSize(),
            modalRow<CPrintSetupDlg>("Print Setup", opens<CPrintSetupDlg>([=] {
                                    return std::make_unique<CPrintSetupDlg>(QPageLayout(), QString(), parent);
                                }),
                                byText<CPrintSetupDlg>("OK"), QDialog::Rejected)
                .withFixedSize(),
            // The crash dialog has no accept button: Close ends it with its own id.
            modalRow<CrashDlg>("crash", opens<CrashDlg>([=] {
                              return std::make_unique<CrashDlg>(std::string("report"), parent);
                          }),
                          byText<CrashDlg>("Close"), QDialog::Rejected, CrashDlg::IDC_CLOSE),
            modalRow<ErrorReportDlg>("problem report", opens<ErrorReportDlg>([=] {
                                    return std::make_unique<ErrorReportDlg>(parent, "report");
                                }),
                                byText<ErrorReportDlg>("Close"), QDialog::Rejected),
            modalRow<McuWriteCodeDlg>(
                "Generate C Code",
                opens<McuWriteCodeDlg>([=] { return std::make_unique<McuWriteCodeDlg>(parent); }),
                [](McuWriteCodeDlg& d) { return d.CloseButton(); }, QDialog::Rejected),
            modalRow<StateDrivenMainDlg>(
                "state-driven configuration",
                opens<StateDrivenMainDlg>([=] { return std::make_unique<StateDrivenMainDlg>(parent); }),
                [](StateDrivenMainDlg& d) { return d.CloseButton(); }, QDialog::Rejected, QDialog::Accepted,
                cancelledAddCircuits),
            modalRow<McuOutputSettingsDlg>(
                "C code generation options",
                opens<McuOutputSettingsDlg>([=] { return std::make_unique<McuOutputSettingsDlg>(parent); }),
                [](McuOutputSettingsDlg& d) { return d.OkButton(); }, QDialog::Rejected),
            modalRow<McuDisplayDlg>(
                "C code display options",
                opens<McuDisplayDlg>([=] { return std::make_unique<McuDisplayDlg>(parent); }),
                [](McuDisplayDlg& d) { return d.OkButton(); }, QDialog::Rejected)
                .withFixedSize(),
            modalRow<McuSettingsDlg>(
                "CAM C code functions",
                opens<McuSettingsDlg>([=] { return std::make_unique<McuSettingsDlg>(parent); }),
                [](McuSettingsDlg& d) { return d.OkButton(); }, QDialog::Rejected),
            modalRow<McuModuleSettingsDlg>(
                "one CAM's C code functions", opens<McuModuleSettingsDlg>([this, parent] {
                    // The dialog takes the CAM by reference, so SetUp must have placed it before
                    // this row runs.
                    return std::make_unique<McuModuleSettingsDlg>(*cam, parent);
                }),
                [](McuModuleSettingsDlg& d) { return d.OkButton(); }, QDialog::Rejected),
            modalRow<OutputSettingsDlg>(
                "state-driven options",
                opens<OutputSettingsDlg>([=] { return std::make_unique<OutputSettingsDlg>(parent); }),
                [](OutputSettingsDlg& d) { return d.OkButton(); }, QDialog::Rejected),
            modalRow<LoadChipsDlg>(
                "Add Chips", opens<LoadChipsDlg>([=] { return std::make_unique<LoadChipsDlg>(parent); }),
                [](LoadChipsDlg& d) { return d.OkButton(); }, QDialog::Rejected),
            // Close is the one button of the row, and it accepts.
            modalRow<GenerateDlg>(
                "Generate", opens<GenerateDlg>([=] { return std::make_unique<GenerateDlg>(parent); }),
                [](GenerateDlg& d) { return d.CancelButton(); }, QDialog::Rejected),
            modalRow<McuFolderBrowser>(
                "Select Folder",
                opens<McuFolderBrowser>([=] { return std::make_unique<McuFolderBrowser>(folder, parent); }),
                [](McuFolderBrowser& d) { return d.OpenButton(); }, QDialog::Rejected),
            modalRow<CLUTDlg>("lookup table", opens<CLUTDlg>([this, parent] {
                             // The fixture keeps ownership of the entries and lends a plain
                             // pointer, so repeated runs of this row work on the same set.
                             return std::make_unique<CLUTDlg>(4, 1, nullptr, lutEntries.get(), "T", "-2 to 2",
                                                              lut, parent);
                         }),
                         byText<CLUTDlg>("OK"), IDCANCEL, IDOK)
                .withFixedSize(),
            modalRow<CAM_Dialog>("CAM dialog", opens<CAM_Dialog>([this, parent] {
                                return std::make_unique<CAM_Dialog>(cam, parent);
                            }),
                            byText<CAM_Dialog>("OK"), IDCANCEL, IDOK)
                .withFixedSize(),
            modalRow<Ip_debug_dialog>("CAM debug", opens<Ip_debug_dialog>([this, parent] {
                                     return std::make_unique<Ip_debug_dialog>(cam, parent);
                                 }),
                                 byText<Ip_debug_dialog>("OK"), IDCANCEL, IDOK)
                .withFixedSize(),
            modalRow<DisplayText>("Text Display", opens<DisplayText>([=] {
                                 return std::make_unique<DisplayText>(parent, "text");
                             }),
                             byText<DisplayText>("STEP"), IDCANCEL, IDOK),
            modalRow<SetupSimulation>("Setup Simulation", opens<SetupSimulation>([=] {
                                     return std::make_unique<SetupSimulation>(1000.0, parent);
                                 }),
                                 byText<SetupSimulation>("OK"), IDCANCEL, IDOK),
            modalRow<StartAddressDlg>("start address", opens<StartAddressDlg>([=] {
                                     return std::make_unique<StartAddressDlg>(2, parent);
                                 }),
                                 byText<StartAddressDlg>("OK"), QDialog::Rejected, IDOK),
            modalRow<CPreferenceDialog>("Preferences", opens<CPreferenceDialog>([this, parent] {
                                       return std::make_unique<CPreferenceDialog>(sheet, parent);
                                   }),
                                   byText<CPreferenceDialog>("OK"), QDialog::Rejected),
            modalRow<SigGenDialog>(
                "signal generator", [this, parent] { return SigGenDialog::Run(generator, parent); },
                [](SigGenDialog& d) {
                    // The control is looked up by its id and comes back as a general type. The
                    // cast gives null if it is not a button, instead of a wrong pointer.
                    return qobject_cast<QAbstractButton*>(d.Control(SigGenDialog::kDone));
                },
                QDialog::Rejected)
                .withFixedSize(),
            modalRow<ChipSettingsDlg>("chip settings", opens<ChipSettingsDlg>([this, parent] {
                                     auto d =
                                         std::make_unique<ChipSettingsDlg>(onChip->GetChipName(), parent);
                                     // The dialog is filled from the chip after it is built and
                                     // before it runs, which is why this factory needs a body of
                                     // its own.
                                     d->LoadFromChip(*onChip);
                                     return d;
                                 }),
                                 byText<ChipSettingsDlg>("OK"), QDialog::Rejected),
            // Quasi-modal, without a parent as the view runs it; Create CAM accepts once a CAM is chosen.
            modalRow<SelectCamDlg>("library browser", opens<SelectCamDlg>([] {
                                       // The folder is redirected to the shipped libraries before
                                       // the dialog is constructed, so the browser has CAMs to
                                       // list wherever the test runs.
                                       vemo::setFolderOverride(vemo::FolderKind::Libraries,
                                                               std::string(VEMO_DATA_DIR) + "/Libraries");
                                       return std::make_unique<SelectCamDlg>();
                                   }),
                                   [](SelectCamDlg& d) -> QAbstractButton* {
                                       CListCtrlEx* cams = d.CamList();
                                       // With no CAM listed there is nothing to choose; null is
                                       // returned instead of taking the rectangle of a missing
                                       // item.
                                       if (cams->topLevelItemCount() == 0)
                                           return nullptr;
                                       const QRect first = cams->visualItemRect(cams->topLevelItem(0));
                                       // The item's rectangle is in viewport coordinates, so the
                                       // click goes to the viewport and not to the list itself. It
                                       // chooses the first CAM, without which Create CAM would not
                                       // accept.
                                       QTest::mouseClick(cams->viewport(), Qt::LeftButton, {}, first.center());
                                       return d.CreateButton();
                                   },
                                   QDialog::Rejected)
                .withFixedSize()
                .asQuasiModal(),
        };
    }

    // The chip and the CAM belong to the open design; the fixture only points at them and does not
    // delete them.
    chip* onChip = nullptr;
    CAMg* cam = nullptr;
    // Owned here and declared as a member, so the entries outlast each run of the lookup table
    // dialog that is given their address.
    std::unique_ptr<CLUTDlg::Entries> lutEntries;
    Dialog_LookupTable lut;
    CPreferenceSheet sheet;
    // A member, like the preference sheet, because the rows use it after rows() has returned.
    sigGen generator;
};

} // namespace

TEST_F(ModalDialogs, EachClassIsCancelledWithoutAnAnswerAndAcceptedByItsButton)
{
    // The table runs inside the test body, while the fixture members that the rows refer to are
    // still alive.
    vemo::test::runModalDialogTable(rows());
}

// The windows that are not modal, and the message box in each of its forms, as the user sees them.
TEST_F(ModalDialogs, EachWindowAndMessageBoxShowsItsWholeLayout)
{
    // The check sheet is a singleton whose window is fetched after ShowSheet, so the pointer is
    // checked before the tabs are used.
    CheckSheet* sheet = Singleton<CheckSheet>::Instance();
    sheet->ShowSheet();
    ASSERT_NE(sheet->GetWindow(), nullptr);
    for (int tab : {0, 1}) {
        // Only the current tab's page is visible, so each one is brought to the front before the
        // window is looked at.
        sheet->GetWindow()->Tabs()->setCurrentIndex(tab);
        vemo::test::lookAtWindow(*sheet->GetWindow(), "check sheet, tab " + std::to_string(tab));
    }
    // The sheet is closed, and the oscilloscope hidden further down, so that neither stays on
    // screen during the following checks.
    sheet->GetWindow()->CloseButton()->click();

    oScope* scope = view->Model().GetScope();
    scope->Show("Untitled");
    vemo::test::lookAtWindow(*scope->GetWindow(), "oscilloscope");
    scope->Hide();

    // The closing brace ends the RTF group that the header opens. The 40 spaces make the first
    // line wide, which gives the fitted box a long line to hold.
    const std::string statistics = vemo::kStandardRtfHeader + std::string(" Simulation Statistics") +
                                   std::string(40, ' ') + "\\par " + "Total steps: 1000000\\par }";
    const struct
    {
        const char* name;
        // Showing is wrapped in a function because a message box blocks until it is answered, so
        // lookAtMessageBox has to be the one that starts it. The statistics entry captures its
        // text by reference, so the string must outlive the loop below.
        std::function<void()> show;
    } boxes[] = {
        {"message box", [] { VMMsgBox::Show("Router Test Finished.", nullptr, "VEMO", MB_OK, false, ""); }},
        {"question with help",
         [] { VMMsgBox::Show("Save the changes?", nullptr, "VEMO", MB_YESNOCANCEL | MB_ICONQUESTION, false, "x.chm"); }},
        {"suppressible message",
         [] { VMMsgBox::ShowPredefined(3, nullptr, "The clock is too fast.", "Warning", MB_ICONWARNING, false, ""); }},
        {"statistics",
         [&] { VMMsgBox::ShowFitted(statistics.c_str(), nullptr, "Simulation Statistics", MB_ICONINFORMATION, true, true); }},
    };
    for (const auto& b : boxes)
        vemo::test::lookAtMessageBox(b.name, b.show);
}
