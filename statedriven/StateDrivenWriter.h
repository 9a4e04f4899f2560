#pragma once
// The state-driven output: raw hexadecimal text files per device, or a C header and source with every
// circuit's primary and transition streams and the tables that reach them.
#include <map>
#include <string>

class ChipConfigData;
class Circuit;

class StateDrivenWriter
{
public:
    virtual ~StateDrivenWriter() = default;

    // True unless the file or its folder is not found (a file present but locked exists).
    static bool FileExists(const std::string& path);
    // "The output files already exist.\nReplace existing files?"; true for Yes.
    static bool ConfirmOverwrite();
    // The circuit's name as a file name: "/" and "\" become "_".
    static std::string FileNameOf(const Circuit& circuit);
};

class StateDrivenRawDataWriter : public StateDrivenWriter
{
public:
    // The whole generation; true when files were written.
    bool Generate();
    bool WriteFiles();
    bool AnyFileExists() const;
    const std::map<std::string, std::string>& GetFiles() const { return files; }

    static std::string FormatHexDump(const ChipConfigData& stream);

private:
    std::map<std::string, std::string> files;
};

class StateDrivenCCodeWriter : public StateDrivenWriter
{
public:
    StateDrivenCCodeWriter();

    // The whole generation; true when the files were written.
    bool Generate();
    bool BuildFiles();
    bool OutputFilesExist() const;
    const std::string& GetHeaderText() const { return headerText; }
    const std::string& GetSourceText() const { return sourceText; }
    std::string GetHeaderPath() const;
    std::string GetSourcePath() const;

private:
    std::string I(const std::string& name) const;
    std::string paragraph(const std::string& text, int margin = 0) const;
    void WriteTypes();
    void WriteIdConstants();
    void WriteArraysAndTables();
    void WriteTable(bool primary);
    void WriteFunctions();
    void WriteFunction(bool primary);

    std::string headerText;
    std::string sourceText;
    int commentIndent = 0;
    int commentWidth = 70;
    int primaryCount = 0;
    int transitionCount = 0;
};
