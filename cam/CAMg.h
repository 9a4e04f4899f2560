#pragma once
// One configurable analog module placed on the design sheet: the instance of a CAM type read from its
// definition file, with its name, parameters, netlists, dialog items, symbol, equations, clocks and
// chip-resource claims. Input/output cells derive from it (io_cells).
#include "cam/CamHost.h"
#include "cam/ClockedVariables.h"
#include "cam/Contact.h"
#include "cam/DialogItemList.h"
#include "cam/HostCodeHooks.h"
#include "chip/ShoppingList.h"
#include "foundation/Drawable.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/PointRect.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"

#include <QImage>
#include <functional>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class anbitmap;
class BCMenu;
class LineDrawing;
class Netlist;
class McuProgrammable;
class McuCode;
class CAM_Dialog;
class ClockedVariableSet;
class simulator;
class CompoundWire;
namespace vemo {
class CamRunState;
class Design;
}

// The approval digest of a definition's lines from start on. In writing mode the IPCHECKSUM: line is
// (re)placed in front of the MODULE_NAME: line. FALSE, with the message shown and returned, when the
// lines hold no MODULE: ... ENDMODULE: range (or, writing, no MODULE_NAME: line).
bool ComputeCamChecksum(std::vector<std::string>& lines, int start, bool writing, std::string& message,
                        std::string& digest);
// The digest of a character sum as both approval checks form it.
std::string CamChecksumDigestOfSum(int32_t sum);
// Character sum of one text as the approval checks count it (blanks, tabs and newlines skipped).
int32_t CamChecksumCharacterSum(const std::string& text);

// The program version CAM files are checked against ("2.2.7").
std::string GetCamProgramVersion();
// Tests may pretend another program version; empty restores the real one.
void SetCamProgramVersionForTesting(const std::string& version);

// The name of a CAM's current dialog item list until a list of its definition is selected.
inline constexpr const char* kUnselectedDialogListName = "A dialogitemlist";

class CAMg : public Drawable, public vemo::CamHost
{
public:
    // Kept by value in the run's state, next to what a step reads of it.
    class ipClockDownCounter
    {
    public:
        ipClockDownCounter() = default;
        ipClockDownCounter(int reload, int clockToken, int used);
        int Tick(int n);
        // Tick(1).
        int TickOnce()
        {
            if (myCount == 1) {
                myPhase = myPhase ? 0 : 1;
                myExpired = 1;
            }
            --myCount;
            return myExpired;
        }
        int IsExpired() const { return myExpired; }
        void Reload()
        {
            myCount = myReload;
            myExpired = 0;
        }
        void ExpireNext() { myCount = 1; }

        int32_t myReload = 0;
        int32_t myCount = 0;
        int32_t myExpired = 0;
        int32_t myPhase = 0;
        int32_t myClockToken = 0;
        int32_t myUsed = 0;
    };

    class ipNote
    {
    public:
        virtual ~ipNote() = default;
        void Write(std::vector<std::string>& out) const;
        std::string myName;
        std::vector<std::string> myLines;
    };

    class ipRevisionHistoryEntry
    {
    public:
        virtual ~ipRevisionHistoryEntry() = default;
        void Write(std::vector<std::string>& out) const;
        std::string myVersion;
        std::vector<std::string> myLines;
    };

    CAMg(const std::string& name, int typeCode = DRAWABLE_CAMG);
    ~CAMg() override;

    // Drawable
    const char* GetRuntimeClass() const { return "CAMg"; }
    void Invalidate() override;
    void SetOwner(Drawable* owner) override;
    DPoint GetLocation() override;
    std::string GetName() override { return m_Name; }
    void SetName(std::string name) override { m_Name = std::move(name); }
    Drawable* HitTest(int x, int y) override;
    bool ContainsPoint(int x, int y) override;
    void SetGrafUtil(GrafUtil* grafUtil) override;
    void Save(std::vector<std::string>& lines) override;
    void OnLoadComplete() override;
    void UpdateReferenceIds() override;
    std::string GetToolTipText() override;
    int BuildContextMenu(BCMenu* menu) override;
    bool OnContextMenuCommand(unsigned int commandId) override;
    virtual void Draw();
    virtual int SpareQuery() { return 0; }

    // The CAM's own operations
    virtual int readloadDatafromFile(const std::string& path);
    // Finds the source of every contact through the wires; false, the reasons in the error text, when
    // one has none or no wire list is given.
    virtual bool TraceContactSources(const vemo::WireList* wires);
    virtual DRect GetExtentRect();
    virtual void CreateContacts();
    virtual bool GetCellSubNetList(int cellNumber, std::vector<std::string>*& lines,
                                   std::vector<int>*& loads);
    virtual ShoppingList* GetCellShoppingList(int cellNumber);
    virtual bool canChipAccomodateMe(Drawable* chip);
    virtual bool PlaceMeInChipAtCabs(Drawable* chip, const std::vector<int>& cabs);
    virtual bool PlaceMeInChip(Drawable* chip);
    virtual bool IsPlacedInChip() { return myPlacedInChip != 0; }
    virtual void deallocateAllChipResourcesThatI_Use();
    virtual void SetClockDivisor(int) {}
    virtual void SaveExtraVariables(GenericVariableCollection&, GenericVariableCollection&) {}
    virtual void LoadExtraVariables(GenericVariableCollection&, GenericVariableCollection&) {}
    virtual std::string GetSimulationPrologueExtra() { return " "; }
    // What the first step of a run adds to its prologue, with the run's fastest chip system clock (kHz).
    virtual void AppendSimulationDeclarations(std::string&, double fastestSystemClock) {}
    virtual void AddCellCab(int cab) { myCellCabs.push_back(cab); }
    virtual void ClearCellCabs() { myCellCabs.clear(); }
    virtual void CreateSpecialContacts() {}
    virtual bool UpdateDesignRuleStatus();
    // The run's clock down-counters, used-clock flags and latch flags from the clock settings.
    virtual void MakeClockCounters(vemo::CamRunState& run) const;

    // Chip-resource claims (CAMgClaims.cpp).
    // Copies of the needs: the lists of cells 1, 2, ... up to the first cell without components.
    ShoppingListArray* GetShoppingLists();
    // The index-th claimed block (0-based); 0 when nothing is claimed or the index lies past the claims.
    int GetAllocatedCab(int index);
    int GetCellCabPairs(const std::string& contactName, std::vector<int>& cellCabs,
                        std::vector<int>& claimedCabs);
    int FindCabOfSubnetNode(const std::string& nodeName);
    // The router's connection lines of this CAM; the caller owns the array.
    std::vector<std::string>* BuildSubNetConnectionList();
    std::string RewriteVoltageSourceConnection(const std::string& text);
    bool IsCompatibleWithChipType(int chipType);
    const ShoppingListArray& GetClaimedShoppingLists() const { return *myClaimedShoppingLists; }
    int GetClaimChip() const { return myClaimChip; }
    std::string GetClaimChipName() const { return myClaimChipName; }

    // CamHost
    bool SetIntVariable(const std::string& name, int value) override;
    bool GetIntVariable(const std::string& name, int& value) const override;
    // "circuit_restore": the CAM's variables came from a design, a paste or a command and wait for
    // the next dialog-equation run to reach its dialog items.
    void SetCircuitRestore(bool waiting);
    bool IsCircuitRestore() const;
    bool SetDoubleVariable(const std::string& name, double value) override;
    bool GetDoubleVariable(const std::string& name, double& value) const override;
    bool SetStringVariable(const std::string& name, const std::string& value) override;
    bool GetStringVariable(const std::string& name, std::string& value) const override;
    std::string GetLookUpTableName() const override { return LookUpTableName; }
    void SetLookUpTableName(const std::string& name) override { LookUpTableName = name; }
    std::string GetCurrentNetlistName() const { return myCurrentNetlistName; }
    // Element index of the lookup table takes the value; false when the table has no such element.
    bool SetParameterListEntry(int index, double value);
    std::string GetInstanceName() const override { return UserVisibleInstanceName; }
    GrafUtil* GetGrafUtil() const override { return myGrafUtil; }
    bool SetLongVariable(const std::string& name, int32_t value);
    bool GetLongVariable(const std::string& name, int32_t& value) const;

    // Reading the definition
    // What a section read without error gave, with the lines it took after its keyword line
    // (CAMgRead.cpp); kept per thread for the next read of the same lines.
    struct KeptSection;
    bool CheckRequiredProgramVersion(const std::string& path, std::string& version);
    int LoadDataFromMacroFile(cStdioFileArray& reader);
    int InCAMDefinition();
    int ReadDefinitionBody();
    int ReadNextKeywordLine(std::string& word, int& token);
    int ParseNotes();
    int ParseRevisionHistory();
    int ParseSymbol();
    int ParseCircuit();
    int ParseDialogItems();
    int ParseDialogEquations();
    int ParseSimEquations();
    int CAMParseMcuProgrammable();
    int ReadSavedVariables();
    int CAMParseSimVariables();
    int ParseSimStep();
    int ParseMcuState();
    int ReadBitmapEntry(const std::string& name);
    int ReadLineDrawingEntry(const std::string& name);
    int ReadNetlistEntry(const std::string& name);
    int ReadDialogItemListEntry(const std::string& name);
    int ParseNoteText(const std::string& name);
    int ParseRevisionEntry(const std::string& version);
    std::string GetCurrentNoteText() const;

    // The instance record
    void SaveInstanceVariables(GenericVariableCollection& c);
    void RestoreInstanceVariables(GenericVariableCollection& c);
    void SaveCabAllocation(GenericVariableCollection& c);
    void RestoreCabAllocation(Drawable* chip);
    void SaveMcuState(std::vector<std::string>& lines);
    void WriteDefinitionText(std::vector<std::string>& lines, const std::vector<std::string>& libraryBlock,
                             const std::vector<std::string>& variableBlocks);
    int loadDatafromStringArray(const std::vector<std::string>& lines, int& index, int end);
    // The same; the record's lines but its last (the next record's reader holds it) are moved out of
    // taken (the same array as lines) when it is given.
    int loadRecord(const std::vector<std::string>& lines, std::vector<std::string>* taken, int& index, int end);
    void TakeDialogSnapshot();
    void RestoreDialogSnapshot();

    // The symbol on the sheet and the contacts around it (CAMgSymbol.cpp).
    using ContactPtr = std::unique_ptr<Contact, DrawableDeleter>;
    static constexpr int kMenuId = 1123, kToolbarId = 1124, kMenuPosition = 2, kErrorMarkBitmap = 1172;
    static constexpr unsigned kCmdSettings = 33086, kCmdCodeFunctions = 33103, kCmdDocumentation = 33157,
                              kCmdChipSettings = 33027, kCmdCut = 33115, kCmdCopy = 33116, kCmdDelete = 33023;
    // Rebuilds the normal and selected images for the current zoom (always when forced); false when
    // no bitmap at all is available.
    bool BuildScaledSymbolBitmaps(bool force);
    bool CreateSymbolDeviceBitmap();
    void RefreshSymbol();
    const anbitmap* GetCurrentBitmap();
    void BuildCurrentLineDrawing();
    LineDrawing* GetCombinedLineDrawing();
    void DrawCurrentLineDrawing();
    const LineDrawing* FindLineDrawing(const std::string& name) const;
    const Netlist* FindNetlist(const std::string& name) const;
    Contact* FindContactByName(const std::string& name) const;
    DPoint MoveByOffset(const DPoint& offset);
    DPoint MoveByDeviceOffset(POINT offset);
    DPoint MoveToDevicePoint(POINT p);
    Contact* setUpContactFromIpString(const std::string& line, double size, int contactType);
    void LayOutContact(Contact* contact);
    // Draws a symbol image at a sheet point; the covered window rectangle becomes the bounding
    // rectangle (outlined in blue for a CAM that is not approved).
    RECT DrawSymbolBitmap(const QImage* bitmap, const DPoint& place, const DPoint& scale);
    void CreateAndDrawContacts();
    void RecreateContacts();
    void AddContact(ContactPtr contact);
    const std::vector<ContactPtr>& GetContacts() const { return myContacts; }
    bool AreContactsCreated() const { return myContactsCreated != 0; }
    void SetContactHighlight(bool on) { myContactHighlight = on; }
    const QImage* GetScaledBitmap() const { return myScaledBitmap.get(); }
    const QImage* GetScaledSelectedBitmap() const { return myScaledSelectedBitmap.get(); }
    int GetScaledBitmapBuildCount() const { return myScaledBuildCount; }
    double GetSymbolScale() const { return mySymbolScale; }
    void SetSymbolScale(double s) { mySymbolScale = s; }
    double GetEffectiveScale() const { return myEffectiveScale; }
    // The connection report the simulator asks for: false when a message was added.
    bool ReportConnectionProblems();

    // The CAM in a simulation run. Its state in the run is the run's object (vemo::CamRunState,
    // cam/CamRunState.h): made and owned by the run that sets it up, or, for a CAM stepped outside a
    // run, made by the first call below that needs one and kept by the CAM until ResetSimulationState.
    // The calls answer as a CAM without a run when no simulation is linked. The CAM keeps what outlives
    // a run: the equation set number, the equation variable collection and the run count.
    vemo::CamRunState* GetRun() const { return myRun; }
    // The storage the run gives what the CAM and its contacts keep for it (CamRunState::RunMemory);
    // null without a run's.
    std::pmr::memory_resource* GetRunMemory() const;
    // The run's object, made when the CAM has none; null without a simulation.
    vemo::CamRunState* GetOrMakeRun();
    // The CAM keeps this run object for its steps outside a run, in place of the one it had.
    vemo::CamRunState& KeepOwnRun(std::unique_ptr<vemo::CamRunState> run);
    // A run's object comes and goes (CamRunState's constructor and destructor).
    void SetRun(vemo::CamRunState* run) { myRun = run; }
    bool IsSimEvaluated() const;
    void SetSimEvaluated(bool evaluated);
    // The run's variables, given first what a run's plan keeps for them (CamRunState::Keeper).
    GenericVariableCollection* GetSimEquationVariables();
    // A new, empty collection of run variables (the first step of the simulation preparation).
    GenericVariableCollection& CreateSimEquationVariables();

    // Simulation hooks, in the order of a run: reset, trace, create the contacts' variables, then per
    // step latch the inputs when they are all ready.
    bool CheckContactConnections();
    bool ResetContactSources();
    void ResetSimulationState();
    // Stores the value arriving at every input contact into the clocked variable set named like the
    // contact's source set, on every enabled clock; t is the simulation time.
    bool LatchInputContactValues(double t);
    bool AreAllInputsReady();
    bool BuildClockedVariableSets();
    // The CAM's own set of that name, else the input set of an input-side contact or the output set of
    // an output-side contact of that name; null when none.
    ClockedVariableSet* FindClockedVariableSet(const std::string& name) const;
    const std::vector<std::unique_ptr<ClockedVariableSet>>& GetClockedVariableSets() const;
    const std::vector<std::string>& GetSimStringNames() const;
    // Clocks (0..3 for A..D) whose counter ran out in the current step.
    void SetClockEnabled(int clock, bool enabled);
    int IsClockEnabled(int clock) const;
    // One simulation run of the CAM, in its run object: readied once per run, one step when due, the
    // answer stored. The wire list may be null (then the simulator's is used).
    int prepareSimulationEquations(const vemo::WireList* wires, simulator* sim);
    int runSimulationEquations(int firstStep, int* showEquations, double time);
    int StoreSimulationResults(std::string_view answer, const int usedClocks[4]);
    // Steps of the CAM, from its run's preparation on (the run statistics read it after the run).
    unsigned GetSimRunCount() const { return mySimRunCount; }
    void SetSimRunCount(unsigned count) { mySimRunCount = count; }
    void CountSimRun() { ++mySimRunCount; }
    GenericVariableCollection& GetEquationVariables() { return myEquationVariables; }
    int GetSimulationDeclarationCount() const { return mySimulationDeclarationCount; }
    int GetSimEquationSet() const { return mySimEquationSet; }
    void SetSimEquationSet(int set) { mySimEquationSet = set; }
    // The run's prologue (empty without a run).
    const std::string& GetSimPrologue() const;
    void SetSimPrologue(const std::string& prologue);

    // The parameter dialog (cam/ui/CamDialog.cpp): IDOK, IDCANCEL, or 5 when the user keeps settings
    // that the owner chip cannot take.
    int DoModal();
    void SetDialog(CAM_Dialog* dialog) { myDialog = dialog; }
    CAM_Dialog* GetDialog() const { return myDialog; }
    void SetClockFrequencyHz(int clock, double hz)
    {
        if (clock >= 0 && clock < 4)
            myClockFrequency[clock] = hz;
    }

    // Small operations
    // The owner chip; without an owner, the view's active chip (made active when none is).
    Drawable* GetOwnerChip();
    // The parts of the definition are shared by every CAM whose definition holds the same lines; none
    // of them refers to a CAM.
    void AddBitmap(std::shared_ptr<const anbitmap> b);
    void AddLineDrawing(std::shared_ptr<const LineDrawing> d);
    void AddNetlist(std::shared_ptr<const Netlist> n);
    void AddDialogItemList(std::shared_ptr<const DialogItemList> l);
    void AddNote(std::shared_ptr<const ipNote> n);
    void DeleteContacts();
    void ResetLineReader();
    void AppendError(const std::string& text) { myErrorText += text; }
    std::string GetAndClearLoadErrors();
    std::string WriteLoadErrorFile(const std::string& fileName);
    bool IsApproved() const { return ChecksumValidated == 1; }
    std::string GetApprovalText() const;
    bool TakeCommitDialogAtOnce();
    // The parameter dialog closes itself at once with OK (a new CAM's dialog that is not shown).
    void SetCommitDialogAtOnce(bool on) { myCommitDialogAtOnce = on ? 1 : 0; }
    void InvalidateCurrentSymbol();
    RECT GetBoundingRect() const { return myBoundingRect; }
    void SetBoundingRect(const RECT& r);
    void SetModuleType(const std::string& t) { myModuleType = t; }
    std::string GetLibraryName();
    std::string GetLibraryQualifiedId(char separator);
    // The library the CAM was created from (the browser knows it before the path is looked at).
    void SetLibraryName(const std::string& name) { myLibraryName = name; }
    static std::string GetClockTokenName(int token);
    void SetUserVisibleInstanceName(const std::string& n) { UserVisibleInstanceName = n; }
    void EnsureUniqueName();
    void SetNetlistAvailability();
    void WriteDefaultSymbolBitmap(std::vector<std::string>& lines) const;
    DPoint MoveTo(const DPoint& p);
    bool GetSymbolCentre(DPoint& topLeft, DPoint& centre, double& height, double& width);

    // Variables, clocks and dialog values
    bool SetClockedVariableValue(const std::string& name, int token, int value);
    bool SetClockedDoubleVariable(const std::string& name, int token, double value);
    // The run's clock counters (CamRunState): made, ticked, reloaded when expired, their reloads scaled.
    bool CreateClockCounters();
    bool TickClockCounters();
    bool ReloadExpiredClockCounters();
    bool ScaleClockCounters(int factor);
    bool IsClockUsed(int token) const;
    int GetChipClockAssignment(const std::string& letter) const;
    double GetClockFrequency(int token) const;
    GenericVariableCollection* GetDialogValueVariables() const;
    void ApplyVariablesToDialogItems(DialogItemList& list);
    DialogItemList* SelectDialogItemList(const std::string& name);
    int GetDialogItemType(const std::string& name) const;
    const std::deque<std::unique_ptr<Dialog_Radio>>& GetDialogRadios() const
    {
        return myCurrentDialogItemList.GetRadios();
    }
    const Netlist* GetCurrentNetlist() const;

    // Accessors
    std::string GetModuleName() const { return myModuleName; }
    std::string GetModuleId() const { return myModuleId; }
    std::string GetModuleVersion() const { return myModuleVersion; }
    std::string GetModuleType() const { return myModuleType; }
    std::string GetChipVersion() const { return myChipVersion; }
    std::string GetRequiredProgramVersion() const { return myRequiredProgramVersion; }
    std::string GetDefinitionPath() const { return myDefinitionPath; }
    void SetDefinitionPath(const std::string& path) { myDefinitionPath = path; }
    std::string GetErrorText() const { return myErrorText; }
    cStdioFileArray& GetLineReader() { return *myLineReader; }
    int GetSimStepMode() const { return mySimStepMode; }
    const std::string& GetDialogEquations() const { return myDialogEquations; }
    const std::string& GetSimEquations() const { return mySimEquations; }
    const std::vector<std::shared_ptr<const anbitmap>>& GetBitmaps() const { return myBitmaps; }
    const std::vector<std::shared_ptr<const LineDrawing>>& GetLineDrawings() const { return myLineDrawings; }
    const std::vector<std::shared_ptr<const Netlist>>& GetNetlists() const { return myNetlists; }
    const std::vector<std::shared_ptr<const DialogItemList>>& GetDialogItemLists() const
    {
        return myDialogItemLists;
    }
    const std::vector<std::shared_ptr<const ipNote>>& GetNotes() const { return myNotes; }
    const std::vector<std::shared_ptr<const ipRevisionHistoryEntry>>& GetRevisionHistory() const
    {
        return myRevisionHistory;
    }
    McuProgrammable& GetMcuProgrammable() { return *myMcuProgrammable; }
    McuCode& GetMcuCode() { return *myMcuCode; }
    // The current code group, as the record or the dialog's equations name it.
    void SelectMcuGroup(const std::string& group);
    GenericVariableCollection& GetGenericVariables() { return myGenericVariables; }
    GenericVariableCollection& GetSimVariables() { return mySimVariables; }
    DialogItemList& GetCurrentDialogItemList() { return myCurrentDialogItemList; }
    std::span<const ipClockDownCounter> GetClockCounters() const;
    std::vector<int>& GetClaimedCabs() { return *myClaimedCabs; }
    double GetClockFrequencyHz(int clock) const { return myClockFrequency[clock]; }
    int ClockHasCounter(int clock) const;
    bool GetDesignRuleStatus() const { return myDesignRuleStatus != 0; }

    // Design-rule checks; each appends its rich-text messages to the error text.
    bool DesignRuleCheck();
    bool CheckClockConfiguration();
    bool CheckClockRatios();
    bool CheckPowerSettings();
    // The feedthrough flag from the phase flags of the current netlist's contact lines.
    bool ComputeFeedthroughFlag();
    bool GetFeedthrough() const { return myFeedthrough != 0; }

    // Equations (EquationPrologue.cpp, DialogEquations.cpp, DialogEquationResults.cpp,
    // CapacitorReport.cpp). Declaration lines, the dialog and simulation prologues:
    static void MakeDoubleDeclaration(double value, const std::string& name, std::string& out);
    static void MakeIntDeclaration(int value, const std::string& name, std::string& out);
    // With compiled set only the collection gets the value; otherwise the line is appended as well. A
    // hint is the variable's kept position in the collection (GenericVariableCollection::Find).
    static void AddIntDeclaration(int value, const std::string& name, std::string& text,
                                  GenericVariableCollection& collection, bool compiled,
                                  GenericVariableCollection::Position* hint = nullptr);
    static void AddDoubleDeclaration(double value, const std::string& name, std::string& text,
                                     GenericVariableCollection& collection, bool compiled,
                                     GenericVariableCollection::Position* hint = nullptr);
    static void AddStringDeclaration(const std::string& value, const std::string& name, std::string& text,
                                     GenericVariableCollection& collection, bool compiled);
    // Builds the dialog prologue into myDialogEquationProgram and myLastDialogPrologue; returns the
    // declaration count (NumberOfParameters).
    int BuildDialogPrologue(const GenericVariableCollection& dialogValues);
    std::string BuildSimulationPrologue();
    std::string BuildCapacitorDeclarations();
    std::string BuildDialogItemDeclarations();
    std::string BuildCounterDeclarations();
    std::string BuildClockedVariableDeclarations();
    // Dialog-equation runs; runDialogEquations always answers 0.
    int runDialogEquations();
    // 0 after a result, 1 after "ERROR", 2 when the user abandoned the results.
    int SetupAndExecuteDialogEquations(const GenericVariableCollection& dialogValues);
    int ClampDialogValues(GenericVariableCollection& dialogValues, GenericVariableCollection& violations);
    double GetClampedDialogValue(const std::string& name);
    // Consumes the result text; 0 when the user chose to abandon the results (the caller then puts the
    // CAM back as it was), else 1.
    int ApplyDialogEquationResults(std::string& results);
    static std::string ExtractLookupTableText(const std::string& text);
    std::string AppendCapacitorReport();
    void AppendCapacitorReport(std::string& report);

    std::string myDialogEquationProgram;
    std::string myLastDialogPrologue;
    // The number of declarations BuildSimulationPrologue wrote.
    int32_t mySimulationDeclarationCount = 0;
    // What the run's steps would otherwise look up by name at every step; dropped whenever the run's
    // variables, sets or contacts are made anew.
    void DropSimStepCache();

    // Members named by the instance record and other subsystems.
    std::string UserVisibleInstanceName;
    std::string myCurrentSymbolNames;
    std::string myCurrentNetlistName;
    std::string myCurrentNotesName;
    std::string myCurrentMcuGroup;
    std::string OriginalCAMbPath;
    std::string myCurrentDialogName;
    GenericVariableCollection mySimVariables;
    std::string LookUpTableName;
    int32_t ChecksumValidated = 0;
    int32_t myCommitDialogAtOnce = 0;
    bool myRestoredInstance = false;
    int32_t myDefinitionLoaded = 0;
    int32_t myRestoreFailed = 0;
    int32_t myIdsRestored = 0;

protected:
    // Appends a message to the error text and to the reader's error list at the current line.
    void report(const std::string& message);
    // A block reader's messages, led by the definition file and the line of the first error it
    // listed (errors before that one: firstError).
    std::string locatedErrors(const std::string& messages, size_t firstError) const;
    // One entry of a section, read by read(entry) from the line reader; on success keep(entry) takes it
    // and gives the result, else the entry's messages, located, join the error text and the result is -1.
    template <class Entry, class Read, class Keep>
    int readEntry(std::unique_ptr<Entry> entry, Read read, Keep keep);
    int readLine(std::string& line, int max = 199);
    std::string fileName() const;
    int parseEntryBlock(int endToken, const std::vector<int>& entryTokens, const std::string& otherMessage);
    // Word-stream block: words up to the end keyword, then the lines from the first word's line up to the
    // line before the end keyword (each cut at maxLine). False when the words ran out.
    bool readWordBlock(ip_parse& parser, int endToken, int maxLine, std::vector<std::string>& lines,
                       bool fromLineAfterKeyword = false);
    int readEquationText(int endToken, std::string& target);
    // Reads the section whose keyword line the reader is on: read afresh (and kept when it reads
    // without an error), or, after a kept read of the same lines, that read's result given by reuse
    // and the reader moved past the lines as the read would have left it.
    int readKeptSection(int token, const std::function<int()>& read,
                        const std::function<void(KeptSection&)>& keep,
                        const std::function<void(const KeptSection&)>& reuse);

    double mySymbolScale = 1.0;
    double myEffectiveScale = 1.0;
    double myBitmapZoom = 1.0;
    std::string myModuleId;
    std::string myModuleVersion;
    std::string myModuleName;
    std::string myChipVersion;
    std::string myModuleType;
    std::string myRequiredProgramVersion;
    std::string myDefinitionPath;
    std::string myLibraryName;
    std::string myErrorText;
    std::unique_ptr<ip_parse> myParser;
    std::unique_ptr<cStdioFileArray> myLineReader;
    std::string myCurrentFileName;
    std::vector<std::shared_ptr<const anbitmap>> myBitmaps;
    std::vector<std::shared_ptr<const LineDrawing>> myLineDrawings;
    std::vector<std::shared_ptr<const Netlist>> myNetlists;
    std::vector<std::shared_ptr<const DialogItemList>> myDialogItemLists;
    std::vector<std::shared_ptr<const ipNote>> myNotes;
    std::vector<std::shared_ptr<const ipRevisionHistoryEntry>> myRevisionHistory;
    // The CAM the definition's readers tell of the variables they declare: the CAM itself, or while a
    // section is read to be kept, the one that records what they told.
    vemo::CamHost* myReadHost = nullptr;
    vemo::CamHost& readHost() { return myReadHost ? *myReadHost : *this; }
    // The entries of the revision block being read, in file order; each is put in front of the first
    // one it is newer than.
    std::vector<std::shared_ptr<const ipRevisionHistoryEntry>> myRevisionsRead;
    void insertRevisionEntry(std::shared_ptr<const ipRevisionHistoryEntry> entry);
    std::shared_ptr<const anbitmap> myCurrentBitmap;
    std::unique_ptr<LineDrawing> myCombinedLineDrawing;
    // The line drawings merged into it, in order.
    std::vector<std::shared_ptr<const LineDrawing>> myCombinedSources;
    std::unique_ptr<McuProgrammable> myMcuProgrammable;
    vemo::HostCodePtr myMcuCode{nullptr, nullptr};
    GenericVariableCollection myGenericVariables;
    GenericVariableCollection myGenericVariablesBackup;
    GenericVariableCollection myInstanceSnapshot;
    DialogItemList myCurrentDialogItemList;
    std::string myDialogEquations;
    std::string myDialogPrologue, myDialogPrologueDraft;
    std::string mySimEquations;
    CAM_Dialog* myDialog = nullptr;
    GrafUtil* myGrafUtil = nullptr;
    // Notes the body's obstacle as changed when the drawn box is no longer the one it was.
    void noteBoxChange(const RECT& was);
    // The wires that end at the contacts just made are attached to them.
    void attachWiresToContacts();
    // While it lives, the CAM's obstacle notes are held; at its end the CAM is noted once when its box or
    // a contact's rectangle ended up elsewhere than they started (a drawing that lays the CAM out the
    // same again notes nothing).
    class LayoutNotes
    {
    public:
        explicit LayoutNotes(CAMg& cam);
        ~LayoutNotes();
        LayoutNotes(const LayoutNotes&) = delete;
        LayoutNotes& operator=(const LayoutNotes&) = delete;

    private:
        CAMg& myCam;
        vemo::Design* myDesign = nullptr;
        RECT myBox{};
        POINT myScroll{};
        std::vector<DRect> myContacts;
        int myPrevious = 0;
    };
    // The scroll of the window when the box was last taken.
    POINT myBoxScroll{};
    RECT myBoundingRect{};
    int32_t myContactsCreated = 0;
    double myClockFrequency[4] = {1000000.0, 1000000.0, 1000000.0, 1000000.0};
    int32_t myFeedthrough = 1;
    int32_t mySimEquationSet = 0;
    uint32_t mySimRunCount = 0;
    // The values every step hands to the equations; kept for the CAM's whole life, emptied when a run
    // is prepared.
    GenericVariableCollection myEquationVariables;
    // The run's object while there is one, and the one the CAM keeps for steps outside a run.
    vemo::CamRunState* myRun = nullptr;
    std::unique_ptr<vemo::CamRunState> myOwnRun;
    // What CreateSimEquationVariables gives while no simulation makes the CAM's runs.
    std::unique_ptr<GenericVariableCollection> mySimVariablesWithoutRun;
    int32_t mySimStepMode = 0;
    int32_t myPlacedInChip = 0;
    std::unique_ptr<ShoppingListArray> myClaimedShoppingLists;
    std::unique_ptr<std::vector<int>> myClaimedCabs;
    std::vector<int> myCellCabs;
    // The last cell sub-net list, load values and component list built from the current netlist;
    // the next build replaces them.
    std::vector<std::string> myCellSubNet;
    std::unique_ptr<std::vector<int>> myCellLoads;
    std::unique_ptr<ShoppingList> myCellNeeds;
    std::string myClaimChipName;
    int32_t myClaimChip = 0;
    std::string myNotApprovedText;
    std::string myApprovalText;
    int32_t myDesignRuleStatus = 1;
    std::vector<ContactPtr> myContacts;
    std::unique_ptr<QImage> myScaledBitmap;
    std::unique_ptr<QImage> myScaledSelectedBitmap;
    bool myContactHighlight = false;
    int myScaledBuildCount = 0;
};

// The CAM records of a design's lines. The first search starts at line 1.
CAMg* GetFirstCAMaFromStringArray(const std::vector<std::string>& lines, int& index);
// The next CAM re-created from a record at or after index (an io_cells object for input/output
// cells), or null; the index moves past the record only when its definition was read.
CAMg* GetNextCAMaFromStringArray(const std::vector<std::string>& lines, int& index);
// The same, moving the record's lines but its ENDMODULE: line out of the array into the CAM's reader:
// they are left empty.
CAMg* TakeNextCAMFromStringArray(std::vector<std::string>& lines, int& index);

// Appends text to a file ("a+"); nothing happens when it cannot be opened.
void AppendStringToFile(const std::string& path, const std::string& text);
// Inserts a newline before every white-space character met while more than width characters stand
// since the last line end.
std::string WrapText(const std::string& text, int width);

// The maintainer's approval step: drops every IPCHECKSUM: line and whatever follows the ENDMODULE:
// line, then stamps the digest in front of MODULE_NAME:. False, with the reason, when the text
// "MODULE:" stands before the MODULE: line or the definition is malformed.
bool StampCamDefinition(std::vector<std::string>& lines, std::string& error);
