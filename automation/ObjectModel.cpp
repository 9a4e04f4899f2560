#include "automation/ObjectModel.h"

#include "app/MainFrame.h"
#include "app/ObjectPlacement.h"
#include "app/VEMOApp.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/CamFileInfo.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "config/ChipConfigData.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/UniqueNames.h"
#include "platform/Cp1252.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vemo::automation {

namespace {

const QString kPrefix = QStringLiteral("QuorlexDesigner2.");
const QString kUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kNotSupported = QStringLiteral("org.freedesktop.DBus.Error.NotSupported");
const QString kTypeMismatch = QStringLiteral("QuorlexDesigner2.Error.TypeMismatch");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

enum class Kind {
    Application,
    Workspace,
    Chips,
    Document,
    CamLibraries,
    Chip,
    Enum,
    CamLibrary,
    CamTypes,
    CamType
};

const char* interfaceOf(Kind k)
{
    switch (k) {
    case Kind::Application:
        return "IApplication";
    case Kind::Workspace:
        return "IWorkspace";
    case Kind::Chips:
        return "IChips";
    case Kind::Document:
        return "IDocument";
    case Kind::CamLibraries:
        return "ICamLibraries";
    case Kind::Chip:
        return "IChip";
    case Kind::Enum:
        return "IEnumVARIANT";
    case Kind::CamLibrary:
        return "ICamLibrary";
    case Kind::CamTypes:
        return "ICamTypes";
    case Kind::CamType:
        return "ICamType";
    }
    return "";
}

// A failure of a member: the error name and its text.
struct Failure
{
    QString name;
    QString text;
};

struct Object
{
    Kind kind;
    chip* c = nullptr;
    std::vector<QString> items; // an enumerator's element paths
    size_t position = 0;
    int library = -1; // a library, its CAM types or one of them
    int type = -1;
};

struct CamTypeEntry
{
    QString title;
    QString path;
    CamFileInfo info;
    bool loaded = false;
};

struct LibraryEntry
{
    QString name;
    QString path;
    QString typesPath;
    std::vector<CamTypeEntry> types;
};

// The entries of a folder, sorted byte-wise.
QStringList sortedEntries(const QString& folder, QDir::Filters filters, const QStringList& patterns = {})
{
    QStringList names = QDir(folder).entryList(patterns, filters | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return names;
}

CMainFrame* frame()
{
    CVEMOApp* app = GetVEMOApp();
    return app ? app->GetMainFrame() : nullptr;
}

bool dialogActive()
{
    return QApplication::activeModalWidget() != nullptr;
}

QString toText(const std::string& s)
{
    return vemo::fromCp1252(s);
}

std::string fromText(const QVariant& v)
{
    return vemo::toCp1252(v.toString());
}

// A variant argument: by-reference (a variant in a variant) is taken as a number.
QVariant unwrap(const QVariant& v, bool& byReference)
{
    byReference = false;
    QVariant value = v;
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
        byReference = true;
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

bool isOmitted(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = qvariant_cast<QDBusArgument>(v);
        return arg.currentType() == QDBusArgument::ArrayType;
    }
    return v.userType() == QMetaType::QVariantList && v.toList().isEmpty();
}

// The restored rectangle; while maximized or minimized a set rectangle waits for the restore.
QRect pendingRect;

QRect restoreRect()
{
    CMainFrame* fr = frame();
    if (!fr)
        return {};
    if ((fr->isMaximized() || fr->isMinimized()) && pendingRect.isValid())
        return pendingRect;
    const QRect r = fr->normalGeometry();
    return r.isValid() ? r : fr->geometry();
}

void setRestoreRect(const QRect& r)
{
    CMainFrame* fr = frame();
    if (!fr)
        return;
    if (fr->isMaximized() || fr->isMinimized())
        pendingRect = r;
    else
        fr->setGeometry(r);
}

void showState(int state)
{
    CMainFrame* fr = frame();
    if (!fr)
        return;
    if (state == 1) {
        fr->setAttribute(Qt::WA_ShowWithoutActivating);
        fr->showMaximized();
    } else if (state == 2) {
        fr->setAttribute(Qt::WA_ShowWithoutActivating);
        fr->showMinimized();
    } else {
        fr->setAttribute(Qt::WA_ShowWithoutActivating);
        fr->showNormal();
        if (pendingRect.isValid())
            fr->setGeometry(pendingRect);
        pendingRect = QRect();
    }
    fr->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

// The standard conversion of a variant to a number; false when it has none.
bool toNumber(const QVariant& v, double& out)
{
    bool ok = false;
    switch (v.userType()) {
    case QMetaType::Bool:
        out = v.toBool() ? -1.0 : 0.0;
        return true;
    case QMetaType::QString:
        out = v.toString().trimmed().toDouble(&ok);
        return ok;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        out = v.toDouble(&ok);
        return ok;
    default:
        return false;
    }
}

bool absent(const QVariant& arg)
{
    if (isOmitted(arg))
        return true;
    bool byRef = false;
    const QVariant v = unwrap(arg, byRef);
    return isOmitted(v) || (v.userType() == QMetaType::QString && v.toString().isEmpty());
}

CVEMOView* view()
{
    CMainFrame* fr = frame();
    return fr ? fr->GetView() : nullptr;
}

void redrawNow()
{
    if (CMainFrame* fr = frame())
        fr->repaint();
}

class Model;
Model* theModel = nullptr;

class Model : public QDBusVirtualObject, public ChipObserver
{
public:
    Model() : watcher_(new QDBusServiceWatcher(this)), quiet_(new QTimer(this))
    {
        quiet_->setSingleShot(true);
        quiet_->setInterval(1000);
        connect(quiet_, &QTimer::timeout, this, [this] {
            if (lockCount_ == 0)
                if (CVEMOApp* app = GetVEMOApp())
                    app->PostCloseRequest(0);
        });
        watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &Model::callerGone);
        fixed(Kind::Application, "/Application");
        fixed(Kind::Workspace, "/Application/Workspace");
        fixed(Kind::Chips, "/Application/Workspace/Chips");
        fixed(Kind::Document, "/Application/Document");
        fixed(Kind::CamLibraries, "/Application/CamLibraries");
        readLibraries();
        Singleton<ChipManager>::Instance()->AddObserver(this);
        for (chip* c : Singleton<ChipManager>::Instance()->GetChips())
            OnChipAdded(c);
    }

    ~Model() override
    {
        if (Singleton<ChipManager>::Exists())
            Singleton<ChipManager>::Instance()->RemoveObserver(this);
    }

    bool Serve(bool automated)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        watcher_->setConnection(bus);
        if (!bus.registerVirtualObject(QString::fromLatin1(kModelRoot), this, QDBusConnection::SubPath))
            return false;
        served_ = true;
        bus.interface()->registerService(QString::fromLatin1(kRunningObjectName),
                                         QDBusConnectionInterface::QueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
        if (automated)
            bus.interface()->registerService(QString::fromLatin1(kApplicationName),
                                             QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        singleUse_ = automated;
        return true;
    }

    // Module stop: the names first, then every object in the order of the application's disconnect.
    void DisconnectAll()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (served_) {
            bus.interface()->unregisterService(QString::fromLatin1(kRunningObjectName));
            if (singleUse_ && !released_)
                bus.interface()->unregisterService(QString::fromLatin1(kApplicationName));
            bus.unregisterObject(QString::fromLatin1(kModelRoot), QDBusConnection::UnregisterTree);
        }
        served_ = false;
        objects_.clear();
        holds_.clear();
    }

    void Lock() { ++lockCount_; }
    void Unlock()
    {
        if (--lockCount_ == 0)
            quiet_->start();
    }
    int LockCount() const { return lockCount_; }

    void SetShown(bool shown)
    {
        // A minimized window still shows: only a real hide gives up the lock.
        if (CMainFrame* fr = frame())
            shown = fr->isVisible();
        if (shown == externalLock_)
            return;
        externalLock_ = shown;
        if (shown)
            Lock();
        else
            Unlock();
    }

    // ChipObserver: a wrapper for each chip, whoever makes it.
    void OnChipAdded(chip* c) override
    {
        const QString path = QStringLiteral("%1/Chip/%2").arg(kModelRoot).arg(nextChip_++);
        objects_[path] = Object{Kind::Chip, c};
    }
    void OnChipRemoved(chip* c) override
    {
        drop([c](const Object& o) { return o.c == c; });
    }
    void OnAllChipsRemoved() override
    {
        drop([](const Object& o) { return o.kind == Kind::Chip; });
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    // The libraries and their CAM types, read once.
    void readLibraries()
    {
        const QString root = QString::fromStdString(GetLibrariesFolder());
        int n = 0, t = 0;
        for (const QString& lib : sortedEntries(root, QDir::Dirs)) {
            LibraryEntry entry;
            entry.name = lib;
            entry.path = QStringLiteral("%1/CamLibrary/%2").arg(kModelRoot).arg(++n);
            entry.typesPath = entry.path + QStringLiteral("/CamTypes");
            Object lo{Kind::CamLibrary};
            lo.library = int(libraries_.size());
            objects_[entry.path] = lo;
            Object to{Kind::CamTypes};
            to.library = lo.library;
            objects_[entry.typesPath] = to;
            for (const QString& file : sortedEntries(root + lib, QDir::Files, {QStringLiteral("*.cam")})) {
                CamTypeEntry type;
                type.title = QFileInfo(file).completeBaseName();
                type.path = QStringLiteral("%1/CamType/%2").arg(kModelRoot).arg(++t);
                type.loaded = type.info.Load(vemo::toCp1252(type.title), vemo::toCp1252(lib));
                Object o{Kind::CamType};
                o.library = lo.library;
                o.type = int(entry.types.size());
                objects_[type.path] = o;
                entry.types.push_back(std::move(type));
            }
            libraries_.push_back(std::move(entry));
        }
    }

    template <class P> void drop(P pred)
    {
        for (auto it = objects_.begin(); it != objects_.end();) {
            if (pred(it->second)) {
                releaseAll(it->first);
                it = objects_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void fixed(Kind k, const char* sub)
    {
        objects_[QString::fromLatin1(kModelRoot) + QString::fromLatin1(sub)] = Object{k};
    }

    QString pathOf(Kind k) const
    {
        for (const auto& [path, o] : objects_)
            if (o.kind == k)
                return path;
        return QStringLiteral("/");
    }

    QString pathOfChip(const chip* c) const
    {
        for (const auto& [path, o] : objects_)
            if (o.kind == Kind::Chip && o.c == c)
                return path;
        return QStringLiteral("/");
    }

    // A returned path is one hold of the caller; repeats add none.
    QDBusObjectPath hand(const QString& path)
    {
        if (path != QLatin1String("/") && !caller_.isEmpty() && holds_[path].insert(caller_).second) {
            Lock();
            watcher_->addWatchedService(caller_);
        }
        return QDBusObjectPath(path);
    }

    void release(const QString& path, const QString& caller)
    {
        auto it = holds_.find(path);
        if (it != holds_.end() && it->second.erase(caller)) {
            if (it->second.empty())
                holds_.erase(it);
            Unlock();
        }
    }

    void releaseAll(const QString& path)
    {
        auto it = holds_.find(path);
        if (it == holds_.end())
            return;
        const size_t n = it->second.size();
        holds_.erase(it);
        for (size_t i = 0; i < n; ++i)
            Unlock();
    }

    void callerGone(const QString& name)
    {
        watcher_->removeWatchedService(name);
        std::vector<QString> paths;
        for (const auto& [path, callers] : holds_)
            if (callers.count(name))
                paths.push_back(path);
        for (const QString& p : paths)
            release(p, name);
        for (auto it = objects_.begin(); it != objects_.end();)
            it = (it->second.kind == Kind::Enum && !holds_.count(it->first)) ? objects_.erase(it) : ++it;
    }

    QString newEnum(std::vector<QString> items, size_t position = 0)
    {
        const QString path = QStringLiteral("%1/Enum/%2").arg(kModelRoot).arg(nextEnum_++);
        Object o{Kind::Enum};
        o.items = std::move(items);
        o.position = position;
        objects_[path] = o;
        return path;
    }

    std::vector<chip*> chips() const { return Singleton<ChipManager>::Instance()->GetChips(); }

    // Members: get and put of properties as "Name" with put set, methods by name.
    bool get(Object& o, const QString& name, QVariant& out, Failure& f);
    bool put(Object& o, const QString& name, const QVariant& value, Failure& f);
    bool call(Object& o, const QString& path, const QString& name, const QVariantList& args,
              QVariantList& out, Failure& f);

    bool fail(Failure& f, Kind k, const QString& text)
    {
        f = {kPrefix + QString::fromLatin1(interfaceOf(k)) + QStringLiteral(".Error"), text};
        return false;
    }

    bool addChip(const QVariantList& args, QVariantList& out, Failure& f);
    bool clockFrequency(chip& c, const QVariant& type, double& out, Failure& f);
    bool clockDivider(chip& c, const QVariant& type, int& out, Failure& f);
    bool setClockFrequency(chip& c, const QVariant& type, double value, Failure& f);
    bool setClockDivider(chip& c, const QVariant& type, int value, Failure& f);
    void clockChanged(chip& c);

    bool item(const std::vector<QString>& paths, const std::vector<QString>& names, const QVariant& arg,
              Kind k, const QString& notFound, QVariant& out, Failure& f);

    QDBusServiceWatcher* watcher_;
    QTimer* quiet_;
    std::map<QString, Object> objects_;
    std::vector<LibraryEntry> libraries_;
    std::map<QString, std::set<QString>> holds_;
    QString caller_;
    int lockCount_ = 0;
    bool externalLock_ = false;
    bool served_ = false;
    bool singleUse_ = false;
    bool released_ = false;
    quint64 nextChip_ = 1;
    quint64 nextEnum_ = 1;
};

bool Model::item(const std::vector<QString>& paths, const std::vector<QString>& names, const QVariant& arg,
                 Kind k, const QString& notFound, QVariant& out, Failure& f)
{
    bool byRef = false;
    const QVariant v = unwrap(arg, byRef);
    if (!byRef && v.userType() == QMetaType::QString) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == v.toString()) {
                out = QVariant::fromValue(hand(paths[i]));
                return true;
            }
        return fail(f, k, notFound + v.toString());
    }
    bool ok = false;
    qlonglong n = 0;
    switch (v.userType()) {
    case QMetaType::Bool:
        n = v.toBool() ? -1 : 0;
        ok = true;
        break;
    case QMetaType::Double: {
        const double d = v.toDouble();
        ok = d >= -2147483648.5 && d < 2147483647.5;
        n = qRound64(d);
        break;
    }
    case QMetaType::QString:
        n = v.toString().trimmed().toLongLong(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        n = v.toLongLong(&ok);
        break;
    default:
        break;
    }
    if (!ok || n < INT32_MIN || n > INT32_MAX) {
        f = {kTypeMismatch, QStringLiteral("Type Mismatch")};
        return false;
    }
    if (n < 0 || n >= qlonglong(paths.size()))
        return fail(f, k, QStringLiteral("The requested member of the collection does not exist."));
    out = QVariant::fromValue(hand(paths[size_t(n)]));
    return true;
}

bool Model::addChip(const QVariantList& args, QVariantList& out, Failure& f)
{
    const Kind k = Kind::Chips;
    if (dialogActive())
        return fail(f, k, QStringLiteral("You cannot add a chip because a dialog is active."));
    const int type = args[0].toInt();
    if (type < 0 || type > 3)
        return fail(f, k, QStringLiteral("Invalid Parameter: ChipType"));
    std::string chipName;
    const bool named = !absent(args[1]);
    if (named) {
        const QVariant v = qvariant_cast<QDBusVariant>(args[1]).variant();
        if (v.userType() != QMetaType::QString)
            return fail(f, k, QStringLiteral("Type Mismatch: name"));
        chipName = fromText(v);
        if (!IsChipNameValid(chipName, -1))
            return fail(
                f, k,
                QStringLiteral("Invalid name, or already a chip with the name \"%1\"").arg(v.toString()));
    }
    const bool hasX = !absent(args[2]), hasY = !absent(args[3]);
    if (hasX != hasY)
        return fail(f, k, QStringLiteral("Either both or neither of posX and posY must be specified."));
    double x = 0, y = 0;
    bool byRef = false;
    if (hasX && !toNumber(unwrap(args[2], byRef), x)) {
        f = {kTypeMismatch, QStringLiteral("Type Mismatch: posX")};
        return false;
    }
    if (hasY && !toNumber(unwrap(args[3], byRef), y)) {
        f = {kTypeMismatch, QStringLiteral("Type Mismatch: posY")};
        return false;
    }
    CVEMOView* v = view();
    if (!v)
        return fail(f, k, QStringLiteral("No available space for chip placement."));
    chip* c = nullptr;
    try {
        if (!hasX) {
            c = v->InsertChip(type, false);
        } else {
            x += 2.0;
            y += 3.0;
            c = v->CreateChip(type, -100.0, -100.0);
        }
    } catch (const std::string& text) {
        return fail(f, k, toText(text));
    }
    if (!c)
        return fail(f, k, QStringLiteral("No available space for chip placement."));
    if (named)
        c->SetChipName(chipName);
    if (hasX) {
        double closest = 0;
        const bool findClosest =
            !absent(args[4]) && toNumber(unwrap(args[4], byRef), closest) && closest != 0;
        try {
            ChipPlacement placement(c);
            placement.PlaceAt(x, y, findClosest);
        } catch (const std::string& text) {
            Singleton<ChipManager>::Instance()->DeleteChip(c);
            redrawNow();
            return fail(f, k, toText(text));
        }
    }
    out << QVariant::fromValue(hand(pathOfChip(c)));
    return true;
}

// The clock type argument: 0 to 6, anything else (or no number) gives -1.
int clockType(const QVariant& arg)
{
    bool byRef = false;
    double d = 0;
    if (!toNumber(unwrap(arg, byRef), d) || d != std::floor(d) || d < 0 || d > 6)
        return -1;
    return int(d);
}

bool Model::clockFrequency(chip& c, const QVariant& type, double& out, Failure& f)
{
    const double system = c.masterClock / c.GetSystemDivisor();
    switch (clockType(type)) {
    case 0:
        out = c.masterClock;
        return true;
    case 1:
        out = c.masterClock / c.GetChopperDivisor();
        return true;
    case 2:
        out = system;
        return true;
    case 3:
    case 4:
    case 5:
    case 6:
        out = system / c.GetClockDivisor(clockType(type) - 3);
        return true;
    default:
        return fail(f, Kind::Chip, QStringLiteral("Invalid Parameter: clockType"));
    }
}

bool Model::clockDivider(chip& c, const QVariant& type, int& out, Failure& f)
{
    switch (clockType(type)) {
    case 0:
        return fail(f, Kind::Chip, QStringLiteral("MasterClock does not have a divider."));
    case 1:
        out = int(c.GetChopperDivisor());
        return true;
    case 2:
        out = int(c.GetSystemDivisor());
        return true;
    case 3:
    case 4:
    case 5:
    case 6:
        out = int(c.GetClockDivisor(clockType(type) - 3));
        return true;
    default:
        return fail(f, Kind::Chip, QStringLiteral("Invalid Parameter: clockType"));
    }
}

void Model::clockChanged(chip& c)
{
    if (CMainFrame* fr = frame())
        fr->GetDocument().SetModifiedFlag(true);
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetOwner() == &c)
            (*it)->UpdateDesignRuleStatus();
}

bool Model::setClockFrequency(chip& c, const QVariant& type, double value, Failure& f)
{
    if (dialogActive())
        return fail(f, Kind::Chip,
                    QStringLiteral("You cannot set a clock frequency because a dialog is active."));
    const int t = clockType(type);
    if (t == 0) {
        if (!(value >= 0.001 && value <= 40000.0))
            return fail(f, Kind::Chip,
                        QStringLiteral("MasterClock frequency must be between 0.001 and 40000.0 kHz."));
        c.masterClock = value;
        c.systemClock = value / c.GetSystemDivisor();
        c.chopperClock = value / c.GetChopperDivisor();
        clockChanged(c);
        return true;
    }
    if (t < 0)
        return fail(f, Kind::Chip, QStringLiteral("Invalid Parameter: clockType"));
    const double divider = t <= 2 ? c.masterClock / value : (c.masterClock / c.GetSystemDivisor()) / value;
    if (divider != std::floor(divider) || !(std::fabs(divider) < 2147483647.0))
        return fail(f, Kind::Chip, QStringLiteral("Frequency is unrealizable."));
    return setClockDivider(c, type, int(divider), f);
}

bool Model::setClockDivider(chip& c, const QVariant& type, int value, Failure& f)
{
    if (dialogActive())
        return fail(f, Kind::Chip,
                    QStringLiteral("You cannot set a clock divider because a dialog is active."));
    const int t = clockType(type);
    if (t == 0)
        return fail(f, Kind::Chip, QStringLiteral("MasterClock does not have a divider."));
    if (t == 1) {
        if (c.FindChopperDivisorIndex(value) == -1)
            return fail(f, Kind::Chip, QStringLiteral("Invalid clock divider."));
        c.SetChopperDivisor(value);
        c.chopperClock = c.masterClock / value;
        clockChanged(c);
        return true;
    }
    if (!(value == 1 || (value >= 2 && value <= 510 && value % 2 == 0)))
        return fail(f, Kind::Chip, QStringLiteral("Invalid clock divider."));
    if (t == 2) {
        c.SetSystemDivisor(value);
        c.systemClock = c.masterClock / value;
    } else if (t >= 3) {
        c.SetClockDivisor(t - 3, value);
    } else {
        return fail(f, Kind::Chip, QStringLiteral("Invalid Parameter: clockType"));
    }
    clockChanged(c);
    return true;
}

bool Model::get(Object& o, const QString& name, QVariant& out, Failure& f)
{
    CMainFrame* fr = frame();
    const auto obj = [&](Kind k) {
        out = QVariant::fromValue(hand(pathOf(k)));
        return true;
    };
    if (name == QLatin1String("Application"))
        return obj(Kind::Application);
    switch (o.kind) {
    case Kind::Application: {
        if (name == QLatin1String("Parent"))
            return obj(Kind::Application);
        if (name == QLatin1String("Workspace"))
            return obj(Kind::Workspace);
        if (name == QLatin1String("Document"))
            return obj(Kind::Document);
        if (name == QLatin1String("CamLibraries"))
            return obj(Kind::CamLibraries);
        if (name == QLatin1String("Visible")) {
            out = GetVEMOApp() && GetVEMOApp()->IsMainWindowVisible();
            return true;
        }
        if (name == QLatin1String("Caption")) {
            out = fr ? toText(fr->GetDocument().GetTitle()) : QString();
            return true;
        }
        const QRect r = restoreRect();
        if (name == QLatin1String("Top")) {
            out = r.top();
            return true;
        }
        if (name == QLatin1String("Left")) {
            out = r.left();
            return true;
        }
        if (name == QLatin1String("Height")) {
            out = r.height();
            return true;
        }
        if (name == QLatin1String("Width")) {
            out = r.width();
            return true;
        }
        if (name == QLatin1String("Name")) {
            out = QStringLiteral("QuorlexDesigner2");
            return true;
        }
        if (name == QLatin1String("StatusBar")) {
            GrafUtil* g = fr && fr->GetView() ? fr->GetView()->GetGrafUtil() : nullptr;
            out = g ? toText(g->GetStatusBarText()) : QString();
            return true;
        }
        if (name == QLatin1String("WindowState")) {
            out = !fr ? 0 : fr->isMaximized() ? 1 : fr->isMinimized() ? 2 : 0;
            return true;
        }
        if (name == QLatin1String("Path")) {
            std::string p = GetProgramFolder();
            if (!p.empty())
                p.pop_back();
            out = toText(p);
            return true;
        }
        if (name == QLatin1String("FullName")) {
            out = QCoreApplication::applicationFilePath();
            return true;
        }
        break;
    }
    case Kind::Document: {
        if (name == QLatin1String("Parent"))
            return obj(Kind::Application);
        if (!fr)
            break;
        CVEMODoc& doc = fr->GetDocument();
        const std::string path = doc.GetPathName();
        const size_t slash = path.rfind('/');
        if (name == QLatin1String("Name")) {
            out = toText(slash == std::string::npos ? doc.GetTitle() : path.substr(slash + 1));
            return true;
        }
        if (name == QLatin1String("ReadOnly")) {
            const QFileInfo fi(QString::fromStdString(path));
            out = slash != std::string::npos && fi.exists() &&
                  !(fi.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
            return true;
        }
        if (name == QLatin1String("Saved")) {
            out = !doc.IsModified();
            return true;
        }
        if (name == QLatin1String("FullName")) {
            out = toText(path);
            return true;
        }
        if (name == QLatin1String("Path")) {
            out = toText(slash == std::string::npos ? path : path.substr(0, slash));
            return true;
        }
        break;
    }
    case Kind::Workspace:
        if (name == QLatin1String("Parent"))
            return obj(Kind::Application);
        if (name == QLatin1String("Chips"))
            return obj(Kind::Chips);
        if (name == QLatin1String("Cams")) {
            f = {kNotSupported, QStringLiteral("Cams is not available yet.")};
            return false;
        }
        break;
    case Kind::Chips:
        if (name == QLatin1String("Parent"))
            return obj(Kind::Workspace);
        if (name == QLatin1String("Count")) {
            out = int(chips().size());
            return true;
        }
        if (name == QLatin1String("_NewEnum")) {
            std::vector<QString> paths;
            for (chip* c : chips())
                paths.push_back(pathOfChip(c));
            out = QVariant::fromValue(hand(newEnum(paths)));
            return true;
        }
        break;
    case Kind::CamLibraries:
        if (name == QLatin1String("Parent"))
            return obj(Kind::Application);
        if (name == QLatin1String("Count")) {
            out = int(libraries_.size());
            return true;
        }
        if (name == QLatin1String("_NewEnum")) {
            std::vector<QString> paths;
            for (const LibraryEntry& l : libraries_)
                paths.push_back(l.path);
            out = QVariant::fromValue(hand(newEnum(paths)));
            return true;
        }
        break;
    case Kind::CamLibrary: {
        const LibraryEntry& l = libraries_[size_t(o.library)];
        if (name == QLatin1String("Parent"))
            return obj(Kind::Application);
        if (name == QLatin1String("Name")) {
            out = l.name;
            return true;
        }
        if (name == QLatin1String("CamTypes")) {
            out = QVariant::fromValue(hand(l.typesPath));
            return true;
        }
        break;
    }
    case Kind::CamTypes: {
        const LibraryEntry& l = libraries_[size_t(o.library)];
        if (name == QLatin1String("Parent")) {
            out = QVariant::fromValue(hand(l.path));
            return true;
        }
        if (name == QLatin1String("Count")) {
            out = int(l.types.size());
            return true;
        }
        if (name == QLatin1String("_NewEnum")) {
            std::vector<QString> paths;
            for (const CamTypeEntry& t : l.types)
                paths.push_back(t.path);
            out = QVariant::fromValue(hand(newEnum(paths)));
            return true;
        }
        break;
    }
    case Kind::CamType: {
        const LibraryEntry& l = libraries_[size_t(o.library)];
        const CamTypeEntry& t = l.types[size_t(o.type)];
        if (name == QLatin1String("Parent") || name == QLatin1String("Library")) {
            out = QVariant::fromValue(hand(l.path));
            return true;
        }
        const bool facts = name == QLatin1String("Name") || name == QLatin1String("Description") ||
                           name == QLatin1String("Version") || name == QLatin1String("Approved");
        if (facts && !t.loaded)
            return fail(f, o.kind, QStringLiteral("Could not initialize CAM type."));
        if (name == QLatin1String("Name")) {
            out = toText(t.info.GetCamName());
            return true;
        }
        if (name == QLatin1String("Description")) {
            out = toText(t.info.GetModuleName());
            return true;
        }
        if (name == QLatin1String("Version")) {
            out = toText(t.info.GetModuleVersion());
            return true;
        }
        if (name == QLatin1String("Approved")) {
            out = t.info.IsApproved();
            return true;
        }
        break;
    }
    case Kind::Chip:
        if (name == QLatin1String("Parent"))
            return obj(Kind::Workspace);
        if (name == QLatin1String("Name")) {
            out = toText(o.c->GetChipName());
            return true;
        }
        if (name == QLatin1String("ChipType")) {
            out = o.c->GetChipType();
            return true;
        }
        if (name == QLatin1String("DeviceID")) {
            out = o.c->GetId1();
            return true;
        }
        if (name == QLatin1String("AlternateID")) {
            out = o.c->GetId2();
            return true;
        }
        if (name == QLatin1String("Cams") || name == QLatin1String("IOCells")) {
            f = {kNotSupported, name + QStringLiteral(" is not available yet.")};
            return false;
        }
        break;
    case Kind::Enum:
        break;
    }
    f = {kUnknownMethod, QStringLiteral("No property %1").arg(name)};
    return false;
}

bool Model::put(Object& o, const QString& name, const QVariant& value, Failure& f)
{
    CMainFrame* fr = frame();
    switch (o.kind) {
    case Kind::Application: {
        if (name == QLatin1String("Visible")) {
            if (GetVEMOApp())
                GetVEMOApp()->SetMainWindowVisible(value.toBool());
            return true;
        }
        if (name == QLatin1String("Caption")) {
            if (fr)
                fr->GetDocument().SetCaptionText(fromText(value));
            return true;
        }
        QRect r = restoreRect();
        const int v = value.toInt();
        if (name == QLatin1String("Top")) {
            r.moveTop(v);
            setRestoreRect(r);
            return true;
        }
        if (name == QLatin1String("Left")) {
            r.moveLeft(v);
            setRestoreRect(r);
            return true;
        }
        if (name == QLatin1String("Height")) {
            r.setHeight(v);
            setRestoreRect(r);
            return true;
        }
        if (name == QLatin1String("Width")) {
            r.setWidth(v);
            setRestoreRect(r);
            return true;
        }
        if (name == QLatin1String("StatusBar")) {
            GrafUtil* g = fr && fr->GetView() ? fr->GetView()->GetGrafUtil() : nullptr;
            if (g)
                g->SetStatusBarText(fromText(value), true);
            return true;
        }
        if (name == QLatin1String("WindowState")) {
            showState(v);
            return true;
        }
        break;
    }
    case Kind::Document:
        if (name == QLatin1String("Saved")) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot change the Saved status because a dialog is active."));
            if (fr)
                fr->GetDocument().SetModifiedFlag(!value.toBool());
            return true;
        }
        break;
    case Kind::Chip: {
        if (name == QLatin1String("Name")) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot set the chip name because a dialog is active."));
            const std::string n = fromText(value);
            if (!IsChipNameValid(n, o.c->GetId()))
                return fail(f, o.kind,
                            QStringLiteral("Invalid name, or already a chip with the name \"%1\"")
                                .arg(value.toString()));
            o.c->SetChipName(n);
            return true;
        }
        const bool device = name == QLatin1String("DeviceID");
        if (device || name == QLatin1String("AlternateID")) {
            const int v = value.toInt();
            if (v < 0 || v > 255)
                return fail(f, o.kind,
                            device ? QStringLiteral("Invalid device ID.  Must be between 0 and 255.")
                                   : QStringLiteral("Invalid alternate ID.  Must be between 0 and 255."));
            if (dialogActive())
                return fail(
                    f, o.kind,
                    device ? QStringLiteral("You cannot set the device ID because a dialog is active.")
                           : QStringLiteral("You cannot set the alternate ID because a dialog is active."));
            if (device)
                o.c->SetId1(v);
            else
                o.c->SetId2(v);
            return true;
        }
        break;
    }
    default:
        break;
    }
    f = {QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
         QStringLiteral("No writable property %1").arg(name)};
    return false;
}

// A document path: ".vmo" appended unless the name ends in it exactly.
std::string withExtension(std::string path)
{
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".vmo") != 0)
        path += ".vmo";
    return path;
}

bool Model::call(Object& o, const QString& path, const QString& name, const QVariantList& args,
                 QVariantList& out, Failure& f)
{
    CMainFrame* fr = frame();
    const QString sig = QString();
    (void)sig;
    switch (o.kind) {
    case Kind::Application:
        if (name == QLatin1String("Quit") && args.size() == 1) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot close QuorlexDesigner2 because a dialog is active."));
            if (GetVEMOApp())
                GetVEMOApp()->PostCloseRequest(args[0].toInt());
            return true;
        }
        if (name == QLatin1String("Activate") && args.isEmpty()) {
            if (GetVEMOApp())
                GetVEMOApp()->SetMainWindowVisible(true);
            if (fr) {
                fr->activateWindow();
                fr->raise();
            }
            return true;
        }
        break;
    case Kind::Document: {
        if (!fr)
            break;
        CVEMODoc& doc = fr->GetDocument();
        if (name == QLatin1String("Open") && args.size() == 4) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot open a circuit because a dialog is active."));
            std::string p = fromText(args[0]);
            const QString abs = QDir::current().absoluteFilePath(QString::fromStdString(p));
            if (!p.empty())
                p = QDir::cleanPath(abs).toStdString();
            p = withExtension(p);
            const QString mine = QFileInfo(QString::fromStdString(doc.GetPathName())).canonicalFilePath();
            const QString theirs = QFileInfo(QString::fromStdString(p)).canonicalFilePath();
            if (!mine.isEmpty() && mine == theirs) {
                if (args[3].toBool())
                    return call(o, path, QStringLiteral("RevertToSaved"), {}, out, f);
                return true;
            }
            if (!doc.OpenFromAutomation(p, args[2].toBool(), args[1].toInt()))
                return fail(f, o.kind,
                            QStringLiteral("Unable to open circuit with the specified path.\n\n") +
                                toText(p));
            return true;
        }
        if (name == QLatin1String("RevertToSaved") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, o.kind, QStringLiteral("You cannot revert because a dialog is active."));
            if (!doc.RevertFromAutomation())
                return fail(f, o.kind,
                            QStringLiteral("Unable to revert to the saved circuit.\n\n") +
                                toText(doc.GetPathName()));
            return true;
        }
        if (name == QLatin1String("OpenNew") && args.size() == 1) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot open a new document because a dialog is active."));
            if (!doc.NewFromAutomation(args[0].toInt()))
                return fail(f, o.kind, QStringLiteral("Unable to open new document."));
            return true;
        }
        if (name == QLatin1String("SaveAs") && args.size() == 2) {
            if (dialogActive())
                return fail(f, o.kind, QStringLiteral("You cannot save because a dialog is active."));
            const std::string p = withExtension(fromText(args[0]));
            if (!doc.SaveAsFromAutomation(p, args[1].toBool()))
                return fail(f, o.kind, QStringLiteral("Unable to save the circuit.  File: ") + toText(p));
            return true;
        }
        if (name == QLatin1String("Save") && args.size() == 1) {
            if (dialogActive())
                return fail(f, o.kind, QStringLiteral("You cannot save because a dialog is active."));
            if (!doc.SaveFromAutomation(args[0].toBool()))
                return fail(f, o.kind,
                            QStringLiteral("Unable to save the circuit.  File: ") +
                                toText(doc.GetPathName()));
            return true;
        }
        break;
    }
    case Kind::Workspace:
        if (name == QLatin1String("Clear") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot clear the workspace because a dialog is active."));
            Singleton<CAMManager>::Instance()->DeleteAllCAMs();
            Singleton<ChipManager>::Instance()->DeleteAllChips();
            redrawNow();
            return true;
        }
        break;
    case Kind::Chips:
        if (name == QLatin1String("Item") && args.size() == 1) {
            std::vector<QString> paths, names;
            for (chip* c : chips()) {
                paths.push_back(pathOfChip(c));
                names.push_back(toText(c->GetChipName()));
            }
            QVariant v;
            if (!item(paths, names, args[0], o.kind, QStringLiteral("No such chip: "), v, f))
                return false;
            out << v;
            return true;
        }
        if (name == QLatin1String("Add") && args.size() == 5)
            return addChip(args, out, f);
        if (name == QLatin1String("DeleteAll") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, o.kind, QStringLiteral("Cannot delete chips because a dialog is active."));
            Singleton<ChipManager>::Instance()->DeleteAllChips();
            redrawNow();
            return true;
        }
        break;
    case Kind::CamLibraries:
        if (name == QLatin1String("Item") && args.size() == 1) {
            std::vector<QString> paths, names;
            for (const LibraryEntry& l : libraries_) {
                paths.push_back(l.path);
                names.push_back(l.name);
            }
            QVariant v;
            if (!item(paths, names, args[0], o.kind, QStringLiteral("No such library: "), v, f))
                return false;
            out << v;
            return true;
        }
        break;
    case Kind::CamTypes:
        if (name == QLatin1String("Item") && args.size() == 1) {
            const LibraryEntry& l = libraries_[size_t(o.library)];
            std::vector<QString> paths, names;
            for (const CamTypeEntry& t : l.types) {
                paths.push_back(t.path);
                names.push_back(t.title);
            }
            QVariant v;
            if (!item(paths, names, args[0], o.kind, QStringLiteral("No such cam type: ") + l.name + '\\', v,
                      f))
                return false;
            out << v;
            return true;
        }
        break;
    case Kind::Chip:
        if (name == QLatin1String("Delete") && args.isEmpty()) {
            if (dialogActive())
                return fail(f, o.kind,
                            QStringLiteral("You cannot delete a chip because a dialog is active."));
            Singleton<ChipManager>::Instance()->DeleteChip(o.c);
            redrawNow();
            return true;
        }
        if (name == QLatin1String("WriteConfigData") && args.size() == 2) {
            try {
                o.c->RouteCircuit();
                ChipConfigData data(false);
                data.BuildPrimaryConfiguration(*o.c, false, -1);
                data.WriteToFile(fromText(args[0]), args[1].toInt(), 5, 1, 0);
            } catch (const std::exception& e) {
                return fail(f, o.kind, toText(std::string(e.what()).substr(0, 511)));
            }
            return true;
        }
        if (name == QLatin1String("ClockFrequency") && args.size() == 1) {
            double v = 0;
            if (!clockFrequency(*o.c, args[0], v, f))
                return false;
            out << v;
            return true;
        }
        if (name == QLatin1String("ClockDivider") && args.size() == 1) {
            int v = 0;
            if (!clockDivider(*o.c, args[0], v, f))
                return false;
            out << v;
            return true;
        }
        if (name == QLatin1String("SetClockFrequency") && args.size() == 2)
            return setClockFrequency(*o.c, args[0], args[1].toDouble(), f);
        if (name == QLatin1String("SetClockDivider") && args.size() == 2)
            return setClockDivider(*o.c, args[0], args[1].toInt(), f);
        break;
    case Kind::Enum: {
        if (name == QLatin1String("Next") && args.size() == 1) {
            const size_t want = args[0].toUInt();
            QList<QDBusObjectPath> got;
            while (size_t(got.size()) < want && o.position < o.items.size())
                got.push_back(hand(o.items[o.position++]));
            out << QVariant::fromValue(got) << int(size_t(got.size()) == want ? 0 : 1);
            return true;
        }
        if (name == QLatin1String("Skip") && args.size() == 1) {
            const size_t want = args[0].toUInt();
            const size_t left = o.items.size() - o.position;
            o.position += std::min(want, left);
            out << int(want <= left ? 0 : 1);
            return true;
        }
        if (name == QLatin1String("Reset") && args.isEmpty()) {
            o.position = 0;
            return true;
        }
        if (name == QLatin1String("Clone") && args.isEmpty()) {
            const Object copy = o;
            out << QVariant::fromValue(hand(newEnum(copy.items, copy.position)));
            return true;
        }
        break;
    }
    default:
        break;
    }
    f = {kUnknownMethod, QStringLiteral("No method %1 with these arguments").arg(name)};
    return false;
}

bool Model::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString path = message.path();
    const QString iface = message.interface();
    const QString member = message.member();
    const auto replyError = [&](const QString& n, const QString& t) {
        connection.send(message.createErrorReply(n, t));
        return true;
    };
    if (member == QLatin1String("Introspect") &&
        (iface.isEmpty() || iface == QLatin1String("org.freedesktop.DBus.Introspectable")) &&
        (path == QLatin1String(kModelRoot) || objects_.count(path)))
        return connection.send(message.createReply(QString::fromStdString(ModelIntrospectionXml()))), true;
    caller_ = message.service();
    if (path == QLatin1String(kModelRoot)) {
        if (member == QLatin1String("CreateInstance") && message.signature().isEmpty()) {
            const QDBusObjectPath app = hand(pathOf(Kind::Application));
            connection.send(message.createReply(QVariant::fromValue(app)));
            if (singleUse_ && !released_) {
                released_ = true;
                QDBusConnection::sessionBus().interface()->unregisterService(
                    QString::fromLatin1(kApplicationName));
            }
            return true;
        }
        return replyError(kUnknownMethod, QStringLiteral("No method %1").arg(member));
    }
    auto it = objects_.find(path);
    if (it == objects_.end())
        return replyError(kUnknownObject, QStringLiteral("No object at %1").arg(path));
    if (member == QLatin1String("Release") && message.signature().isEmpty() &&
        (iface.isEmpty() || iface == QLatin1String("QuorlexDesigner2.Object"))) {
        release(path, caller_);
        if (it->second.kind == Kind::Enum && !holds_.count(path))
            objects_.erase(it);
        connection.send(message.createReply());
        return true;
    }
    Object& o = it->second;
    const QVariantList args = message.arguments();
    Failure f;
    if (iface == kProps) {
        if (member == QLatin1String("Get") && message.signature() == QLatin1String("ss")) {
            QVariant out;
            if (!get(o, args[1].toString(), out, f))
                return replyError(f.name, f.text);
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(out))));
            return true;
        }
        if (member == QLatin1String("Set") && message.signature() == QLatin1String("ssv")) {
            bool byRef = false;
            if (!put(o, args[1].toString(), unwrap(args[2], byRef), f))
                return replyError(f.name, f.text);
            connection.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("GetAll") && message.signature() == QLatin1String("s")) {
            connection.send(message.createReply(QVariant::fromValue(QVariantMap())));
            return true;
        }
        return replyError(kUnknownMethod, QStringLiteral("No method %1").arg(member));
    }
    QVariantList out;
    if (!call(o, path, member, args, out, f))
        return replyError(f.name, f.text);
    connection.send(message.createReply(out));
    return true;
}

std::unique_ptr<Model> model;

} // namespace

std::string ModelIntrospectionXml()
{
    QFile f(QStringLiteral(":/automation/QuorlexDesigner2.xml"));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

void StartObjectModel()
{
    if (!model) {
        model = std::make_unique<Model>();
        theModel = model.get();
    }
}

void StopObjectModel()
{
    if (!model)
        return;
    QThread::msleep(1000);
    model->DisconnectAll();
    theModel = nullptr;
    model.reset();
}

bool RegisterModelObjects(bool automated)
{
    return model && model->Serve(automated);
}

void LockModelApplication(bool shown)
{
    if (model)
        model->SetShown(shown);
}

int ModelLockCount()
{
    return model ? model->LockCount() : 0;
}

namespace {
QString dataHome()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    return home;
}

bool writeWhole(const QString& path, const QByteArray& data, std::string& error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        error = "Cannot write " + path.toStdString() + ": " + f.errorString().toStdString();
        return false;
    }
    return true;
}
} // namespace

bool RegisterModelServer(bool registerServer, const std::string& programPath, std::string& error)
{
    const QString service = dataHome() + QStringLiteral("/dbus-1/services/%1.service").arg(kApplicationName);
    const QString xml = dataHome() + QStringLiteral("/dbus-1/interfaces/QuorlexDesigner2.xml");
    if (!registerServer) {
        QFile::remove(service);
        QFile::remove(xml);
        return true;
    }
    const QByteArray text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=\"%2\" /Automation\n")
                                .arg(kApplicationName, QString::fromStdString(programPath))
                                .toUtf8();
    return writeWhole(service, text, error) &&
           writeWhole(xml, QByteArray::fromStdString(ModelIntrospectionXml()), error);
}

} // namespace vemo::automation
