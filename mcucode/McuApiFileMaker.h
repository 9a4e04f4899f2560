#pragma once
// The texts of the API header and source: the data types, the tables that describe the design's
// programmable chips and CAMs to the host program, and the written functions of the C template library.
#include <string>

#include "mcucode/McuFileCode.h"

class McuApiCallGroup;
class McuNameChecker;

class McuApiFileMaker
{
public:
    explicit McuApiFileMaker(const McuFileCode& code);
    McuApiFileMaker(const McuApiFileMaker&) = delete;
    McuApiFileMaker& operator=(const McuApiFileMaker&) = delete;
    virtual ~McuApiFileMaker() = default;

    // Builds both texts; always true (missing data shows in the text).
    bool MakeFiles(const std::string& headerBase, const std::string& sourceBase);
    void GetText(std::string& header, std::string& source) const
    {
        header = myHeader;
        source = mySource;
    }

private:
    void WriteIncludes();
    void CollectProgrammableChips();
    void WriteDataAndDefinitions();
    void WriteDataTypes();
    void WriteInvalidDefinition();
    void WriteChipDefines();
    void WriteDeviceIds();
    void WritePrimaryConfig();
    void WriteSynchByte();
    void WriteCrcTable();
    void WriteReconfigInfoType();
    void WriteReconfigData();
    void WriteCamDefines();
    void WriteChipFromCam();
    void WriteTypeTexts();
    void WriteComponents();
    void WriteComponentTables();
    void WriteComponentMaps();
    void WriteCamComponentData();
    void WriteActiveIOMuxPad();
    void WriteClockTables();
    void WriteFunctions();
    void WriteFunctionGroup(const McuApiCallGroup& group);

    // The array form of the per-chip and per-module tables.
    void writeArray(const std::string& type, const std::string& name, const std::string& size, bool isConst,
                    const std::string& comment, const std::string& entries);
    std::string I(const std::string& name) const;
    std::string paragraph(const std::string& text, int margin = 0) const;
    void both(const std::string& text)
    {
        myHeader += text;
        mySource += text;
    }

    const McuFileCode& myCode;
    const McuNameChecker& myNames;
    std::string myHeader;
    std::string mySource;
    McuFileObjectSet<McuFileChip*, chip*> myChips;
};
