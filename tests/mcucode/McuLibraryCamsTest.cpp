// The shipped library CAMs' C functions: a design generated at one setting, then a host program that
// calls a CAM's function with another setting; every block it appends must carry the bytes the router
// gives the chip when the dialog equations take that other setting.
#include "McuDesignFixture.h"

#include "cam/Contact.h"
#include "config/Router.h"
#include "foundation/Drawable.h"
#include "mcucode/McuFileFormat.h"
#include "statedriven/McuFileWriter.h"
#include "wiring/WireMeshManager.h"

#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <functional>
#include <map>

using namespace mcutest;

namespace {

using Pairs = std::vector<std::pair<std::string, double>>;

class McuLibraryCamsTest : public McuDesignFixture
{
protected:
    McuLibraryCamsTest() { myCellFunctions = true; }
    void SetUp() override
    {
        McuDesignFixture::SetUp();
        vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
        startGeneration("Design");
    }
    void TearDown() override
    {
        endGeneration();
        McuDesignFixture::TearDown();
    }

    void removeAll()
    {
        code().Clear();
        view->NewDesign();
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        Drawable::TrimIdTable();
        Singleton<McuFunctionBank>::Instance()->RemoveAll();
    }
};

std::string number(double v)
{
    return vemo::strFormat("%.17g", v);
}

// A lookup-table text of the values: a blank and nine characters each.
std::string tableText(const std::vector<double>& values)
{
    std::string t = vemo::strFormat(";%03d;2;10;,", int(values.size()));
    for (double v : values)
        t += " " + vemo::strFormat("%.10f", v).substr(0, 9);
    return t;
}

struct Block
{
    int bank, byte;
    std::vector<int> data;
};

// The blocks of an update stream: header D5, device, control; then byte number (0x40 more follows,
// 0x20 a CRC), bank, count, data and 0x2A.
std::vector<Block> blocksOf(const std::vector<int>& s)
{
    std::vector<Block> out;
    for (size_t i = 3; i + 2 < s.size();) {
        const int n = s[i + 2] ? s[i + 2] : 256;
        if (i + 3 + size_t(n) >= s.size())
            break;
        out.push_back(
            {s[i + 1], s[i] & 0x1F, std::vector<int>(s.begin() + long(i) + 3, s.begin() + long(i) + 3 + n)});
        i += 3 + size_t(n) + ((s[i] & 0x20) ? 2 : 1);
    }
    return out;
}

// The chip image's byte under the j-th data byte of a block; a table block runs on across its banks.
int imageAt(const McuFileChip* c, const Block& b, size_t j)
{
    const int at = b.byte + int(j);
    if (b.bank >= 16)
        return c->GetImageByte(16 + (b.bank - 16 + at / 32), at % 32);
    return c->GetImageByte(b.bank, at);
}

} // namespace

// Each case: the CAM (or one of the chip's cells) at a first setting, the C calls of a second setting,
// and the capacitors the calls must set.
TEST_F(McuLibraryCamsTest, EachFunctionAppendsWhatTheDialogGivesForItsSetting)
{
    // The clock the CAMs get on chip clock 0 (kHz).
    chip* probeChip = newChip(0, "Chip1", 5);
    CAMg* probe = gain(probeChip, "P");
    ASSERT_NE(probe, nullptr);
    const double fc = probe->GetClockFrequencyHz(0) / 1000.0;
    ASSERT_GT(fc, 0.0);
    removeAll();

    std::vector<double> wave(256);
    for (int i = 0; i < 256; ++i)
        wave[size_t(i)] = 2.5 * std::sin(2 * M_PI * i / 12.0) - 0.4;
    std::string volts = "static const double volts[12] = {";
    for (int i = 0; i < 12; ++i)
        volts += (i ? ", " : "") + vemo::strFormat("%.10f", wave[size_t(i)]).substr(0, 9);
    volts += "};\n";

    struct Call
    {
        std::string function, args;
    };
    struct Case
    {
        std::string what, type, cell; // cell: one of the chip's cells instead of a new CAM
        Pairs first, second;
        std::vector<Call> calls;
        std::vector<std::string> caps;
        std::function<void(CAMg*)> secondAlso;
        std::string prelude;
    };
    const double f1 = fc / 50, f2 = fc / 20, f3 = fc / 11;
    const std::vector<Case> cases = {
        {"inverting gain", "GainInv", "", {{"G", 1}}, {{"G", 3.7}}, {{"SetGain", "3.7"}}, {"Cin", "Cout"}},
        {"half-cycle gain",
         "GainHalfCycle",
         "",
         {{"pol", 1}, {"isp", 1}, {"G", 2}},
         {{"G", 0.37}},
         {{"SetGain", "0.37"}},
         {"Cin", "Cout"}},
        {"held gain",
         "GainInvHold",
         "",
         {{"G", 1}},
         {{"G", 12.5}},
         {{"SetGain", "12.5"}},
         {"Chold", "Cin", "Cout"}},
        {"rectifier", "RectifierGain", "", {{"G", 1}}, {{"G", 0.8}}, {{"SetGain", "0.8"}}, {"Cin", "Cout"}},
        {"differentiator",
         "Differentiator",
         "",
         {{"isp", 0}, {"hold", 1}, {"K", 1}},
         {{"K", 2.7}},
         {{"SetGain", "2.7"}},
         {"Cin", "Cout1", "Cout2"}},
        {"held differentiator",
         "Differentiator",
         "",
         {{"isp", 1}, {"hold", 0}, {"K", 1}},
         {{"K", 0.45}},
         {{"SetHeldGain", "0.45"}},
         {"Chold", "Cin", "Cout1"}},
        {"two-stage gain",
         "GainInv2Stage",
         "",
         {{"G", 4}},
         {{"G", 137}},
         {{"SetGain", "137"}},
         {"C2", "C3", "Cin", "Cout"}},
        {"phase-switched gain",
         "GainNonInvPhase",
         "",
         {{"z", 2}},
         {{"z", 2.7}}, // 425 units added: an odd number, split 213 and 212
         {{"SetGain", "2.7"}},
         {"Cout1", "Cout1a", "Cout1b", "Cout2", "Cout2a", "Cout2b"}},
        {"bilinear low-pass",
         "FILTERBILINEAR",
         "",
         {{"filt", 0}, {"Fo", f1}, {"G", 1}},
         {{"Fo", f2}, {"G", 2}},
         {{"SetLowpassFo", number(f2) + ", 2"}},
         {"Cin", "Cint", "Cout"}},
        {"bilinear high-pass",
         "FILTERBILINEAR",
         "",
         {{"filt", 1}, {"Fo", f1}, {"G", 1}},
         {{"Fo", f2}, {"G", 0.5}},
         {{"SetHighpassGain", "0.5, " + number(f2)}},
         {"Cin", "Cint", "Cout"}},
        {"high-Q low-pass",
         "FILTERBIQUAD",
         "",
         {{"filt", 0}, {"Fo", f1}, {"Q", 5}, {"G", 1}},
         {{"Fo", f2}, {"Q", 8}, {"G", 2}},
         {{"SetFoHqLp", number(f2) + ", 8, 2"}},
         {"C1", "C2", "C3", "C4", "CA1", "CA2", "CB1", "CB2"}},
        {"low-Q low-pass",
         "FILTERBIQUAD",
         "",
         {{"filt", 0}, {"Fo", f1}, {"Q", 0.7071}, {"G", 1}},
         {{"Q", 0.55}, {"G", 3}},
         {{"SetQLqLp", "0.55, " + number(f1) + ", 3"}},
         {"C1", "C2", "C3", "C4", "CA1", "CA2", "CB1", "CB2"}},
        {"high-Q high-pass",
         "FILTERBIQUAD",
         "",
         {{"filt", 1}, {"Fo", f1}, {"Q", 2}, {"G", 1}},
         {{"G", 1.5}},
         {{"SetGainHqHp", "1.5, " + number(f1) + ", 2"}},
         {"C2", "C3", "C4", "CA1", "CA2", "CB1", "CB2", "Cpp"}},
        {"low-Q high-pass",
         "FILTERBIQUAD",
         "",
         {{"filt", 1}, {"Fo", f1}, {"Q", 0.6}, {"G", 1}},
         {{"Fo", f2}},
         {{"SetFoLqHp", number(f2) + ", 0.6, 1"}},
         {"C2", "C3", "C4", "CA1", "CA2", "CB1", "CB2", "Cpp"}},
        {"high-Q band-pass",
         "FILTERBIQUAD",
         "",
         {{"filt", 2}, {"Fo", f3}, {"Q", 2}, {"G", 1}},
         {{"Q", 12}, {"G", 0.7}},
         {{"SetQHqBp", "12, " + number(f3) + ", 0.7"}},
         {"C2", "C3", "C4", "CA1", "CA2", "CB1", "CB2", "Cp"}},
        {"low-Q band-pass",
         "FILTERBIQUAD",
         "",
         {{"filt", 2}, {"Fo", f1}, {"Q", 0.9}, {"G", 1}},
         {{"Fo", f2}, {"G", 2}},
         {{"SetGainLqBp", "2, " + number(f2) + ", 0.9"}},
         {"C2", "C3", "C4", "CA1", "CA2", "CB1", "CB2", "Cp"}},
        // A notch of Q 50 at a clock of 50 Fo: C4 would be less than a unit in the low-Q form.
        {"high-Q band-stop",
         "FILTERBIQUAD",
         "",
         {{"filt", 3}, {"Fo", f1}, {"Q", 50}, {"Glow", 1}, {"Ghigh", 1}},
         {{"Glow", 1.5}, {"Ghigh", 2}},
         {{"SetGainHqBs", "1.5, 2, " + number(f1) + ", 50"}},
         {"C1", "C2", "C3", "C4", "CA1", "CB1", "CB2", "Cpp"}},
        // A notch of Q 3 at a clock of 11 Fo takes the low-Q form: its functions, as searched.
        {"low-Q band-stop of a higher Q",
         "FILTERBIQUAD",
         "",
         {{"filt", 3}, {"Fo", f3}, {"Q", 3}, {"Glow", 1}, {"Ghigh", 1}},
         {{"Q", 2.5}, {"Glow", 1.2}},
         {{"SetQLqBs", "2.5, " + number(f3) + ", 1.2, 1"}},
         {"C1", "C2", "C3", "C4", "CA1", "CB1", "CB2", "Cpp"}},
        {"low-Q band-stop",
         "FILTERBIQUAD",
         "",
         {{"filt", 3}, {"Fo", f1}, {"Q", 0.8}, {"Glow", 1}, {"Ghigh", 1}},
         {{"Fo", f2}, {"Glow", 0.5}, {"Ghigh", 1.5}},
         {{"SetFoLqBs", number(f2) + ", 0.8, 0.5, 1.5"}},
         {"C1", "C2", "C3", "C4", "CA1", "CB1", "CB2", "Cpp"}},
        {"comparator reference",
         "CompHyst",
         "",
         {{"inputs", 2}, {"vref", 1.2}},
         {{"vref", 2.1}},
         {{"SetReference", "2.1"}},
         {"C1", "C2"}},
        {"table oscillator",
         "LutOsc",
         "",
         {{"ResetCount", 16}},
         {{"ResetCount", 12}},
         {{"LoadTable", "volts, 12"}},
         {},
         [&wave](CAMg* cam) {
             cam->SetStringVariable("vtable", tableText(wave));
             cam->runDialogEquations();
         },
         volts},
        {"input cell",
         "",
         "InputCell1",
         {{"chop", 1}, {"filt", 1}, {"G", 20}, {"Faa", 100}},
         {{"G", 70}, {"Faa", 300}},
         {{"SetGain", "70"}, {"SetCorner", "300"}},
         {}},
        {"multiplexed input cell",
         "",
         "InputCell4",
         {{"mux", 0}, {"chop", 2}, {"filt", 1}, {"G", 100}, {"Faa", 50}},
         {{"mux", 2}, {"G", 30}, {"Faa", 450}},
         {{"SetPad", "kp_IOMuxPad_InputC"}, {"SetGain", "30"}, {"SetCorner", "450"}},
         {}},
    };

    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        chip* c = newChip(0, "Chip1", 5);
        CAMg* cam = nullptr;
        if (k.cell.empty()) {
            std::string error;
            cam = vemo::MakeCAM(c, grafUtil.get(), k.type, "A", 30, 50, {0, -1, -1, -1}, error);
            ASSERT_NE(cam, nullptr) << error;
            // The input from a pin, so that every form routes.
            if (Contact* in = cam->FindContactByName("In")) {
                view->DrawWorkspace();
                ASSERT_TRUE(Singleton<WireMeshManager>::Instance()->ConnectContacts(
                    c->FindCAM("InputCell1")->FindContactByName("Out"), in));
            }
        } else {
            cam = c->FindCAM(k.cell.c_str());
            ASSERT_NE(cam, nullptr);
        }
        vemo::ChangeCAM(cam, k.first);
        const std::string netlist = cam->GetCurrentNetlistName();
        ASSERT_TRUE(generate()) << (boxTexts.empty() ? "" : boxTexts.back());
        ASSERT_FALSE(c->GetRouter()->HasRoutingFailed());

        // The host program, built from the files of the first setting.
        McuFileModule* module = nullptr;
        for (McuFileModule* m : code().GetModules())
            if (m->GetCam() == cam)
                module = m;
        ASSERT_NE(module, nullptr);
        const McuFileChip* fileChip = *code().GetChips().begin();
        std::string calls;
        for (const Call& call : k.calls) {
            std::string id;
            for (McuFileFunction* f : code().GetFunctions())
                if (f->GetFunction()->GetName() == call.function)
                    for (McuFileModule* m : f->GetModules())
                        if (m == module)
                            id = f->GetIdentifier();
            ASSERT_FALSE(id.empty()) << call.function;
            calls += "    " + id + "(" + module->GetIdentifier() + ", " + call.args + ");\n";
        }
        const std::string chipId = fileChip->GetIdentifier();
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string host = dir.path().toStdString() + "/host.c";
        std::ofstream(host) << "#include <stdio.h>\n#include \"ApiCode.h\"\n#include \"CAMCode.h\"\n"
                            << k.prelude << "int main(void)\n{\n    int n = 0, i;\n    const kp_Byte* p;\n"
                            << "    kp_InitializeReconfigData(" << chipId << ");\n"
                            << calls << "    p = kp_GetReconfigData(" << chipId << ", &n);\n"
                            << "    for (i = 0; i < n; i++)\n        printf(\" %02X\", p[i]);\n"
                            << "    printf(\"\\n\");\n    return 0;\n}\n";
        int rc = -1;
        const std::string built = buildHostProgram(out, host, dir.path() + "/host", &rc);
        ASSERT_EQ(rc, 0) << built;
        // The generated sources are ANSI C, clean under every warning.
        const QString o = QString::fromStdString(out);
        for (const char* file : {"ApiCode.c", "CAMCode.c"}) {
            const std::string strict = run("gcc",
                                           {"-std=c89", "-pedantic", "-Wall", "-Wextra", "-Werror", "-I", o,
                                            "-c", o + file, "-o", dir.path() + "/strict.o"},
                                           &rc);
            EXPECT_EQ(rc, 0) << file << "\n" << strict;
        }
        const std::string text = run(dir.path() + "/host", {}, &rc);
        ASSERT_EQ(rc, 0) << text;
        std::vector<int> stream;
        {
            std::istringstream in(text);
            std::string w;
            while (in >> w)
                stream.push_back(std::stoi(w, nullptr, 16));
        }
        ASSERT_GE(stream.size(), 3u) << text;
        EXPECT_EQ(stream[0], 0xD5);
        const std::vector<Block> blocks = blocksOf(stream);
        ASSERT_FALSE(blocks.empty()) << text;

        // The capacitors' places, from the files of the first setting.
        std::map<std::pair<int, int>, std::string> capAt;
        for (McuFileComponentSet* set : module->GetComponentSets())
            if (set->GetType() == Capacitor)
                for (const auto& [id, comp] : set->GetComponents()) {
                    const auto* cap = dynamic_cast<const McuFileCapacitor*>(comp.get());
                    capAt[{cap->GetBank(), cap->GetByteNum()}] = comp->GetName();
                }

        std::vector<int> firstImage;
        for (const Block& b : blocks)
            for (size_t j = 0; j < b.data.size(); ++j)
                firstImage.push_back(imageAt(fileChip, b, j));

        // The second setting through the dialog, routed and generated again.
        vemo::ChangeCAM(cam, k.second);
        if (k.secondAlso)
            k.secondAlso(cam);
        // The same form, but for the multiplexed cell, whose netlist names its pad.
        if (k.cell != "InputCell4") {
            ASSERT_EQ(cam->GetCurrentNetlistName(), netlist);
        }
        ASSERT_TRUE(generate());
        fileChip = *code().GetChips().begin();
        std::set<std::string> capsSet;
        bool changed = false;
        size_t at = 0;
        for (const Block& b : blocks)
            for (size_t j = 0; j < b.data.size(); ++j) {
                EXPECT_EQ(b.data[j], imageAt(fileChip, b, j)) << "bank " << b.bank << " byte " << b.byte + j;
                changed = changed || b.data[j] != firstImage[at++];
                const auto cap = capAt.find({b.bank, b.byte});
                if (cap != capAt.end()) {
                    capsSet.insert(cap->second);
                    double v = -1;
                    cam->GetDoubleVariable(cap->second, v);
                    EXPECT_EQ(b.data[j], int(v)) << cap->second;
                }
            }
        // The second setting is not the first one's.
        EXPECT_TRUE(changed);
        EXPECT_EQ(capsSet, std::set<std::string>(k.caps.begin(), k.caps.end()));
        removeAll();
    }
}

// A chip whose routing failed has a null configuration: the generation lists it and keeps the old files.
TEST_F(McuLibraryCamsTest, AChipThatCouldNotBeRoutedIsAProblem)
{
    chip* c = newChip(0, "Chip1", 5);
    std::string error;
    // The band-stop section with its input left open does not route.
    CAMg* cam = vemo::MakeCAM(c, grafUtil.get(), "FILTERBIQUAD", "A", 30, 50, {0, -1, -1, -1}, error);
    ASSERT_NE(cam, nullptr) << error;
    vemo::ChangeCAM(cam, {{"filt", 3}, {"Q", 3}});
    std::ofstream(out + "ApiCode.c") << "old";
    EXPECT_FALSE(generate());
    ASSERT_TRUE(c->GetRouter()->HasRoutingFailed());
    ASSERT_FALSE(boxTexts.empty());
    EXPECT_NE(boxTexts.back().find("The C code files were not written:"), std::string::npos)
        << boxTexts.back();
    EXPECT_NE(boxTexts.back().find("Chip1 - the chip could not be routed"), std::string::npos)
        << boxTexts.back();
    EXPECT_EQ(readFile(out + "ApiCode.c"), "old");
}

// Every sample design, opened headless, generates its four files, which compile.
TEST_F(McuLibraryCamsTest, EverySampleDesignGeneratesFilesThatCompile)
{
    for (const auto& f : std::filesystem::directory_iterator(std::string(VEMO_DATA_DIR) + "/Circuits")) {
        if (f.path().extension() != ".vmo")
            continue;
        SCOPED_TRACE(f.path().filename().string());
        code().Clear();
        const std::string error = load(f.path().string());
        ASSERT_TRUE(error.empty()) << error;
        view->DrawWorkspace();
        // The files go to a folder of the test.
        McuFileSettings settings = options().GetFileSettings();
        settings.directory = out;
        options().SetFileSettings(settings);
        ASSERT_TRUE(generate()) << (boxTexts.empty() ? "" : boxTexts.back());
        EXPECT_FALSE(code().GetModules().empty());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString o = QString::fromStdString(out);
        for (const char* file : {"ApiCode.c", "CAMCode.c"}) {
            int rc = -1;
            const std::string built = run(
                "gcc", {"-Wall", "-Werror", "-std=c99", "-I", o, "-c", o + file, "-o", dir.path() + "/x.o"},
                &rc);
            EXPECT_EQ(rc, 0) << file << "\n" << built;
        }
    }
}

// The buffer a biquad's two tuning calls need: warned of when the chip's buffer cannot grow and is too
// small; the host program's stream of two calls is that long, or reported empty one byte below. The
// warning names the function the user selected, not the internal one it calls for the bytes.
TEST_F(McuLibraryCamsTest, ABufferTooSmallForTwoTuningCallsIsWarnedOf)
{
    // 8 capacitors of 5 bytes each, or 6 with CRC, per call; the stream header is 3 bytes.
    const std::string warning =
        "Warning: the reconfiguration data buffer of chip Chip1 (%d bytes, no automatic "
        "growth) is too small for SetFoHqLp of A: two calls need %d bytes, and an "
        "update that does not fit is dropped.";
    const struct
    {
        bool grow;
        int size, crc;
        // The warned size; 0: no warning.
        int need;
        // The count GetReconfigData reports after two calls of SetFoHqLp; -1: not run.
        int hostCount;
    } cases[] = {
        {false, 64, 0, 83, -1}, {false, 64, 1, 99, -1}, {true, 64, 0, 0, 83},
        {false, 83, 0, 0, 83},  {false, 82, 0, 83, 0},  {false, 256, 2, 0, -1},
    };
    chip* c = newChip(0, "Chip1", 5);
    std::string error;
    CAMg* cam = vemo::MakeCAM(c, grafUtil.get(), "FILTERBIQUAD", "A", 30, 50, {0, -1, -1, -1}, error);
    ASSERT_NE(cam, nullptr) << error;
    view->DrawWorkspace();
    ASSERT_TRUE(Singleton<WireMeshManager>::Instance()->ConnectContacts(
        c->FindCAM("InputCell1")->FindContactByName("Out"), cam->FindContactByName("In")));
    vemo::ChangeCAM(cam, {{"filt", 0}, {"Fo", 1}, {"Q", 5}, {"G", 1}});
    for (const auto& k : cases) {
        const std::string what = vemo::strFormat("grow %d size %d crc %d", k.grow, k.size, k.crc);
        options().SetReconfigSettings(c, k.grow, k.size, 32);
        options().SetCrc16Mode(k.crc);
        ASSERT_TRUE(generate()) << what << ": " << (boxTexts.empty() ? "" : boxTexts.back());
        std::string expected = "C Code Generated Successfully\n";
        if (k.need)
            expected =
                "C Code Generated Successfully\n\n" + vemo::strFormat(warning.c_str(), k.size, k.need) + "\n";
        EXPECT_EQ(boxTexts.back(), expected) << what;
        if (k.hostCount < 0)
            continue;
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string host = dir.path().toStdString() + "/host.c";
        std::ofstream(host)
            << "#include <stdio.h>\n#include \"ApiCode.h\"\n#include \"CAMCode.h\"\n"
            << "int main(void)\n{\n    int n = -1;\n    kp_InitializeReconfigData(kp_Chip1);\n"
            << "    kp_SetFoHqLp(kp_Chip1_A, 2.0, 5.0, 1.0);\n"
            << "    kp_SetFoHqLp(kp_Chip1_A, 3.0, 5.0, 1.0);\n"
            << "    kp_GetReconfigData(kp_Chip1, &n);\n    printf(\"%d\\n\", n);\n"
            << "    return 0;\n}\n";
        int rc = -1;
        const std::string built = buildHostProgram(out, host, dir.path() + "/host", &rc);
        ASSERT_EQ(rc, 0) << built;
        EXPECT_EQ(run(dir.path() + "/host", {}, &rc), std::to_string(k.hostCount) + "\n") << what;
    }
}

namespace {

// A primary configuration file as the board reads it: a header of seven bytes, then blocks of byte
// number (0x80, 0x40 when another follows), bank, count (0: 256), data and the check byte 0x2A, each
// writing on from bank * 32 + byte. The 768 image bytes it gives; those it does not write are 0.
std::vector<int> imageOfPrimaryFile(const std::string& bytes)
{
    std::vector<int> image(768, 0);
    for (size_t i = 7; i + 3 <= bytes.size();) {
        const int byte = (unsigned char)bytes[i] & 0x1F, bank = (unsigned char)bytes[i + 1];
        const size_t n = (unsigned char)bytes[i + 2] ? (unsigned char)bytes[i + 2] : 256;
        for (size_t j = 0; j < n && i + 3 + j < bytes.size(); ++j)
            if (bank * 32 + byte + int(j) < 768)
                image[size_t(bank * 32 + byte) + j] = (unsigned char)bytes[i + 3 + j];
        i += 3 + n + 1;
    }
    return image;
}

// The bank and byte a component's update block starts at; an input cell's is its filter byte of bank 1.
std::pair<int, int> placeOf(const McuFileComponent& comp)
{
    if (const auto* cap = dynamic_cast<const McuFileCapacitor*>(&comp))
        return {cap->GetBank(), cap->GetByteNum()};
    if (const auto* cell = dynamic_cast<const McuFileIOCell*>(&comp))
        return {1, cell->GetFilterByteNum()};
    return {-1, -1};
}

} // namespace

// Chips of one inverting gain each, with their input cells five CAM numbers a chip: 51 chips use 255
// numbers, 52 and 60 chips pass the 256 a byte holds, and the CAM type widens to 16 bits only then;
// 257 and 300 chips pass the 256 chip numbers a byte holds, and the chip type widens too. Every chip
// has a gain of its own, so that its bytes differ from every other chip's. A host program calls a
// function of every CAM; each chip's update stream must hold a block for every one of its CAMs and no
// other, each block carrying the bytes of that chip's own primary configuration file.
TEST_F(McuLibraryCamsTest, EveryCamAndChipNumberReachesItsOwnChip)
{
    const struct
    {
        int chips;
        const char* camType;
        const char* chipType;
        const char* chipOfCam;
    } cases[] = {
        {51, "typedef kp_Byte              kp_CAM;\n", "typedef kp_Byte              kp_Chip;\n",
         "const kp_Byte kp_apiChipFromCAM[kp_apiCAMCount]"},
        {52, "typedef short                kp_CAM;\n", "typedef kp_Byte              kp_Chip;\n",
         "const kp_Byte kp_apiChipFromCAM[kp_apiCAMCount]"},
        {60, "typedef short                kp_CAM;\n", "typedef kp_Byte              kp_Chip;\n",
         "const kp_Byte kp_apiChipFromCAM[kp_apiCAMCount]"},
        {257, "typedef short                kp_CAM;\n", "typedef short                kp_Chip;\n",
         "const short kp_apiChipFromCAM[kp_apiCAMCount]"},
        {300, "typedef short                kp_CAM;\n", "typedef short                kp_Chip;\n",
         "const short kp_apiChipFromCAM[kp_apiCAMCount]"},
    };
    std::vector<chip*> made;
    std::map<chip*, double> gainOf;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.chips) + " chips");
        while (int(made.size()) < k.chips) {
            const int i = int(made.size());
            chip* c = newChip(0, vemo::strFormat("C%02d", i), 5 + 105 * i);
            std::string error;
            CAMg* cam = vemo::MakeCAM(c, grafUtil.get(), "GainInv", vemo::strFormat("G%02d", i), 30, 50,
                                      {0, -1, -1, -1}, error);
            ASSERT_NE(cam, nullptr) << error;
            // A gain of its own, so that a block sent to another chip carries other bytes.
            gainOf[c] = 0.5 + 0.03 * i;
            vemo::ChangeCAM(cam, {{"G", gainOf[c]}});
            made.push_back(c);
        }
        ASSERT_TRUE(generate()) << (boxTexts.empty() ? "" : boxTexts.back());
        ASSERT_EQ(code().GetModules().size(), size_t(5 * k.chips));
        const std::string header = readFile(out + "ApiCode.h");
        EXPECT_NE(header.find(k.camType), std::string::npos) << header.substr(0, 2000);
        EXPECT_NE(header.find(k.chipType), std::string::npos) << header.substr(0, 2000);
        EXPECT_NE(readFile(out + "ApiCode.c").find(k.chipOfCam), std::string::npos);

        std::string calls, prints;
        for (McuFileModule* m : code().GetModules()) {
            McuFileFunction* f = *m->GetFunctions().begin();
            double value = 0;
            if (f->GetFunction()->GetName() == "SetGain")
                value = gainOf[m->GetChip()->GetChip()];
            else
                ASSERT_TRUE(m->GetCam()->GetDoubleVariable("Faa", value)) << m->GetName();
            calls += "    " + f->GetIdentifier() + "(" + m->GetIdentifier() + ", " +
                     vemo::strFormat("%.17g", value) + ");\n";
        }
        int n = 0;
        std::string inits;
        for (McuFileChip* c : code().GetChips()) {
            inits += "    kp_InitializeReconfigData(" + c->GetIdentifier() + ");\n";
            prints += "    p = kp_GetReconfigData(" + c->GetIdentifier() + ", &n);\n    printf(\"CHIP " +
                      std::to_string(n++) +
                      "\");\n    for (i = 0; i < n; i++)\n        printf(\" %02X\", p[i]);\n" +
                      "    printf(\"\\n\");\n";
        }
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string host = dir.path().toStdString() + "/host.c";
        std::ofstream(host) << "#include <stdio.h>\n#include \"ApiCode.h\"\n#include \"CAMCode.h\"\n"
                            << "int main(void)\n{\n    int n = 0, i;\n    const kp_Byte* p;\n"
                            << inits << calls << prints << "    return 0;\n}\n";
        int rc = -1;
        const std::string built = buildHostProgram(out, host, dir.path() + "/host", &rc);
        ASSERT_EQ(rc, 0) << built;
        const std::string text = run(dir.path() + "/host", {}, &rc);
        ASSERT_EQ(rc, 0) << text.substr(0, 2000);

        int index = 0;
        std::set<std::vector<int>> images;
        for (McuFileChip* c : code().GetChips()) {
            SCOPED_TRACE(c->GetName());
            std::vector<int> stream;
            {
                const std::string tag = "CHIP " + std::to_string(index++) + " ";
                const size_t at = text.find(tag);
                ASSERT_NE(at, std::string::npos) << text.substr(0, 2000);
                std::istringstream in(text.substr(at + tag.size(), text.find('\n', at) - at - tag.size()));
                std::string w;
                while (in >> w)
                    stream.push_back(std::stoi(w, nullptr, 16));
            }
            const std::string bin = out + c->GetName() + ".bin";
            ChipConfigData data(false);
            data.BuildPrimaryConfiguration(*c->GetChip(), false, -1);
            data.WriteToFile(bin, ChipConfigData::kBinary, 0, 0, 0);
            const std::vector<int> image = imageOfPrimaryFile(readFile(bin));
            images.insert(image);
            // The blocks are the chip's own bytes; each lands on a component of one of its CAMs.
            std::set<McuFileModule*> reached;
            for (const Block& b : blocksOf(stream)) {
                for (size_t j = 0; j < b.data.size(); ++j)
                    EXPECT_EQ(b.data[j], image.at(size_t(b.bank * 32 + b.byte) + j))
                        << "bank " << b.bank << " byte " << b.byte + j;
                bool own = false;
                for (McuFileModule* m : c->GetModules())
                    for (McuFileComponentSet* set : m->GetComponentSets())
                        for (const auto& [id, comp] : set->GetComponents())
                            if (placeOf(*comp) == std::pair<int, int>(b.bank, b.byte)) {
                                own = true;
                                reached.insert(m);
                            }
                EXPECT_TRUE(own) << "a block at bank " << b.bank << " byte " << b.byte
                                 << " of no CAM of the chip";
            }
            EXPECT_EQ(reached.size(), c->GetModules().size());
        }
        EXPECT_EQ(images.size(), size_t(k.chips)) << "no two chips have the same bytes";
    }
}
