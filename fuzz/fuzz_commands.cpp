// Command files: the input's lines queued in the design view's command processor over the shipped
// CAM library and run as the event loop runs them; a design they build saves and opens again with
// every chip and CAM. A fatal command error (a named chip, CAM or file that does not exist) is an
// ordinary end of such a text: its message ends the input here instead of the process.
#include "FuzzSupport.h"
#include "FuzzWindow.h"
#include "app/DesignFile.h"
#include "automation/CommandProcessor.h"
#include "cam/CAMManager.h"
#include "chip/ChipManager.h"
#include "foundation/Singleton.h"

namespace {

struct FatalEnd
{
};

CVEMOView* gView = nullptr;

void runQueued(AutomatedCommandProcessor& p)
{
    p.MainCommandProcessor();
    for (int i = 0; i < 20000 && !p.queue.empty(); ++i)
        QApplication::processEvents();
    QApplication::processEvents();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    vemo::setFolderOverride(vemo::FolderKind::Libraries,
                            vemofuzz::privateCopy(std::string(VEMO_DATA_DIR) + "/Libraries"));
    vemo::setMessageHook([](vemo::MessageKind, const std::string& text, const std::string&) {
        if (text.find("Fatal Error. QuorlexDesigner2  will Abort") != std::string::npos)
            throw FatalEnd{};
    });
    // The view binds its command processor through the automation hooks, installed as main does.
    gView = vemofuzz::designWindow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemofuzz::DesignPerInput design;
    const std::string text(reinterpret_cast<const char*>(data), size);
    AutomatedCommandProcessor& p = *gView->GetCommandProcessor();
    p.EmptyQueue();
    std::vector<std::string> lines{"ClearWorkspaceUnconditional\n"};
    for (std::string& l : vemofuzz::splitLines(text))
        lines.push_back(std::move(l));
    lines.push_back("END\n");
    try {
        p.AppendCommands(lines);
        runQueued(p);
    } catch (const FatalEnd&) {
        p.EmptyQueue();
        return 0;
    }
    const int chips = Singleton<ChipManager>::Instance()->GetChipCount();
    const int cams = Singleton<CAMManager>::Instance()->GetCount();
    // A design without any CAM is one the reader refuses by rule.
    if (chips == 0 || cams == 0)
        return 0;
    const std::string saved = vemofuzz::path("commands.vmo");
    std::vector<std::string> first;
    if (!BuildAndWriteCircuitFile(saved, gView->Model(), &first))
        vemofuzz::mismatch("the built design cannot be saved", "", "");
    const std::string report = gView->Model().OpenDesign(saved, false);
    if (!report.empty())
        vemofuzz::mismatch("the built design does not open", "", report);
    if (Singleton<ChipManager>::Instance()->GetChipCount() != chips ||
        Singleton<CAMManager>::Instance()->GetCount() != cams)
        vemofuzz::mismatch("the built design lost objects when it opened",
                           std::to_string(chips) + " " + std::to_string(cams),
                           std::to_string(Singleton<ChipManager>::Instance()->GetChipCount()) + " " +
                               std::to_string(Singleton<CAMManager>::Instance()->GetCount()));
    return 0;
}
