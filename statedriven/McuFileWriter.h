#pragma once
// One generation of the host C code for the design: the overwrite question, the generator's steps in
// their fixed order, and the four files written through QSaveFile.
#include <string>
#include <utility>
#include <vector>

class McuFileCode;
class chip;

// The caption of the C-code writers' messages.
inline constexpr const char* kMcuCaption = "QuorlexDesigner2";

class McuFileWriter
{
public:
    McuFileWriter() = default;
    virtual ~McuFileWriter() = default;

    void Generate();
    bool OutputFilesExist() const;
    // The reset to output-text steps; afterwards GetProblems lists what keeps the files from working.
    void PrepareGeneration();
    // Builds the four texts and writes them when nothing stands against it; false after a message.
    bool WriteFiles();

    const std::vector<std::string>& GetProblems() const { return myProblems; }
    // The four output paths: API header and source, CAM header and source.
    static std::vector<std::string> OutputPaths();

private:
    McuFileCode* myFileCode = nullptr;
    std::vector<std::string> myProblems;
};

// One line per CAM whose chip's reconfiguration buffer, without automatic growth, cannot hold two calls
// of the CAM's largest function (McuUpdateBufferNeed), naming the chip, the function and the size.
std::vector<std::string> BufferWarnings(const McuFileCode& code);
// The buffer the chip's CAMs need for two calls of their largest function at the CRC16 setting of the
// options; 0 when no function of theirs appends updates.
int ChipUpdateBufferNeed(const McuFileCode& code, const chip* c);

// Whether a file can be opened for reading, or exists and cannot (only a missing file or a bad path
// give false).
bool FileExists(const std::string& path);

// Writes every {path, text} through QSaveFile, committed once all are written: a link is followed and
// its target replaced, a file keeps its mode. "" on success; otherwise the error, naming the file, and
// no target is changed (short of a commit failing after others succeeded).
std::string WriteGeneratedFiles(const std::vector<std::pair<std::string, std::string>>& files);
