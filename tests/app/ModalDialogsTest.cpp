// Every modal dialog class of the program runs through the one base: on the offscreen platform a
// dialog without a driver is cancelled at once, a driver that leaves it open has it cancelled, and a
// driver that clicks its accept button ends it as accepted. A dialog that ran a loop of its own instead
// would wait for an answer nobody gives: the row's guard closes it and the row fails.
#include "WalkSupport.h"

#include "app/AboutDlg.h"
#include "app/ConfigDialogs.h"
#include "app/CrashDlg.h"
#include "app/PreferenceDialog.h"
#include "app/PrintSetupDlg.h"
#include "cam/DialogItemList.h"
#include "cam/ui/CamDialog.h"
#include "cam/ui/LookupTableDialog.h"
#include "chip/ChipSettingsDlg.h"
#include "simulation/instruments/sigGen.h"
#include "simulation/ui/DebugDialogs.h"
#include "simulation/ui/SigGenDialog.h"
#include "statedriven/ui/GenerateDlg.h"
#include "statedriven/ui/LoadChipsDlg.h"
#include "statedriven/ui/McuFolderBrowser.h"
#include "statedriven/ui/McuOutputSettingsDlg.h"
#include "statedriven/ui/McuSettingsDlg.h"
#include "statedriven/ui/McuWriteCodeDlg.h"
#include "statedriven/ui/StateDrivenMainDlg.h"
#include "statedriven/ui/StateDrivenSettingsDlg.h"

#include <QPageLayout>
#include <QTimer>

namespace {

using walk::buttonNamed;

enum class Answer { NoDriver, LeftOpen, Accepted };

// One dialog class: how it is opened (its own DoModal or run entry), which button accepts it, and the
// results its cancelling and its accepting give.
struct DialogRow
{
    std::string name;
    std::function<int(Answer, bool& clicked)> run;
    int cancelled;
    int accepted;
};

template <class D>
DialogRow row(std::string name, std::function<int()> open, std::function<QAbstractButton*(D&)> acceptButton,
              int cancelled, int accepted = QDialog::Accepted)
{
    auto run = [open, acceptButton](Answer answer, bool& clicked) {
        typename D::Driver driver;
        if (answer == Answer::LeftOpen)
            driver = [](D&) {};
        if (answer == Answer::Accepted)
            driver = [&clicked, acceptButton](D& d) {
                QAbstractButton* button = acceptButton(d);
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
                clicked = true;
            };
        const typename D::Driver before = D::SetDriver(driver);
        const int result = open();
        D::SetDriver(before);
        return result;
    };
    return {std::move(name), run, cancelled, accepted};
}

template <class D> std::function<int()> opens(std::function<std::unique_ptr<D>()> make)
{
    return [make] { return make()->DoModal(); };
}

template <class D> std::function<QAbstractButton*(D&)> byText(const char* text)
{
    return [text](D& d) { return buttonNamed(&d, QString::fromLatin1(text)); };
}

// A modal window still open after ten seconds is one that waits in a loop: the guard closes it (the
// innermost first, one each time it fires) and notes that it had to.
class Guard
{
public:
    Guard()
    {
        myTimer.setInterval(10000);
        QObject::connect(&myTimer, &QTimer::timeout, [this] {
            myFired = true;
            if (QWidget* w = QApplication::activeModalWidget()) {
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->done(QDialog::Rejected);
                else
                    w->close();
            }
        });
        myTimer.start();
    }
    bool Fired() const { return myFired; }

private:
    QTimer myTimer;
    bool myFired = false;
};

class ModalDialogs : public viewtest::ViewFixture
{
protected:
    void SetUp() override
    {
        viewtest::ViewFixture::SetUp();
        start();
        const std::vector<chip*> all = chips();
        ASSERT_FALSE(all.empty());
        onChip = all.front();
        cam = placeCam(onChip, "A1", 60, 60);
        lutEntries = std::make_unique<CLUTDlg::Entries>();
        for (int i = 0; i < 4; ++i) {
            auto e = std::make_unique<CLUTDlg::LookUpTableEntryInformation>();
            e->index = i;
            e->requested = e->realized = i;
            lutEntries->push_back(std::move(e));
        }
        lut.tableSize = 4;
    }

    std::vector<DialogRow> rows()
    {
        QWidget* parent = frame.get();
        const std::string folder = root;
        return {
            row<CAboutDlg>("About", opens<CAboutDlg>([=] { return std::make_unique<CAboutDlg>(parent); }),
                           byText<CAboutDlg>("OK"), QDialog::Rejected),
            row<CPrintSetupDlg>("Print Setup", opens<CPrintSetupDlg>([=] {
                                    return std::make_unique<CPrintSetupDlg>(QPageLayout(), QString(), parent);
                                }),
                                byText<CPrintSetupDlg>("OK"), QDialog::Rejected),
            // The crash dialog has no accept button: Close ends it with its own id.
            row<CrashDlg>("crash", opens<CrashDlg>([=] {
                              return std::make_unique<CrashDlg>(std::string("report"), parent);
                          }),
                          byText<CrashDlg>("Close"), QDialog::Rejected, CrashDlg::IDC_CLOSE),
            row<ErrorReportDlg>("problem report", opens<ErrorReportDlg>([=] {
                                    return std::make_unique<ErrorReportDlg>(parent, "report");
                                }),
                                byText<ErrorReportDlg>("Close"), QDialog::Rejected),
            row<McuWriteCodeDlg>(
                "Generate C Code",
                opens<McuWriteCodeDlg>([=] { return std::make_unique<McuWriteCodeDlg>(parent); }),
                [](McuWriteCodeDlg& d) { return d.CloseButton(); }, QDialog::Rejected),
            row<StateDrivenMainDlg>(
                "state-driven configuration",
                opens<StateDrivenMainDlg>([=] { return std::make_unique<StateDrivenMainDlg>(parent); }),
                [](StateDrivenMainDlg& d) { return d.CloseButton(); }, QDialog::Rejected),
            row<McuOutputSettingsDlg>(
                "C code generation options",
                opens<McuOutputSettingsDlg>([=] { return std::make_unique<McuOutputSettingsDlg>(parent); }),
                [](McuOutputSettingsDlg& d) { return d.OkButton(); }, QDialog::Rejected),
            row<McuDisplayDlg>(
                "C code display options",
                opens<McuDisplayDlg>([=] { return std::make_unique<McuDisplayDlg>(parent); }),
                [](McuDisplayDlg& d) { return d.OkButton(); }, QDialog::Rejected),
            row<McuSettingsDlg>(
                "CAM C code functions",
                opens<McuSettingsDlg>([=] { return std::make_unique<McuSettingsDlg>(parent); }),
                [](McuSettingsDlg& d) { return d.OkButton(); }, QDialog::Rejected),
            row<McuModuleSettingsDlg>(
                "one CAM's C code functions", opens<McuModuleSettingsDlg>([this, parent] {
                    return std::make_unique<McuModuleSettingsDlg>(*cam, parent);
                }),
                [](McuModuleSettingsDlg& d) { return d.OkButton(); }, QDialog::Rejected),
            row<OutputSettingsDlg>(
                "state-driven options",
                opens<OutputSettingsDlg>([=] { return std::make_unique<OutputSettingsDlg>(parent); }),
                [](OutputSettingsDlg& d) { return d.OkButton(); }, QDialog::Rejected),
            row<LoadChipsDlg>(
                "Add Chips", opens<LoadChipsDlg>([=] { return std::make_unique<LoadChipsDlg>(parent); }),
                [](LoadChipsDlg& d) { return d.OkButton(); }, QDialog::Rejected),
            // Close is the one button of the row, and it accepts.
            row<GenerateDlg>(
                "Generate", opens<GenerateDlg>([=] { return std::make_unique<GenerateDlg>(parent); }),
                [](GenerateDlg& d) { return d.CancelButton(); }, QDialog::Rejected),
            row<McuFolderBrowser>(
                "Select Folder",
                opens<McuFolderBrowser>([=] { return std::make_unique<McuFolderBrowser>(folder, parent); }),
                [](McuFolderBrowser& d) { return d.OpenButton(); }, QDialog::Rejected),
            row<CLUTDlg>("lookup table", opens<CLUTDlg>([this, parent] {
                             return std::make_unique<CLUTDlg>(4, 1, nullptr, lutEntries.get(), "T", "-2 to 2",
                                                              lut, parent);
                         }),
                         byText<CLUTDlg>("OK"), IDCANCEL, IDOK),
            row<CAM_Dialog>("CAM dialog", opens<CAM_Dialog>([this, parent] {
                                return std::make_unique<CAM_Dialog>(cam, parent);
                            }),
                            byText<CAM_Dialog>("OK"), IDCANCEL, IDOK),
            row<Ip_debug_dialog>("CAM debug", opens<Ip_debug_dialog>([this, parent] {
                                     return std::make_unique<Ip_debug_dialog>(cam, parent);
                                 }),
                                 byText<Ip_debug_dialog>("OK"), IDCANCEL, IDOK),
            row<DisplayText>("Text Display", opens<DisplayText>([=] {
                                 return std::make_unique<DisplayText>(parent, "text");
                             }),
                             byText<DisplayText>("STEP"), IDCANCEL, IDOK),
            row<SetupSimulation>("Setup Simulation", opens<SetupSimulation>([=] {
                                     return std::make_unique<SetupSimulation>(1000.0, parent);
                                 }),
                                 byText<SetupSimulation>("OK"), IDCANCEL, IDOK),
            row<StartAddressDlg>("start address", opens<StartAddressDlg>([=] {
                                     return std::make_unique<StartAddressDlg>(2, parent);
                                 }),
                                 byText<StartAddressDlg>("OK"), QDialog::Rejected, IDOK),
            row<CPreferenceDialog>("Preferences", opens<CPreferenceDialog>([this, parent] {
                                       return std::make_unique<CPreferenceDialog>(sheet, parent);
                                   }),
                                   byText<CPreferenceDialog>("OK"), QDialog::Rejected),
            row<SigGenDialog>(
                "signal generator", [this, parent] { return SigGenDialog::Run(generator, parent); },
                [](SigGenDialog& d) {
                    return qobject_cast<QAbstractButton*>(d.Control(SigGenDialog::kDone));
                },
                QDialog::Rejected),
            row<ChipSettingsDlg>("chip settings", opens<ChipSettingsDlg>([this, parent] {
                                     auto d =
                                         std::make_unique<ChipSettingsDlg>(onChip->GetChipName(), parent);
                                     d->LoadFromChip(*onChip);
                                     return d;
                                 }),
                                 byText<ChipSettingsDlg>("OK"), QDialog::Rejected),
        };
    }

    chip* onChip = nullptr;
    CAMg* cam = nullptr;
    std::unique_ptr<CLUTDlg::Entries> lutEntries;
    Dialog_LookupTable lut;
    CPreferenceSheet sheet;
    sigGen generator;
};

} // namespace

TEST_F(ModalDialogs, EachClassIsCancelledWithoutAnAnswerAndAcceptedByItsButton)
{
    for (const DialogRow& r : rows())
        for (Answer answer : {Answer::NoDriver, Answer::LeftOpen, Answer::Accepted}) {
            const char* how = answer == Answer::NoDriver   ? "no driver"
                              : answer == Answer::LeftOpen ? "left open"
                                                           : "accepted";
            bool clicked = false;
            Guard guard;
            const int result = r.run(answer, clicked);
            EXPECT_FALSE(guard.Fired())
                << r.name << ", " << how << ": the dialog waited in a loop of its own";
            EXPECT_EQ(result, answer == Answer::Accepted ? r.accepted : r.cancelled) << r.name << ", " << how;
            if (answer == Answer::Accepted) {
                EXPECT_TRUE(clicked) << r.name;
            }
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << r.name << ", " << how;
        }
}
