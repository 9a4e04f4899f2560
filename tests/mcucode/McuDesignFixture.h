#pragma once
// A headless design over a library of our own: a gain CAM with an input switch and C functions, placed
// into routed chips.
#include "McuTestSupport.h"
#include "TestFolders.h"
#include "tests/common/CamWithoutCCode.h"

#include "app/CamPlacement.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "mcucode/McuApi.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuCode.h"
#include "mcucode/McuComponents.h"
#include "mcucode/McuFileCode.h"
#include "mcucode/McuFileFormat.h"
#include "mcucode/McuFunctionBank.h"
#include "simulation/SimulationEquations.h"
#include "statedriven/McuFileWriter.h"
#include "tests/app/DesignFileTestSupport.h"

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mcutest {

// The C functions the fixture gain CAM offers: Limit and Reset call each other, Spare is in no set.
const std::string kGainCCode =
    "CCODE:\n"
    "CODEGROUP: Main\n"
    "FUNCTIONSET: Gain\nSetGain\nENDFUNCTIONSET:\n"
    "FUNCTIONSET: Tools\nLimit Reset\nENDFUNCTIONSET:\n"
    "ENDCODEGROUP:\n"
    "FUNCTIONS:\n"
    "FUNCTION: SetGain(DataType::Byte value) : void\n"
    "DESCRIPTION:\nSets the gain through Component::Cin and Component::Cfb.\nENDDESCRIPTION:\n"
    "BODY:\n"
    "  ApiCall::SetCapValue(Component::Cin, InternalCall::Limit(value));\n"
    "  ApiCall::SetCapValue(Component::Cout, 1);\n"
    "ENDBODY:\nENDFUNCTION:\n"
    "FUNCTION: Limit(DataType::Byte v) : DataType::Byte\n"
    "BODY:\n  if (v > 100) return InternalCall::Reset();\n  return v;\nENDBODY:\n"
    "ENDFUNCTION:\n"
    "FUNCTION: Reset() : DataType::Byte\n"
    "BODY:\n  InternalCall::Limit(0);\n  ApiCall::SetSwitchState(Component::SI, 0);\n"
    "  return Component::aux;\nENDBODY:\n"
    "ENDFUNCTION:\n"
    "FUNCTION: Spare() : void\nBODY:\n  Component::Spare;\nENDBODY:\nENDFUNCTION:\n"
    "ENDFUNCTIONS:\n"
    "ENDCCODE:\n";

// A library of our own with the calls the fixture names.
const std::string kFixtureLibrary =
    "//BEGINGROUP <CAM Functions>\n"
    "//BEGINFUNCTION\n//ApiProperty[CAMInstanceFunction]\n/* d */\n"
    "void SetCapValue(DataType::CAM nCAM, DataType::Component c, DataType::Byte v)\n{\n}\n//ENDFUNCTION\n"
    "//BEGINFUNCTION\n//ApiProperty[CAMInstanceFunction]\n/* d */\n"
    "void SetSwitchState(DataType::CAM nCAM, DataType::Component c, short s)\n{\n}\n//ENDFUNCTION\n"
    "//BEGINFUNCTION\n/* d */\nDataType::Byte Limit(DataType::Byte v)\n{\n}\n//ENDFUNCTION\n"
    "//BEGINFUNCTION\n/* d */\nvoid SwapSwitchChannels_USB(short* s)\n{\n}\n//ENDFUNCTION\n"
    "//BEGINFUNCTION\n/* d */\nvoid SwapSwitchChannels_LSB(short* s)\n{\n}\n//ENDFUNCTION\n"
    "//BEGINFUNCTION\n/* d */\nvoid SwapSwitchChannels_FB(short* s)\n{\n}\n//ENDFUNCTION\n"
    "//ENDGROUP\n";

inline constexpr auto& readFile = vemo::test::readFileBytes;

class McuDesignFixture : public designtest::DesignWiringFixture
{
protected:
    void SetUp() override
    {
        DesignWiringFixture::SetUp();
        const std::string lib = root + "Libraries/KPx10 Standard/";
        std::filesystem::create_directories(lib);
        std::string gain = readFile(std::string(VEMO_DATA_DIR) + "/Libraries/KPx10 Standard/GainInv.cam");
        // The shipped C functions give way to the fixture's.
        const size_t shipped = gain.find("CCODE:\n");
        ASSERT_NE(shipped, std::string::npos);
        gain.erase(shipped, gain.find("ENDCCODE:\n", shipped) + 10 - shipped);
        const size_t end = gain.rfind("ENDMODULE:");
        ASSERT_NE(end, std::string::npos);
        gain.insert(end, myCCode + "\n");
        // The dialog equations choose the code group, as a library CAM with C functions does.
        const std::string circuit = "string r = \"CIRCUIT: main\\nCODEGROUP: Gain\\n\";";
        const size_t at = gain.find(circuit);
        ASSERT_NE(at, std::string::npos);
        gain.replace(at, circuit.size(), "string r = \"CIRCUIT: main\\nCODEGROUP: Main\\n\";");
        // The input plate reaches the input through a switch on phase 1, giving the functions a switch
        // to drive.
        const std::string plate = "cap Cin N1 In\n";
        const size_t joined = gain.find(plate);
        ASSERT_NE(joined, std::string::npos);
        gain.replace(joined, plate.size(), "cap Cin N1 NB\ndynswitch3 SI NB In SigGnd clockA phase1\n");
        std::ofstream(lib + "GainInv.cam", std::ios::binary) << gain;
        vemo::setFolderOverride(vemo::FolderKind::Libraries, root + "Libraries");
        if (!myCellFunctions) {
            // The chips' cells without their C functions: only the fixture CAM's are met.
            const std::string data = root + "VMdata/";
            vemo::test::copyCamsWithoutCCode(std::string(VEMO_DATA_DIR) + "/VMdata", data);
            vemo::setFolderOverride(vemo::FolderKind::Data, data);
        }
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        myPause = chip::SetRoutingPause(0);
        Singleton<McuFunctionBank>::Instance()->RemoveAll();
        api().Load(kFixtureLibrary, "fixture.c");
        resetNames();
        Singleton<McuComponentDefinitions>::Instance()->Clear();
    }
    void TearDown() override
    {
        code().Clear();
        view->NewDesign();
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        Singleton<McuFunctionBank>::Instance()->RemoveAll();
        std::string text;
        McuApi::LoadLibraryText(text);
        api().Load(text, McuApi::LibraryFileName);
        options().SetDefaults();
        chip::SetRoutingPause(myPause);
        DesignWiringFixture::TearDown();
    }

    static McuApi& api() { return *Singleton<McuApi>::Instance(); }
    static McuFileCode& code() { return *Singleton<McuFileCode>::Instance(); }

    chip* newChip(int type, const std::string& name, double x)
    {
        chip* c = view->CreateChip(type, x, 10);
        c->SetChipName(name);
        view->DrawWorkspace();
        return c;
    }

    CAMg* gain(chip* on, const std::string& name, double x = 50)
    {
        std::string error;
        CAMg* cam = vemo::MakeCAM(on, grafUtil.get(), "GainInv", name, x, 50, {0, -1, -1, -1}, error);
        EXPECT_NE(cam, nullptr) << error;
        return cam;
    }

    // Turns one function of the CAM's current group off.
    static void deselect(CAMg* cam, const std::string& set, const std::string& function)
    {
        McuCode& mc = cam->GetMcuCode();
        for (int i = 0; i < mc.GetFunctionSetCount(); ++i)
            if (mc.GetFunctionSet(i)->GetName() == set)
                mc.GetFunctionSet(i)->SetFunctionState(function, 0);
    }

    // The generation's steps up to the components, as the driver runs them.
    void collect()
    {
        code().Rebuild();
        for (McuFileChip* c : code().GetChips()) {
            c->BuildConfiguration();
            c->MakeConfigData();
        }
        api().ClearUsed();
        for (McuFileFunction* f : code().GetFunctions())
            f->GetFunction()->MarkApiCalls();
        Singleton<McuApiDataTypes>::Instance()->RegisterNames();
        Singleton<McuApiEnumerations>::Instance()->RegisterNames();
        api().RegisterApiDataNames();
        for (const auto& g : api().GetGroups())
            g->RegisterApiCallNames();
        for (McuFileFunction* f : code().GetFunctions())
            f->GetFunction()->CollectComponents();
        for (McuFileType* t : code().GetTypes())
            t->RegisterNames();
        for (McuFileModule* m : code().GetModules())
            m->CollectComponents();
        for (McuFileFunction* f : code().GetFunctions())
            f->GetFunction()->BuildOutputText(*f->GetType());
        code().CheckFunctionTexts();
    }

    // Generation into root/out with the shipped API library, every question answered Yes and a file
    // header of fixed time, version and title; endGeneration puts the defaults back.
    void startGeneration(const std::string& title)
    {
        out = root + "out/";
        std::filesystem::create_directories(out);
        McuFileSettings s = options().GetFileSettings();
        s.directory = out;
        options().SetFileSettings(s);
        std::string library;
        ASSERT_TRUE(McuApi::LoadLibraryText(library));
        api().Load(library, McuApi::LibraryFileName);
        VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            boxTexts.push_back(box.RichEdit()->toPlainText().toStdString());
            boxCaptions.push_back(box.windowTitle().toStdString());
            for (int i = 0; i < 4; ++i)
                if (box.Button(i) && box.Button(i)->text() == "Yes")
                    box.PressButton(VMMsgBox::kButtonIds[size_t(i)]);
        });
        SetMcuFileHeaderSource(
            {[] { return std::time_t(0); }, [] { return std::string("1.0"); }, [title] { return title; }});
    }
    void endGeneration()
    {
        SetMcuFileHeaderSource({});
        McuFileSettings s = options().GetFileSettings();
        s.directory = GetCircuitsFolder();
        options().SetFileSettings(s);
    }

    std::string out;
    // The captions of the boxes answered since startGeneration.
    std::vector<std::string> boxCaptions;

    // Runs the generator as the dialog's Generate does; true on its success message (which may go on
    // with warnings).
    bool generate()
    {
        boxTexts.clear();
        McuFileWriter writer;
        writer.Generate();
        return !boxTexts.empty() && boxTexts.back().rfind("C Code Generated Successfully\n", 0) == 0;
    }

    // A program's merged output; exitCode -1 when it crashed.
    static std::string run(const QString& program, const QStringList& args, int* exitCode)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(60000))
            return "did not finish";
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return p.readAll().toStdString();
    }
    // gcc's output for a host program built from the generated ApiCode.c and CAMCode.c in folder out
    // (ending in '/') and the host source into exe; exitCode is gcc's.
    static std::string buildHostProgram(const std::string& out, const std::string& host, const QString& exe,
                                        int* exitCode)
    {
        const QString o = QString::fromStdString(out);
        return run("gcc",
                   {"-Wall", "-Werror", "-std=c99", "-I", o, o + "ApiCode.c", o + "CAMCode.c",
                    QString::fromStdString(host), "-lm", "-o", exe},
                   exitCode);
    }
    // Each CRC block of an update stream (hex bytes, from the header on) checked by Python's CRC-CCITT:
    // "ok" or "bad" per block, over the block with 0x20 and 0x40 cleared (the first from the device
    // identifier on); blocks ending in 0x2A are passed over.
    static std::string pythonBlockCrcs(const std::string& hexStream)
    {
        const std::string script = "import binascii, sys\n"
                                   "b = bytes(int(x, 16) for x in sys.argv[1].split())\n"
                                   "i, start, out = 3, 1, []\n"
                                   "while i < len(b):\n"
                                   "    n = b[i + 2] or 256\n"
                                   "    if not b[i] & 0x20:\n"
                                   "        i += 4 + n\n"
                                   "        start = i\n"
                                   "        continue\n"
                                   "    block = bytearray(b[start:i + 3 + n])\n"
                                   "    block[i - start] &= 0x9F\n"
                                   "    crc = binascii.crc_hqx(bytes(block), 0) ^ 0xFFFF\n"
                                   "    out.append(crc == (b[i + 3 + n] << 8 | b[i + 4 + n]))\n"
                                   "    i += 5 + n\n"
                                   "    start = i\n"
                                   "print(' '.join('ok' if x else 'bad' for x in out))\n";
        int rc = -1;
        return run("/usr/bin/python3",
                   {"-c", QString::fromStdString(script), QString::fromStdString(hexStream)}, &rc);
    }

    int myPause = 0;
    // The CCODE: section the fixture gain CAM gets; a derived fixture may set another in its constructor.
    std::string myCCode = kGainCCode;
    // Whether the chips' cells keep the C functions the shipped cells carry.
    bool myCellFunctions = false;
};

template <class S> std::string namesOf(const S& set)
{
    std::string s;
    for (auto* e : set)
        s += (s.empty() ? "" : " ") + std::string(e->GetName());
    return s;
}

} // namespace mcutest
