#pragma once
// What one C-code generation writes for the design: an entry per chip, per CAM type with programmable
// instances, per programmable CAM instance and per written CAM function, each kind in a set ordered
// and made unique by name. The entries register their identifiers as they are made, so the order of
// making is part of the output. Reached through Singleton<McuFileCode>::Instance().
#include "config/ChipConfigData.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CAMg;
class McuComponentSet;
class McuFileChip;
class McuFileComponentSet;
class McuFileFunction;
class McuFileModule;
class McuFileType;
class McuFunction;
class McuVariable;
class chip;

// Orders entries by name, byte by byte (unsigned); equal names are one element.
struct McuFileObjectSorter
{
    template <class E> bool operator()(const E* a, const E* b) const { return a->GetName() < b->GetName(); }
};

template <class E, class K> class McuFileObjectSet
{
public:
    using Set = std::set<E, McuFileObjectSorter>;
    using const_iterator = typename Set::const_iterator;

    McuFileObjectSet() = default;
    McuFileObjectSet(const McuFileObjectSet&) = delete;
    McuFileObjectSet& operator=(const McuFileObjectSet&) = delete;
    virtual ~McuFileObjectSet() = default;

    const_iterator begin() const { return myEntries.begin(); }
    const_iterator end() const { return myEntries.end(); }
    size_t size() const { return myEntries.size(); }
    bool empty() const { return myEntries.empty(); }

    // The first entry in set order whose key equals the given one; null when none.
    E Find(const K& key) const
    {
        for (E e : myEntries)
            if (e->GetKey() == key)
                return e;
        return nullptr;
    }
    bool Contains(E e) const { return myEntries.count(e) != 0; }
    // False when an entry of that name is there already (the set is unchanged).
    bool Insert(E e) { return myEntries.insert(e).second; }
    void Remove(E e) { myEntries.erase(e); }
    void DeleteAll()
    {
        for (E e : myEntries)
            delete e;
        myEntries.clear();
    }
    void Clear() { myEntries.clear(); }

private:
    Set myEntries;
};

// The kinds of components a CAM function can change, in their value order.
enum McuComponentType { Capacitor = 0, Comparator = 1, Switch = 2, IOCell = 3 };
const char* McuComponentTypeWord(McuComponentType t);

// The bytes one call of a CAM function appends to an update stream at most: for each block its three
// address bytes, its data and its check byte, or its two CRC bytes with crc. Every call in the body
// counts once, both sides of a branch included; a block of unknown length counts as the longest (256).
int McuUpdateBytes(const McuFunction& f, bool crc);
// The buffer an update stream of two calls of a function of that many bytes needs: the stream header
// and the blocks twice over, as tuning calls follow each other before the stream is sent.
int McuUpdateBufferNeed(int functionBytes);

// Something that keeps a generation from giving compilable files: where and what.
struct McuGenerationProblem
{
    std::string camInstance;
    std::string function;
    std::string name;
    std::string what;
    std::string Text() const;
};

class McuFileChip
{
public:
    explicit McuFileChip(chip* c);
    McuFileChip(const McuFileChip&) = delete;
    McuFileChip& operator=(const McuFileChip&) = delete;
    virtual ~McuFileChip();

    chip* GetKey() const { return myChip; }
    chip* GetChip() const { return myChip; }
    const std::string& GetName() const { return myName; }
    const std::string& GetIdentifier() const { return myIdentifier; }
    const std::string& GetReconfigInfoName() const { return myReconfigInfoName; }
    const std::string& GetClocksName() const { return myClocksName; }
    const std::string& GetPrimaryConfigName() const { return myPrimaryConfigName; }
    ChipConfigData& GetConfigData() { return myConfigData; }
    const ChipConfigData& GetConfigData() const { return myConfigData; }
    int GetDeviceId() const;
    // The byte of the configuration image at bank and byte number; 0 outside the image.
    uint8_t GetImageByte(int bank, int byte) const;

    int BuildConfiguration();
    void MakeConfigData();

    void AddModule(McuFileModule* m) { myModules.Insert(m); }
    const McuFileObjectSet<McuFileModule*, CAMg*>& GetModules() const { return myModules; }
    bool HasModules() const { return !myModules.empty(); }
    bool IsPrimaryConfigOn() const;
    bool NeedsClockData() const;
    bool NeedsReconfiguration() const { return NeedsClockData() || HasModules(); }
    bool IsProgrammable() const { return NeedsClockData() || HasModules() || IsPrimaryConfigOn(); }

private:
    chip* myChip;
    std::string myName;
    std::string myIdentifier;
    std::string myReconfigInfoName;
    std::string myClocksName;
    std::string myPrimaryConfigName;
    McuFileObjectSet<McuFileModule*, CAMg*> myModules;
    ChipConfigData myConfigData;
};

class McuFileFunction
{
public:
    explicit McuFileFunction(McuFunction* f);
    McuFileFunction(const McuFileFunction&) = delete;
    McuFileFunction& operator=(const McuFileFunction&) = delete;
    virtual ~McuFileFunction() = default;

    McuFunction* GetKey() const { return myFunction; }
    McuFunction* GetFunction() const { return myFunction; }
    const std::string& GetName() const;
    const std::string& GetIdentifier() const { return myIdentifier; }
    McuFileType* GetType() const { return myType; }
    void SetType(McuFileType* t) { myType = t; }
    const McuFileObjectSet<McuFileModule*, CAMg*>& GetModules() const { return myModules; }
    void AddModule(McuFileModule* m) { myModules.Insert(m); }

private:
    McuFunction* myFunction;
    std::string myIdentifier;
    McuFileType* myType = nullptr;
    McuFileObjectSet<McuFileModule*, CAMg*> myModules;
};

class McuFileVariable
{
public:
    explicit McuFileVariable(const std::string& name) : myName(name) {}
    McuFileVariable(const McuFileVariable&) = delete;
    McuFileVariable& operator=(const McuFileVariable&) = delete;
    virtual ~McuFileVariable() = default;

    const std::string& GetKey() const { return myName; }
    const std::string& GetName() const { return myName; }
    const McuFileObjectSet<McuFileFunction*, McuFunction*>& GetFunctions() const { return myFunctions; }
    void AddFunction(McuFileFunction* f) { myFunctions.Insert(f); }

private:
    std::string myName;
    McuFileObjectSet<McuFileFunction*, McuFunction*> myFunctions;
};

class McuFileType
{
public:
    explicit McuFileType(const std::string& name) : myName(name) {}
    McuFileType(const McuFileType&) = delete;
    McuFileType& operator=(const McuFileType&) = delete;
    virtual ~McuFileType();

    const std::string& GetKey() const { return myName; }
    const std::string& GetName() const { return myName; }
    // With strip on, only what follows the last backslash (the MODULE_ID).
    std::string GetName(bool strip) const;
    const McuFileObjectSet<McuFileVariable*, std::string>& GetVariables() const { return myVariables; }
    const McuFileObjectSet<McuFileFunction*, McuFunction*>& GetSetFunctions() const { return mySetFunctions; }
    const McuFileObjectSet<McuFileFunction*, McuFunction*>& GetRequiredFunctions() const
    {
        return myRequiredFunctions;
    }
    const std::map<std::string, std::string>& GetComponentMap() const { return myComponentMap; }
    int GetComponentCount() const { return int(myComponentMap.size()); }

    void AddFunctionInSet(McuFileFunction* f, const McuVariable& set);
    void AddRequiredFunction(McuFileFunction* f);
    // Component IDs for the names the set functions and then the required functions name.
    void RegisterNames();
    int GetComponentId(const std::string& name) const;
    std::string GetComponentIdName(const std::string& name) const;
    std::string GetComponentIdText() const;

private:
    std::string myName;
    McuFileObjectSet<McuFileVariable*, std::string> myVariables;
    McuFileObjectSet<McuFileFunction*, McuFunction*> mySetFunctions;
    McuFileObjectSet<McuFileFunction*, McuFunction*> myRequiredFunctions;
    std::map<std::string, std::string> myComponentMap;
};

class McuFileModule
{
public:
    McuFileModule(CAMg* cam, McuFileChip* chipEntry);
    McuFileModule(const McuFileModule&) = delete;
    McuFileModule& operator=(const McuFileModule&) = delete;
    virtual ~McuFileModule();

    CAMg* GetKey() const { return myCam; }
    CAMg* GetCam() const { return myCam; }
    const std::string& GetInstanceName() const { return myInstanceName; }
    const std::string& GetName() const { return myName; }
    const std::string& GetIdentifier() const { return myIdentifier; }
    const std::string& GetComponentsName() const { return myComponentsName; }
    const std::string& GetCamClocksName() const { return myCamClocksName; }
    McuFileChip* GetChip() const { return myChip; }
    McuFileType* GetType() const { return myType; }
    void SetType(McuFileType* t) { myType = t; }
    const McuFileObjectSet<McuFileFunction*, McuFunction*>& GetFunctions() const { return myFunctions; }
    void AddFunction(McuFileFunction* f) { myFunctions.Insert(f); }
    bool UsesCoreClock() const;
    // A function the user selected for the module.
    void MarkSelected(const McuFunction* f) { mySelected.insert(f); }
    // The most update bytes one call of a module's function appends (see McuUpdateBytes), with the
    // function that names it: the first selected one of that size, or when only a function the
    // selected ones need reaches it, the first selected one that calls it; {nullptr, 0} when no
    // function appends any.
    std::pair<const McuFunction*, int> GetLargestUpdate(bool crc) const;

    const McuFileObjectSet<McuFileComponentSet*, McuComponentType>& GetComponentSets() const
    {
        return myComponentSets;
    }
    // The tables of the components the module's functions name.
    void CollectComponents();
    // Locates one component on the routed chip and adds its record; namedBy is the function that
    // names it, for the problem list when it cannot be placed.
    void AddComponent(const std::string& name, const McuFunction* namedBy = nullptr);

private:
    CAMg* myCam;
    McuFileChip* myChip;
    std::string myInstanceName;
    std::string myName;
    std::string myIdentifier;
    std::string myComponentsName;
    std::string myCamClocksName;
    McuFileType* myType = nullptr;
    McuFileObjectSet<McuFileFunction*, McuFunction*> myFunctions;
    std::set<const McuFunction*> mySelected;
    McuFileObjectSet<McuFileComponentSet*, McuComponentType> myComponentSets;
};

class McuFileCode
{
public:
    McuFileCode() = default;
    McuFileCode(const McuFileCode&) = delete;
    McuFileCode& operator=(const McuFileCode&) = delete;
    virtual ~McuFileCode();

    void Rebuild();
    void Clear();

    const McuFileObjectSet<McuFileChip*, chip*>& GetChips() const { return myChips; }
    const McuFileObjectSet<McuFileFunction*, McuFunction*>& GetFunctions() const { return myFunctions; }
    const McuFileObjectSet<McuFileModule*, CAMg*>& GetModules() const { return myModules; }
    const McuFileObjectSet<McuFileType*, std::string>& GetTypes() const { return myTypes; }

    static bool HasSelectedFunctions(CAMg& cam);
    static bool IsOnReconfigurableChip(CAMg& cam);

    // What keeps this generation's files from compiling or working, in the order found.
    const std::vector<McuGenerationProblem>& GetProblems() const { return myProblems; }
    void AddProblem(const McuGenerationProblem& p) { myProblems.push_back(p); }
    // Records every "<Not Found: " name left in the output texts of the written functions.
    void CheckFunctionTexts();

private:
    void Collect();
    void AddChip(chip* c);
    void AddType(CAMg& cam);
    void AddModule(CAMg& cam);
    void AddCamFunctions(CAMg& cam);
    void AddFunctionUse(McuFunction* f, CAMg& cam, const McuVariable* set);
    void AddFunction(CAMg& cam, McuFunction* f);
    void AddFunctionToType(McuFunction* f, CAMg& cam, const McuVariable* set);
    void AddDependencies(McuFunction* f, CAMg& cam);
    McuFileType* typeOf(CAMg& cam) const;

    McuFileObjectSet<McuFileChip*, chip*> myChips;
    McuFileObjectSet<McuFileFunction*, McuFunction*> myFunctions;
    McuFileObjectSet<McuFileModule*, CAMg*> myModules;
    McuFileObjectSet<McuFileType*, std::string> myTypes;
    std::vector<McuGenerationProblem> myProblems;
};
