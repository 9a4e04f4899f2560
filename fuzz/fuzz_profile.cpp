// Settings files: the parser, then the written text parsed again giving the same sections and values.
#include "FuzzSupport.h"
#include "platform/ProfileFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemofuzz::DesignPerInput design;
    const vemo::ProfileFile first =
        vemo::ProfileFile::parse(std::string(reinterpret_cast<const char*>(data), size));
    // The text written from the parsed input is the reference, not the raw bytes, so what the
    // parser leaves out or the writer lays out anew does not count as a difference.
    const std::string text = first.serialize();
    const vemo::ProfileFile second = vemo::ProfileFile::parse(text);
    if (second.serialize() != text)
        vemofuzz::mismatch("the written text reads back differently", text, second.serialize());
    // An absent key in second differs from an empty value here, though both print as empty text in
    // the message.
    for (const std::string& section : first.sectionNames())
        for (const std::string& key : first.keys(section))
            if (first.get(section, key) != second.get(section, key))
                vemofuzz::mismatch("value of [" + section + "] " + key, first.get(section, key).value_or(""),
                                   second.get(section, key).value_or(""));
    // A value written through the setter comes back as written.
    vemo::ProfileFile edited = first;
    // At most 40 bytes of the input serve as the value; if set refuses them, the check is skipped.
    // The reread is compared with what edited holds, so a change made while storing is accepted.
    const std::string value(reinterpret_cast<const char*>(data), std::min<size_t>(size, 40));
    if (edited.set("Fuzz", "Key", value)) {
        const vemo::ProfileFile reread = vemo::ProfileFile::parse(edited.serialize());
        if (reread.get("Fuzz", "Key") != edited.get("Fuzz", "Key"))
            vemofuzz::mismatch("a set value reads back differently", edited.get("Fuzz", "Key").value_or(""),
                               reread.get("Fuzz", "Key").value_or(""));
    }
    return 0;
}
