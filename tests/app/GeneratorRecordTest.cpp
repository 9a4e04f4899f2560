// Signal generators in the view block of a design: saved, loaded and attached again; damaged
// records reported by file and line; a missing data file reported to the view by the generator's id.
#include "DesignFileTestSupport.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/ui/SigGenDialog.h"

#include <QCoreApplication>

using namespace designtest;

namespace {

// Builds a small design with one CAM, turns it into text lines or a file, loads it back and
// compares the generators that come out with those that went in. For faulty input, withRecord
// splices a hand-made record into good lines, which then go to LoadCircuitLines or through a file
// to load. The tests share the fixture's view, root and messages; messages is cleared before a
// load whose reports are checked, so that nothing from the set-up counts. Contacts are looked up
// anew after a load, because it replaces the design.
class GeneratorRecords : public DesignFileFixture
{
protected:
    // The driver is set on the SigGenDialog class, not on one dialog, and the one installed below
    // captures local variables of its test by reference. It is taken off here so that a later test
    // cannot call into variables that are gone.
    void TearDown() override
    {
        SigGenDialog::SetDriver(nullptr);
        DesignFileFixture::TearDown();
    }

    // The netlist has to be chosen before CreateContacts, and the contacts created before the
    // search by name. A netlist name that is already set is kept, and a CAM without netlists goes
    // on with an empty one.
    Contact* contactOf(CAMg* cam, const std::string& name)
    {
        // The fixture's dialog equations name no netlist: the first one is taken.
        if (cam->myCurrentNetlistName.empty() && !cam->GetNetlists().empty())
            cam->myCurrentNetlistName = cam->GetNetlists().front()->GetName();
        cam->CreateContacts();
        return cam->FindContactByName(name);
    }

    // Gives null both for an index past the end and for an entry that is not an sProbe. Index 0 is
    // the generator added last, as the first test confirms.
    sProbe* generator(size_t k) const
    {
        return k < view->generatorList.size() ? dynamic_cast<sProbe*>(view->generatorList[k]) : nullptr;
    }

    // The view block with one more generator record of the given variables (a valid checksum).
    std::vector<std::string> withRecord(std::vector<std::string> lines, const GenericVariableCollection& vars)
    {
        auto it = std::find(lines.begin(), lines.end(), "BEGIN_VEMO_VIEWSAVE:\n");
        EXPECT_NE(it, lines.end());
        std::vector<std::string> record;
        vars.WriteToStringArray(record, "KP40_Saved_Sprobe");
        // The record goes in behind the marker and the one line that follows it. The vector is the
        // function's own copy, so the caller's lines do not change.
        lines.insert(it + 2, record.begin(), record.end());
        return lines;
    }
};

TEST_F(GeneratorRecords, SavedDesignRestoresTheGeneratorsOnTheirContacts)
{
    CAMg* cam = addCam("Gain_1", 10, 10);
    Contact* in1 = contactOf(cam, "in1");
    ASSERT_NE(in1, nullptr);
    auto* square = new sProbe(nullptr);
    square->OnContextMenuCommand(sProbe::kCmdToggleOutput); // single-ended
    square->OnContextMenuCommand(36006);
    // 440 differs from the 20000 that a record without a usable frequency ends up with in the next
    // test, so a frequency lost on the way would show.
    square->GetGenerator().frequency = 440;
    square->GetGenerator().dutyCycle = 30;
    ASSERT_TRUE(square->AttachToContact(in1));
    view->AddSignalGenerator(square);
    auto* loose = new sProbe(nullptr); // never attached
    view->AddSignalGenerator(loose);
    // New generators go in at the front: square was added first and has moved to index 1, loose is
    // at 0.
    ASSERT_EQ(generator(0), loose);

    const std::string path = root + "gen.vmo";
    ASSERT_TRUE(view->SaveCircuit(path));
    messages.clear();
    ASSERT_EQ(load(path), "");
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0]);
    ASSERT_EQ(view->generatorList.size(), 2u);
    sProbe* back = generator(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), "Square Generator");
    EXPECT_FALSE(back->IsDifferential());
    EXPECT_EQ(back->GetGenerator().GetType(), sigGen::kSquare);
    EXPECT_DOUBLE_EQ(back->GetGenerator().frequency, 440);
    EXPECT_DOUBLE_EQ(back->GetGenerator().dutyCycle, 30);
    ASSERT_EQ(cams().size(), 1u);
    Contact* again = cams()[0]->FindContactByName("in1");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(back->GetContact(), again);
    EXPECT_EQ(again->GetSignalGenerator(), back);
    EXPECT_EQ(generator(0)->GetContactId(), 0);

    // Saved again, the records are the same.
    std::vector<std::string> first, second;
    BuildCircuitLines(*view, first);
    ASSERT_EQ(load(path), "");
    BuildCircuitLines(*view, second);
    // Collects the SG_ lines between a generator header and its end line. The three lines left out
    // refer to objects by id; without them the comparison covers the settings and not the
    // numbering of objects.
    auto records = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        bool in = false;
        for (const std::string& l : lines) {
            if (l.rfind("SAVED_VARIABLES: KP40_Saved_Sprobe", 0) == 0)
                in = true;
            if (in && l.rfind("SG_", 0) == 0 && l.rfind("SG_ConnectionObject", 0) != 0 &&
                l.rfind("SG_PosDrawableID", 0) != 0 && l.rfind("SG_NegDrawableID", 0) != 0)
                out.push_back(l);
            if (l.rfind("ENDSAVED_VARIABLES:", 0) == 0)
                in = false;
        }
        return out;
    };
    EXPECT_EQ(records(first), records(second));
    // Two empty lists would also be equal, so the count is checked too: 26 lines over the two
    // records. Another SG_ variable written to the record changes this number.
    EXPECT_EQ(records(first).size(), 26u);
}

TEST_F(GeneratorRecords, DamagedRecordIsReportedByFileAndLineAndTheRestLoads)
{
    CAMg* cam = addCam("Gain_1", 10, 10);
    Contact* in2 = contactOf(cam, "in2");
    ASSERT_NE(in2, nullptr);
    std::vector<std::string> lines;
    BuildCircuitLines(*view, lines);
    GenericVariableCollection vars;
    vars.SetInt("SG_ConnectionObject", in2->GetId());
    vars.SetInt("SG_differentialSignal", 0);
    // Two values are bad, the type 12 (1 to 6 are accepted) and the infinite frequency. After the
    // load the type has fallen back to sine and the frequency to 20000, while the good amplitude
    // and connection are kept.
    vars.SetInt("SG_signalType", 12);
    vars.SetDouble("SG_amplitude", 2.5);
    vars.SetDouble("SG_frequency", std::numeric_limits<double>::infinity());
    lines = withRecord(lines, vars);
    size_t typeLine = 0, frequencyLine = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].rfind("SG_signalType ", 0) == 0)
            typeLine = k + 1;
        if (lines[k].rfind("SG_frequency ", 0) == 0)
            frequencyLine = k + 1;
    }
    view->NewDesign();
    messages.clear();
    const std::string path = root + "damaged.vmo";
    EXPECT_EQ(LoadCircuitLines(*view, nullptr, path, lines, view->wireList), "");
    ASSERT_EQ(cams().size(), 1u);
    ASSERT_EQ(view->generatorList.size(), 1u);
    sProbe* p = generator(0);
    EXPECT_EQ(p->GetGenerator().GetType(), sigGen::kSine);
    EXPECT_DOUBLE_EQ(p->GetGenerator().amplitude, 2.5);
    EXPECT_DOUBLE_EQ(p->GetGenerator().frequency, 20000.0);
    EXPECT_EQ(p->GetContact(), cams()[0]->FindContactByName("in2"));
    // Both faults are told in a single message, so the two texts are searched in the same string.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(path + ", line " + std::to_string(typeLine) +
                               ": SG_signalType 12 is not a signal type (1 to 6)"),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find(path + ", line " + std::to_string(frequencyLine) +
                               ": SG_frequency is not a finite number"),
              std::string::npos)
        << messages[0];
}

TEST_F(GeneratorRecords, MissingDataFileOpensTheGeneratorSettingsAfterTheLoad)
{
    CAMg* cam = addCam("Gain_1", 10, 10);
    Contact* in1 = contactOf(cam, "in1");
    std::vector<std::string> lines;
    BuildCircuitLines(*view, lines);
    GenericVariableCollection vars;
    vars.SetInt("SG_ConnectionObject", in1->GetId());
    vars.SetInt("SG_signalType", sigGen::kDataFile);
    vars.SetString("SG_signalFileName", root + "missing.csv");
    lines = withRecord(lines, vars);
    view->Install();
    view->hasWindow = true;
    view->NewDesign();
    messages.clear();
    int opened = 0;
    // Starts as true, so that the false expected below can only have been set by the driver.
    bool doneEnabled = true;
    SigGenDialog::SetDriver([&](SigGenDialog& d) {
        ++opened;
        doneEnabled = d.Control(SigGenDialog::kDone)->isEnabled();
    });
    EXPECT_EQ(LoadCircuitLines(*view, nullptr, root + "m.vmo", lines, view->wireList), "");
    EXPECT_EQ(opened, 0); // posted: handled once the load has returned
    // The count goes from 0 to 1 here: the dialog is opened by an event that waits in the queue,
    // not from inside the loader.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(doneEnabled);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Signal data file not found...\n  " + root +
                               "missing.csv\n\nSelect valid data file or change signal generator type (sine, "
                               "triangle, sawtooth, etc)");
    // The generator is kept and marked as lacking its file, not dropped like one without a
    // contact.
    ASSERT_EQ(view->generatorList.size(), 1u);
    EXPECT_TRUE(generator(0)->GetGenerator().dataFileMissing);
}

// A generator whose stored connection names no contact is dropped at the first load and told with its
// line; the design saved then opens and saves again the same, the other generator with its settings.
// A generator whose stored connection names no connection (an id no object has, or none can have) is
// dropped at the load and named with its line; the next save and load keep the other generator as it was.
TEST_F(GeneratorRecords, GeneratorOnNoContactIsDroppedAtLoadAndTold)
{
    CAMg* cam = addCam("Gain_1", 10, 10);
    Contact* in1 = contactOf(cam, "in1");
    ASSERT_NE(in1, nullptr);
    auto* kept = new sProbe(nullptr);
    kept->OnContextMenuCommand(sProbe::kCmdToggleOutput); // single-ended
    kept->GetGenerator().frequency = 440;
    ASSERT_TRUE(kept->AttachToContact(in1));
    view->AddSignalGenerator(kept);
    std::vector<std::string> design;
    BuildCircuitLines(*view, design);
    const std::string path = root + "lost.vmo";
    // The list of ids is built once, before the first pass, so in1 is not read again after a load
    // has replaced the contacts.
    for (const int32_t id : {in1->GetId() + 5000, -1, -2, INT32_MIN}) {
        SCOPED_TRACE(id);
        GenericVariableCollection vars;
        vars.SetInt("SG_ConnectionObject", id);
        vars.SetString("SG_name", "Lost Generator");
        vars.SetInt("SG_differentialSignal", 0);
        vars.SetInt("SG_signalType", sigGen::kSquare);
        vars.SetDouble("SG_frequency", 1234);
        ASSERT_TRUE(WriteCircuitLines(path, withRecord(design, vars)));
        // The record's line in the file as the loader reads it.
        std::string error;
        std::vector<std::string> lines;
        ASSERT_EQ(vemo::readDesignLines(path, lines, error), 0) << error;
        int header = 0;
        // Keeps the last generator header seen until the name of the lost one turns up, which
        // gives the header of the record that holds the name. With the header at index 20 and the
        // name at 23, header is 21.
        for (size_t k = 0; k < lines.size(); ++k) {
            if (lines[k].rfind("SAVED_VARIABLES: KP40_Saved_Sprobe", 0) == 0)
                header = int(k) + 1;
            if (lines[k].rfind("SG_name \"Lost Generator\"", 0) == 0)
                break;
        }
        ASSERT_GT(header, 0);

        messages.clear();
        ASSERT_EQ(load(path), "");
        std::string told;
        for (const std::string& m : messages)
            told += m + "\n";
        EXPECT_NE(
            told.find(vemo::strFormat("The signal generator \"Lost Generator\" is connected to no contact "
                                      "of the design and was dropped, line %d.",
                                      header)),
            std::string::npos)
            << told;
        ASSERT_EQ(view->generatorList.size(), 1u);
        EXPECT_DOUBLE_EQ(generator(0)->GetGenerator().frequency, 440);

        std::vector<std::string> first, second;
        const std::string saved = root + "saved.vmo";
        ASSERT_TRUE(view->SaveCircuit(saved));
        BuildCircuitLines(*view, first);
        // The lost generator was not saved, so this second load must have nothing to report.
        messages.clear();
        ASSERT_EQ(load(saved), "");
        EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0]);
        ASSERT_EQ(view->generatorList.size(), 1u);
        EXPECT_DOUBLE_EQ(generator(0)->GetGenerator().frequency, 440);
        EXPECT_EQ(generator(0)->GetContact(), cams()[0]->FindContactByName("in1"));
        BuildCircuitLines(*view, second);
        auto generatorLines = [](const std::vector<std::string>& all) {
            std::vector<std::string> out;
            for (const std::string& l : all)
                if (l.rfind("SG_", 0) == 0 && l.rfind("SG_ConnectionObject", 0) != 0 &&
                    l.rfind("SG_PosDrawableID", 0) != 0 && l.rfind("SG_NegDrawableID", 0) != 0)
                    out.push_back(l);
            return out;
        };
        EXPECT_EQ(generatorLines(first), generatorLines(second));
        // One name line is left, that of the kept generator.
        EXPECT_EQ(std::count_if(first.begin(), first.end(),
                                [](const std::string& l) { return l.rfind("SG_name ", 0) == 0; }),
                  1);
        // The design the next row edits holds the kept generator on the reloaded CAM's contact.
        design = second;
    }
}

} // namespace
