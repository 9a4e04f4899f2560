#pragma once
// The gateway to the C interpreter component: runs one program text of the equation language in a
// fresh instance of the component and gives back its returned value as text, or "ERROR".
#include <cstdint>
#include <string>

class Interpret
{
public:
    // The component is looked up in the program folder.
    Interpret();
    // The component is looked up in the given folder instead (tests, tools).
    explicit Interpret(std::string componentFolder);
    ~Interpret();

    std::string Execute(const std::string& programText);
    std::string GetErrorMessage() const;
    // Line of the program text where the last failed run stopped, 0 when not known.
    int GetErrorLine() const { return myErrorLine; }

    static std::string StatusText(int32_t status);

    // The start-up self-test: the component must be installed and answer "10".
    static const char* const SelfTestProgram;
    bool RunSelfTest();

    // File name of the component in its folder.
    static const char* const ComponentFileName;

private:
    std::string myErrorText;
    std::string myFolder; // empty: the program folder
    int myErrorLine = 0;
};
