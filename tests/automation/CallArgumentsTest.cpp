// Calls of the object model sent by python-dbus with arguments of any type, on a modified one-chip
// design: every argument of a declared type takes its converted value or is a type mismatch that
// changes nothing, and a call under an interface the object lacks is an unknown method.
#include "ObjectModelCallsFixture.h"

#include "cam/CAMManager.h"
#include "chip/chip.h"
#include "wiring/WireMeshManager.h"

#include <functional>

namespace {

using autotest::ObjectModelCalls;

// Both tests run a table of rows against one fixture. Each row opens the same one-chip design
// again, takes a text snapshot of what a call could change, sends one call and judges the answer
// together with a second snapshot. The order inside a row matters: modifiedOneChip() comes before
// object paths are looked up, and state() is taken last before send(), so preparation never counts
// as an effect of the call. Questions and file dialogs are answered by the handlers set in
// SetUp(), which count them in a shared counter.
const std::string kMismatch = "QuorlexDesigner2.Error.TypeMismatch";
const std::string kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
// A Python expression for an empty array inside a variant; it fills the four variant arguments of
// Add, which no row replaces.
const QString kOmitted = QStringLiteral("dbus.Array([], signature='v', variant_level=1)");

class CallArguments : public ObjectModelCalls
{
protected:
    // The base set-up has to run first, because the paths below are built from its root folder.
    void SetUp() override
    {
        ObjectModelCalls::SetUp();
        // A fatal assertion in the base SetUp() leaves only that function, so the failure has to
        // be looked for here before going on.
        if (HasFatalFailure())
            return;
        pristine = root + "OneChip.vmo";
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEMO_DATA_DIR "/Circuits/OneChip.vmo"),
                                QString::fromStdString(pristine)));
        design = root + "program/Circuits/OneChip.vmo";
        // Counts every message box and presses its Cancel button where it has one. The count lets
        // a row tell a call that asked once from one that did not ask at all.
        VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            ++asked;
            for (int i = 0; i < 4; ++i)
                if (box.Button(i) && box.Button(i)->text() == QLatin1String("Cancel"))
                    box.PressButton(VMMsgBox::kButtonIds[i]);
        });
        // The file dialog is replaced by an empty path, and it goes into the same counter, so a
        // call that opens a dialog unexpectedly fails the row's check on asked.
        DocumentManager::SetFileDialog(
            [this](const std::string&, const std::string&, bool, const std::string&) {
                ++asked;
                return std::string();
            });
    }

    CMainFrame& frame() { return *app->GetMainFrame(); }
    CVEMODoc& doc() { return frame().GetDocument(); }
    // Null unless the design has exactly one chip, so a row whose call may add or remove chips has
    // to check the result before using it.
    static chip* onlyChip() { return chips().size() == 1 ? chips().front() : nullptr; }

    // The one-chip design opened again from its first copy and modified (the chip's device id), with
    // an empty recent-file list, and a new working folder; the program started again when a call has
    // closed it.
    void modifiedOneChip(const std::string& folderName)
    {
        // A hidden window means an earlier row's Quit went through. The old program is ended and
        // released here, which makes the test of app below start a new one.
        if (app && !frame().isVisible()) {
            app->ExitInstance();
            app.reset();
        }
        // QFile::copy() does not overwrite an existing file, so the design left by the previous
        // row has to go first.
        QFile::remove(QString::fromStdString(design));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(pristine), QString::fromStdString(design)));
        if (!app) {
            startProgram();
        } else {
            // The previous row may have left the design modified. With the flag cleared, opening
            // the next one has no unsaved changes to ask about; a question would be answered with
            // Cancel.
            doc().SetModifiedFlag(false);
            ASSERT_TRUE(frame().OpenDocumentFile(doc(), design));
        }
        settle();
        ASSERT_NE(onlyChip(), nullptr);
        // The id from the file is kept before it is replaced by 99. A row that reopens the design
        // without saving recognises the fresh copy by this id coming back.
        originalId = onlyChip()->GetId1();
        onlyChip()->SetId1(99);
        // Set explicitly, so that the save questions do not depend on whether changing the id
        // marks the document.
        doc().SetModifiedFlag(true);
        // Emptied after the design is opened, so that an entry found later comes from the call
        // itself.
        while (!frame().GetRecentFiles().Files().empty())
            frame().GetRecentFiles().Remove(0);
        // The trailing slash is part of the value; the checks append file names to it directly.
        folder = root + folderName + "/";
        QDir().mkpath(QString::fromStdString(folder));
        // Calls pass bare names such as 'Copy', and the checks expect the resulting files in this
        // folder, so it has to be the current one.
        QDir::setCurrent(QString::fromStdString(folder));
        // Reset last, so that questions raised while preparing the row are not charged to the
        // call.
        asked = 0;
    }

    // What a call could change: the window, the document, the chips and CAMs, the design file, the
    // working folder's files and the recent files.
    std::string state()
    {
        // The snapshot is plain text with one fact per line, so a failed comparison shows which
        // fact changed.
        std::string s = frame().isVisible() ? "shown\n" : "hidden\n";
        s += "document " + doc().GetPathName() + (doc().IsModified() ? " modified\n" : "\n");
        for (chip* c : chips()) {
            s += "chip " + c->GetChipName() + " " + std::to_string(c->GetChipType()) + " " +
                 std::to_string(c->GetId1()) + " " + std::to_string(c->GetId2()) + " " +
                 std::to_string(c->masterClock) + " " + std::to_string(c->GetSystemDivisor()) + " " +
                 std::to_string(c->GetChopperDivisor());
            for (int i = 0; i < 4; ++i)
                s += " " + std::to_string(c->GetClockDivisor(i));
            s += "\n";
        }
        s += "cams " + std::to_string(Singleton<CAMManager>::Instance()->GetCount()) + "\n";
        WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
        // Entries marked free are passed over; only meshes in use count, each with its name and
        // number of members.
        for (int i = 0; i < meshes.GetMeshCount(); ++i)
            if (!meshes.GetMeshEntry(i)->free)
                s += "mesh " + meshes.GetMeshName(i) + " " +
                     std::to_string(meshes.GetMeshEntry(i)->memberIds.size()) + "\n";
        // The file's content is compared, not its time stamp: writing the same bytes again leaves
        // the snapshot equal. The hash is compared only within one run.
        s += "file " + std::to_string(std::hash<std::string>{}(vemo::test::readFileBytes(design))) + "\n";
        // Names only: a new or removed file shows up here, but a change inside an existing one
        // does not.
        for (const QString& f : QDir(QString::fromStdString(folder)).entryList(QDir::Files))
            s += "folder " + f.toStdString() + "\n";
        for (const std::string& f : frame().GetRecentFiles().Files())
            s += "recent " + f + "\n";
        return s;
    }

    // Works because modifiedOneChip() has changed the chip's id: saving that design gives bytes
    // that differ from the untouched copy.
    bool designSaved() { return vemo::test::readFileBytes(design) != vemo::test::readFileBytes(pristine); }
    // Compares the end of each entry, so callers need not know the full path. The size test has to
    // come first, since the unsigned subtraction would wrap round for an entry shorter than the
    // ending.
    bool recentHas(const std::string& end)
    {
        for (const std::string& f : frame().GetRecentFiles().Files())
            if (f.size() >= end.size() && f.compare(f.size() - end.size(), end.size(), end) == 0)
                return true;
        return false;
    }
    // The first is the copy of the design that no call is pointed at; the second is the current
    // row's working folder.
    std::string pristine, folder;
    // Message boxes and file dialogs seen since modifiedOneChip() last ran.
    int asked = 0;
    int originalId = 0;
};

// A member with arguments of declared types: where it lives, its arguments (Python expressions) and
// their declared types.
struct Member
{
    // Not a path but a key, which the test turns into an object path once the row's design is
    // open.
    const char* target; // app, doc, chips, chip, enum
    const char* iface;
    const char* name;
    QStringList args;
    // One D-Bus type letter for each argument, in the same order as args: "sibb" is a string, a
    // 32-bit integer and two booleans. The terminating null ends the loop that walks it.
    const char* types;
};

using Answer = autotest::ClientAnswer;

TEST_F(CallArguments, EveryDeclaredArgumentTakesItsConvertedValueOrIsATypeMismatch)
{
    // A row replaces one argument and leaves the others as listed here, so its answer speaks for
    // that position alone.
    const Member quit{"app", "IApplication", "Quit", {"0"}, "i"};
    const Member openNew{"doc", "IDocument", "OpenNew", {"0"}, "i"};
    const Member open{"doc", "IDocument", "Open", {"'Other'", "0", "False", "False"}, "sibb"};
    const Member saveAs{"doc", "IDocument", "SaveAs", {"'Copy'", "False"}, "sb"};
    const Member save{"doc", "IDocument", "Save", {"False"}, "b"};
    const Member add{"chips", "IChips", "Add", {"0", kOmitted, kOmitted, kOmitted, kOmitted}, "ivvvv"};
    const Member write{"chip", "IChip", "WriteConfigData", {"'chip.qcf'", "0"}, "si"};
    const Member frequency{"chip",
                           "IChip",
                           "SetClockFrequency",
                           {"dbus.String('MasterClock', variant_level=1)", "4000.0"},
                           "vd"};
    const Member divider{
        "chip", "IChip", "SetClockDivider", {"dbus.String('Clock0', variant_level=1)", "4"}, "vi"};
    const Member next{"enum", "IEnumVARIANT", "Next", {"dbus.UInt32(1)"}, "u"};
    const Member skip{"enum", "IEnumVARIANT", "Skip", {"dbus.UInt32(1)"}, "u"};

    using Check = std::function<void(const Answer&, const std::string& before)>;
    // The argument at the given position is replaced by the value before the call is sent. The
    // member is held by address, which the loop below also uses to recognise rows of Open.
    struct Row
    {
        const Member* member;
        int position;
        QString value;
        Check check;           // none: a type mismatch that changes nothing
        QStringList args = {}; // in place of the member's own
    };
    const auto ok = [](const Answer& a) { EXPECT_EQ(a.error, "") << a.text; };
    // Error name and text are joined into one string, so a failure prints both. The parameters are
    // captured by value because the check runs long after this call has returned.
    const auto fails = [](const std::string& name, const std::string& text) {
        return [=](const Answer& a, const std::string&) {
            EXPECT_EQ(a.error + ": " + a.text, name + ": " + text);
        };
    };
    // For a call that puts the save question: exactly one question, and after Cancel the snapshot
    // is the same as before.
    const Check asksAndKeeps = [this](const Answer&, const std::string& before) {
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(state(), before);
    };
    std::vector<Row> rows;
    // Values without a conversion to the declared type, at every argument of a declared type.
    for (const Member* m :
         {&quit, &openNew, &open, &saveAs, &save, &add, &write, &frequency, &divider, &next, &skip})
        for (int i = 0; m->types[i]; ++i) {
            const char type = m->types[i];
            // A variant declares no type to convert to, so Add with "ivvvv" gets mismatch rows for
            // its first argument only.
            if (type == 'v')
                continue;
            // These three fit none of the declared types, strings included. The additions below
            // depend on the letter: a string argument ends with 3 values, a boolean or double with
            // 4, a signed integer with 5 and an unsigned one with 7.
            QStringList values{"dbus.Array([], signature='i')",
                               "dbus.ObjectPath('/QuorlexDesigner2/Application')",
                               "dbus.Struct(('a', 1), signature='si')"};
            // Text without a number in it is a mismatch for everything but a string argument.
            if (type != 's')
                values << "'abc'";
            // 2**40 is 1099511627776, beyond both the signed limit 2147483647 and the unsigned
            // limit 4294967295.
            if (type == 'i' || type == 'u')
                values << "dbus.Int64(2**40)";
            // Both come to -1, which an unsigned argument cannot hold. A signed argument takes
            // them, so they are mismatches for 'u' only.
            if (type == 'u')
                values << "-1"
                       << "True";
            for (const QString& v : values)
                rows.push_back({m, i, v, nullptr});
        }
    // The converted values: "8" and 7.6 are 8, true is -1. A save option other than 0 and -1 (8, and
    // -2 itself) asks about the modified design; Cancel keeps it.
    for (const char* v : {"'8'", "7.6", "-2"}) {
        rows.push_back({&quit, 0, v, asksAndKeeps});
        // A cancelled OpenNew reports an error, where Quit's rows look only at the question and
        // the unchanged state.
        rows.push_back({&openNew, 0, v, [=](const Answer& a, const std::string& before) {
                            EXPECT_EQ(a.error + ": " + a.text,
                                      "QuorlexDesigner2.IDocument.Error: Unable to open new document.");
                            asksAndKeeps(a, before);
                        }});
        rows.push_back({&open, 1, v, [=](const Answer& a, const std::string& before) {
                            EXPECT_EQ(a.error, "QuorlexDesigner2.IDocument.Error");
                            asksAndKeeps(a, before);
                        }});
    }
    for (const char* v : {"'8'", "7.6"}) {
        // The conversion to 8 succeeds and the member itself then refuses the chip type, so the
        // error is the interface's own and not a type mismatch.
        rows.push_back({&add, 0, v, fails("QuorlexDesigner2.IChips.Error", "Invalid Parameter: ChipType")});
        // Likewise refused by the member after conversion, with nothing written to the folder.
        rows.push_back({&write, 1, v, [=, this](const Answer& a, const std::string& before) {
                            EXPECT_EQ(a.error, "QuorlexDesigner2.IChip.Error");
                            EXPECT_EQ(state(), before);
                        }});
        rows.push_back({&divider, 1, v, [=](const Answer& a, const std::string&) {
                            ok(a);
                            EXPECT_EQ(onlyChip()->GetClockDivisor(0), 8.0);
                        }});
        // Eight elements are asked for, but the design has one chip: the reply is an array of one
        // element and the count 1.
        rows.push_back({&next, 0, v, [=](const Answer& a, const std::string&) {
                            ok(a);
                            EXPECT_EQ(a.reply.size(), 2);
                            EXPECT_EQ(a.reply[0].toArray().size(), 1);
                            EXPECT_EQ(a.reply[1].toInt(), 1);
                        }});
        // Skipping 8 in a collection of one chip answers 1.
        rows.push_back({&skip, 0, v, [=](const Answer& a, const std::string&) {
                            ok(a);
                            EXPECT_EQ(a.reply, QJsonArray({1}));
                        }});
    }
    for (const char* v : {"'8'", "7.6", "True"}) {
        // The text a string argument receives: the number 7.6 stays "7.6", unlike the 8 an integer
        // argument gets, and True becomes "-1".
        const std::string text = v == std::string("'8'") ? "8" : v == std::string("7.6") ? "7.6" : "-1";
        // The loop below puts a two-chip file under each of these names, so a count of two shows
        // that the named file replaced the one-chip design.
        rows.push_back({&open, 0, v, [=, this](const Answer& a, const std::string&) {
                            ok(a);
                            EXPECT_EQ(doc().GetPathName(), folder + text + ".vmo");
                            EXPECT_EQ(chips().size(), 2u);
                        }});
        rows.push_back({&open, 2, v, [=, this](const Answer& a, const std::string&) {
                            ok(a);
                            EXPECT_EQ(doc().GetPathName(), folder + "Other.vmo");
                            EXPECT_TRUE(recentHas("/Other.vmo"));
                        }});
        // This row opens the current design's own file, with save option 0. The "X" only holds the
        // place that the value takes. The id 99 was never saved, so the original id shows that the
        // design was read from the file again.
        rows.push_back({&open,
                        3,
                        v,
                        [=, this](const Answer& a, const std::string&) {
                            ok(a);
                            EXPECT_FALSE(doc().IsModified());
                            ASSERT_NE(onlyChip(), nullptr);
                            EXPECT_EQ(onlyChip()->GetId1(), originalId);
                        },
                        {QStringLiteral("'%1'").arg(QString::fromStdString(design)), "0", "False", "X"}});
        // The name is given without an extension, and the saved file carries .vmo.
        rows.push_back({&saveAs, 0, v, [=, this](const Answer& a, const std::string&) {
                            ok(a);
                            EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + text + ".vmo")));
                            EXPECT_FALSE(doc().IsModified());
                        }});
        rows.push_back({&saveAs, 1, v, [=, this](const Answer& a, const std::string&) {
                            ok(a);
                            EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "Copy.vmo")));
                            EXPECT_TRUE(recentHas("Copy.vmo"));
                        }});
        rows.push_back({&save, 0, v, [=, this](const Answer& a, const std::string&) {
                            ok(a);
                            EXPECT_TRUE(designSaved());
                            EXPECT_FALSE(doc().IsModified());
                        }});
        // The configuration file takes the text as its whole name, with no extension. QFileInfo
        // gives size 0 for a missing file, so one comparison covers both existence and content.
        rows.push_back({&write, 0, v, [=, this](const Answer& a, const std::string&) {
                            ok(a);
                            EXPECT_GT(QFileInfo(QString::fromStdString(folder + text)).size(), 0);
                        }});
    }
    rows.push_back({&frequency, 1, "'8'", [=](const Answer& a, const std::string&) {
                        ok(a);
                        EXPECT_EQ(onlyChip()->masterClock, 8.0);
                    }});
    // A double argument keeps the fraction, where an integer argument would turn 7.6 into 8.
    rows.push_back({&frequency, 1, "7.6", [=](const Answer& a, const std::string&) {
                        ok(a);
                        EXPECT_EQ(onlyChip()->masterClock, 7.6);
                    }});
    // True converts to -1 without a mismatch; the member's own lower limit of 0.001 then refuses
    // it.
    rows.push_back({&frequency, 1, "True",
                    fails("QuorlexDesigner2.IChip.Error",
                          "MasterClock frequency must be between 0.001 and 40000.0 kHz.")});
    rows.push_back({&divider, 1, "True", fails("QuorlexDesigner2.IChip.Error", "Invalid clock divider.")});
    rows.push_back({&add, 0, "True", fails("QuorlexDesigner2.IChips.Error", "Invalid Parameter: ChipType")});
    // 1.6 has to give 2, which shows that the conversion rounds and does not cut off the fraction.
    for (const char* v : {"'2'", "1.6"})
        rows.push_back({&add, 0, v, [=](const Answer& a, const std::string&) {
                            ok(a);
                            ASSERT_EQ(chips().size(), 2u);
                            EXPECT_EQ(chips().back()->GetChipType(), 2);
                        }});
    rows.push_back({&write, 1, "True", [=, this](const Answer& a, const std::string& before) {
                        EXPECT_EQ(a.error, "QuorlexDesigner2.IChip.Error");
                        EXPECT_EQ(state(), before);
                    }});
    // The accepted counterpart of the refused 8 and -1: the same member, with a number in text
    // form, writes its file.
    rows.push_back({&write, 1, "'6'", [=, this](const Answer& a, const std::string&) {
                        ok(a);
                        EXPECT_GT(QFileInfo(QString::fromStdString(folder + "chip.qcf")).size(), 0);
                    }});
    // True is -1, the option that saves: the changed design reaches its file first, then an empty
    // document without a path takes its place.
    rows.push_back({&openNew, 0, "True", [=, this](const Answer& a, const std::string&) {
                        ok(a);
                        EXPECT_TRUE(designSaved());
                        EXPECT_TRUE(chips().empty());
                        EXPECT_EQ(doc().GetPathName(), "");
                    }});
    // The same save option on Open: the old design is written before the other file replaces it.
    rows.push_back({&open, 1, "True", [=, this](const Answer& a, const std::string&) {
                        ok(a);
                        EXPECT_TRUE(designSaved());
                        EXPECT_EQ(doc().GetPathName(), folder + "Other.vmo");
                    }});
    // Saves, then closes: the program starts again for any row after it.
    rows.push_back({&quit, 0, "True", [=, this](const Answer& a, const std::string&) {
                        ok(a);
                        EXPECT_TRUE(designSaved());
                        EXPECT_FALSE(frame().isVisible());
                    }});

    int n = 0;
    for (const Row& r : rows) {
        const Member& m = *r.member;
        QStringList args = r.args.isEmpty() ? m.args : r.args;
        args[r.position] = r.value;
        SCOPED_TRACE(std::string(m.iface) + "." + m.name + "(" + args.join(", ").toStdString() + ")");
        // Each row gets a folder of its own, so a file left by an earlier row cannot satisfy a
        // later check.
        modifiedOneChip("row" + std::to_string(n++));
        if (HasFatalFailure())
            return;
        if (r.member == &open) {
            // The three converted texts and the member's own 'Other'. They are copied before the
            // snapshot, so they do not count as a change made by the call.
            for (const char* name : {"8.vmo", "7.6.vmo", "-1.vmo", "Other.vmo"}) {
                ASSERT_TRUE(QFile::copy(QStringLiteral(VEMO_DATA_DIR "/Circuits/TwoChips.vmo"),
                                        QString::fromStdString(folder + name)));
            }
        }
        const std::string target = m.target;
        // Worked out after the design was opened, since chipPath(0) refers to the chip now loaded.
        // For the enumerator, send() gets the collection's path with "@" in front.
        const std::string path = target == "app"     ? applicationPath
                                 : target == "doc"   ? applicationPath + "/Document"
                                 : target == "chips" ? applicationPath + "/Workspace/Chips"
                                 : target == "chip"  ? chipPath(0)
                                                     : "@" + applicationPath + "/Workspace/Chips";
        ASSERT_FALSE(path.empty());
        const std::string before = state();
        const Answer answer = send(path, std::string("QuorlexDesigner2.") + m.iface, m.name, args);
        // Pending work is finished first, so that the checks see the call's late effects too.
        settle();
        if (r.check) {
            r.check(answer, before);
            continue;
        }
        EXPECT_EQ(answer.error + ": " + answer.text, kMismatch + ": Type Mismatch");
        // An unchanged state is not enough: a question that was cancelled would also leave it so.
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(state(), before);
        if (target == "enum") {
            // The enumerator has not moved.
            EXPECT_EQ(answer.next.size(), 2);
            EXPECT_EQ(answer.next[1].toInt(), 0);
        }
    }
}

// The interface a call names is one of the object's and declares the member with as many arguments:
// otherwise the call is an unknown method and changes nothing.
TEST_F(CallArguments, ACallUnderAnInterfaceTheObjectLacksIsAnUnknownMethodAndChangesNothing)
{
    struct Row
    {
        const char* target; // app, doc, workspace, chips, chip, cams, cam, cell, contact, root
        const char* iface;
        const char* member;
        QStringList args;
    };
    // Three kinds of wrong call: an interface name that does not exist, an interface belonging to
    // another kind of object, and the right interface with one argument too many (DeleteAll with
    // "0"). Most of the members would visibly alter the design if they ran, which gives the
    // comparison of snapshots its force.
    const std::vector<Row> rows = {
        {"chips", "no.such.Iface", "DeleteAll", {}},
        {"chips", "QuorlexDesigner2.Object", "DeleteAll", {}},
        {"chips", "QuorlexDesigner2.ICams", "DeleteAll", {}},
        {"chips", "QuorlexDesigner2.IChips", "DeleteAll", {"0"}},
        {"chip", "QuorlexDesigner2.ICam", "Delete", {}},
        {"chip", "QuorlexDesigner2.IIOCell", "Delete", {}},
        {"chip",
         "QuorlexDesigner2.IChips",
         "SetClockDivider",
         {"dbus.String('Clock0', variant_level=1)", "8"}},
        {"cams", "QuorlexDesigner2.IChips", "DeleteAll", {}},
        {"cam", "QuorlexDesigner2.IChip", "Delete", {}},
        {"cam", "QuorlexDesigner2.IIOCell", "Delete", {}},
        {"contact", "QuorlexDesigner2.ICam", "Disconnect", {}},
        {"workspace", "QuorlexDesigner2.IApplication", "Clear", {}},
        {"doc", "QuorlexDesigner2.IApplication", "Save", {"False"}},
        {"doc", "QuorlexDesigner2.IApplication", "OpenNew", {"0"}},
        {"app", "QuorlexDesigner2.IDocument", "Quit", {"0"}},
        {"root", "no.such.Iface", "CreateInstance", {}},
    };
    // Asks a collection for its item at index 0 under the given interface and takes the object
    // path from the answer.
    const auto item = [this](const std::string& collection, const char* iface) {
        return objectPath(call(collection, std::string("QuorlexDesigner2.") + iface + ".Item", {"<0>"}));
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.target) + " " + r.iface + "." + r.member);
        modifiedOneChip("row" + std::to_string(n++));
        if (HasFatalFailure())
            return;
        const std::string target = r.target;
        // This local name hides the class chip for the rest of the loop body.
        const std::string chip = chipPath(0);
        const std::string cam = item(chip + "/Cams", "ICams");
        // The final branch serves "contact", the first contact of the first CAM.
        std::string path = target == "app"         ? applicationPath
                           : target == "doc"       ? applicationPath + "/Document"
                           : target == "workspace" ? applicationPath + "/Workspace"
                           : target == "chips"     ? applicationPath + "/Workspace/Chips"
                           : target == "chip"      ? chip
                           : target == "cams"      ? chip + "/Cams"
                           : target == "cam"       ? cam
                           : target == "root"      ? "/QuorlexDesigner2"
                                                   : item(cam + "/Contacts", "IContacts");
        ASSERT_FALSE(path.empty());
        // Taken after the Item calls above, so that only the wrong call lies between the two
        // snapshots.
        const std::string before = state();
        const Answer answer = send(path, r.iface, r.member, r.args);
        settle();
        EXPECT_EQ(answer.error, kUnknownMethod) << answer.text;
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(state(), before);
    }
    // The interfaces the objects have: an IO cell is a CAM too, and its refusal comes from the cell.
    modifiedOneChip("cell");
    const std::string cell = item(chipPath(0) + "/IOCells", "IIOCells");
    // The call is accepted under ICam, yet the error carries the name IIOCell: the interface was
    // found and the object itself said no.
    const Answer refused = send(cell, "QuorlexDesigner2.ICam", "Delete", {});
    EXPECT_EQ(refused.error + ": " + refused.text, "QuorlexDesigner2.IIOCell.Error: Cannot delete IOCells.");
    // The counterpart to the rows above: Delete on a chip, unknown under ICam, works under IChip.
    // It comes last because it removes the design's only chip.
    const Answer deleted = send(chipPath(0), "QuorlexDesigner2.IChip", "Delete", {});
    EXPECT_EQ(deleted.error, "") << deleted.text;
    EXPECT_TRUE(chips().empty());
}

} // namespace
