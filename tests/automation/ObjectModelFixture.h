/*
 * Starts the object model on top of the base fixture's design view and lets a test question it
 * with D-Bus messages handed straight to AnswerModelCall, so no session bus takes part. Method
 * calls and property reads and writes all go through one function that builds the message, and the
 * object paths in the replies name the targets of the next calls. The model has to be started by
 * SetUp before the first question. The snapshot reads the managers themselves and not the model,
 * which gives a test a second view of the design.
 */
#pragma once
// The object model started over the design view, and its answers to calls made inside the program.
#include "AutomationFixture.h"

#include "automation/ObjectModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "wiring/WireMeshManager.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace autotest {

const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kApp = QStringLiteral("/QuorlexDesigner2/Application");

inline QVariant variant(const QVariant& v)
{
    return QVariant::fromValue(QDBusVariant(v));
}

// Passed where a call leaves an optional argument out: an empty list inside a variant, since the
// argument still has to hold its place.
const QVariant kNone = variant(QVariant::fromValue(QVariantList()));

class ObjectModelFixture : public AutomationFixture
{
protected:
    void SetUp() override
    {
        AutomationFixture::SetUp();
        vemo::automation::StartObjectModel();
    }
    void TearDown() override
    {
        // The model goes first, while the view and the design under it still exist: the reverse of
        // SetUp.
        vemo::automation::StopObjectModel();
        AutomationFixture::TearDown();
    }

    static QDBusMessage ask(const QString& path, const QString& iface, const QString& member,
                            const QVariantList& args = {})
    {
        // The service name stays empty because the message is answered in this process and not
        // sent.
        QDBusMessage call = QDBusMessage::createMethodCall(QString(), path, iface, member);
        call.setArguments(args);
        return vemo::automation::AnswerModelCall(call);
    }
    static QDBusMessage call(const QString& path, const char* iface, const char* member,
                             const QVariantList& args = {})
    {
        return ask(path, QStringLiteral("QuorlexDesigner2.") + QLatin1String(iface), QLatin1String(member),
                   args);
    }
    static QDBusMessage put(const QString& path, const char* iface, const char* name, const QVariant& value)
    {
        // Set takes its value as a variant, so DeviceID 9 goes out as ("QuorlexDesigner2.IChip",
        // "DeviceID", <9>). Callers pass the bare value.
        return ask(path, kProps, QStringLiteral("Set"),
                   {QStringLiteral("QuorlexDesigner2.") + QLatin1String(iface), QLatin1String(name),
                    variant(value)});
    }
    static QVariant get(const QString& path, const char* iface, const char* name)
    {
        const QDBusMessage r =
            ask(path, kProps, QStringLiteral("Get"),
                {QStringLiteral("QuorlexDesigner2.") + QLatin1String(iface), QLatin1String(name)});
        // An EXPECT, as an ASSERT cannot stand in a function that returns a value; after an error
        // the caller goes on with an invalid QVariant, which toInt reads as 0 and toString as
        // empty.
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage)
            << path.toStdString() << " " << name << ": " << r.errorMessage().toStdString();
        return r.arguments().isEmpty() ? QVariant() : qvariant_cast<QDBusVariant>(r.arguments()[0]).variant();
    }
    static QString path(const QVariant& v) { return qvariant_cast<QDBusObjectPath>(v).path(); }
    static QString first(const QDBusMessage& r)
    {
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        return r.arguments().isEmpty() ? QString() : path(r.arguments()[0]);
    }
    static QString item(const QString& collection, const char* iface, const QVariant& n)
    {
        return first(call(collection, iface, "Item", {variant(n)}));
    }

    // What the refused members could change.
    static std::string snapshot()
    {
        // Numbers pass through std::to_string, which prints doubles with six decimals: a smaller
        // change does not show.
        std::string s;
        for (chip* c : Singleton<ChipManager>::Instance()->GetChips())
            s += "chip " + c->GetChipName() + " " + std::to_string(c->GetId1()) + " " +
                 std::to_string(c->GetId2()) + " " + std::to_string(c->masterClock) + " " +
                 std::to_string(c->GetClockDivisor(0)) + "\n";
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it) {
            // Preset, so that a lookup that leaves them alone still gives the same text in two
            // snapshots.
            double g = 0;
            (*it)->GetDoubleVariable("G", g);
            int filt = -1;
            (*it)->GetIntVariable("filt", filt);
            s += "cam " + (*it)->GetInstanceName() + " " + std::to_string(g) + " " + std::to_string(filt) +
                 " " + std::to_string((*it)->GetContacts().size()) + "\n";
        }
        WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
        // Free entries hold no net. The index is part of the text, so a net that moves to another
        // entry counts as a change.
        for (int i = 0; i < meshes.GetMeshCount(); ++i)
            if (!meshes.GetMeshEntry(i)->free)
                s += "mesh " + std::to_string(i) + " " + meshes.GetMeshName(i) + "\n";
        return s;
    }
};

} // namespace autotest
