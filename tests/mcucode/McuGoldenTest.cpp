// Three small designs whose four generated files are kept as goldens (clock, version and title fixed).
// Run with VEMO_WRITE_GOLDENS=1 to write them again, only on purpose, and review the difference by hand.
#include "McuDesignFixture.h"

#include "cam/Contact.h"
#include "config/Router.h"
#include "mcucode/McuFileFormat.h"
#include "statedriven/McuFileWriter.h"
#include "wiring/WireMeshManager.h"

#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <cstdlib>
#include <regex>

using namespace mcutest;

namespace {

// The fixture gain CAM's functions: Open in two sets, so it is repeated and written last; the switch
// is ASw and the input capacitor Cap (the switch's identifier comes first).
const std::string kGoldenCCode =
    "CCODE:\n"
    "CODEGROUP: Main\n"
    "FUNCTIONSET: Gain\nSetGain Open\nENDFUNCTIONSET:\n"
    "FUNCTIONSET: Switch\nOpen\nENDFUNCTIONSET:\n"
    "ENDCODEGROUP:\n"
    "FUNCTIONS:\n"
    "FUNCTION: SetGain(double dGain) : void\n"
    "DESCRIPTION:\nSets the gain through Cap and Cout.\nENDDESCRIPTION:\n"
    "BODY:\n"
    "DataType::Byte top = 1;\n"
    "DataType::Byte bottom = 1;\n"
    "ApiCall::ChooseCapRatio(dGain, &top, &bottom);\n"
    "ApiCall::SetCapValue(Component::Cap, top);\n"
    "ApiCall::SetCapValue(Component::Cout, bottom);\n"
    "ENDBODY:\nENDFUNCTION:\n"
    "FUNCTION: Open() : void\n"
    "DESCRIPTION:\nThe input switch closed on phase 1.\nENDDESCRIPTION:\n"
    "BODY:\nApiCall::SetSwitchState(Component::ASw, SwitchState::Phase1);\nENDBODY:\n"
    "ENDFUNCTION:\n"
    "ENDFUNCTIONS:\n"
    "ENDCCODE:\n";

class McuGoldenTest : public McuDesignFixture
{
protected:
    McuGoldenTest()
    {
        myCCode = kGoldenCCode;
        myCellFunctions = true;
    }
    void SetUp() override
    {
        McuDesignFixture::SetUp();
        const std::string lib = root + "Libraries/KPx10 Standard/";
        std::string text = readFile(lib + "GainInv.cam");
        text = std::regex_replace(text, std::regex("\\bCin\\b"), "Cap");
        text = std::regex_replace(text, std::regex("\\bSI\\b"), "ASw");
        std::ofstream(lib + "GainInv.cam", std::ios::binary) << text;
        // Library CAMs beside the fixture's.
        for (const char* f : {"FILTERBILINEAR.cam", "CompHyst.cam"})
            std::filesystem::copy_file(std::string(VEMO_DATA_DIR) + "/Libraries/KPx10 Standard/" + f,
                                       lib + f);
        startGeneration("Golden");
    }
    void TearDown() override
    {
        endGeneration();
        McuDesignFixture::TearDown();
    }

    // The four files equal the golden ones, and compile.
    void checkGolden(const std::string& name)
    {
        const std::string dir = std::string(VEMO_FIXTURES_DIR) + "/mcucode/golden/" + name + "/";
        const bool write = std::getenv("VEMO_WRITE_GOLDENS") != nullptr;
        for (const char* f : {"ApiCode.h", "ApiCode.c", "CAMCode.h", "CAMCode.c"}) {
            const std::string got = readFile(out + f);
            if (write) {
                std::filesystem::create_directories(dir);
                std::ofstream(dir + f, std::ios::binary) << got;
            } else {
                EXPECT_EQ(got, readFile(dir + f)) << name << "/" << f;
            }
        }
        compiles(name);
    }

    void compiles(const std::string& what)
    {
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString o = QString::fromStdString(out);
        int rc = -1;
        for (const char* f : {"ApiCode.c", "CAMCode.c"}) {
            const std::string built =
                run("gcc", {"-Wall", "-Werror", "-std=c99", "-I", o, "-c", o + f, "-o", tmp.path() + "/x.o"},
                    &rc);
            EXPECT_EQ(rc, 0) << what << " " << f << "\n" << built;
        }
    }
};

} // namespace

// (a) One KP310R06 chip with primary configuration off: nothing is programmable.
TEST_F(McuGoldenTest, AChipWithoutPrimaryConfiguration)
{
    chip* c = newChip(1, "Chip1", 5);
    options().SetPrimaryConfigOn(c, false);
    ASSERT_TRUE(generate()) << boxTexts.back();
    EXPECT_NE(readFile(out + "ApiCode.h").find("/* No C Code Programmability. */"), std::string::npos);
    EXPECT_NE(readFile(out + "CAMCode.h").find("/* No C Code Programmability. */"), std::string::npos);
    checkGolden("a");
}

// (b) One chip, primary configuration only, no CRC16: the primary configuration and power functions.
TEST_F(McuGoldenTest, AChipWithPrimaryConfigurationOnly)
{
    chip* c = newChip(1, "Chip1", 5);
    options().SetPrimaryConfigOn(c, true);
    options().SetCrc16Mode(0);
    ASSERT_TRUE(generate()) << boxTexts.back();
    const std::string api = readFile(out + "ApiCode.c");
    EXPECT_NE(api.find("GetPrimaryConfigData"), std::string::npos);
    EXPECT_NE(api.find("GetSleepData"), std::string::npos);
    EXPECT_EQ(api.find("InitializeReconfigData"), std::string::npos);
    checkGolden("b");
}

// (c) Two reconfigurable chips with library CAMs and the fixture CAM: clock code on for Chip2, growth on
// for Chip10, CRC16 mode 1; a function in two sets, a required function, the multiplexed input cell's
// pad, a CAM reading its clock, a switch ASw beside a capacitor Cap.
TEST_F(McuGoldenTest, TwoReconfigurableChipsWithLibraryCams)
{
    chip* c10 = newChip(0, "Chip10", 5);
    chip* c2 = newChip(0, "Chip2", 105);
    ASSERT_TRUE(gain(c10, "G", 30));
    std::string error;
    CAMg* f = vemo::MakeCAM(c10, grafUtil.get(), "FILTERBILINEAR", "F", 60, 50, {0, -1, -1, -1}, error);
    ASSERT_NE(f, nullptr) << error;
    CAMg* r = vemo::MakeCAM(c2, grafUtil.get(), "CompHyst", "R", 50, 50, {0, -1, -1, -1}, error);
    ASSERT_NE(r, nullptr) << error;
    vemo::ChangeCAM(r, {{"inputs", 2}, {"vref", 1.5}});
    // Inputs from pins, so that every CAM routes.
    view->DrawWorkspace();
    auto* wires = Singleton<WireMeshManager>::Instance();
    ASSERT_TRUE(wires->ConnectContacts(c10->FindCAM("InputCell1")->FindContactByName("Out"),
                                       f->FindContactByName("In")));
    ASSERT_TRUE(wires->ConnectContacts(c10->FindCAM("InputCell2")->FindContactByName("Out"),
                                       c10->FindCAM("G")->FindContactByName("In")));
    ASSERT_TRUE(wires->ConnectContacts(c2->FindCAM("InputCell1")->FindContactByName("Out"),
                                       r->FindContactByName("In")));
    CAMg* mux = c10->FindCAM("InputCell4");
    ASSERT_NE(mux, nullptr);
    vemo::ChangeCAM(mux, {{"mux", 1}, {"chop", 2}, {"G", 64}});
    // Only the multiplexed cell of Chip10 keeps its functions.
    for (chip* c : {c10, c2})
        for (const char* cell : {"InputCell1", "InputCell2", "InputCell3", "InputCell4"})
            if (CAMg* io = c->FindCAM(cell); io && io != mux) {
                McuCode& mc = io->GetMcuCode();
                for (int i = 0; i < mc.GetFunctionSetCount(); ++i)
                    for (const char* fn : {"SetGain", "SetCorner", "SetPad"})
                        mc.GetFunctionSet(i)->SetFunctionState(fn, 0);
            }
    options().SetPrimaryConfigOn(c10, true);
    options().SetPrimaryConfigOn(c2, true);
    options().SetClocksOn(c2, true);
    options().SetReconfigSettings(c10, true, 64, 32);
    options().SetCrc16Mode(1);
    ASSERT_TRUE(generate()) << boxTexts.back();
    ASSERT_FALSE(c10->GetRouter()->HasRoutingFailed());
    ASSERT_FALSE(c2->GetRouter()->HasRoutingFailed());
    checkGolden("c");

    // The pad through the host: the block of bank 1, byte 19 keeps the generated swap bit.
    {
        const McuFileChip* fc = code().GetChips().Find(c10);
        ASSERT_NE(fc, nullptr);
        std::string setPad, module;
        for (McuFileModule* m : code().GetModules())
            if (m->GetCam() == mux)
                module = m->GetIdentifier();
        for (McuFileFunction* fn : code().GetFunctions())
            if (fn->GetName() == "SetPad")
                setPad = fn->GetIdentifier();
        ASSERT_FALSE(setPad.empty());
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const std::string host = tmp.path().toStdString() + "/host.c";
        std::ofstream(host) << "#include <stdio.h>\n#include \"ApiCode.h\"\n#include \"CAMCode.h\"\n"
                            << "int main(void)\n{\n    int n = 0, i;\n    const kp_Byte* p;\n"
                            << "    kp_InitializeReconfigData(" << fc->GetIdentifier() << ");\n"
                            << "    " << setPad << "(" << module << ", kp_IOMuxPad_InputC);\n"
                            << "    p = kp_GetReconfigData(" << fc->GetIdentifier() << ", &n);\n"
                            << "    for (i = 0; i < n; i++)\n        printf(\" %02X\", p[i]);\n"
                            << "    printf(\"\\n\");\n    return 0;\n}\n";
        int rc = -1;
        const std::string built = buildHostProgram(out, host, tmp.path() + "/host", &rc);
        ASSERT_EQ(rc, 0) << built;
        const std::string text = run(tmp.path() + "/host", {}, &rc);
        ASSERT_EQ(rc, 0) << text;
        std::istringstream in(text);
        std::vector<int> s;
        std::string w;
        while (in >> w)
            s.push_back(std::stoi(w, nullptr, 16));
        // After the header, a block for bank 1, byte 19: the pad's bit and the generated swap bit.
        ASSERT_GE(s.size(), 3u) << text;
        SCOPED_TRACE(text);
        bool found = false;
        for (size_t i = 3; i + 3 < s.size(); i += 3 + size_t(s[i + 2]) + ((s[i] & 0x20) ? 2 : 1))
            if ((s[i] & 0x1F) == 19 && s[i + 1] == 1) {
                found = true;
                EXPECT_EQ(s[i + 2], 1);
                EXPECT_EQ(s[i + 3], 0x04 | (fc->GetImageByte(1, 19) & 0x10));
            }
        EXPECT_TRUE(found);
    }

    // The same design under every CRC16 mode, growth and clock code on and off, compiles.
    for (int crc : {0, 1, 2})
        for (bool on : {false, true}) {
            options().SetCrc16Mode(crc);
            options().SetReconfigSettings(c10, on, 64, 32);
            options().SetReconfigSettings(c2, on, 64, 32);
            options().SetClocksOn(c10, on);
            options().SetClocksOn(c2, on);
            ASSERT_TRUE(generate()) << boxTexts.back();
            compiles("CRC16 mode " + std::to_string(crc) + (on ? " growth and clocks" : ""));
        }

    // Without the cell's functions the repeated Open is the last function of the CAM source: its NOTE
    // comment is closed, and the file compiles.
    McuCode& mc = mux->GetMcuCode();
    for (int i = 0; i < mc.GetFunctionSetCount(); ++i)
        for (const char* fn : {"SetGain", "SetCorner", "SetPad"})
            mc.GetFunctionSet(i)->SetFunctionState(fn, 0);
    ASSERT_TRUE(generate()) << boxTexts.back();
    const std::string source = readFile(out + "CAMCode.c");
    const size_t note = source.rfind("NOTE:  This is inside a comment.");
    ASSERT_NE(note, std::string::npos);
    EXPECT_EQ(source.find("kp_Open", source.find("kp_Open", source.find("kp_Open") + 1) + 1),
              std::string::npos);
    EXPECT_NE(source.find("\\*~ ~ ~", note), std::string::npos);
    EXPECT_EQ(source.find("/*", note), std::string::npos);
    compiles("a repeated function written last");
}
