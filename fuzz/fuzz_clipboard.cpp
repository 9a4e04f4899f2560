// The clipboard: the private block decoded (an input that is no block is taken as the clipboard text
// itself), the text pasted into an open sample design as the view's Paste does it (the group dropped
// by the mouse on a free part of the sheet), then the design saved and reloaded, which must give the
// same design.
#include "FuzzSupport.h"
#include "FuzzWindow.h"
#include "app/ClipboardFormat.h"
#include "app/ClipboardManager.h"
#include "app/DesignFile.h"
#include "foundation/Singleton.h"

#include <QScrollBar>

namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l;
    return s;
}

CVEMOView* gView = nullptr;
std::string gSample;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    gView = vemofuzz::designWindow();
    gSample = vemofuzz::privateCopy(VEMO_DATA_DIR "/Circuits/TwoChips.vmo");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemofuzz::DesignPerInput design;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text, error;
    if (!vemo::clip::DecodeBlock(bytes, text, error))
        text = bytes;
    VEMOViewModel& model = gView->Model();
    if (const std::string report = model.OpenDesign(gSample, false); !report.empty())
        vemofuzz::mismatch("the sample design does not load", gSample, report);
    // The sample lies at the sheet's left: the paste goes to the free part right of it.
    QScrollBar* bar = gView->horizontalScrollBar();
    bar->setValue(bar->maximum());
    gView->viewport()->repaint();
    QApplication::processEvents();
    ClipboardManager& clip = *Singleton<ClipboardManager>::Instance();
    const bool pasted = clip.PasteText(text, POINT{400, 300});
    // The drop the paste posted.
    QApplication::processEvents();
    if (pasted && !clip.IsPasting()) {
        const std::string saved = vemofuzz::path("pasted.vmo");
        std::vector<std::string> first;
        if (!BuildAndWriteCircuitFile(saved, model, &first))
            vemofuzz::mismatch("the design with the paste cannot be saved", joined(first), "");
        const std::string report = model.OpenDesign(saved, false);
        if (!report.empty())
            vemofuzz::mismatch("the design with the paste does not load", joined(first), report);
        std::vector<std::string> second;
        BuildCircuitLines(model, second);
        if (!vemofuzz::sameObjects(first, second))
            vemofuzz::mismatch("the reloaded design saves differently", joined(first), joined(second));
    }
    // A group the sheet could not take is left on the mouse: it goes, as Esc makes it go.
    clip.CancelPaste();
    model.NewDesign();
    return 0;
}
