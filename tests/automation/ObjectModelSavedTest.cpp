// Every member of the object model that changes the design marks the document modified, as the user's
// own edits do, so that a close asks before the change is lost; a refused member leaves the mark as it
// was.
#include "ObjectModelFixture.h"

#include "TestFolders.h"
#include "app/VEMODoc.h"
#include "tests/app/MenuBarKeys.h"

#include <QPushButton>

#include <functional>

namespace {

using autotest::kApp;
using autotest::kNone;
using autotest::ObjectModelFixture;
using autotest::variant;

// The objects of the sample design that the calls change.
struct Design
{
    // Object paths as the model gave them for one opening of the sample; open() fills a new set
    // each time, and a set is not to be kept past the next opening.
    QString workspace, workspaceCams, chips, chip, chipCams, cam, otherCamName, parameter, choice;
    QString input, driver, mesh; // a wired input, the output that drives its net, the net
    QString library;             // the standard library of the chip's family
    double value = 0;            // a value inside the parameter's limits other than its own
};

// SetUp writes the sample file for each test, and open() loads it again before each row, so that a
// row that deletes chips or CAMs leaves nothing behind for the next one.
class SavedMark : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        // A sample with a second CAM, saved under a name of its own.
        ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), sampleCopy("BiquadLowpass.vmo")));
        const QString chip = item(kApp + QStringLiteral("/Workspace/Chips"), "IChips", 0);
        // The library has to match the chip's family, or Add refuses the CAM, as a row of the
        // refused calls shows. ChipType 0 and 1 take the KPx10 library, higher values the KPx11
        // one.
        const QString library = get(chip, "IChip", "ChipType").toInt() < 2 ? QStringLiteral("KPx10 Standard")
                                                                           : QStringLiteral("KPx11 Standard");
        ASSERT_FALSE(first(call(path(get(chip, "IChip", "Cams")), "ICams", "Add",
                                {variant(library + QStringLiteral("\\GainInv")),
                                 variant(QStringLiteral("g2")), kNone, kNone, kNone}))
                         .isEmpty());
        // The save gives the added CAM a place in the file that open() loads; the file's name
        // comes back in the question that the close test expects.
        sample = root + "program/Circuits/Design.vmo";
        ASSERT_TRUE(frame->GetDocument().SaveAsFromAutomation(sample, false));
    }

    // Read through the model, as a client would, and not from the document's own flag.
    bool saved() { return get(doc, "IDocument", "Saved").toBool(); }

    // The sample opened again: a design just saved, its objects found through the model.
    Design open()
    {
        Design d;
        // The checks in here are EXPECTs since a Design is returned: after a failure the remaining
        // paths may be empty, and the calls of the row fail as well.
        EXPECT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), sample));
        EXPECT_TRUE(saved());
        d.workspace = kApp + QStringLiteral("/Workspace");
        d.workspaceCams = path(get(d.workspace, "IWorkspace", "Cams"));
        d.chips = path(get(d.workspace, "IWorkspace", "Chips"));
        d.chip = item(d.chips, "IChips", 0);
        d.library = get(d.chip, "IChip", "ChipType").toInt() < 2 ? QStringLiteral("KPx10 Standard")
                                                                 : QStringLiteral("KPx11 Standard");
        d.chipCams = path(get(d.chip, "IChip", "Cams"));
        const int cams = get(d.chipCams, "ICams", "Count").toInt();
        // The second CAM supplies the name already taken that a refused rename needs.
        EXPECT_GE(cams, 2);
        // One pass collects the first fitting object of each kind; the isEmpty tests keep a later
        // CAM from replacing it. The parameter, the choice and the input may therefore belong to
        // different CAMs.
        for (int c = 0; c < cams; ++c) {
            const QString cam = item(d.chipCams, "ICams", c);
            if (c == 0)
                d.cam = cam;
            else if (d.otherCamName.isEmpty())
                d.otherCamName = get(cam, "ICam", "Name").toString();
            const QString parameters = path(get(cam, "ICam", "Parameters"));
            if (d.parameter.isEmpty() && get(parameters, "ICamParameters", "Count").toInt() > 0) {
                d.parameter = item(parameters, "ICamParameters", 0);
                const double lower = get(d.parameter, "ICamParameter", "LowerLimit").toDouble();
                const double upper = get(d.parameter, "ICamParameter", "UpperLimit").toDouble();
                // The put has to be a real change. With limits 0 and 10 the value is 5; if the
                // parameter already stands at 5, the quarter point 2.5 is taken. This needs limits
                // that differ.
                d.value = (lower + upper) / 2;
                if (d.value == get(d.parameter, "ICamParameter", "Value").toDouble())
                    d.value = lower + (upper - lower) / 4;
            }
            const QString options = path(get(cam, "ICam", "Options"));
            // The search stops in both loops once a choice is found, and the emptiness test stands
            // first so that no further count is asked for then.
            for (int o = 0; d.choice.isEmpty() && o < get(options, "ICamOptions", "Count").toInt(); ++o) {
                const QString choices = path(get(item(options, "ICamOptions", o), "ICamOption", "Choices"));
                for (int k = 0; d.choice.isEmpty() && k < get(choices, "ICamOptionChoices", "Count").toInt();
                     ++k) {
                    const QString choice = item(choices, "ICamOptionChoices", k);
                    // Selecting the current choice again would change nothing, so only one that is
                    // neither selected nor disabled will do.
                    if (!get(choice, "ICamOptionChoice", "Selected").toBool() &&
                        !get(choice, "ICamOptionChoice", "Disabled").toBool())
                        d.choice = choice;
                }
            }
            const QString contacts = path(get(cam, "ICam", "Contacts"));
            for (int k = 0; d.input.isEmpty() && k < get(contacts, "IContacts", "Count").toInt(); ++k) {
                const QString contact = item(contacts, "IContacts", k);
                const QString mesh = path(get(contact, "IContact", "WireMesh"));
                // Type 0 is the input wanted here, and the path "/" is how the model says that
                // there is no object: an unwired contact has no net to disconnect.
                if (get(contact, "IContact", "Type").toInt() != 0 || mesh == QLatin1String("/"))
                    continue;
                // A net without a voltage source is passed over too, as the ConnectWire calls need
                // an output to connect to.
                const QString driver = path(get(mesh, "IWireMesh", "VoltageSource"));
                if (driver == QLatin1String("/"))
                    continue;
                // The three are set together, so the driver is the source of the very net that the
                // input hangs on. The refused ConnectWire row and the reconnection after
                // Disconnect both rest on this.
                d.input = contact;
                d.mesh = mesh;
                d.driver = driver;
            }
        }
        // An empty path here would make the rows fail for want of a target and not for what they
        // test.
        EXPECT_FALSE(d.parameter.isEmpty());
        EXPECT_FALSE(d.choice.isEmpty());
        EXPECT_FALSE(d.input.isEmpty());
        return d;
    }

    // The mark of a row's call as the client reads it; the call itself must succeed.
    void expectMarked(const QDBusMessage& r)
    {
        // The type is checked apart from the mark, so that a refused call is reported as such with
        // its error text.
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        EXPECT_FALSE(saved());
    }

    // The model's path of the document, not the document object, which the tests reach through
    // frame.
    QString doc = kApp + QStringLiteral("/Document");
    std::string sample;
};

// The last argument of the two Add calls that give a position off the sheet or off the chip; the
// other Add rows leave that argument out.
const QVariant kFalse = variant(false);

// Each member that changes the design, called on the sample just opened from its file: Saved reads
// False after it.
TEST_F(SavedMark, EveryChangingMemberMarksTheDocumentModified)
{
    // The call is a function of the Design because the paths are known only once the sample is
    // open. The lambdas capture nothing: call and put are static.
    struct Row
    {
        const char* member;
        std::function<QDBusMessage(const Design&)> call;
    };
    const std::vector<Row> rows = {
        {"IWorkspace.Clear", [](const Design& d) { return call(d.workspace, "IWorkspace", "Clear"); }},
        {"IChips.Add",
         [](const Design& d) {
             // The first argument is a plain integer, while the optional ones travel as variants,
             // hence kNone for each of them.
             return call(d.chips, "IChips", "Add", {0, kNone, kNone, kNone, kNone});
         }},
        {"IChips.DeleteAll", [](const Design& d) { return call(d.chips, "IChips", "DeleteAll"); }},
        {"IChip.Name",
         [](const Design& d) { return put(d.chip, "IChip", "Name", QStringLiteral("Renamed")); }},
        {"IChip.DeviceID", [](const Design& d) { return put(d.chip, "IChip", "DeviceID", 9); }},
        {"IChip.AlternateID", [](const Design& d) { return put(d.chip, "IChip", "AlternateID", 9); }},
        {"IChip.Delete", [](const Design& d) { return call(d.chip, "IChip", "Delete"); }},
        {"IChip.ClockFrequency",
         [](const Design& d) {
             return call(d.chip, "IChip", "SetClockFrequency", {variant(0), 1000.0});
         }},
        {"IChip.ClockDivider",
         [](const Design& d) {
             // The divider 2 is even and accepted; the refused rows send 3 to the same clock and
             // expect an error.
             return call(d.chip, "IChip", "SetClockDivider", {variant(3), 2});
         }},
        {"ICams.Add (chip)",
         [](const Design& d) {
             return call(d.chipCams, "ICams", "Add",
                         {variant(d.library + QStringLiteral("\\GainInv")), kNone, kNone, kNone, kNone});
         }},
        {"ICams.Add (workspace)",
         [](const Design& d) {
             // The same module as in the row above, added through the workspace's collection in
             // place of the chip's.
             return call(d.workspaceCams, "ICams", "Add",
                         {variant(d.library + QStringLiteral("\\GainInv")), kNone, kNone, kNone, kNone});
         }},
        {"ICams.DeleteAll", [](const Design& d) { return call(d.chipCams, "ICams", "DeleteAll"); }},
        {"ICam.Name", [](const Design& d) { return put(d.cam, "ICam", "Name", QStringLiteral("Renamed")); }},
        {"ICam.Delete", [](const Design& d) { return call(d.cam, "ICam", "Delete"); }},
        {"ICamParameter.Value",
         [](const Design& d) { return put(d.parameter, "ICamParameter", "Value", d.value); }},
        {"ICamOptionChoice.Select",
         [](const Design& d) { return call(d.choice, "ICamOptionChoice", "Select"); }},
        {"IContact.Disconnect", [](const Design& d) { return call(d.input, "IContact", "Disconnect"); }},
        {"IWireMesh.Name",
         [](const Design& d) { return put(d.mesh, "IWireMesh", "Name", QStringLiteral("Renamed")); }},
    };
    // Some rows delete the objects that others work on, and a mark once set would hide a later
    // member that sets none, so each row starts from a fresh load.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.member);
        const Design d = open();
        expectMarked(row.call(d));
    }
    // ConnectWire on a contact that the sample's own file holds disconnected.
    const Design d = open();
    // Disconnect sets the mark itself. Without the save that follows, the check after ConnectWire
    // would pass even if ConnectWire set nothing.
    ASSERT_EQ(call(d.input, "IContact", "Disconnect").type(), QDBusMessage::ReplyMessage);
    // This writes over the sample file, so it has to stay behind the loop: rows opened after it
    // would find this input without its wire.
    ASSERT_TRUE(frame->GetDocument().SaveFromAutomation(false));
    ASSERT_TRUE(saved());
    SCOPED_TRACE("IContact.ConnectWire");
    // The paths found before the save are still used, as the design was not loaded again. The
    // driver goes as an object path inside a variant, not as text.
    expectMarked(
        call(d.input, "IContact", "ConnectWire", {variant(QVariant::fromValue(QDBusObjectPath(d.driver)))}));
}

// A refused call changes nothing, also where its steps made and took back an object: Saved stays True
// and the design is as it was.
TEST_F(SavedMark, ARefusedMemberLeavesTheDocumentSaved)
{
    struct Row
    {
        const char* member;
        std::function<QDBusMessage(const Design&)> call;
    };
    const std::vector<Row> rows = {
        {"IChips.Add off the sheet",
         [](const Design& d) {
             // Both coordinates lie far outside the sheet, and the last argument is given as
             // false.
             return call(d.chips, "IChips", "Add", {0, kNone, variant(-5000.0), variant(-5000.0), kFalse});
         }},
        {"IChips.Add with a name taken",
         [](const Design& d) {
             // The name is read from the chip already there, so the row does not depend on what
             // the sample calls it.
             return call(d.chips, "IChips", "Add",
                         {0, variant(get(d.chip, "IChip", "Name")), kNone, kNone, kNone});
         }},
        {"IChip.DeviceID out of range",
         [](const Design& d) { return put(d.chip, "IChip", "DeviceID", 256); }},
        {"IChip.ClockDivider odd",
         [](const Design& d) {
             return call(d.chip, "IChip", "SetClockDivider", {variant(3), 3});
         }},
        {"ICams.Add of the other family",
         [](const Design& d) {
             // The opposite of the library that open() found to fit, so the row holds for a sample
             // of either family.
             const QString other = d.library == QLatin1String("KPx10 Standard")
                                       ? QStringLiteral("KPx11 Standard")
                                       : QStringLiteral("KPx10 Standard");
             return call(d.chipCams, "ICams", "Add",
                         {variant(other + QStringLiteral("\\GainInv")), kNone, kNone, kNone, kNone});
         }},
        {"ICams.Add off the chip",
         [](const Design& d) {
             return call(d.chipCams, "ICams", "Add",
                         {variant(d.library + QStringLiteral("\\GainInv")), kNone, variant(-5000.0),
                          variant(-5000.0), kFalse});
         }},
        {"ICam.Name taken", [](const Design& d) { return put(d.cam, "ICam", "Name", d.otherCamName); }},
        {"ICamParameter.Value of a text",
         [](const Design& d) { return put(d.parameter, "ICamParameter", "Value", QStringLiteral("high")); }},
        {"IContact.ConnectWire to its own net",
         [](const Design& d) {
             // The driver already feeds this input's net, so the wire would join the net to
             // itself.
             return call(d.input, "IContact", "ConnectWire",
                         {variant(QVariant::fromValue(QDBusObjectPath(d.driver)))});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.member);
        const Design d = open();
        // Taken after the load and right before the call, so that a difference can come only from
        // the call.
        const std::string before = snapshot();
        const QDBusMessage r = row.call(d);
        EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
        // Both checks are needed: the mark alone would miss a change that failed to set it, and
        // the snapshot alone would miss a mark set by steps that were taken back.
        EXPECT_TRUE(saved()) << r.errorMessage().toStdString();
        EXPECT_EQ(snapshot(), before);
    }
}

// After a client's ICam.Delete, the user's File > Exit asks before the change is lost.
TEST_F(SavedMark, ACloseAfterAClientsDeleteAsks)
{
    const Design d = open();
    // The design was just loaded and unmodified, so the question below can only come from this
    // call.
    ASSERT_EQ(call(d.cam, "ICam", "Delete").type(), QDBusMessage::ReplyMessage);
    std::vector<std::string> asked;
    // The handler answers the box while File > Exit is still running, so the test does not hang on
    // it.
    VMMsgBox::SetAutoAnswer([&](VMMsgBox& box) {
        // A box without a text field is recorded as an empty string, so it still counts in the
        // number of questions.
        asked.push_back(box.RichEdit() ? box.RichEdit()->toPlainText().trimmed().toStdString() : "");
        // The button is found by its text among the four places, some of which may be empty, and
        // pressed by the id of that place.
        for (int i = 0; i < 4; ++i)
            if (box.Button(i) && box.Button(i)->text() == QLatin1String("Cancel"))
                box.PressButton(VMMsgBox::kButtonIds[i]);
    });
    viewtest::chooseByItemKey(frame->menuBar(), QStringLiteral("&File"), Qt::Key_X);
    // An ASSERT, since the next line reads the first entry; a second question would fail here too.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Save changes to Design.vmo?");
    // Cancel has to keep both the window and the unsaved change.
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->GetDocument().IsModified());
}

} // namespace
