// Chip resource files: the reader, twice over one file, giving the same stock and errors.
#include "FuzzSupport.h"
#include "chip/ChipData.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemofuzz::DesignPerInput design;
    const std::string file = vemofuzz::path("fuzz.cfg");
    // The reader takes a path, so the input bytes go into a file that both reads then open.
    vemofuzz::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    ChipData first("chip", "fuzz");
    first.ReadConfigFile(file);
    // Copied after the read, so the comparison below also shows that copying a loaded object keeps
    // its cab count; the copy's errors and global components are not compared.
    ChipData copy(first);
    ChipData second("chip", "fuzz");
    second.ReadConfigFile(file);
    if (first.GetLoadErrors() != second.GetLoadErrors() || first.GetCabCount() != second.GetCabCount() ||
        copy.GetCabCount() != first.GetCabCount() ||
        first.globalComponents.Size() != second.globalComponents.Size())
        vemofuzz::mismatch("two reads of one file differ", first.GetLoadErrors(), second.GetLoadErrors());
    return 0;
}
