/*
 * Turns each section and entry into a QSettings path and works on the settings object that open()
 * hands out. Outside a batch that object serves a single operation, and a write is synced at once
 * by finish(). Inside a batch the calls share one object, and the outer Commit syncs it. The
 * override path, the application key and the batch's settings are static state; a changed path or
 * key takes effect only when openFile() next creates an object, so an open batch keeps the file it
 * started with.
 */
#include "platform/Registry.h"
#include "platform/RegistryApplication.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <memory>

namespace vemo {

namespace {

std::string& overrideFile()
{
    static std::string f;
    return f;
}

std::string& applicationKey()
{
    static std::string key = "VEMO";
    return key;
}

std::unique_ptr<QSettings> openFile()
{
    if (!overrideFile().empty())
        return std::make_unique<QSettings>(QString::fromLocal8Bit(overrideFile().c_str()),
                                           QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Quorlex",
                                       QString::fromStdString(applicationKey()));
}

// The settings of the open batch; none while no batch is open.
std::unique_ptr<QSettings>& batchSettings()
{
    static std::unique_ptr<QSettings> settings;
    return settings;
}

// The batch's settings, or settings of their own for one operation.
std::shared_ptr<QSettings> open()
{
    // The batch keeps ownership, so this pointer gets a deleter that does nothing; an ordinary one
    // would destroy the shared settings after the first call.
    if (QSettings* s = batchSettings().get())
        return std::shared_ptr<QSettings>(s, [](QSettings*) {});
    return std::shared_ptr<QSettings>(openFile());
}

QString bytes(const std::string& s)
{
    // Latin-1 maps bytes 0 to 255 to the code points of the same number, so toBytes gives the same
    // bytes back.
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

std::string toBytes(const QString& s)
{
    QByteArray b = s.toLatin1();
    return std::string(b.constData(), std::size_t(b.size()));
}

// Section "A\B" with entry "C" gives "A/B/C", since QSettings separates groups with a slash. An
// empty section gives the entry alone, and a backslash in the entry stays as it is.
QString keyOf(const std::string& section, const std::string& entry)
{
    std::string path = section;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (!path.empty() && path.back() != '/')
        path += '/';
    return bytes(path + entry);
}

QString groupOf(const std::string& section)
{
    std::string path = section;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return bytes(path);
}

// True inside a batch means only that the change is held; a write error then appears in the result
// of the outer Commit.
bool finish(QSettings& s)
{
    // A batch writes at its commit.
    if (&s == batchSettings().get())
        return true;
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace

RegistryWriteBatch::RegistryWriteBatch()
{
    // Only the batch that finds no settings open creates them and later releases them.
    if (!batchSettings()) {
        batchSettings() = openFile();
        outer = true;
    }
}

RegistryWriteBatch::~RegistryWriteBatch()
{
    Commit();
    if (outer)
        batchSettings().reset();
}

bool RegistryWriteBatch::Commit()
{
    // An inner batch has nothing of its own to write, so it reports success and leaves its changes
    // to the outer one.
    QSettings* s = outer ? batchSettings().get() : nullptr;
    if (!s)
        return true;
    s->sync();
    return s->status() == QSettings::NoError;
}

void setRegistryApplication(const std::string& application)
{
    applicationKey() = application;
}

void setRegistryFile(const std::string& path)
{
    overrideFile() = path;
}

std::string registryFilePath()
{
    return open()->fileName().toStdString();
}

int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue)
{
    QVariant v = open()->value(keyOf(section, entry));
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    // A stored text that is no integer, such as "abc", gives the default just as an absent entry
    // does.
    int n = v.toInt(&ok);
    return ok ? n : defaultValue;
}

bool WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    auto s = open();
    s->setValue(keyOf(section, entry), value);
    return finish(*s);
}

std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& defaultValue)
{
    QVariant v = open()->value(keyOf(section, entry));
    if (!v.isValid())
        return defaultValue;
    return toBytes(v.toString());
}

bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value)
{
    auto s = open();
    s->setValue(keyOf(section, entry), bytes(value));
    return finish(*s);
}

bool GetProfileBinary(const std::string& section, const std::string& entry, std::string& out)
{
    QVariant v = open()->value(keyOf(section, entry));
    if (!v.isValid())
        return false;
    QByteArray b = v.toByteArray();
    out.assign(b.constData(), std::size_t(b.size()));
    return true;
}

bool WriteProfileBinary(const std::string& section, const std::string& entry, const std::string& data)
{
    auto s = open();
    s->setValue(keyOf(section, entry), QByteArray(data.data(), qsizetype(data.size())));
    return finish(*s);
}

bool DeleteProfileEntry(const std::string& section, const std::string& entry)
{
    auto s = open();
    s->remove(keyOf(section, entry));
    return finish(*s);
}

bool DeleteProfileSection(const std::string& section)
{
    auto s = open();
    s->remove(groupOf(section));
    return finish(*s);
}

std::vector<std::string> GetProfileEntries(const std::string& section)
{
    auto s = open();
    s->beginGroup(groupOf(section));
    std::vector<std::string> out;
    for (const QString& k : s->childKeys())
        out.push_back(toBytes(k));
    // The settings may be the batch's shared object, where a group left open would prefix the path
    // of later calls.
    s->endGroup();
    return out;
}

} // namespace vemo
