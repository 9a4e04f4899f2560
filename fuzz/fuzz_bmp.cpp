// Bitmap files: the reader, then the writer and a reload giving the same pixels.
#include "FuzzSupport.h"
#include "foundation/DibUtil.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<DibSection> first;
    std::string error;
    if (!LoadBmpData(std::string(reinterpret_cast<const char*>(data), size), "fuzz.bmp", first, &error))
        return 0;
    const std::string file = vemofuzz::path("saved.bmp");
    if (!SaveBmpFile(file, *first))
        vemofuzz::mismatch("a bitmap that loaded cannot be saved", "", "");
    std::unique_ptr<DibSection> second;
    if (!LoadBmpFile(file, second, nullptr, &error))
        vemofuzz::mismatch("the saved bitmap does not load", error, "");
    if (first->bitCount != second->bitCount || first->image.size() != second->image.size())
        vemofuzz::mismatch("the reloaded bitmap differs in size or depth", "", "");
    for (int y = 0; y < first->image.height(); ++y)
        for (int x = 0; x < first->image.width(); ++x)
            if (first->image.pixel(x, y) != second->image.pixel(x, y))
                vemofuzz::mismatch(
                    "the reloaded bitmap differs at " + std::to_string(x) + "," + std::to_string(y), "", "");
    return 0;
}
