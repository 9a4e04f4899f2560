/*
 * Holds the pieces of one prototype and the code its parsing ended with; the pieces are complete
 * only when IsValid() is true.
 */
#pragma once
// Parsed prototype of a CAM function: name(type name, ...) : return type
#include <string>
#include <vector>

class McuMethod
{
public:
    struct Parameter
    {
        std::string type;
        std::string name;
    };

    McuMethod() = default;
    explicit McuMethod(const std::string& prototype);
    McuMethod(const McuMethod&) = default;
    McuMethod& operator=(const McuMethod&) = default;
    virtual ~McuMethod() = default;

    // 0 when the prototype parsed; 1, 2, 3, 5, 6 or 7 otherwise.
    int Parse(const std::string& prototype);
    bool IsValid() const { return myResult == 0; }
    int GetResultCode() const { return myResult; }

    const std::string& GetName() const { return myName; }
    const std::string& GetReturnType() const { return myReturnType; }
    int GetParameterCount() const { return static_cast<int>(myParameters.size()); }
    // For an index outside 0 to GetParameterCount() - 1 it returns false and leaves type and name
    // untouched.
    bool GetParameter(int index, std::string& type, std::string& name) const;

private:
    int ParseParameters(std::string list);

    std::string myReturnType;
    std::string myName;
    std::vector<Parameter> myParameters;
    // Starts as a failure, so a default-built method is invalid until a Parse succeeds.
    int myResult = 1;
};
