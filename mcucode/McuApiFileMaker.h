#pragma once
// The texts of the API header and source. Their writer comes with the API data tables; until then it
// makes no text and says so, and no generation writes files.
#include <string>

class McuFileCode;

class McuApiFileMaker
{
public:
    explicit McuApiFileMaker(const McuFileCode& code) : myCode(code) {}
    virtual ~McuApiFileMaker() = default;

    // False: the API texts cannot be made yet.
    bool MakeFiles(const std::string& headerBase, const std::string& sourceBase) { return false; }
    void GetText(std::string& header, std::string& source) const
    {
        header.clear();
        source.clear();
    }
    static const char* UnavailableText() { return "The API header and source cannot be written yet."; }

private:
    const McuFileCode& myCode;
};
