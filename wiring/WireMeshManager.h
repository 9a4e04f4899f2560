#pragma once
// The wire meshes (nets) of the design: the routed wires and wire nodes that join contacts into one
// node, with the net's name label, colour, chip and driving contact. Reached through
// Singleton<WireMeshManager>.
#include "foundation/GrafUtilTypes.h"
#include "foundation/MeshHooks.h"
#include "foundation/Singleton.h"
#include "foundation/core/DPoint.h"
#include "foundation/core/RecordScan.h"

#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CompoundWire;
class Contact;
class Drawable;
class EditableText;
class GenericVariableCollection;
class CAMg;
class WireNode;
namespace vemo {
class SheetHost;
}
class cStdioFileArray;

class MeshEntry
{
public:
    MeshEntry();
    virtual ~MeshEntry();

    std::vector<int> memberIds;
    std::vector<int> memberTypes;
    EditableText* nameLabel = nullptr; // owned by CNameEdit
    int chipId = -1;
    bool referencesMapped = false;
    bool driven = false;
    int drivingContactId = -1;
    bool free = true;
};

class MeshObserver
{
public:
    virtual ~MeshObserver() = default;
    virtual void OnMeshUsed(int mesh) = 0;
    virtual void OnMeshCleared(int mesh) = 0;
    virtual void OnAllMeshesCleared() = 0;
};

// Installed as the drawables' mesh hooks while it exists.
class WireMeshManager : public vemo::MeshHooks
{
public:
    WireMeshManager();
    ~WireMeshManager() override;

    // Queries
    int GetMeshCount() const { return int(m_Meshes.size()); }
    bool IsValidMesh(int i) const { return i >= 0 && i < int(m_Meshes.size()); }
    MeshEntry* GetMeshEntry(int i);
    EditableText* GetMeshLabel(int i);
    std::string GetMeshName(int i);
    COLORREF GetMeshColor(int i);
    Drawable* GetMeshChip(int i);
    bool IsMeshDriven(int i);
    int FindMeshOfObject(int id);
    Contact* GetActiveContact(int i);
    void CollectMeshContacts(int i, std::vector<Contact*>& list);
    RECT GetMeshBounds(int i);
    bool AreMeshEndsSelected(int i);
    // Result: visible and hidden labels are mixed; allVisible: every used mesh's label is visible.
    bool GetMeshNameVisibility(bool& allVisible);
    bool IsMeshNameUnique(const std::string& name, int except);
    std::string MakeMeshNameUnique(const std::string& name);
    CompoundWire* NearestWireInMesh(const DPoint& point, WireNode* node, int i, CompoundWire* excludedWire,
                                    CAMg* excludedOwner);
    DPoint NearestMeshPoint(int i, const DPoint& point, CompoundWire** wireOut);
    CompoundWire* FindWireAtObject(Drawable* object, int i, CAMg* excludedOwner, CompoundWire* excludedWire);
    // The member routed wires of a mesh that still resolve, in member order.
    std::vector<CompoundWire*> GetMeshWires(int i);
    std::vector<WireNode*> GetMeshNodes(int i);
    static Drawable* ResolveObject(int id);

    // Changes
    // A new routed wire between the contacts, joining their nets; the refusal thrown as text (one that
    // the connectivity rules refuse, or that would pass the object limit).
    bool ConnectContacts(Contact* a, Contact* b);
    int CreateMesh(bool loading);
    int AddToMesh(int id, int i);
    int AddObjectToMesh(Drawable* object, int i);
    void RemoveFromMesh(int id, int i);
    void RemoveObjectFromMesh(Drawable* object, int i) override;
    int MergeMeshes(int i, int j);
    int SplitMesh(CompoundWire* removedWire, int i);
    void PruneMesh(int i);
    void ClearMesh(int i);
    void DeleteAllMeshes();
    void RecomputeActiveContact(int i);
    void SetMeshName(int i, const std::string& text);
    void SetMeshChip(int i, Drawable* chip);
    void SetMeshColor(int i, COLORREF colour);
    void ShowAllMeshNames(bool show);
    void MoveMesh(int i, const DPoint& offset);
    void AssignMeshToChipAtCentre(int i);
    void PlaceMeshLabel(int i, bool recompute);
    void BuildLabelPaths(int i);
    void MeasureMeshLabel(int i);
    // With within (sheet units), only the labels placed inside it.
    void RecalcAllMeshLabels(const DRect* within = nullptr);
    bool SetSuspendDriverUpdates(bool flag);
    bool AreDriverUpdatesSuspended() const { return m_SuspendDriverUpdates; }
    void AddObserver(MeshObserver* observer);
    void RemoveObserver(MeshObserver* observer);
    void UpdateReferenceIds() override;
    void RefreshMeshReferences(int i, bool skip);
    void OnCircuitLoaded() {}

    // Records
    void SaveMesh(int i, std::vector<std::string>& lines);
    void SaveAllMeshes(std::vector<std::string>& lines);
    bool LoadMeshes(const std::vector<std::string>& lines, int& pos, vemo::SheetHost* view);
    bool LoadNextMesh(const std::vector<std::string>& lines, int& pos, vemo::SheetHost* view);
    int ReadMeshSection(const std::vector<std::string>& lines, int start, int end, vemo::SheetHost* view,
                        int i);
    int ReadMeshRecord(int i, cStdioFileArray& reader);
    void BuildMeshesFromWireList(const std::vector<CompoundWire*>& wires);
    void CollectLoadedWires(std::vector<Drawable*>& objects);
    // After a load: removes the routed wires whose ends do not resolve (counted) and reports whether
    // corrupted wires were removed since the last ClearCorruptedWires.
    int RemoveUnresolvedWires();
    bool HasCorruptedWires() const { return m_CorruptedWireCount > 0; }
    int GetCorruptedWireCount() const { return m_CorruptedWireCount; }
    void ClearCorruptedWires() { m_CorruptedWireCount = 0; }
    bool IsNoMeshFound() const { return m_NoMeshFound; }
    // The errors the last load collected ("Premature end of file..." lines).
    const std::string& GetLoadErrors() const { return m_LoadErrors; }
    // The wire node records the last load dropped for what they lacked or held.
    int GetDroppedNodeRecords() const { return m_DroppedNodeRecords; }

    // A part of the design, ended with its nets: the observers, which are the program's, are dropped;
    // the routed wires of the design go, then the nets with their labels.
    static constexpr vemo::DesignRank kDesignRank = vemo::DesignRank::Wires;
    void EndDesignObjects();

private:
    void holdNodeValues(GenericVariableCollection& v, const std::vector<std::string>& block, int firstLine);
    // A section without its start line (searched for from from): its net is told dropped, and pos moves
    // past its end line.
    bool dropSectionWithoutStart(const std::vector<std::string>& lines, int& pos, int from,
                                 const kw::RecordSpan& span);
    // Every net whose record a damaged section holds is told dropped, the first for why.
    void tellNetsDropped(const std::vector<std::string>& lines, const kw::RecordSpan& span,
                         const std::string& why);
    void moveReachable(Drawable* from, CompoundWire* removedWire, int i, int n);
    void resetLabel(MeshEntry& e);
    void setUpNewLabel(MeshEntry& e);
    // The entry's label, made when it has none and kept in the name index.
    void attachLabel(int i);
    void setFree(int i, bool free);
    void addMember(int i, int id, int type);
    void forgetMember(int i, int id);
    void forgetAllMembers(int i);
    void forgetEveryMesh();
    COLORREF preferenceColor() const;

    // The meshes by their label's text, and the lowest number k for which "n<k>" may be free: every
    // lower one names a used mesh. Kept by the labels' text observers, which hold it weakly.
    struct NameIndex
    {
        std::unordered_map<std::string, std::vector<int>> meshesOfText;
        int firstFreeNumber = 1;
        void moved(int mesh, const std::string& from, const std::string& to);
    };

    std::vector<std::unique_ptr<MeshEntry>> m_Meshes;
    std::shared_ptr<NameIndex> m_Names = std::make_shared<NameIndex>();
    // The free entries, and the meshes whose member lists hold an id (once per time it is held).
    std::set<int> m_FreeEntries;
    std::unordered_map<int, std::vector<int>> m_MeshesOfMember;
    bool m_SuspendDriverUpdates = false;
    bool m_NoMeshFound = false;
    bool m_DiscardWiresOnPrune = false;
    // The design-file index of the section being read (its errors name design-file lines).
    int m_SectionStart = 0;
    // The first line after the mesh sections read so far in this load.
    int m_NextSectionLine = 0;
    std::list<MeshObserver*> m_Observers;
    int m_CorruptedWireCount = 0;
    std::string m_LoadErrors;
    int m_DroppedNodeRecords = 0;
};

// The validator of every mesh label.
bool ValidateMeshNameCallback(const std::string& text, int mesh);

namespace vemo::wiring {

// The program's mesh manager, made on first use.
inline WireMeshManager* meshes()
{
    return Singleton<WireMeshManager>::Instance();
}

// The manager's driver updates held back for the object's lifetime, then set as they were.
struct SuspendUpdates
{
    WireMeshManager* m;
    bool old;
    explicit SuspendUpdates(WireMeshManager* mm = meshes()) : m(mm), old(mm->SetSuspendDriverUpdates(true)) {}
    ~SuspendUpdates() { m->SetSuspendDriverUpdates(old); }
};

} // namespace vemo::wiring
