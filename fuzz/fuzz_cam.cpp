// CAM definition files: the reader, then the CAM's record in a design and its reload.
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = vemofuzz::path("fuzz.cam");
    vemofuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    auto* cam = new CAMg("cam");
    if (cam->readloadDatafromFile(file) == 0) {
        std::vector<std::string> first{"\n"};
        cam->Save(first);
        int index = 0;
        CAMg* again = GetFirstCAMaFromStringArray(first, index);
        if (!again || again->myDefinitionLoaded != 0)
            vemofuzz::mismatch("the saved record does not load", joined(first),
                               again ? again->GetAndClearLoadErrors() : std::string("no CAM"));
        std::vector<std::string> second{"\n"};
        again->Save(second);
        if (first != second)
            vemofuzz::mismatch("the reloaded record saves differently", joined(first), joined(second));
        DrawableDeleter()(again);
    }
    DrawableDeleter()(cam);
    return 0;
}
