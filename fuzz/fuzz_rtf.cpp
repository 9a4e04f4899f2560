// Rich text: the reader, twice over one text, giving the same document text.
#include "FuzzSupport.h"
#include "platform/RtfReader.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemofuzz::DesignPerInput design;
    const std::string text(reinterpret_cast<const char*>(data), size);
    QTextDocument first, second;
    bool a = vemo::readRtf(text, first);
    bool b = vemo::readRtf(text, second);
    // The texts are compared even when both reads fail, so a rejected input must leave the same
    // plain text behind twice. Only plain text is looked at: a difference in fonts or other
    // formatting would not show.
    if (a != b || first.toPlainText() != second.toPlainText())
        vemofuzz::mismatch("two reads of one text differ", first.toPlainText().toStdString(),
                           second.toPlainText().toStdString());
    return 0;
}
