// The design file, the configuration files of the Configure menu and the profile file written onto a full
// disk: each reports the system's reason and leaves the old file as it was.
#include "DesignFileTestSupport.h"
#include "FullDisk.h"

#include "app/ConfigOutputCommands.h"
#include "app/VEMODoc.h"
#include "platform/ProfileFile.h"

using namespace designtest;

namespace {

// Answers the configuration-file dialog with one path.
struct OneFileUi : vemo::ConfigOutputUi
{
    std::string path;
    // Returning true stands for a confirmed dialog. The int reference is left untouched, so
    // whatever value the caller passed in stays in force.
    bool ChooseConfigFile(QWidget*, int&, const std::string&, std::string& chosen) override
    {
        chosen = path;
        return true;
    }
    bool AskStartAddress(QWidget*, int, int& address) override
    {
        address = 0x100;
        return true;
    }
};

class FullDisk : public DesignWiringFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the lines below already use its view.
        DesignWiringFixture::SetUp();
        view->CreateChip(0, 200, 200)->SetLoadOrder(1);
        addCam("Gain_1", 10, 10);
        previousUi = vemo::SetConfigOutputUi(&ui);
        ctx.documentTitle = "Sample.vmo";
        doc.SetView(view.get());
    }
    void TearDown() override
    {
        // The document outlives this call as a member of the fixture, so it lets go of the view
        // before the base class tears down.
        doc.SetView(nullptr);
        // ui dies with the fixture; leaving it installed would give later tests a dangling
        // pointer.
        vemo::SetConfigOutputUi(previousUi);
        DesignWiringFixture::TearDown();
    }
    // The text of the boxes shown by run, "" when none.
    std::string boxesOf(const std::function<void()>& run)
    {
        // Drops boxes left by an earlier row, so the result belongs to this run alone.
        boxTexts.clear();
        run();
        std::string all;
        for (const std::string& t : boxTexts)
            all += t;
        return all;
    }

    OneFileUi ui;
    vemo::ConfigOutputUi* previousUi = nullptr;
    vemo::ConfigCommandContext ctx;
    CVEMODoc doc;
};

} // namespace

TEST_F(FullDisk, DesignConfigurationAndProfileFilesKeepTheirOldBytes)
{
    std::vector<fulldisk::Row> rows;
    rows.push_back({"the design", {"design.vmo"}, [this](const std::string& folder) {
                        const std::string path = folder + "design.vmo";
                        return boxesOf([&] {
                            // This return leaves only the inner lambda; boxesOf still hands back
                            // the collected text, "" if no box appeared.
                            if (doc.OnSaveDocument(path))
                                return;
                            EXPECT_FALSE(boxTexts.empty()) << "a failed save without its message";
                            if (!boxTexts.empty()) {
                                // rfind with position 0 matches only at the start, so this is a
                                // prefix test. Whatever follows the path's line break is not
                                // compared here.
                                EXPECT_EQ(boxTexts[0].rfind("Could not write to the file:  \n\n" + path + "\n", 0),
                                          0u)
                                    << boxTexts[0];
                            }
                        });
                    }});
    // Indexed by format, so the entries must match the loop bound of 8: format 2 gives chip2.ms1
    // and format 3 gives chip3.ms1.
    const char* ext[] = {".qcf", ".qcf", ".ms1", ".ms1", ".ms2", ".ms2", ".bin", ".bin"};
    for (int format = 0; format < 8; ++format) {
        const std::string name = "chip" + std::to_string(format) + ext[format];
        // name and format are captured by value because the row is stored and outlives this pass
        // of the loop.
        rows.push_back({"configuration format " + std::to_string(format), {name},
                        [this, name, format](const std::string& folder) {
                            // Set just before the call, since ChooseConfigFile answers with this
                            // path.
                            ui.path = folder + name;
                            return boxesOf([&] { vemo::WriteConfigurationFiles(ctx, format); });
                        }});
    }
    rows.push_back({"the profile file", {"VEMO.ini"}, [](const std::string& folder) {
                        vemo::ProfileFile profile;
                        for (int i = 0; i < 40; ++i)
                            profile.set("Settings", "Key" + std::to_string(i), "a value of the new file");
                        std::string error;
                        if (profile.save(folder + "VEMO.ini", &error))
                            return std::string();
                        // An empty string already means a successful save, so a failure without a
                        // reason needs a text of its own.
                        return error.empty() ? std::string("failed without a reason") : error;
                    }});
    fulldisk::runTable(rows, root);
}
