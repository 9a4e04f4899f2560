// CAM definition files: the reader, then the CAM's record in a design and its reloads.
#include "FuzzSupport.h"
#include "cam/CAMg.h"
#include "foundation/Drawable.h"

namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l;
    return s;
}

// The CAM of a saved record; a record that does not load again is a fault.
CAMg* reload(const std::vector<std::string>& lines)
{
    int index = 0;
    CAMg* cam = GetFirstCAMaFromStringArray(lines, index);
    if (!cam || cam->myDefinitionLoaded != 0)
        vemofuzz::mismatch("the saved record does not load", joined(lines),
                           cam ? cam->GetErrorText() : std::string("no CAM"));
    return cam;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemofuzz::DesignPerInput design;
    const std::string file = vemofuzz::path("fuzz.cam");
    vemofuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    auto* cam = new CAMg("cam");
    if (cam->readloadDatafromFile(file) == 0) {
        // The first reload adds the variables of a restored instance; from then on a save and a
        // reload give back the same record.
        std::vector<std::string> first{"\n"};
        cam->Save(first);
        CAMg* again = reload(first);
        std::vector<std::string> second{"\n"};
        again->Save(second);
        CAMg* third = reload(second);
        std::vector<std::string> last{"\n"};
        third->Save(last);
        if (!vemofuzz::sameObjects(second, last))
            vemofuzz::mismatch("the reloaded record saves differently", joined(second), joined(last));
        DrawableDeleter()(third);
        DrawableDeleter()(again);
    }
    DrawableDeleter()(cam);
    return 0;
}
