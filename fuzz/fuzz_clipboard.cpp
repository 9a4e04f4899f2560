// The clipboard: the private block decoded (an input that is no block is taken as the clipboard text
// itself), the text pasted into an open sample design and dropped, then the design saved and reloaded,
// which must give the same design.
#include "FuzzSupport.h"
#include "app/ClipboardFormat.h"
#include "app/ClipboardManager.h"
#include "app/DesignFile.h"
#include "app/VEMOViewModel.h"
#include "cam/CAMManager.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"

namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l;
    return s;
}

struct Sheet
{
    FixedGrafWindow window{QSize(2000, 1500)};
    FixedScrollView scroll;
    GrafUtil grafUtil{&window, &scroll};
    VEMOViewModel view;
    Sheet()
    {
        view.grafUtil = &grafUtil;
        view.hasWindow = true;
        view.Install();
    }
};

Sheet* gSheet = nullptr;
const char* const kSample = VEMO_DATA_DIR "/Circuits/TwoChips.vmo";

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    gSheet = new Sheet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text, error;
    if (!vemo::clip::DecodeBlock(bytes, text, error))
        text = bytes;
    VEMOViewModel& view = gSheet->view;
    view.NewDesign();
    if (!view.OpenDesign(kSample, false).empty())
        vemofuzz::mismatch("the sample design does not load", kSample, "");
    ClipboardManager& clip = *Singleton<ClipboardManager>::Instance();
    if (clip.PasteText(text, POINT{300, 300})) {
        clip.PasteDropped();
        const std::string saved = vemofuzz::path("pasted.vmo");
        std::vector<std::string> first;
        if (!BuildAndWriteCircuitFile(saved, view, &first))
            vemofuzz::mismatch("the design with the paste cannot be saved", joined(first), "");
        view.NewDesign();
        const std::string report = view.OpenDesign(saved, false);
        if (!report.empty())
            vemofuzz::mismatch("the design with the paste does not load", joined(first), report);
        std::vector<std::string> second;
        BuildCircuitLines(view, second);
        if (!vemofuzz::sameObjects(first, second))
            vemofuzz::mismatch("the reloaded design saves differently", joined(first), joined(second));
    } else {
        clip.CancelPaste();
    }
    view.NewDesign();
    return 0;
}
