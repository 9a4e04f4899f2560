// A new user's road from the filter designer to a simulated filter, on a session bus of its own whose
// data folder starts empty: Regtool, VEMO (the program's application object, driven through its window
// by QTest events), QuorlexFilter started from VEMO's Tools menu (it drives its own window, see
// FilterWalkDriver.cpp), a 5th-order Chebyshev low-pass sent, then again with gain, then an elliptic
// band-stop; in VEMO the configuration written through the Configure menu, one generator on the
// selected pin pair set in its own dialog and a probe on the output, the run set up and begun through
// the Simulation menu; the gain the oscilloscope's trace shows against the plotted one.
#include "WalkSupport.h"

#include "app/ConfigDialogs.h"
#include "app/VEMOApp.h"
#include "app/VEMOViewModel.h"
#include "config/Router.h"
#include "foundation/GlobalObjects.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/instruments/sigGen.h"
#include "simulation/oProbe.h"
#include "simulation/ui/CHoverButton.h"
#include "simulation/ui/SigGenDialog.h"
#include "simulation/ui/oScope.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTextStream>

#include <clocale>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace walk;

namespace {

// The designer's report; its boxes but the parameter report, whose CAM values are quantised (the
// simulated gain is what counts), and its notes on the circuit.
std::map<std::string, double> readRound(const std::string& path, std::vector<std::string>& boxes)
{
    std::map<std::string, double> v;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("box ", 0) == 0) {
            if (line.rfind("box QuorlexDesigner has detected Parameter Errors", 0) != 0 &&
                line.rfind("box QuorlexFilter: Notes on the Circuit", 0) != 0)
                boxes.push_back(line.substr(4));
            else
                std::printf("[ realised ] %s\n", line.c_str() + 4);
            continue;
        }
        std::istringstream s(line);
        std::string key;
        double value = std::nan("");
        s >> key >> value;
        v[key] = value;
    }
    return v;
}

class FilterWalk : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        RealWindowFixture::SetUp();
        // The program folder: the interpreter component and the filter designer beside the program.
        const std::string folder = root + "program/";
        ASSERT_TRUE(QFile::link(QString(VEMO_BIN_DIR) + "/libzuzuririda.so",
                                QString::fromStdString(folder + "libzuzuririda.so")));
        ASSERT_TRUE(
            QFile::link(QString(FILTER_WALK_DRIVER), QString::fromStdString(folder + "QuorlexFilter")));
        // Its data as an installation leaves it (the program finds its folders beside itself).
        QDir().mkpath(QString::fromStdString(folder + "VMdata"));
        const QDir data(QString(VEMO_DATA_DIR) + "/VMdata");
        for (const QString& f : data.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(data.filePath(f), QString::fromStdString(folder + "VMdata/") + f));
        ASSERT_TRUE(
            QFile::link(QString(VEMO_DATA_DIR) + "/Libraries", QString::fromStdString(folder + "Libraries")));
        program.reset();
        program = std::make_unique<vemo::ScopedProgramFolder>(folder);
        vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
        qputenv("FILTER_WALK_DIR", QByteArray::fromStdString(root));
    }
    void TearDown() override
    {
        answers.reset();
        frame.release(); // the application object's
        if (app)
            app->ExitInstance();
        app.reset();
        RealWindowFixture::TearDown();
    }

    QWidget* sheet() const { return view->viewport(); }
    static QPoint qp(POINT p) { return QPoint(p.x, p.y); }
    void clickAt(QPoint p)
    {
        QTest::mouseMove(sheet(), p + QPoint(30, 30));
        QTest::mouseMove(sheet(), p);
        QTest::mouseClick(sheet(), Qt::LeftButton, {}, p);
        QApplication::processEvents();
    }

    // One generator on the filter's input pair and a probe on the output cell's input, by the menu
    // bar and the probe key, each clicked onto its contact.
    void placeInstruments(chip* c)
    {
        CAMg* in = c->FindCAM("InputCell4");
        CAMg* out = c->FindCAM("OutputCell1");
        ASSERT_TRUE(in && out);
        Contact* pin = in->FindContactByName("In_A_pos");
        ASSERT_NE(pin, nullptr);
        choose({"Simulation", "Create Signal Generator"});
        clickAt(qp(at(pin)));
        ASSERT_EQ(view->Model().generatorList.size(), 1u) << "the generator is placed";
        QTest::keyClick(sheet(), Qt::Key_P);
        clickAt(qp(at(out->FindContactByName("In"))));
        ASSERT_EQ(view->Model().probeList.size(), 1u) << "the probe is placed";
        QTest::keyClick(sheet(), Qt::Key_Escape);
    }

    // The configuration written to a hex file through the Configure menu: the chip is routed on the
    // way, and a chip the router fails on would say so in a box.
    void writeConfiguration(chip* c, const std::string& name)
    {
        const QString path = QString::fromStdString(root + name);
        answers->expectFile("the configuration file", path);
        choose({"Configure", "Write configuration data to hex file (.qcf)..."});
        ASSERT_TRUE(answers->settle()) << answers->next();
        QTest::qWait(200);
        EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
        answers->unexpected.clear();
        EXPECT_GT(QFileInfo(path + ".qcf").size(), 0) << "the configuration file is written";
        ASSERT_NE(c->GetRouter(), nullptr) << "the chip is routed";
        EXPECT_FALSE(c->GetRouter()->HasRoutingFailed());
    }

    // The generator's dialog by a double click on it: a sine of the frequency and amplitude typed into
    // its fields, then Done.
    void setGenerator(double hz, double amplitude)
    {
        auto* g = static_cast<sProbe*>(view->Model().generatorList.front());
        const RECT r = normalized(g->GetPictureRect());
        const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        bool closed = false;
        answers->expect<SigGenDialog>("Signal Generator Control", [&](SigGenDialog* d) {
            QPointer<SigGenDialog> dialog = d;
            QTest::mouseClick(d->TypeButton(sigGen::kSine), Qt::LeftButton);
            typeInto(d->Edit(4005), QString::number(hz, 'g', 10));
            typeInto(d->Edit(4002), QString::number(amplitude, 'g', 10));
            QTest::mouseClick(buttonNamed(d, "Done"), Qt::LeftButton);
            closed = !dialog || !dialog->isVisible();
        });
        QTest::mouseMove(sheet(), centre);
        QTest::mouseDClick(sheet(), Qt::LeftButton, {}, centre);
        ASSERT_TRUE(answers->settle()) << answers->next();
        EXPECT_TRUE(closed) << "Done closes the generator's dialog";
        EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
        answers->unexpected.clear();
    }

    // The run's length typed into Setup Simulation, the run begun by the menu bar or by F5; the
    // output's gain in dB from the oscilloscope's trace: the sine's amplitude over the last half of
    // the run against the generator's.
    double simulatedGain(double hz, double amplitude, double seconds, bool byKey)
    {
        setGenerator(hz, amplitude);
        answers->expect<SetupSimulation>("Setup Simulation", [seconds](SetupSimulation* d) {
            typeInto(d->EndTimeEdit(), QString::number(seconds));
            QTest::mouseClick(buttonNamed(d, "OK"), Qt::LeftButton);
        });
        choose({"Simulation", "Setup Simulation..."});
        EXPECT_TRUE(answers->settle()) << answers->next();
        oScope& scope = *Singleton<oScope>::Instance();
        const int channel = static_cast<oProbe*>(view->Model().probeList.front())->GetChannel();
        const oScopeChannel& trace = scope.GetChannel(channel);
        // The run ends before the command returns.
        if (byKey)
            QTest::keyClick(frame.get(), Qt::Key_F5);
        else
            choose({"Simulation", "Begin Simulation"});
        EXPECT_TRUE(answers->settle());
        QTest::qWait(200);
        EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
        answers->unexpected.clear();
        EXPECT_TRUE(scope.IsVisible()) << "the oscilloscope shows the run";
        const double step = trace.GetSampleInterval() / 1000.0;
        EXPECT_EQ(trace.GetCount(), unsigned(std::lround(seconds / step))) << "the whole run is traced";
        const std::vector<float>& samples = trace.GetSamples();
        std::complex<double> sum = 0;
        int n = 0;
        for (size_t i = samples.size() / 2; i < samples.size(); ++i, ++n)
            sum += double(samples[i]) * std::polar(1.0, -2 * M_PI * hz * step * double(i));
        EXPECT_GT(n, 100);
        return n ? 20 * std::log10(2 * std::abs(sum) / n / amplitude) : std::nan("");
    }

    std::unique_ptr<CVEMOApp> app;
};

} // namespace

TEST_F(FilterWalk, FromRegtoolThroughTheToolsMenuToSimulatedLowPassAndBandStopFilters)
{
    // Regtool, as the README tells a new user, before either program starts.
    ASSERT_EQ(QProcess::execute(QString(VEMO_BIN_DIR) + "/Regtool", {QString(VEMO_BIN_DIR)}), 0);

    // VEMO, linked to Quosvr through the bus. The oscilloscope stays open beside the sheet.
    answers = std::make_unique<Answers>();
    answers->tolerate(
        [](QWidget* w) {
            if (!Singleton<oScope>::Exists())
                return false;
            oScope& scope = *Singleton<oScope>::Instance();
            return scope.IsVisible() && w == scope.GetWindow();
        },
        [](QWidget*) {});
    app = std::make_unique<CVEMOApp>();
    ASSERT_TRUE(app->InitInstance({"-nosplash", "-nocrashhandler"}));
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
    frame.reset(app->GetMainFrame());
    view = frame->GetView();
    ASSERT_NE(view, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));

    // QuorlexFilter from the Tools menu; it types its design and presses Send Data.
    choose({"Tools", "QuorlexFilter"});
    std::vector<std::string> boxes;
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(QString::fromStdString(root + "round0.txt")); }, 120000))
        << "the designer never sent its design";
    std::map<std::string, double> plot = readRound(root + "round0.txt", boxes);
    EXPECT_EQ(plot["poles"], 5);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();

    // The chip arrived with its three stages.
    ASSERT_EQ(chips().size(), 1u);
    chip* c = chips().front();
    for (const char* stage : {"Stage0", "Stage1", "Stage2"})
        EXPECT_NE(c->FindCAM(stage), nullptr) << stage;
    // It routes.
    writeConfiguration(c, "filter0");
    placeInstruments(c);
    const double corner = plot["corner"] * 1000, stop = plot["stop"] * 1000;
    const double half = simulatedGain(corner / 2, 0.2, 0.02, false);
    EXPECT_NEAR(half, plot["half"], 1.0) << "at half the corner";
    const double far = simulatedGain(2 * stop, 0.5, 0.01, true);
    EXPECT_LE(far, plot["gain"] - plot["as"]) << "at twice the stop edge";
    std::printf("[ figures  ] G 0: %.3f dB simulated, %.3f dB plotted at %g Hz; %.1f dB at %g Hz\n", half,
                plot["half"], corner / 2, far, 2 * stop);

    // Again with G = +6 dB: the designer asks before it replaces the circuit.
    {
        QFile go(QString::fromStdString(root + "go"));
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    }
    boxes.clear();
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(QString::fromStdString(root + "round6.txt")); }, 120000));
    plot = readRound(root + "round6.txt", boxes);
    EXPECT_EQ(plot["gain"], 6);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Existing QuorlexDesigner circuit!", 0), 0u) << boxes[0];
    ASSERT_EQ(chips().size(), 1u);
    c = chips().front();
    if (view->Model().generatorList.empty())
        placeInstruments(c);
    writeConfiguration(c, "filter6");
    const double six = simulatedGain(corner / 2, 0.1, 0.02, true);
    EXPECT_NEAR(six, plot["half"], 1.0) << "G = +6 dB";
    std::printf("[ figures  ] G +6: %.3f dB simulated, %.3f dB plotted\n", six, plot["half"]);

    // An elliptic band-stop at the default master clock: the pass band and the notch's edges as the
    // oscilloscope shows them, on every step.
    {
        QFile go(QString::fromStdString(root + "go2"));
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    }
    boxes.clear();
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(QString::fromStdString(root + "roundbs.txt")); }, 120000));
    plot = readRound(root + "roundbs.txt", boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Existing QuorlexDesigner circuit!", 0), 0u) << boxes[0];
    ASSERT_EQ(chips().size(), 1u);
    c = chips().front();
    EXPECT_NE(c->FindCAM("Hold0"), nullptr) << "the notch reaches the output cell through the hold";
    if (view->Model().generatorList.empty())
        placeInstruments(c);
    writeConfiguration(c, "filterbs");
    const double below = simulatedGain(plot["corner"] * 500, 0.2, 0.2, false);
    EXPECT_NEAR(below, plot["half"], 1.0) << "below the notch";
    const double above = simulatedGain(plot["cornerhigh"] * 1500, 0.2, 0.2, true);
    EXPECT_NEAR(above, plot["high"], 1.0) << "above the notch";
    for (const double edge : {plot["stop"], plot["stophigh"]}) {
        const double notch = simulatedGain(edge * 1000, 0.5, 0.2, true);
        EXPECT_LE(notch, plot["gain"] - (plot["as"] - 1)) << "at the stop edge " << edge << " kHz";
        std::printf("[ figures  ] band-stop: %.1f dB at %g Hz\n", notch, edge * 1000);
    }
    std::printf("[ figures  ] band-stop: %.3f and %.3f dB simulated, %.3f and %.3f dB plotted\n", below, above,
                plot["half"], plot["high"]);
}

int main(int argc, char** argv)
{
    // A session bus of its own, whose data folder starts empty.
    if (!getenv("FILTER_WALK_BUS")) {
        char home[] = "/tmp/filter-walk-XXXXXX";
        if (!mkdtemp(home))
            return 1;
        setenv("XDG_DATA_HOME", home, 1);
        setenv("FILTER_WALK_BUS", "1", 1);
        std::vector<char*> args = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            execvp("dbus-run-session", args.data());
            _exit(127);
        }
        int status = 1;
        waitpid(child, &status, 0);
        std::system((std::string("rm -rf '") + home + "'").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication qt(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int rc = RUN_ALL_TESTS();
    vemo::runExitSequence();
    return rc;
}
