#pragma once
// The C template library the API source takes its functions from: groups of annotated library
// functions with their output conditions, properties and dependencies, the set of library functions
// the CAMs' own code uses, and the dependency kinds the written functions need.
// Reached through Singleton<McuApi>::Instance(), which loads and parses the compiled-in library once.
#include <memory>
#include <set>
#include <string>
#include <vector>

class McuApiCall;

class McuApiProperties
{
public:
    virtual ~McuApiProperties() = default;
    void Add(const std::string& word);
    bool IsCAMInstanceFunction() const { return myCodes.count(0) != 0; }

private:
    std::set<int> myCodes;
};

class McuApiDependency
{
public:
    enum Kind { CoreClockAPI = 0, IOMuxPadAPI = 1, Other = 2 };
    virtual ~McuApiDependency() = default;
    static McuApiDependency Parse(const std::string& word);
    int GetType() const { return myKind; }
    // Requires the kind in the dependency manager.
    void Register() const;

private:
    int myKind = Other;
};

class McuApiCondition
{
public:
    enum Type {
        AutoGrowEnabled,
        PrimaryConfigEnabled,
        ReconfigEnabled,
        CRC16Enabled,
        FastCRC16Enabled,
        ClockFunctionsEnabled,
        NoFlag
    };
    virtual ~McuApiCondition() = default;
    // The value of the design-wide switch of the type, read afresh; false without a flag.
    virtual bool Evaluate() const;
    int GetType() const { return myType; }

protected:
    int myType = NoFlag;
};

class McuApiOutputCondition : public McuApiCondition
{
public:
    enum Kind { Flag = 0, RequiredByCAM = 1 };
    explicit McuApiOutputCondition(McuApiCall* owner) : myOwner(owner) {}
    virtual ~McuApiOutputCondition() = default;
    bool Evaluate() const override;
    // Whether CAM code (or an earlier prepared library text) uses the owner.
    bool IsRequiredByCam() const;

    // A flag word, "!" in front for negation (every "!" of the word is dropped).
    void Parse(const std::string& word);
    bool IsNegated() const { return myNegated; }
    int GetKind() const { return myKind; }
    McuApiCall* GetOwner() const { return myOwner; }

private:
    McuApiCall* myOwner;
    bool myNegated = false;
    int myKind = Flag;
};

class McuApiCall
{
public:
    McuApiCall() = default;
    McuApiCall(const McuApiCall&) = delete;
    McuApiCall& operator=(const McuApiCall&) = delete;
    virtual ~McuApiCall() = default;

    // The text between the function markers. False when it is malformed, with the reason and the
    // position in the text of the marker at fault.
    bool Parse(const std::string& functionText, std::string& reason, size_t& where);

    const std::string& GetName() const { return myName; }
    const std::string& GetDescription() const { return myResolvedDescription; }
    const std::string& GetDeclaration() const { return myResolvedDeclaration; }
    const std::vector<std::string>& GetBodyLines() const { return myBodyLines; }
    const McuApiProperties& GetProperties() const { return myProperties; }
    bool HasDependency(int kind) const;

    // Whether every output condition holds (all are evaluated).
    bool IsOutput() const;
    // The resolved declaration, description and body lines for this generation.
    void PrepareOutput();
    std::string ResolveText(const std::string& text);
    // Keeps or removes each condition block by its flag, outer blocks first.
    void FilterConditionBlocks(std::string& text);
    void RegisterDependencies() const;

    const std::string& GetParsedDescription() const { return myDescription; }
    const std::string& GetParsedDeclaration() const { return myDeclaration; }
    const std::string& GetParsedBody() const { return myBody; }
    const std::vector<McuApiDependency>& GetDependencies() const { return myDependencies; }
    const std::vector<std::unique_ptr<McuApiOutputCondition>>& GetOutputConditions() const
    {
        return myConditions;
    }

private:
    void ResolvePrefixed(std::string& text, const std::string& prefix, bool markCalls) const;

    std::string myName;
    std::string myDescription;
    std::string myResolvedDescription;
    std::string myDeclaration;
    std::string myResolvedDeclaration;
    std::string myBody;
    std::vector<std::string> myBodyLines;
    std::vector<McuApiDependency> myDependencies;
    McuApiProperties myProperties;
    std::vector<std::unique_ptr<McuApiOutputCondition>> myConditions;
};

class McuApiCallGroup
{
public:
    McuApiCallGroup() = default;
    McuApiCallGroup(const McuApiCallGroup&) = delete;
    McuApiCallGroup& operator=(const McuApiCallGroup&) = delete;
    virtual ~McuApiCallGroup() = default;

    // The text after "//BEGINGROUP" up to "//ENDGROUP"; offset is where it starts in the library, so
    // a malformed function is reported by its library line. Malformed functions are left out.
    void Parse(const std::string& groupText, const std::string& library, size_t offset, std::string& error);

    const std::string& GetName() const { return myName; }
    McuApiCall* FindCall(const std::string& name) const;
    const std::vector<std::unique_ptr<McuApiCall>>& GetCalls() const { return myCalls; }
    void RegisterApiCallNames() const;
    bool HasOutput() const;
    void PrepareOutput();
    void RegisterRequiredDependencies() const;

private:
    std::string myName;
    std::vector<std::unique_ptr<McuApiCall>> myCalls;
};

class McuApi
{
public:
    // The library compiled into the program.
    McuApi();
    // A library from a given text, named as a file in its messages.
    McuApi(const std::string& text, const std::string& fileName);
    McuApi(const McuApi&) = delete;
    McuApi& operator=(const McuApi&) = delete;
    virtual ~McuApi() = default;

    // Replaces the library by the one of the text.
    void Load(const std::string& text, const std::string& fileName);

    // False when the library could not be read, holds no group or is malformed; the error then names
    // the file (and the line of the first malformed marker).
    bool IsValid() const { return myError.empty(); }
    const std::string& GetLoadError() const { return myError; }
    const std::string& GetFileName() const { return myFileName; }

    const std::vector<std::unique_ptr<McuApiCallGroup>>& GetGroups() const { return myGroups; }
    McuApiCall* FindCall(const std::string& name, std::string& groupName) const;
    McuApiCall* FindCall(const std::string& name) const;
    bool IsApiCall(const std::string& name) const { return FindCall(name) != nullptr; }

    void MarkUsed(const std::string& name) { myUsed.insert(name); }
    bool IsUsed(const std::string& name) const { return myUsed.count(name) != 0; }
    void ClearUsed() { myUsed.clear(); }
    const std::set<std::string>& GetUsed() const { return myUsed; }

    // The 21 library data names, in registration order.
    static const std::vector<std::string>& GetApiDataNames();
    void RegisterApiDataNames() const;

    // Every group's PrepareOutput, again while a walk brings in functions an earlier walk had passed,
    // then every group's RegisterRequiredDependencies.
    void PrepareOutput();

    // The compiled-in library's text: up to its first NUL, without carriage returns. False when it
    // cannot be read.
    static bool LoadLibraryText(std::string& text);
    static const char* LibraryFileName;

private:
    void ParseLibrary(const std::string& text);

    std::vector<std::unique_ptr<McuApiCallGroup>> myGroups;
    std::set<std::string> myUsed;
    std::string myFileName;
    std::string myError;
};

class McuApiDependencyManager
{
public:
    virtual ~McuApiDependencyManager() = default;
    void Reset() { myRequired.clear(); }
    void Require(int kind) { myRequired.insert(kind); }
    bool IsRequired(int kind) const { return myRequired.count(kind) != 0; }

private:
    std::set<int> myRequired;
};

// The names the template library registers, in their registration order: the basic data types, the
// enumeration types each with its constants, the API data names and the functions group by group.
std::vector<std::string> McuLibraryNames();
// The kind the library's names are registered under.
inline constexpr int McuLibraryNameKind = 1;

// The design-wide switches of the library's output conditions, read afresh at every call.
bool IsAutoGrowEnabled();
bool IsPrimaryConfigEnabled();
bool IsReconfigEnabled();
bool IsCrc16Enabled();
bool IsFastCrc16Enabled();
bool IsClockFunctionsEnabled();

// The lines of a body: leading tabs as three blanks, the common indentation removed.
void SplitBodyLines(const std::string& text, std::vector<std::string>& lines);
