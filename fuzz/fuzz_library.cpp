// The CAM browser's library scan: the input is a CAM definition file in a library of its own, listed
// by the browser; the facts the list shows must agree with what the CAM reader makes of the file.
#include "FuzzSupport.h"
#include "cam/CAMg.h"
#include "cam/CamFileInfo.h"
#include "cam/ui/SelectCamDlg.h"
#include "foundation/Drawable.h"

#include <QDir>

namespace {

SelectCamDlg* gBrowser = nullptr;

// The words of a text, one blank between them (the list shows the name as written, the CAM joins
// its words).
std::string trimmed(const std::string& s)
{
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    QDir().mkpath(QString::fromStdString(vemofuzz::path("Libraries/Fuzz")));
    gBrowser = new SelectCamDlg;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemofuzz::DesignPerInput design;
    const std::string file = vemofuzz::path("Libraries/Fuzz/fuzz.cam");
    vemofuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    gBrowser->FillCamList("Fuzz");
    CamFileInfo info;
    if (!info.Load("fuzz", "Fuzz"))
        return 0;
    auto* cam = new CAMg("cam");
    if (cam->readloadDatafromFile(file) == 0) {
        if (info.IsApproved() != cam->IsApproved())
            vemofuzz::mismatch("approval differs between the list and the CAM",
                               info.IsApproved() ? "listed approved" : "listed not approved",
                               cam->IsApproved() ? "CAM approved" : "CAM not approved");
        if (trimmed(info.GetModuleName()) != trimmed(cam->GetModuleName()))
            vemofuzz::mismatch("module name differs between the list and the CAM", info.GetModuleName(),
                               cam->GetModuleName());
    }
    DrawableDeleter()(cam);
    return 0;
}
