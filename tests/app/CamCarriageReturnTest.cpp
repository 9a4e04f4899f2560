// A CAM definition file with a lone carriage return inside a line of each kind of every section: its
// reader refuses it with the line, or the CAM placed in a chip saves and opens again the same, the
// carriage return where it was.
#include "DesignChecksums.h"
#include "DesignFileTestSupport.h"

#include "app/DesignFile.h"
#include "chip/chip.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextLines.h"

#include <algorithm>

using namespace designtest;

namespace {

class CamCarriageReturn : public DesignFileFixture
{
};

} // namespace

TEST_F(CamCarriageReturn, IsRefusedWithItsLineOrSavedAndReopenedTheSame)
{
    const std::string standard = vemo::test::readFileBytes(fixture("cam/standard.cam"));
    const std::vector<std::string> fileLines = vemo::SplitTextLines(standard);
    const struct
    {
        const char* section;
        const char* line; // the line of the fixture, up to the carriage return put after it
        bool refused;
    } rows[] = {
        {"header", "MODULE_NAME: Inverting", true},
        {"header", "MODULE_ID: Gain", true},
        {"header", "CHIPVERSION: KP310R06", true},
        {"contacts", "INPUT: in1 1 0 left", true},
        {"contacts", "OUTPUT: out1", true},
        {"netlist", "NETLIST: \"ma", true},
        {"netlist", "SUBNETINPUT: in", true},
        {"netlist", "cap Cin sum", true},
        {"CCODE", "CODEGROUP: \"Gain", true},
        {"CCODE", "FUNCTIONSET: \"Gain", true},
        {"CCODE", "Set", false}, // a line of the function set's text
        {"FUNCTIONS", "FUNCTION: SetGain(", true},
        {"FUNCTIONS", "Sets the", false},
        {"FUNCTIONS", "  ApiCall::", false},
        {"equations", "double g =", false},
        {"equations", "double step(double x) {", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.section) + ": " + r.line);
        const auto at = std::find_if(fileLines.begin(), fileLines.end(),
                                     [&r](const std::string& l) { return l.rfind(r.line, 0) == 0; });
        ASSERT_NE(at, fileLines.end());
        const int number = int(at - fileLines.begin()) + 1;
        const std::string edited = std::string(r.line) + "\r" + at->substr(std::string(r.line).size());
        std::string text = standard;
        text.replace(text.find(*at), at->size(), edited);
        const std::string path = root + "cr.cam";
        vemo::test::writeFileBytes(path, text);

        view->NewDesign();
        auto* cam = new CAMg("cam");
        const int read = cam->readloadDatafromFile(path);
        if (r.refused) {
            EXPECT_NE(read, 0);
            EXPECT_NE(cam->GetErrorText().find(vemo::strFormat("line %d", number)), std::string::npos)
                << cam->GetErrorText();
            EXPECT_NE(cam->GetErrorText().find("0x0D"), std::string::npos) << cam->GetErrorText();
            delete cam;
            continue;
        }
        ASSERT_EQ(read, 0) << cam->GetErrorText();
        cam->SetUserVisibleInstanceName("Gain_1");
        Singleton<CAMManager>::Instance()->AddCAM(cam);
        chip* c = view->CreateChip(2, 40, 40);
        cam->MoveTo(c->GetOrigin());
        cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
        cam->SetOwner(c);
        ASSERT_TRUE(cam->PlaceMeInChip(c));
        cam->CreateContacts();
        const std::string design = root + "cr.vmo";
        std::vector<std::string> first, second, third;
        ASSERT_TRUE(BuildAndWriteCircuitFile(design, *view, &first));
        // The line is written as read, its carriage return in it.
        EXPECT_NE(std::find(first.begin(), first.end(), edited), first.end());
        messages.clear();
        ASSERT_EQ(load(design), "");
        EXPECT_TRUE(messages.empty()) << messages.front();
        ASSERT_EQ(cams().size(), 7u); // with the chip's cells
        ASSERT_TRUE(BuildAndWriteCircuitFile(design, *view, &second));
        ASSERT_EQ(load(design), "");
        ASSERT_TRUE(BuildAndWriteCircuitFile(design, *view, &third));
        EXPECT_NE(std::find(third.begin(), third.end(), edited), third.end());
        // Ids change from load to load, and lists read in reverse come back in the other order.
        EXPECT_TRUE(designtext::sortedMasked(second) == designtext::sortedMasked(third))
            << "the reopened design saves as it was opened";
    }
}
