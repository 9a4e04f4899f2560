// Design files: the text through the compressed writer, the design reader, then a save and a reload
// of what loaded.
#include "FuzzSupport.h"
#include "app/DesignFile.h"
#include "app/VEMOViewModel.h"
#include "cam/CAMManager.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/core/Compression.h"

namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l;
    return s;
}

// Members are built in the order they are declared, so window and scroll exist before grafUtil
// takes their addresses. The view gets grafUtil and hasWindow before Install runs. A Sheet must
// stay where it was made, because grafUtil and view hold pointers into it.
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    // One sheet serves all inputs of the process, so the calls to NewDesign are what separates one
    // input from the next.
    gSheet = new Sheet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemofuzz::DesignPerInput design;
    VEMOViewModel& view = gSheet->view;
    const std::string file = vemofuzz::path("fuzz.vmo");
    const std::string saved = vemofuzz::path("saved.vmo");
    if (!WriteCompressedLines(file,
                              vemofuzz::splitLines(std::string(reinterpret_cast<const char*>(data), size))))
        return 0;
    view.NewDesign();
    // A design left without any CAM (all dropped while it loaded) is one the reader refuses by rule.
    if (view.OpenDesign(file, false).empty() && Singleton<CAMManager>::Instance()->GetCount() > 0) {
        std::vector<std::string> first;
        // Besides writing the file, this fills first with the lines of the design, the reference
        // for the reload below.
        if (!BuildAndWriteCircuitFile(saved, view, &first))
            vemofuzz::mismatch("the loaded design cannot be saved", joined(first), "");
        // Starting anew keeps objects of the first load from standing in for something the saved
        // file lacks.
        view.NewDesign();
        std::string report = view.OpenDesign(saved, false);
        if (!report.empty())
            vemofuzz::mismatch("the saved design does not load", joined(first), report);
        std::vector<std::string> second;
        BuildCircuitLines(view, second);
        if (!vemofuzz::sameObjects(first, second))
            vemofuzz::mismatch("the reloaded design saves differently", joined(first), joined(second));
    }
    // Reached also when the design was refused or came out without a CAM.
    view.NewDesign();
    return 0;
}
