#pragma once
// The registries of the design elements' objects: CamObjectRegistry makes one object per CAM and IO
// cell (with the caches of what is made below it), MeshObjectRegistry one per wire mesh in use.
#include "cam/CAMManager.h"
#include "wiring/WireMeshManager.h"

#include <QString>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Contact;
class Dialog_Radio;

namespace vemo::automation::model {

class AutomationModule;
struct Object;

// The object of one CAM or IO cell and the caches of what was made below it, by name.
struct CamRecord
{
    CAMg* cam = nullptr;
    bool ioCell = false;
    QString path;
    quint64 next = 1;
    std::map<std::string, QString> parameters, options, contacts;
    std::map<std::string, std::map<std::string, QString>> choices; // option name -> choice text -> path
};

// Process-wide: the CAM manager keeps its observers to the end of the program. It serves the module
// attached to it and forgets every record when the module goes.
class CamObjectRegistry : public CamObserver
{
public:
    static CamObjectRegistry& Instance();

    void Attach(AutomationModule* module);

    void CAMAdded(CAMg* cam) override;
    void CAMRemoved(CAMg* cam) override;
    void AllCAMsRemoved() override;

    CamRecord* Find(const CAMg* cam) const;
    QString PathOf(const CAMg* cam) const;
    std::vector<CamRecord*> CamsOf(const chip* c) const;
    std::vector<CamRecord*> CellsOf(const chip* c) const;
    CamRecord* FindByChipAndName(const chip* c, const std::string& name) const;
    // The CAM's parent: its chip as the chip collection finds it, else the workspace.
    QString ParentOf(CAMg* cam) const;
    // The CAM the last addition made (the CAM collection's Add reads it).
    CAMg* LastAdded() const { return lastAdded_; }
    void ForgetLastAdded() { lastAdded_ = nullptr; }

    // The collections below a CAM, refreshed from the CAM; names filled when asked.
    std::vector<QString> Parameters(CamRecord& r, std::vector<QString>* names = nullptr);
    std::vector<QString> Options(CamRecord& r, std::vector<QString>* names = nullptr);
    std::vector<QString> Choices(CamRecord& r, const Object& choices, std::vector<QString>* names = nullptr);
    std::vector<QString> Contacts(CamRecord& r, std::vector<QString>* names = nullptr);
    QString ContactPath(CamRecord& r, const std::string& name);

private:
    CamObjectRegistry() = default;
    void cutOff(const CamRecord& r);

    AutomationModule* module_ = nullptr;
    quint64 nextCam_ = 1;
    quint64 nextCell_ = 1;
    using Records = std::list<std::unique_ptr<CamRecord>>;
    Records cams_, cells_;
    std::unordered_map<const CAMg*, Records::iterator> byCam_; // the records of cams_ and cells_
    std::unique_ptr<CamRecord> pending_; // the last removed CAM's object, cut off
    CAMg* lastAdded_ = nullptr;
};

class MeshObjectRegistry : public MeshObserver
{
public:
    explicit MeshObjectRegistry(AutomationModule& module) : module_(module) {}

    void OnMeshUsed(int mesh) override;
    void OnMeshCleared(int mesh) override;
    void OnAllMeshesCleared() override;

    // The path of the mesh's object, "/" when it has none.
    QString PathOf(int mesh) const;
    // The contacts of the mesh that have objects, with their names when asked.
    std::vector<QString> ContactsOf(int mesh, std::vector<QString>* names = nullptr);

private:
    AutomationModule& module_;
    quint64 nextMesh_ = 1;
    std::map<int, QString> meshes_;
};

// A CAM makes its contacts when it is first drawn; a hidden window draws nothing.
::Contact* FindContact(CAMg* cam, const std::string& name);
// The names of the CAM's dialog values (its parameters) and the radio item of an option.
std::vector<std::string> DialogValueNames(const CAMg* cam);
const Dialog_Radio* FindRadio(const CAMg* cam, const std::string& option);

} // namespace vemo::automation::model
