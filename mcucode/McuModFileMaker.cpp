/*
 * Writes the header and source texts of the CAM functions in step, with framed comment boxes
 * around the declarations and bodies. MakeFiles goes through the types, writeType through a type's
 * variables and then its required functions, and writeImplementation puts the C body into the
 * source. A function that turns up again under another variable of the same type is written inside
 * a comment, so its body is not repeated as code. Any change has to keep track of which line opens
 * a comment and which one closes it.
 */
#include "mcucode/McuModFileMaker.h"

#include "foundation/core/StrFormat.h"
#include "mcucode/McuFileCode.h"
#include "mcucode/McuFileFormat.h"
#include "mcucode/McuFunction.h"

namespace {

const BannerStyle kTypeBanner("###");
const BannerStyle kSetBanner(")=(");
// Its own fill: a "/" beside the top line's "*\" would open a comment inside the comment.
const BannerStyle kRequiredBanner("|=|");
const BannerStyle kDash(" - ");
const BannerStyle kDeclarationNew("\\*", "-", "*/");
const BannerStyle kDeclarationRepeated("\\*", "-", "*|");
const BannerStyle kClosing(" ", "~ ", " ");

std::string line(const std::string& text, const BannerStyle& style, int alignment, int frame, int indent = 2,
                 int width = 66)
{
    return FormatCommentLine(text, style, indent, width, alignment, frame, 2);
}

std::string closingLine()
{
    return line("", kClosing, 2, 1);
}

} // namespace

void McuModFileMaker::MakeFiles(const std::string& headerBase, const std::string& sourceBase,
                                const std::string& apiHeaderBase)
{
    myHeader.clear();
    mySource.clear();
    myCommentOpen = false;
    {
        // The destructor closes the include guard at the end of this block, so the block has to
        // enclose the last append to myHeader, the closing of extern "C" included.
        McuFileGuards guard(myHeader, headerBase);
        mySource += "#include \"" + headerBase + ".h\"\n\n";
        myHeader += "#include \"" + apiHeaderBase + ".h\"\n\n";
        McuFileHeader(myHeader, headerBase + ".h", "QuorlexDesigner C Code", true);
        McuFileHeader(mySource, sourceBase + ".c", "QuorlexDesigner C Code", true);
        myHeader += "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
        if (myCode.GetFunctions().empty()) {
            both("/* No C Code Programmability. */\n\n");
        } else {
            for (McuFileType* t : myCode.GetTypes())
                writeType(*t);
            if (myCommentOpen)
                mySource += closingLine();
        }
        myHeader += "#ifdef __cplusplus\n}\n#endif\n\n";
    }
}

void McuModFileMaker::writeType(const McuFileType& type)
{
    const std::string name = McuCommentSafe(type.GetName(true));
    both(WriteSectionBanner(name + ".cam", kTypeBanner, 0, 70, 1) + "\n");
    // Each type starts a new set, shared by its variables: a function listed under two of them
    // gets its body under the first and a note under the second.
    std::set<std::string> written;
    for (McuFileVariable* v : type.GetVariables()) {
        both(WriteSectionBanner(McuCommentSafe(v->GetName()), kSetBanner, 1, 68, 0) + "\n");
        for (McuFileFunction* f : v->GetFunctions())
            writeDocumented(*f, written);
    }
    if (!type.GetRequiredFunctions().empty()) {
        both(WriteSectionBanner("Required Functions For " + name + ".cam", kRequiredBanner, 1, 68, 0) + "\n");
        for (McuFileFunction* f : type.GetRequiredFunctions())
            writeRequired(*f);
    }
    both("\n");
}

void McuModFileMaker::writeDocumented(const McuFileFunction& entry, std::set<std::string>& written)
{
    const McuFunction& f = *entry.GetFunction();
    const bool repeated = written.count(f.GetUniqueName()) != 0;
    const BannerStyle& declaration = repeated ? kDeclarationRepeated : kDeclarationNew;
    both(line("", kBoxTop, 2, 0));
    both(line(McuCommentSafe(f.GetName()), kBoxSide, 1, 2));
    both(line("", kBoxRule, 2, 2));
    myHeader += line("", kBoxSide, 3, 2);
    myHeader += line("Function Declaration", kBoxSide, 0, 2);
    // For a new function this line ends the header's comment, so the prototype below is a real
    // declaration; another box is then opened for the description.
    myHeader += line(std::string(30, '-'), declaration, 0, 2);
    myHeader += line(f.GetOutputPrototype() + ";", kPlain, 0, 2);
    // A repeated declaration stays inside the open comment: no new one is opened in it.
    myHeader += repeated ? line("", kPlain, 3, 2) : line("", kPlain, 3, 0);
    both(line("", kBoxSide, 3, 2));
    both(line("Description", kBoxSide, 0, 2));
    both(line(std::string(30, '-'), kBoxSide, 0, 2));
    both(FormatCommentParagraph(McuCommentSafe(f.GetOutputDescription()), kBoxSide, 61, 2, 66, 2));
    both(line("", kBoxSide, 3, 2));
    both(line("", kBoxSide, 3, 2));
    // Headings are 20 wide; the rows use 19 and a blank, which gives the same columns and still
    // parts a longer name from the next field.
    both(line(vemo::strFormat("%-20s%-20s%-20s", "Instance Name", "nCAM", "nChip"), kBoxSide, 0, 2));
    both(line(std::string(60, '-'), kBoxSide, 0, 2));
    for (McuFileModule* m : entry.GetModules())
        both(line(vemo::strFormat("%-19s %-19s %-19s", McuCommentSafe(m->GetInstanceName()).c_str(),
                                  m->GetIdentifier().c_str(), m->GetChip()->GetIdentifier().c_str()),
                  kBoxSide, 0, 2));
    both(line("", kBoxSide, 3, 2));
    myHeader += line("", kDash, 2, 1) + "\n";
    // The source has had one comment open since the top line. A new function's border ends it
    // here; a repeated one's leaves it open for writeImplementation to close.
    mySource += line("", declaration, 2, 2) + "\n";
    writeImplementation(f, repeated);
    written.insert(f.GetUniqueName());
}

void McuModFileMaker::writeRequired(const McuFileFunction& entry)
{
    const McuFunction& f = *entry.GetFunction();
    // This box is closed in both texts before the prototype, so the declaration and the body stand
    // as code.
    both(FormatCommentLine("", kDash, 3, 64, 2, 0, 2));
    both(FormatCommentParagraph(McuCommentSafe(f.GetOutputDescription()), kPlain, 61, 2, 66, 2));
    both(FormatCommentLine("", kDash, 3, 64, 2, 1, 2));
    myHeader += "     " + f.GetOutputPrototype() + ";\n\n";
    writeImplementation(f, false);
}

void McuModFileMaker::writeImplementation(const McuFunction& f, bool alreadyWritten)
{
    const std::string indent(5, ' ');
    mySource += indent + f.GetOutputPrototype() + "\n";
    mySource += indent + "{\n";
    if (!alreadyWritten) {
        for (const std::string& l : f.GetOutputLines())
            mySource += indent + "   " + l + "\n";
    } else {
        mySource += indent + "   NOTE:  This is inside a comment.  The actual implementation\n";
        mySource += indent + "          of this function is located above.\n";
    }
    myCommentOpen = alreadyWritten;
    mySource += indent + "}\n\n";
    // The note stands in an open comment; it is closed here, before the next box opens one.
    if (alreadyWritten) {
        mySource += closingLine();
        myCommentOpen = false;
    }
}
