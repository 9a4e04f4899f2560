#pragma once
// The texts of the CAM header and source: the C functions of the programmable CAMs, by CAM type and
// function set, each in a framed comment box listing the CAM instances that use it.
#include <set>
#include <string>

class McuFileCode;
class McuFileFunction;
class McuFileType;
class McuFunction;

class McuModFileMaker
{
public:
    explicit McuModFileMaker(const McuFileCode& code) : myCode(code) {}
    virtual ~McuModFileMaker() = default;

    void MakeFiles(const std::string& headerBase, const std::string& sourceBase,
                   const std::string& apiHeaderBase);
    void GetText(std::string& header, std::string& source) const
    {
        header = myHeader;
        source = mySource;
    }

private:
    void writeType(const McuFileType& type);
    void writeDocumented(const McuFileFunction& entry, std::set<std::string>& written);
    void writeRequired(const McuFileFunction& entry);
    void writeImplementation(const McuFunction& f, bool alreadyWritten);
    void both(const std::string& text)
    {
        myHeader += text;
        mySource += text;
    }

    const McuFileCode& myCode;
    std::string myHeader;
    std::string mySource;
    bool myCommentOpen = false;
};
