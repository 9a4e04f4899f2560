#pragma once
// What the design view holds of the design besides its window: the lists of routed wires, obstacles,
// signal generators and oscilloscope probes, the four oscilloscope channel slots, the simulation
// settings, the program and file-format versions, the view block of the design file and the check of
// a loaded design for corrupted objects. The design view (a widget) holds one and sets itself as its
// window view; headless (tests, tools) it works alone.
#include "foundation/SheetHost.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vemo {
struct DesignTextLimits;
}

class CPreferenceSheet;
class CVEMODoc;
class Contact;
class GenericVariableCollection;
class Drawable;
class oProbe;
class oScope;
class GrafUtil;
class chip;
struct WirePreferences;

// The model is the design objects' host: installed, it answers what they ask of the view.
class VEMOViewModel : public vemo::SheetHost
{
public:
    static constexpr const char* kFileFormatVersion = "2.2.3";

    VEMOViewModel();
    ~VEMOViewModel() override;
    VEMOViewModel(const VEMOViewModel&) = delete;
    VEMOViewModel& operator=(const VEMOViewModel&) = delete;

    void SetDocument(CVEMODoc* doc) { myDocument = doc; }
    CVEMODoc* GetDocument() const { return myDocument; }
    // Makes this the host of the design objects; undone by the destructor after its workspace is
    // cleared.
    void Install();

    // What the design objects ask of the view.
    GrafUtil* GetGrafUtil() override { return grafUtil; }
    bool HasViewWindow() override { return hasWindow; }
    std::string GetActiveDocumentPath() override;
    std::string GetActiveDocumentTitle() override;
    const WirePreferences* GetWirePreferences() override { return preferences; }
    // Colour 9 of the colour scheme, "Selected item color".
    COLORREF GetSelectedItemColor() override;
    void SetModified() override;
    bool IsDebugModeOn() override { return debugMode != 0; }
    // Queues message 0x407 for the generator (by object id) while the view window exists; handled once
    // the load has returned.
    bool PostSignalGeneratorLoadError(int generatorId) override;
    // Message 0x407: reports the generator's missing data file, selects it and opens its settings.
    void OnSignalGeneratorLoadError(int generatorId);
    void CollectBodyObstacles(AvoidanceList& list, std::vector<uint64_t>* orders) override;
    bool BodiesNoteObstacleChanges() override { return true; }
    bool CollectObstaclesOf(Drawable* body, AvoidanceList& list, uint64_t& order) override;
    bool GetChipRoutingLimits(Drawable* chip, double& upper, double& lower) override;
    Drawable* FindChipAt(int x, int y) override;
    chip* GetChipAtCursor() override;
    double GetDefaultFrequency() override;
    int GetChipDisplayMode() override;
    bool GetActiveChipColors() override;
    COLORREF GetSchemeColor(const std::string& name) override;
    void UpdateMainWindow() override;
    void SetStatusBarText(const std::string& text) override;
    // Plays the program folder + name (matched without regard to case) when sounds are on; the
    // default beep when it cannot be played.
    void PlaySoundFile(const std::string& name) override;
    bool StartWireAtPoint(POINT p) override { return myWindow && myWindow->StartWireMode(&p); }
    bool StartWireModeFromMenu() override { return myWindow && myWindow->StartWireMode(nullptr); }

    // The selection and the modes, answered by the selection manager and the design view.
    bool IsSelected(Drawable* object) override;
    int GetSelectionCount() override;
    void AddToSelection(Drawable* object) override;
    void RemoveFromSelection(Drawable* object, int flag) override;
    void ClearSelection() override;
    void SelectChipContents(chip* c) override;
    void RemoveUnattachedAfterChipDeletion() override;
    // While one lives, the clean-up after each chip's deletion waits: it runs once, at the end of the
    // outermost, for every chip deleted meanwhile.
    class ChipDeletionBatch
    {
    public:
        explicit ChipDeletionBatch(VEMOViewModel& model) : myModel(model) { ++myModel.myChipDeletionBatch; }
        ~ChipDeletionBatch();
        ChipDeletionBatch(const ChipDeletionBatch&) = delete;
        ChipDeletionBatch& operator=(const ChipDeletionBatch&) = delete;

    private:
        VEMOViewModel& myModel;
    };
    bool DropNewObjectAt(unsigned createCommand, POINT p) override;
    bool PlaceCamOutsideChips(CAMg* cam) override;
    bool PostViewCommand(unsigned commandId) override;
    bool InsertNewCam(CAMg* cam) override;

    // What the model needs of the view's window; the design view installs itself.
    class Window
    {
    public:
        virtual ~Window() = default;
        virtual void ShowStatusText(const std::string& text) = 0;
        virtual void UpdateMainWindow() = 0;
        // False when the file cannot be played.
        virtual bool PlaySoundPath(const std::string& path) = 0;
        virtual void Beep() = 0;
        // The chip under the mouse (the mode's chip hit test), null for none.
        virtual chip* ChipUnderCursor() = 0;
        // A new wire mode started from a "Connect &Wire" command, its first press at the window point
        // (null: at the pointer); false when there is no window to draw in.
        virtual bool StartWireMode(const POINT* at) { return false; }
    };
    void SetWindow(Window* window) { myWindow = window; }
    Window* GetWindow() const { return myWindow; }
    // The preferences the view holds; null for the defaults.
    CPreferenceSheet* preferenceSheet = nullptr;
    // The path a sound name stands for in the program folder (case ignored); empty when none.
    static std::string FindSoundFile(const std::string& name);

    GrafUtil* grafUtil = nullptr;
    // Whether the view window exists.
    bool hasWindow = false;
    bool modified = false;
    // The "Wires" page values; the defaults when null.
    const WirePreferences* preferences = nullptr;
    // The selection colour without preferences.
    COLORREF selectedItemColor = 0x0000FF;
    // Draws the sheet into the drawing utilities (nothing without them): every chip lays itself out
    // and draws, every CAM and input/output cell draws (the cells take their place on their chip's
    // edge and make their contacts), then the wires. Headless this is what puts a new chip's cells
    // on the sheet.
    void DrawWorkspace();

    // The design.
    void ClearWorkspace();
    // The design ends: the generators and probes the view holds go.
    void EndDesignObjects() override;
    // ClearWorkspace, then every wire mesh goes and the id table is trimmed: an empty new design.
    void NewDesign();
    // After a load: wires with an open end go, the rest get the obstacles; an older file's meshes are
    // built from its wires.
    void FinishLoadedWires(bool showMessages);
    // A new chip with its cells, highlighted; one that would pass a ceiling of the design is deleted and
    // its refusal thrown as text.
    chip* CreateChip(int type, double x, double y);
    chip* GetActiveChip(bool makeActive) override;

    // Oscilloscope channel slots 1..4.
    int AllocateScopeChannel();
    int ClaimScopeChannel(int n);
    int FreeScopeChannel(int n);
    bool IsScopeChannelFree() override;
    bool IsScopeChannelInUse(int n) const { return n >= 1 && n <= 4 && scopeChannel[n] == n; }

    // Oscilloscope probes. The one oscilloscope (made on first use).
    oScope* GetScope();
    // A probe on a free channel attached to the contact, at the head of probeList; null when no channel
    // is free.
    // Null when no channel is free, or (told) when the probe would pass the object limit.
    oProbe* AttachOscilloscopeProbe(Contact* contact);
    // An instrument just made that took an id past the object limit is deleted, with the refusal shown.
    bool refusedPastObjectLimit(Drawable* made, const std::string& outcome);
    // Command 33048: a new, highlighted probe on a free channel, dragged from window point (-10, -10)
    // onto a contact; it is the probe being placed until it is dropped (AddOscilloscopeProbe) or given
    // up (DeleteOscilloscopeProbe). Null when a probe is being placed already or no channel is free.
    oProbe* CreateOscilloscopeProbe();
    oProbe* placingProbe = nullptr;
    // The signal generator being placed with the mouse (command 33046), not yet in generatorList.
    Drawable* placingGenerator = nullptr;
    void AddOscilloscopeProbe(oProbe* probe);
    // Detaches the probe, gives its channel back and deletes it; it leaves probeList when it is there.
    void DeleteOscilloscopeProbe(oProbe* probe);
    // After a load, when the contacts are set up: each restored probe's contact learns of its probe.
    void AttachRestoredProbes();
    // Deletes every probe whose contact cannot be found any more.
    int DeleteDetachedOscilloscopeProbes();
    // Probes and generators whose contact went (through a quiet delete mode when the view exists).
    void DeleteDetachedProbes() override;
    // Command 33108: refreshes a visible oscilloscope, then shows it restored and active.
    void ShowOscilloscope();
    // Message 0x405: hides the oscilloscope.
    void HideOscilloscope();
    // Oscilloscope-probe records of the last load that could not be restored, as "line N: problem".
    const std::vector<std::string>& GetProbeRecordProblems() const { return probeRecordProblems; }

    // Saving and loading.
    bool SaveCircuit(const std::string& path, std::string* reason = nullptr);
    void SaveViewSettings(std::vector<std::string>& lines);
    bool RestoreViewSettings(const std::vector<std::string>& lines, int& position);
    int ReportCorruptedObjects(std::string& report);
    // The initial update's load of a path: the ".vmo" check, clearing, loading, the report in the
    // rich-text box (when showMessages) and an empty design after a failure. Returns the report
    // ("Invalid file type." for a wrong extension), empty on success. The design file's limits are
    // those of the reader (DesignTextLimits) unless others are given.
    std::string OpenDesign(const std::string& path, bool showMessages = true,
                           const vemo::DesignTextLimits* limits = nullptr);
    // Blocks of later subsystems kept as read, written back unchanged.
    void SaveMcuBlock(std::vector<std::string>& lines) const;
    void SaveStateDrivenBlock(std::vector<std::string>& lines) const;
    // A block whose begin line stands but whose end line is missing is not read: its name goes to
    // the unread blocks, which the open reports.
    bool LoadMcuBlock(const std::vector<std::string>& lines, int& position);
    bool LoadStateDrivenBlock(const std::vector<std::string>& lines, int& position);
    std::vector<std::string> unreadBlocks;

    // Accessors of the versions and settings.
    std::string GetProgramVersion() const { return programVersion; }
    std::string GetLoadedFileVersion() const { return loadedFileVersion; }
    void SetLoadedFileVersion(const std::string& v) { loadedFileVersion = v; }
    std::string GetFileFormatVersion() const { return fileFormatVersion; }
    std::string GetSimEquationsFileName() const { return simEquationsFileName; }
    // "CreateSimEquations": collect the compilable simulation equations of the next runs into the
    // file; false (nothing changed) without a file name.
    bool MakeSimEquations(const std::string& outputFileName);
    bool IsMakingSimEquations() const { return makeSimEquations != 0; }

    // Signal generators: a new one goes to the head of the list; after a load the restored ones attach
    // to their contacts once these exist.
    void AddSignalGenerator(Drawable* generator);
    void AttachRestoredGenerators();
    // Values of the last load's generator records that were refused: "line N: what", N counting the
    // design's lines from 1.
    std::vector<std::string> generatorRecordProblems;

    // The view's lists (owned): signal generators (sProbe) and oscilloscope probes (oProbe).
    std::vector<Drawable*> generatorList;
    std::vector<Drawable*> probeList;
    std::array<int32_t, 5> scopeChannel{0, -1, -1, -1, -1};

    double simulationStartTime = 0.0;
    double simulationEndTime = 0.0001;
    int32_t showSimulationEquations = 0;
    int32_t showSimulationPerfStats = 0;
    int32_t doNotRunCompiledSimEq = 0;
    std::string simEquationsFileName;
    int32_t makeSimEquations = 0;
    // Set by "SaveSimulatorOutput": the next runs write their probe values there; empty: no file.
    std::string simulatorOutputFileName;
    void SetSimulatorOutputFileName(const std::string& name) { simulatorOutputFileName = name; }
    std::string programVersion;
    std::string loadedFileVersion;
    std::string storedInfo1;
    std::string fileFormatVersion = kFileFormatVersion;
    int32_t viewBlockCorrupted = 0;
    bool rerouteAllWires = true;
    // The owner chips (by id, 0 for the wires of no chip) whose wires the next paint reroutes; empty
    // for every wire.
    std::vector<int> rerouteOwners;
    void AddRerouteOwner(Drawable* owner);
    int32_t debugMode = 0;

    std::vector<std::string> probeRecordProblems;
    // Routed wires of the older form (outside mesh sections) whose record failed its checksum: dropped
    // at load and reported with the corrupted wires of the meshes.
    int damagedLegacyWires = 0;

private:
    // Deletes the generators and probes, those being placed too, and frees the scope channels.
    void deleteInstruments();
    void restoreScopeProbe(const GenericVariableCollection& record, int lineNumber);

    CVEMODoc* myDocument = nullptr;
    Window* myWindow = nullptr;
    bool myInstalled = false;
    int myChipDeletionBatch = 0;
    bool myChipCleanUpPending = false;
    // Queued messages check it, so none reaches a model that is gone.
    std::shared_ptr<int> myAlive = std::make_shared<int>(0);
};
