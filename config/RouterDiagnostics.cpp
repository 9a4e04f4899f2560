// The router's diagnostics folder beside the saved design, its dump files and the reader of text
// files, and the notes of the routing steps that skipped bad input.
#include "config/Router.h"

#include <QFileDialog>
#include "platform/WholeFile.h"
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/SheetHost.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "platform/Folders.h"

namespace {

// The chooser is a function-local static, built on the first call. Handing out a reference lets
// SetSaveFileChooser replace the same object that askSaveFile later tests and calls.
Router::SaveFileChooser& saveChooser()
{
    static Router::SaveFileChooser chooser;
    return chooser;
}

// An installed chooser answers in place of the dialog, and its result is returned unchanged. A
// cancelled dialog gives "", which DumpTokenLines takes as an order to write nothing.
std::string askSaveFile(const std::string& proposal)
{
    if (saveChooser())
        return saveChooser()(proposal);
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix("txt");
    // Setting the negative option to false keeps the question before an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // Paths are held in the local 8-bit encoding. The conversions here, on return and in
    // writeDumpFile must agree, or names outside ASCII would change on the way.
    dialog.selectFile(QString::fromLocal8Bit(proposal.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return "";
    return dialog.selectedFiles().front().toLocal8Bit().toStdString();
}

// Writes beside the target and renames, so a failed write leaves the old file; failures are silent.
void writeDumpFile(const std::string& path, const std::string& text)
{
    std::string reason;
    vemo::SaveWholeFile(QString::fromLocal8Bit(path.c_str()), text, reason);
}

// Locations count from 1, so 3 gives ", HWCabLoc: SE". The model's default of 0, or a value
// outside 1 to 4, gives no text, and the dump line ends after the sub-net list ID.
std::string locationPart(int hwCabLoc)
{
    static const char* const names[] = {"NW", "NE", "SE", "SW"};
    if (hwCabLoc >= 1 && hwCabLoc <= 4)
        return std::string(", HWCabLoc: ") + names[hwCabLoc - 1];
    return "";
}

} // namespace

// The previous chooser is handed back so that a caller can install its own for a while and then
// restore the old one.
Router::SaveFileChooser Router::SetSaveFileChooser(SaveFileChooser chooser)
{
    SaveFileChooser previous = saveChooser();
    saveChooser() = std::move(chooser);
    return previous;
}

// The result ends in a separator because the dump methods append bare file names to
// myDiagnosticsFolder. With "/" as separator, "/work/a.x" gives "/work/RouterDiagnostics/". A
// document without a path gives "".
std::string Router::MakeDiagnosticsFolder()
{
    const std::string path = vemo::sheetHost().GetActiveDocumentPath();
    const char separator = char(std::filesystem::path::preferred_separator);
    const size_t last = path.rfind(separator);
    // Nothing is made in an installed copy's data (a sample design's folder).
    if (path.empty() || last == std::string::npos || vemo::isInInstalledData(path))
        return "";
    const std::string folder = path.substr(0, last + 1) + "RouterDiagnostics" + separator;
    // The error_code overload keeps a failed creation from throwing. The code is not examined, so
    // the returned path does not prove that the folder exists.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

void Router::ReportDiagnostic(const std::string& text)
{
    myDiagnostics.push_back(text);
    vemo::showMessage(vemo::MessageKind::Warning, text);
}

void Router::DumpNodeTrees(int origin)
{
    // Origins other than these two leave before the list pointers below are dereferenced.
    if (origin != kOriginCam && origin != kOriginChip)
        return;
    std::string text = origin == kOriginCam ? "CAMa Node Tree Array" : "Chip Node Tree Array";
    text += "\n\n";
    for (int c = 1; c <= 4; ++c) {
        text += "CAB" + IntToString(c) + "\n----\n\n";
        for (const auto& t : *GetCabNodeTrees(origin, c)) {
            text += "Node ID: " + t->myNodeId + "\n";
            text += "CMCabID: " + IntToString(t->myCMCabId) + ", SubNetList ID: " +
                    IntToString(t->mySubNetListId) + locationPart(t->myHWCabLoc) + "\n";
            text += "Branches:\n";
            // Branches are stored flat, three words to a terminal. The bound i + 2 keeps the last
            // read inside the list, so an incomplete triple at the end is not printed: seven words
            // give two lines.
            for (size_t i = 0; i + 2 < t->myBranches.size(); i += 3)
                text += "  NodeRelationship: " + t->myBranches[i] + ",  Type: " + t->myBranches[i + 1] +
                        ",  ID: " + t->myBranches[i + 2] + "\n";
            text += "Associated Nodes: ";
            for (const std::string& n : t->myAssociatedNodes)
                text += n + "  ";
            text += "\n\n";
        }
        text += "\n\n\n";
    }
    writeDumpFile(myDiagnosticsFolder +
                      (origin == kOriginCam ? "IPModNodeTreeArray.txt" : "ChipNodeTreeArray.txt"),
                  text);
}

void Router::DumpComponents(int origin)
{
    if (origin != kOriginCam && origin != kOriginChip)
        return;
    std::string text = origin == kOriginCam ? "CAMa Component Array" : "Chip Component Array";
    text += "\n\n";
    for (int c = 1; c <= 4; ++c) {
        text += "CAB" + IntToString(c) + "\n----\n\n";
        // The list pointer is dereferenced without a test, so GetCabComponents must return a list
        // for both accepted origins and CABs 1 to 4.
        for (const auto& k : *GetCabComponents(origin, c)) {
            text += "Component InstanceID: " + k->myInstanceId + ", Type: " + k->myType + "\n";
            text += "CMCabID: " + IntToString(k->myCMCabId) + ", SubNetList ID: " +
                    IntToString(k->mySubNetListId) + locationPart(k->myHWCabLoc) + "\n";
            text += "Nodes:";
            for (const std::string& n : k->myNodes)
                text += "  " + n;
            text += "\nAssociated Component InstanceID: " + k->myAssociatedInstanceId + "\n\n";
        }
        text += "\n\n\n";
    }
    writeDumpFile(myDiagnosticsFolder +
                      (origin == kOriginCam ? "IPModComponentArray.txt" : "ChipComponentArray.txt"),
                  text);
}

void Router::DumpTokenLines(const vtTokenLines& tokenLines)
{
    const std::string path = askSaveFile(myDiagnosticsFolder + "vtTokenizedSubNetList.txt");
    if (path.empty())
        return;
    std::string text;
    for (const auto& line : tokenLines) {
        // A null entry still gets its line break below, which keeps output rows in step with token
        // line indexes.
        if (line)
            for (const std::string& w : *line)
                text += w + " ";
        text += "\n";
    }
    writeDumpFile(path, text);
}

void Router::DumpRamBits()
{
    std::string text = vemo::strFormat("%5s%8s%2s %s\n\n", "Bank", "ABP", "Value", "Description");
    for (int bank = 0; bank < kBanks; ++bank)
        for (int bit = kBitsPerBank - 1; bit >= 0; --bit) {
            std::string_view description;
            // The first entry matching both bank and bit supplies the text. A bit without an entry
            // is still listed, with an empty description.
            for (const vBitInfo& info : myBitInfo)
                if (info.bank == bank && info.bit == bit) {
                    description = info.description;
                    break;
                }
            // Bank 3, bit 255, value 1 becomes "    3     255 1 ", with the description after it.
            text += vemo::strFormat("%5d%8d%2d ", bank, bit, myRamImage[size_t(bank)][size_t(bit)]);
            // A string_view need not end in a zero byte, so it is appended here and not passed to
            // the format as %s.
            text.append(description);
            text += "\n";
        }
    writeDumpFile(myDiagnosticsFolder + "AllRamBits.txt", text);
}

// A file that cannot be opened gives an empty list, not a null pointer. A line of 119 characters
// is kept; one of 120 is dropped together with everything after it.
std::unique_ptr<std::vector<std::string>> Router::ReadTextLines(const std::string& path)
{
    auto lines = std::make_unique<std::vector<std::string>>();
    // Binary mode leaves line ends untouched on every platform, so the '\r' is removed by hand
    // below, before the length is measured.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line longer than the reader's buffer ends the reading.
        if (line.size() > 119)
            break;
        lines->push_back(line);
    }
    return lines;
}

void vtComponent::WriteNetlistLine(std::ostream& stream) const
{
    stream << "  Netlist line: ";
    // The component does not own its line, so the token list behind myTokens must still be alive
    // here. Without a line, only the heading and the line break are written.
    if (myTokens)
        for (const std::string& w : *myTokens)
            stream << w << ' ';
    stream << '\n';
}
