// The object model answering calls made inside the program: the members that change the design are
// refused while a modal dialog is open, and CAMs placed by the user interface have their objects.
#include "IdFiller.h"
#include "ObjectModelFixture.h"
#include "foundation/core/StrFormat.h"

#include "foundation/core/TextUtils.h"

#include <QDialog>
#include <functional>

namespace {

using autotest::kApp;
using autotest::kNone;
using autotest::kProps;
using autotest::ObjectModelFixture;
using autotest::variant;

// Each member that adds objects, with one id fewer left than its objects take, answers the limit's
// message as its error and leaves the design as it was; with just enough ids left it adds them.
TEST_F(ObjectModelFixture, MembersPastTheObjectLimitAnswerItsMessage)
{
    // Chip A is the parent of the CAMs made below, and it already stands when the table asks for
    // another chip.
    run({chipLine("A", "KP410R06", 8, 10), "END\n"});
    const QString chips = kApp + QStringLiteral("/Workspace/Chips");
    const QString a = item(chips, "IChips", QStringLiteral("A"));
    const QString cams = path(get(a, "IChip", "Cams"));
    // Hands back the whole reply instead of a path, so one lambda serves the setup, which takes
    // the path out with first(), and the table row, which has to see the error of a refused call.
    const auto gainInv = [&](const char* name) {
        return call(cams, "ICams", "Add",
                    {variant(QStringLiteral("KPx10 Standard\\GainInv")), variant(QString::fromLatin1(name)), kNone,
                     kNone, kNone});
    };
    // Both CAMs are placed before the filler takes any ids. The wire row needs them: it starts at
    // Out of g1 and names its target as text, "g2\In".
    const QString g1 = first(gainInv("g1"));
    const QString g2 = first(gainInv("g2"));
    const QString out1 = item(path(get(g1, "ICam", "Contacts")), "IContacts", QStringLiteral("Out"));
    const struct
    {
        const char* name;
        // Ids the member's new objects use up. For ICams.Add this is 3, so the call is refused
        // with 2 ids left and accepted with 3. The figure must follow any change in the number of
        // objects a chip, CAM or wire is made of.
        int takes;
        // Tail of the expected message, after the semicolon. It is compared word for word.
        const char* outcome;
        const char* iface;
        // Runs twice for each row with the same arguments. This works because the refused run
        // leaves nothing behind: the name g3 and the contact Out are still free for the second
        // run.
        std::function<QDBusMessage()> member;
    } rows[] = {
        {"IChips.Add", 36, "the chip was not inserted", "IChips",
         [&] { return call(chips, "IChips", "Add", {0, kNone, kNone, kNone, kNone}); }},
        {"ICams.Add", 3, "the CAM was not inserted", "ICams", [&] { return gainInv("g3"); }},
        {"IContact.ConnectWire", 2, "the wire was not made", "IContact",
         [&] { return call(out1, "IContact", "ConnectWire", {variant(QStringLiteral("g2\\In"))}); }},
    };
    IdFiller fill;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The refusal has to come first. The accepted pass really adds the chip, CAM or wire, so a
        // refusal after it would no longer start from the same design.
        for (const bool refused : {true, false}) {
            SCOPED_TRACE(refused ? "one id short" : "just enough ids");
            // Taken before the filler takes ids, and compared only after it has given them back,
            // so the filler itself never shows up as a difference.
            const std::string before = snapshot();
            // For the IChips.Add row this leaves 36 - 1 = 35 ids on the first pass and 36 on the
            // second.
            fill.LeaveIds(row.takes - (refused ? 1 : 0));
            const QDBusMessage r = row.member();
            // Asked while the filler still holds its ids. After Clear there is room again, and the
            // check would no longer look at the table at its limit.
            EXPECT_FALSE(id_table::Global()->HoldsIdsPastLimit());
            fill.Clear();
            if (!refused) {
                EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
                EXPECT_NE(snapshot(), before);
                continue;
            }
            EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
            // The error is named after the interface the member belongs to, so a client can tell
            // which object refused.
            EXPECT_EQ(r.errorName().toStdString(), std::string("QuorlexDesigner2.") + row.iface + ".Error");
            EXPECT_EQ(r.errorMessage().toStdString(),
                      vemo::strFormat("The design would hold more than the %d objects a design may hold; %s.",
                                      id_table::kMaxObjects, row.outcome));
            EXPECT_EQ(snapshot(), before);
        }
    }
}

// Builds a design that gives every guarded member something real to change, opens a modal dialog
// and sends each row of the table. Each must answer its own text and leave the snapshot alone.
// Afterwards the readers are tried with the dialog still open, then a few of the refused changes
// again without it.
TEST_F(ObjectModelFixture, MembersThatChangeTheDesignAreRefusedWhileADialogIsOpen)
{
    run({chipLine("A", "KP410R06", 8, 10), "END\n"});
    const QString chips = kApp + QStringLiteral("/Workspace/Chips");
    const QString a = item(chips, "IChips", QStringLiteral("A"));
    const QString cams = path(get(a, "IChip", "Cams"));
    const auto add = [&](const char* type, const char* name) {
        return first(call(
            cams, "ICams", "Add",
            {variant(QString::fromLatin1(type)), variant(QString::fromLatin1(name)), kNone, kNone, kNone}));
    };
    const QString g1 = add("KPx10 Standard\\GainInv", "g1");
    const QString g2 = add("KPx10 Standard\\GainInv", "g2");
    // The third CAM supplies the option rows and is the target "f\In" of the refused ConnectWire
    // row.
    const QString filter = add("KPx10 Standard\\FILTERBIQUAD", "f");
    const QString out1 = item(path(get(g1, "ICam", "Contacts")), "IContacts", QStringLiteral("Out"));
    const QString in2 = item(path(get(g2, "ICam", "Contacts")), "IContacts", QStringLiteral("In"));
    // Without this wire there is no mesh to rename and nothing on In of g2 to disconnect, so the
    // setup stops here if it fails.
    ASSERT_EQ(call(out1, "IContact", "ConnectWire", {variant(QStringLiteral("g2\\In"))}).type(),
              QDBusMessage::ReplyMessage);
    const QString mesh = path(get(out1, "IContact", "WireMesh"));
    const QString gain = item(path(get(g1, "ICam", "Parameters")), "ICamParameters", QStringLiteral("G"));
    const QString filt = item(path(get(filter, "ICam", "Options")), "ICamOptions", QStringLiteral("filt"));
    const QString highpass =
        item(path(get(filt, "ICamOption", "Choices")), "ICamOptionChoices", QStringLiteral("Highpass"));
    // Taken by position, 0 being the first, while the lookups above go by name.
    const QString cell = item(path(get(a, "IChip", "IOCells")), "IIOCells", 0);
    const QString doc = kApp + QStringLiteral("/Document");
    const QString workspace = kApp + QStringLiteral("/Workspace");
    const QString saved = QString::fromStdString(root) + QStringLiteral("Refused.vmo");
    ASSERT_FALSE(mesh.isEmpty());
    // Makes the refused Save and "=Saved" rows visible: had either acted, the flag would be
    // cleared. On an unmodified document, putting Saved to true would change nothing and prove
    // nothing.
    frame->GetDocument().SetModifiedFlag(true);
    // Taken once the design is complete. Every row is compared with this one state, so a row that
    // changed something would make the rows after it fail too.
    const std::string before = snapshot();

    // Opened with show(), which returns at once; exec() would run the dialog's own loop and the
    // rows could not be sent from here.
    QDialog dialog(frame.get());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QApplication::processEvents();
    // The rows depend on this. With no modal widget active, Quit, Clear and the deletes would be
    // carried out instead of refused.
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);

    struct Row
    {
        QString path;
        const char* iface;
        const char* member; // "=Name" puts a property
        // For a "=Name" row only the first entry is used, as the value to put; for a call these
        // are all its arguments.
        QVariantList args;
        const char* text;
    };
    // The texts differ in wording from member to member, and clients may see them, so each is
    // spelled out in full. The rows can share paths in any order because a refused delete leaves
    // its object in place: IChips.DeleteAll comes before the rows that still address chip A.
    const std::vector<Row> rows = {
        {kApp, "IApplication", "Quit", {0}, "You cannot close QuorlexDesigner2 because a dialog is active."},
        {doc,
         "IDocument",
         "Open",
         {saved, 0, false, false},
         "You cannot open a circuit because a dialog is active."},
        {doc, "IDocument", "RevertToSaved", {}, "You cannot revert because a dialog is active."},
        {doc, "IDocument", "OpenNew", {0}, "You cannot open a new document because a dialog is active."},
        {doc, "IDocument", "SaveAs", {saved, false}, "You cannot save because a dialog is active."},
        {doc, "IDocument", "Save", {false}, "You cannot save because a dialog is active."},
        {doc,
         "IDocument",
         "=Saved",
         {true},
         "You cannot change the Saved status because a dialog is active."},
        {workspace, "IWorkspace", "Clear", {}, "You cannot clear the workspace because a dialog is active."},
        {chips,
         "IChips",
         "Add",
         {0, kNone, kNone, kNone, kNone},
         "You cannot add a chip because a dialog is active."},
        {chips, "IChips", "DeleteAll", {}, "Cannot delete chips because a dialog is active."},
        {a,
         "IChip",
         "=Name",
         {QStringLiteral("Z")},
         "You cannot set the chip name because a dialog is active."},
        {a, "IChip", "=DeviceID", {9}, "You cannot set the device ID because a dialog is active."},
        {a, "IChip", "=AlternateID", {9}, "You cannot set the alternate ID because a dialog is active."},
        {a, "IChip", "Delete", {}, "You cannot delete a chip because a dialog is active."},
        {a,
         "IChip",
         "SetClockFrequency",
         {variant(0), 1000.0},
         "You cannot set a clock frequency because a dialog is active."},
        {a,
         "IChip",
         "SetClockDivider",
         {variant(3), 2},
         "You cannot set a clock divider because a dialog is active."},
        {cams,
         "ICams",
         "Add",
         {variant(QStringLiteral("KPx10 Standard\\GainInv")), kNone, kNone, kNone, kNone},
         "You cannot add a CAM because a dialog is active."},
        {cams, "ICams", "DeleteAll", {}, "Cannot delete CAMs because a dialog is active."},
        {g1, "ICam", "=Name", {QStringLiteral("x")}, "You cannot change a CAM because a dialog is active."},
        {g1, "ICam", "Delete", {}, "You cannot delete a CAM because a dialog is active."},
        {gain, "ICamParameter", "=Value", {7.0}, "You cannot change a CAM because a dialog is active."},
        {highpass, "ICamOptionChoice", "Select", {}, "You change the CAM option because a dialog is active."},
        {in2, "IContact", "Disconnect", {}, "You cannot disconnect the contact because a dialog is active."},
        {out1,
         "IContact",
         "ConnectWire",
         {variant(QStringLiteral("f\\In"))},
         "You cannot connect a wire because a dialog is active."},
        {mesh,
         "IWireMesh",
         "=Name",
         {QStringLiteral("N")},
         "You cannot set the mesh name because a dialog is active."},
        // Not guarded: their own refusals.
        {cell, "IIOCell", "=Name", {QStringLiteral("x")}, "Cannot change name of IOCells."},
        {cell, "IIOCell", "Delete", {}, "Cannot delete IOCells."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.iface) + "." + row.member);
        // Adding 1 steps over the "=": "=DeviceID" puts DeviceID, while "Delete" goes to call
        // unchanged.
        const QDBusMessage r = row.member[0] == '=' ? put(row.path, row.iface, row.member + 1, row.args[0])
                                                    : call(row.path, row.iface, row.member, row.args);
        EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(r.errorName().toStdString(), std::string("QuorlexDesigner2.") + row.iface + ".Error");
        EXPECT_EQ(r.errorMessage().toStdString(), row.text);
        // Checked inside the loop, so the first row to fail here names the member that changed the
        // design.
        EXPECT_EQ(snapshot(), before);
    }
    // The readers answer.
    EXPECT_EQ(get(gain, "ICamParameter", "Value").toDouble(), 1.0);
    // The three are g1, g2 and f: the refused Add brought no fourth, and the refused DeleteAll
    // took none.
    EXPECT_EQ(get(cams, "ICams", "Count").toInt(), 3);
    // The wire was made from Out of g1, so that contact is the mesh's source, and the refused
    // Disconnect has not undone it.
    EXPECT_EQ(get(mesh, "IWireMesh", "VoltageSource"), QVariant::fromValue(QDBusObjectPath(out1)));
    EXPECT_TRUE(frame->GetDocument().IsModified());
    // The events are processed after hiding so that the modal state is over before the next call.
    dialog.hide();
    QApplication::processEvents();
    // Without the dialog the same calls act.
    EXPECT_EQ(put(gain, "ICamParameter", "Value", 7.0).type(), QDBusMessage::ReplyMessage);
    // The delete of g1 comes last because the gain parameter put just before belongs to that CAM.
    // The Highpass choice belongs to f.
    EXPECT_EQ(call(highpass, "ICamOptionChoice", "Select").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(call(g1, "ICam", "Delete").type(), QDBusMessage::ReplyMessage);
    // Also shows that the snapshot does notice changes, without which the equalities in the loop
    // would mean little.
    EXPECT_NE(snapshot(), before);
}

// The chip and the CAM come from a command file run with F7, so no Add of the model made them. The
// model must still lead from chip to CAM through Cams and back through Parent.
TEST_F(ObjectModelFixture, CamsPlacedByTheUserInterfaceHaveTheirObjects)
{
    const std::string local = GetDataFolder() + "autocommandfile.txt";
    // Has to be on disk before the key is pressed, since F7 reads the commands from it.
    vemo::test::writeFileBytes(local, "ClearWorkspaceUnconditional\n" + chipLine("F", "KP311R06", 8, 10) +
                                          camLine("GainInv", "F", "g1") + "END\n");
    QTest::keyClick(frame.get(), Qt::Key_F7);
    pump();
    // Stops the test if the batch did not get as far as the CAM; the lookups below would have
    // nothing to find.
    ASSERT_NE(camNamed("F", "g1"), nullptr);
    const QString chips = kApp + QStringLiteral("/Workspace/Chips");
    const QString f = item(chips, "IChips", QStringLiteral("F"));
    const QString cams = path(get(f, "IChip", "Cams"));
    EXPECT_EQ(get(cams, "ICams", "Count").toInt(), 1);
    const QString g1 = item(cams, "ICams", 0);
    EXPECT_EQ(get(g1, "ICam", "Name").toString(), QStringLiteral("g1"));
    EXPECT_EQ(path(get(g1, "ICam", "Parent")), f);
    // Only more than zero is asked for, so the test does not depend on how many cells this chip
    // type has.
    EXPECT_GT(get(path(get(f, "IChip", "IOCells")), "IIOCells", "Count").toInt(), 0);
    // A CAM added by the model comes last; DeleteAll takes the one the user interface placed too.
    const QString g2 =
        first(call(cams, "ICams", "Add",
                   {variant(QStringLiteral("KPx11 Standard\\GainInv")), kNone, kNone, kNone, kNone}));
    EXPECT_EQ(item(cams, "ICams", 1), g2);
    EXPECT_EQ(call(cams, "ICams", "DeleteAll").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(get(cams, "ICams", "Count").toInt(), 0);
    // Looks past the model into the design itself: the CAM is gone there, and not merely dropped
    // from the collection.
    EXPECT_EQ(camNamed("F", "g1"), nullptr);
    // The path string outlives the CAM. Asking for a property at it must fail with the D-Bus error
    // for a path where no object is registered.
    EXPECT_EQ(ask(g1, kProps, QStringLiteral("Get"),
                  {QStringLiteral("QuorlexDesigner2.ICam"), QStringLiteral("Name")})
                  .errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
}

} // namespace

// A deleted CAM's objects go, those below it too; those of a CAM whose path begins with the same
// characters ("Cam/1" and "Cam/10") stay.
TEST_F(ObjectModelFixture, ADeletedCamTakesOnlyItsOwnObjects)
{
    const std::string local = GetDataFolder() + "autocommandfile.txt";
    std::string commands = "ClearWorkspaceUnconditional\n" + chipLine("F", "KP311R06", 8, 10) +
                           chipLine("G", "KP311R06", 120, 10);
    // Six CAMs go on each chip in two staggered rows, so none shares a position with another. For
    // i = 8 the chip is G, x = 10 + 11 * (7 % 6) = 21 and y = 65, as i is even.
    for (int i = 1; i <= 12; ++i)
        commands += camLine("GainInv", i <= 6 ? "F" : "G", "g" + std::to_string(i), 10 + 11 * ((i - 1) % 6),
                            (i % 2) ? 35 : 65);
    vemo::test::writeFileBytes(local, commands + "END\n");
    QTest::keyClick(frame.get(), Qt::Key_F7);
    pump();
    // The last CAM in the file, so finding it means the lines before it have been worked through.
    ASSERT_NE(camNamed("G", "g12"), nullptr);
    std::vector<QString> paths;
    for (const char* c : {"F", "G"}) {
        const QString cams = path(get(item(kApp + QStringLiteral("/Workspace/Chips"), "IChips", QString(c)),
                                      "IChip", "Cams"));
        for (int i = 0; i < get(cams, "ICams", "Count").toInt(); ++i)
            paths.push_back(item(cams, "ICams", i));
    }
    ASSERT_EQ(paths.size(), 12u);
    // The program hands out the path numbers, so the pair is searched for instead of written down.
    // Exactly one more character and the same beginning fits paths ending in 1 and 10. If several
    // pairs fit, the last one found is used.
    QString shorter, longer;
    for (const QString& a : paths)
        for (const QString& b : paths)
            if (b.size() == a.size() + 1 && b.startsWith(a)) {
                shorter = a;
                longer = b;
            }
    // Without such a pair the delete could not show that matching by leading characters takes too
    // much.
    ASSERT_FALSE(shorter.isEmpty()) << "no two CAM paths where one begins with the other";
    // These paths are read before the delete, because afterwards the CAM can no longer be asked
    // for them.
    const QString parameters = path(get(shorter, "ICam", "Parameters"));
    const QString gain = item(parameters, "ICamParameters", QStringLiteral("G"));
    const QString name = get(longer, "ICam", "Name").toString();
    const QString longerGain = item(path(get(longer, "ICam", "Parameters")), "ICamParameters", QStringLiteral("G"));

    // Compared as a difference: one fewer means that the neighbour with the longer path was not
    // deleted along with it.
    const int count = Singleton<CAMManager>::Instance()->GetCount();
    EXPECT_EQ(call(shorter, "ICam", "Delete").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Singleton<CAMManager>::Instance()->GetCount(), count - 1);
    const QString unknown = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
    // Three levels are asked: the CAM, its parameter collection and a parameter inside that. The
    // error expected is the one for a missing object, so a complaint about the property would not
    // pass.
    for (const auto& [gone, iface] : {std::pair{shorter, "QuorlexDesigner2.ICam"},
                                      std::pair{parameters, "QuorlexDesigner2.ICamParameters"},
                                      std::pair{gain, "QuorlexDesigner2.ICamParameter"}})
        EXPECT_EQ(ask(gone, kProps, QStringLiteral("Get"), {QString::fromLatin1(iface), QStringLiteral("Name")})
                      .errorName(),
                  unknown)
            << gone.toStdString();
    // The survivor must answer both for itself and for a parameter below it.
    EXPECT_EQ(get(longer, "ICam", "Name").toString(), name);
    EXPECT_EQ(get(longerGain, "ICamParameter", "Value").toDouble(), 1.0);
}
