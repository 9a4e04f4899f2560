// Bitmap files: the reader, then the writer and a reload giving the same pixels.
#include "FuzzSupport.h"
#include "foundation/DibUtil.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemofuzz::DesignPerInput design;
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
    // Row by row over the bytes each row holds (a pixel-by-pixel walk takes too long for big images).
    const QImage& a = first->image;
    const QImage& b = second->image;
    const qsizetype row = std::min(a.bytesPerLine(), b.bytesPerLine());
    for (int y = 0; y < a.height(); ++y)
        if (a.format() == b.format() && std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(row)) != 0)
            vemofuzz::mismatch("the reloaded bitmap differs in row " + std::to_string(y), "", "");
    return 0;
}
