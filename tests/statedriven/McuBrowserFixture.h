/*
 * Writes a small CAM library into a test folder and builds a two-chip design from it, so that the
 * browser's tree, check list and code view can be tested against known C functions. SetUp
 * redirects the library and data folders before a test creates anything. A test then calls
 * buildDesign, makeTree and addStandardSchemes as needed, and reaches tree items by text path
 * through find and select. CAMs, chips, the function bank and the display settings live in
 * process-wide singletons, so TearDown empties or resets them for the next test.
 */
#pragma once
// A design for the C-code browser: a KP410R06 "ChipA" and a KP310R06 "ChipB", CAMs of two types with
// C functions (one type also in a second library folder under the same module id), a CAM of the first
// type whose current code group has no entries, a CAM outside every chip and a CAM without C code.
#include "app/CamPlacement.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "mcucode/McuCode.h"
#include "mcucode/McuFunctionBank.h"
#include "simulation/SimulationEquations.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/ui/McuCheckBox.h"
#include "statedriven/ui/McuCheckView.h"
#include "statedriven/ui/McuCodeView.h"
#include "statedriven/ui/McuModuleTree.h"
#include "statedriven/ui/McuTreeItems.h"
#include "tests/app/DesignFileTestSupport.h"
#include "tests/common/CamWithoutCCode.h"

#include <QApplication>
#include <QTest>
#include <filesystem>

namespace browsertest {

// Code groups: Main (two sets), Other (a set only this group has), Bare (one empty set).
const std::string kTypeACode = "CCODE:\n"
                               "CODEGROUP: Main\n"
                               "FUNCTIONSET: Gain\nSetGain\nENDFUNCTIONSET:\n"
                               "FUNCTIONSET: Tools\nReset Limit\nENDFUNCTIONSET:\n"
                               "ENDCODEGROUP:\n"
                               "CODEGROUP: Other\n"
                               "FUNCTIONSET: Extra\nSpare\nENDFUNCTIONSET:\n"
                               "ENDCODEGROUP:\n"
                               "CODEGROUP: Bare\n"
                               "FUNCTIONSET: Empty\nENDFUNCTIONSET:\n"
                               "ENDCODEGROUP:\n"
                               "FUNCTIONS:\n"
                               "FUNCTION: SetGain(DataType::Byte value) : void\n"
                               "DESCRIPTION:\nSets the gain of the stage.\nENDDESCRIPTION:\n"
                               "BODY:\n  return;\nENDBODY:\nENDFUNCTION:\n"
                               "FUNCTION: Limit(DataType::Byte v) : DataType::Byte\n"
                               "BODY:\n  return v;\nENDBODY:\nENDFUNCTION:\n"
                               "FUNCTION: Reset() : void\nBODY:\n  return;\nENDBODY:\nENDFUNCTION:\n"
                               "FUNCTION: Spare() : void\nBODY:\n  return;\nENDBODY:\nENDFUNCTION:\n"
                               "ENDFUNCTIONS:\n"
                               "ENDCCODE:\n";

inline std::string readAll(const std::string& path)
{
    return designtest::readBytes(path);
}

// SetUp leaves the design and the tree unbuilt: the CAM and chip pointers stay null until
// buildDesign runs, and tree stays empty until makeTree runs. addStandardSchemes, find and select
// need makeTree first.
class BrowserFixture : public designtest::DesignWiringFixture
{
protected:
    void SetUp() override
    {
        // The base runs first because root, used on the next line, and view, used by newChip, are
        // inherited.
        DesignWiringFixture::SetUp();
        const std::string lib = root + "Libraries/KPx10 Standard/";
        std::filesystem::create_directories(lib + "Extra");
        // The shipped gain is stripped of its C code and then of its group name. What remains is a
        // neutral body, to which writeType adds exactly one code block and one group.
        const std::string gain = withoutGroup(vemo::test::withoutCCode(
            readAll(std::string(VEMO_DATA_DIR) + "/Libraries/KPx10 Standard/GainInv.cam")));
        // The equations name the code group in one word.
        std::string ccode = readAll(std::string(VEMO_FIXTURES_DIR) + "/cam/ccode.txt");
        const std::string quoted = "CODEGROUP: \"Gain Group\"";
        // A replace at npos would throw, so a changed fixture text is reported here instead.
        ASSERT_NE(ccode.find(quoted), std::string::npos);
        ccode.replace(ccode.find(quoted), quoted.size(), "CODEGROUP: GainGroup");
        writeType(lib + "GainA.cam", gain, "GainA", kTypeACode, "Main");
        // Same module id and functions as GainA. Only the current group differs: Bare holds one
        // set, and that set lists no function.
        writeType(lib + "GainABare.cam", gain, "GainA", kTypeACode, "Bare");
        writeType(lib + "GainB.cam", gain, "GainB", ccode, "GainGroup");
        // The module id GainB is used a second time on purpose. The file name GainBCopy is what
        // lets place ask for this one.
        writeType(lib + "Extra/GainBCopy.cam", gain, "GainB", ccode, "GainGroup");
        // Written without writeType, so it gets neither a code block nor a group and keeps the
        // module id GainInv.
        designtest::writeBytes(lib + "Plain.cam", gain);
        vemo::setFolderOverride(vemo::FolderKind::Libraries, root + "Libraries");
        // The chips' cells without their C functions: only the fixture types are met.
        vemo::test::copyCamsWithoutCCode(std::string(VEMO_DATA_DIR) + "/VMdata", root + "VMdata/");
        vemo::setFolderOverride(vemo::FolderKind::Data, root + "VMdata/");
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        // The call hands back the former pause, which TearDown puts back.
        myPause = chip::SetRoutingPause(0);
        // An earlier test in the same process may have left functions in the shared bank.
        Singleton<McuFunctionBank>::Instance()->RemoveAll();
        display().SetDefaults();
        // SetDefaults turns on the display flags but keeps the scheme, so the scheme has to be
        // chosen separately.
        display().SetScheme(2, false);
        host = std::make_unique<QWidget>();
        host->resize(700, 470);
    }

    void TearDown() override
    {
        // The tree is constructed with host as its parent, and a Qt parent deletes its children.
        // Resetting the tree first avoids a double delete. Both widgets also go before the CAMs
        // and chips they refer to.
        tree.reset();
        host.reset();
        view->NewDesign();
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        Singleton<McuFunctionBank>::Instance()->RemoveAll();
        display().SetDefaults();
        chip::SetRoutingPause(myPause);
        DesignWiringFixture::TearDown();
    }

    // The library gain's equations name its own code group; the fixture types name theirs.
    static std::string withoutGroup(std::string cam)
    {
        // The doubled backslashes are meant: the CAM file holds C-like source, where \n is two
        // characters. A string ending in main\nCODEGROUP: Gain\n"; becomes main\n"; which is the
        // form writeType searches for.
        const std::string group = "\\nCODEGROUP: Gain\\n\";";
        // A text without this group comes back unchanged.
        if (const size_t at = cam.find(group); at != std::string::npos)
            cam.replace(at, group.size(), "\\n\";");
        return cam;
    }

    // Turns the neutral gain into a type of its own by three edits: the code block, the group
    // named by the equations and the module id. Each anchor is asserted before its edit, and a
    // failed assertion returns before writeBytes, so a half-edited file is never written.
    static void writeType(const std::string& path, std::string cam, const std::string& id,
                          const std::string& ccode, const std::string& group)
    {
        // The last ENDMODULE: is taken, so the code block lands inside the module, just before it
        // closes.
        const size_t end = cam.rfind("ENDMODULE:");
        ASSERT_NE(end, std::string::npos);
        cam.insert(end, ccode + "\n");
        const std::string circuit = "string r = \"CIRCUIT: main\\n\";";
        // Each anchor is searched only after the previous edit, because an insertion shifts the
        // offsets behind it.
        const size_t at = cam.find(circuit);
        ASSERT_NE(at, std::string::npos);
        // With the group Main the line becomes string r = "CIRCUIT: main\nCODEGROUP: Main\n"; and
        // so makes Main the current group.
        cam.replace(at, circuit.size(), "string r = \"CIRCUIT: main\\nCODEGROUP: " + group + "\\n\";");
        const std::string moduleId = "MODULE_ID: GainInv";
        const size_t idAt = cam.find(moduleId);
        ASSERT_NE(idAt, std::string::npos);
        cam.replace(idAt, moduleId.size(), "MODULE_ID: " + id);
        designtest::writeBytes(path, cam);
    }

    static McuDisplayManager& display() { return *Singleton<McuDisplayManager>::Instance(); }

    // The type is an index: buildDesign uses 0 for the KP410R06 and 1 for the KP310R06.
    chip* newChip(int type, const std::string& name, double x)
    {
        chip* c = view->CreateChip(type, x, 10);
        c->SetChipName(name);
        view->DrawWorkspace();
        return c;
    }

    // The type is the library file's name without .cam, not the module id; GainABare and GainBCopy
    // can be reached only this way. The check is EXPECT because a function that returns a value
    // cannot use ASSERT, so a failure is logged with the error text and null is returned.
    CAMg* place(chip* on, const std::string& type, const std::string& name, double x = 50)
    {
        std::string error;
        CAMg* cam = vemo::MakeCAM(on, grafUtil.get(), type, name, x, 50, {0, -1, -1, -1}, error);
        EXPECT_NE(cam, nullptr) << type << ": " << error;
        return cam;
    }

    // The standard design: ChipA (KP410R06) with a1, a2 (GainA), bare (GainA, no entries), b1 (GainB),
    // copy (GainB of the library "Extra") and plain (no C code); ChipB (KP310R06) with b2 (GainB); loose
    // (GainA) on no chip.
    void buildDesign()
    {
        chipA = newChip(0, "ChipA", 10);
        chipB = newChip(1, "ChipB", 400);
        a1 = place(chipA, "GainA", "a1", 20);
        a2 = place(chipA, "GainA", "a2", 35);
        bare = place(chipA, "GainABare", "bare", 50);
        b1 = place(chipA, "GainB", "b1", 65);
        copy = place(chipA, "GainBCopy", "copy", 80);
        plain = place(chipA, "Plain", "plain", 90);
        b2 = place(chipB, "GainB", "b2", 50);
        // Placed on a chip like the others, because place goes through a chip, and detached
        // afterwards.
        loose = place(chipA, "GainA", "loose", 10);
        // Moved off every chip and released by its chip.
        loose->MoveByOffset(DPoint(-20000, -20000));
        loose->SetOwner(nullptr);
        view->DrawWorkspace();
    }

    void makeTree()
    {
        // The tree spans x 10 to 250. The rectangle given to SetUp starts 10 further right, at
        // 260, and ends at 690, which leaves a margin of 10 in the host's width of 700.
        tree = std::make_unique<McuModuleTree>(host.get());
        tree->setGeometry(10, 10, 240, 440);
        tree->SetUp(host.get(), QRect(260, 10, 430, 440));
    }

    // The three standard schemes, as the dialog builds them.
    void addStandardSchemes()
    {
        // Nodes and schemes are handed on through AddRoot, AddChild and AddScheme. This function
        // keeps no pointer and deletes nothing.
        auto* byInstance = new McuTreeScheme("Instance Name");
        byInstance->AddRoot(new McuInstanceNode(true));
        tree->AddScheme(byInstance);
        auto* byType = new McuTreeScheme("CAM Type");
        auto* typeRoot = new McuTypeNode(true);
        typeRoot->AddChild(new McuInstanceNode(false));
        byType->AddRoot(typeRoot);
        tree->AddScheme(byType);
        auto* byChip = new McuTreeScheme("Chip Name");
        // A chip has two branches side by side: its instances directly, and its types with their
        // instances below.
        auto* chipRoot = new McuChipNode(true);
        chipRoot->AddChild(new McuInstanceNode(true));
        auto* types = new McuTypeNode(true);
        types->AddChild(new McuInstanceNode(false));
        chipRoot->AddChild(types);
        byChip->AddRoot(chipRoot);
        tree->AddScheme(byChip);
    }

    // The tree item whose text path (texts joined by '/') is given.
    QTreeWidgetItem* find(const std::string& path)
    {
        // Descends one level per path part. For "ChipA/a1" the first pass takes "ChipA" and sets
        // start to 6; the second finds no further slash, takes "a1" and stops. An item whose own
        // text contains a slash cannot be reached.
        QTreeWidgetItem* at = tree->invisibleRootItem();
        size_t start = 0;
        while (start <= path.size()) {
            const size_t slash = path.find('/', start);
            const std::string part =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            QTreeWidgetItem* next = nullptr;
            // The search stops at the first match, so among siblings with equal texts the upper
            // one wins.
            for (int i = 0; i < at->childCount() && !next; ++i)
                if (at->child(i)->text(0).toStdString() == part)
                    next = at->child(i);
            if (!next)
                return nullptr;
            at = next;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        return at;
    }

    // Selects an item as a click on it does.
    void select(const std::string& path)
    {
        // A failed assertion leaves only this helper; the calling test runs on.
        QTreeWidgetItem* item = find(path);
        ASSERT_NE(item, nullptr) << path;
        tree->setCurrentItem(item);
    }

    // Gives the whole method state as one string, so a test can compare states before and after an
    // action.
    static std::string stateText(CAMg* cam)
    {
        std::string text;
        cam->GetMcuCode().GetMethodState(false).Write(text);
        return text;
    }

    // Edits a local McuMethodState and hands it back through SetMethodState, as setOne does.
    // Without that last call the edit would stay in the local object.
    static void setAll(CAMg* cam, int value)
    {
        McuMethodState s = cam->GetMcuCode().GetMethodState(false);
        s.SetAllStates(value);
        cam->GetMcuCode().SetMethodState(s);
    }

    // A function is addressed together with its set, for example "Tools" and "Limit" for a GainA
    // type.
    static void setOne(CAMg* cam, const std::string& set, const std::string& function, int value)
    {
        McuMethodState s = cam->GetMcuCode().GetMethodState(false);
        s.SetState(set, function, value);
        cam->GetMcuCode().SetMethodState(s);
    }

    int myPause = 0;
    // Declared before tree, so that tree is also destroyed first when the members go in reverse
    // order.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<McuModuleTree> tree;
    // Plain pointers that own nothing. TearDown deletes the CAMs and chips through their managers.
    chip* chipA = nullptr;
    chip* chipB = nullptr;
    CAMg *a1 = nullptr, *a2 = nullptr, *bare = nullptr, *b1 = nullptr, *copy = nullptr, *plain = nullptr,
         *b2 = nullptr, *loose = nullptr;
};

} // namespace browsertest
