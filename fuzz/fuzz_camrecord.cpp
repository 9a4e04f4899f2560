// A CAM record inside a design: the record read back as the design reader reads it, then saved and
// read again, which must give the same record.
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
    std::vector<std::string> lines{"\n"};
    for (std::string& l : vemofuzz::splitLines(std::string(reinterpret_cast<const char*>(data), size)))
        lines.push_back(std::move(l));
    int index = 0;
    CAMg* cam = GetFirstCAMaFromStringArray(lines, index);
    if (cam && cam->myDefinitionLoaded == 0) {
        std::vector<std::string> first{"\n"};
        cam->Save(first);
        CAMg* again = reload(first);
        std::vector<std::string> second{"\n"};
        again->Save(second);
        if (!vemofuzz::sameObjects(first, second)) {
            // The first save may add what a restored instance carries; from the second on it holds.
            CAMg* third = reload(second);
            std::vector<std::string> last{"\n"};
            third->Save(last);
            if (!vemofuzz::sameObjects(second, last))
                vemofuzz::mismatch("the reloaded record saves differently", joined(second), joined(last));
            DrawableDeleter()(third);
        }
        DrawableDeleter()(again);
    }
    if (cam)
        DrawableDeleter()(cam);
    return 0;
}
