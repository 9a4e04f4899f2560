#pragma once
// The automation module on the session bus: the paths of the model and what each stands for, the
// callers' holds and the lock count with its shutdown rule, the names it owns, and the answer to
// every call (introspection, properties, members), handed to the object of the path's kind.
#include "automation/model/Libraries.h"
#include "automation/model/Model.h"
#include "automation/model/Registries.h"

#include <QDBusVirtualObject>

#include <map>
#include <memory>
#include <set>
#include <unordered_map>

class QDBusServiceWatcher;
class QTimer;

namespace vemo::automation::model {

class AutomationModule : public QDBusVirtualObject
{
public:
    AutomationModule();
    ~AutomationModule() override;

    bool Serve(bool automated);
    // Module stop: the names first, then every object.
    void DisconnectAll();

    void Lock() { ++lockCount_; }
    void Unlock();
    int LockCount() const { return lockCount_; }
    // The external lock while the main window shows.
    void SetShown(bool shown);

    // An answer to a call, for the bus and for callers inside the program.
    QDBusMessage Answer(const QDBusMessage& message);
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // ---- for the objects of the model

    std::map<QString, Object>& Objects() { return objects_; }
    // A path handed to the caller: one hold of the caller; repeats add none.
    QDBusObjectPath Hand(const QString& path);
    bool IsHeld(const QString& path) const { return holds_.count(path) != 0; }
    // The object at path and every one below it go, with their holds; only those are looked at.
    void DropTree(const QString& path);
    void AddFixed(Kind k, const char* sub);
    QString PathOf(Kind k) const;
    // The chip's object, "/" when it has none; kept by the chip collection as it makes and drops them.
    QString PathOfChip(const chip* c) const;
    void SetChipPath(const chip* c, const QString& path) { chipPaths_[c] = path; }
    void ForgetChip(const chip* c) { chipPaths_.erase(c); }
    void ForgetAllChips() { chipPaths_.clear(); }
    // The entries of the object map looked at by the walks over it, since the module started.
    quint64 Visited() const { return visited_; }
    // A chip's object as the chip collection finds it: the first chip of that name.
    QString ChipByName(const chip* c) const;
    // A new enumerator over the paths.
    QString NewEnum(std::vector<QString> items, size_t position = 0);
    // Another object named by a bus name and a path: this model's own, or another process's.
    bool PeerHas(const QString& service, const QString& path, const char* iface);
    bool PeerGet(const QString& service, const QString& path, const char* iface, const char* name,
                 QVariant& out);

    ModelObject& Of(Kind k) { return *kinds_.at(k); }
    CamLibraryList& Libraries()
    {
        ReadLibraries();
        return libraries_;
    }
    // The library folders are read once, when the first call comes (not at the module's start).
    void ReadLibraries();
    CamObjectRegistry& Cams() { return cams_; }
    MeshObjectRegistry& Meshes() { return meshes_; }

private:
    void release(const QString& path, const QString& caller);
    void releaseAll(const QString& path);
    void callerGone(const QString& name);
    bool isSelf(const QString& service) const;
    QString introspection(const QString& path) const;
    QDBusMessage answerMember(const QDBusMessage& message, Object& o);
    QDBusMessage answerProperties(const QDBusMessage& message, Object& o);
    QDBusMessage answerRoot(const QDBusMessage& message);

    QDBusServiceWatcher* watcher_;
    QTimer* quiet_;
    std::map<QString, Object> objects_;
    std::map<QString, std::set<QString>> holds_;
    std::unordered_map<const chip*, QString> chipPaths_;
    std::map<Kind, std::unique_ptr<ModelObject>> kinds_;
    CamLibraryList libraries_;
    CamObjectRegistry& cams_;
    MeshObjectRegistry meshes_;
    QString caller_;
    int lockCount_ = 0;
    bool externalLock_ = false;
    bool served_ = false;
    bool singleUse_ = false;
    bool released_ = false;
    bool librariesRead_ = false;
    quint64 nextEnum_ = 1;
    mutable quint64 visited_ = 0;
};

// The kinds of each family, made for a module (one function per family's file).
void AddApplicationKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds);
void AddChipKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds);
void AddCamKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds);
void AddCamSettingKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds);
void AddContactKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds);
void AddIOCellKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds);
void AddWireMeshKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds);
void AddLibraryKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds);
void AddEnumeratorKind(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds);

} // namespace vemo::automation::model
