/*
 * Gives tests a private environment around the process-wide managers and turns the design they
 * hold into text that can be compared. A fixture redirects folders, registry, messages and boxes
 * before it builds the view model, and undoes this after emptying the managers, because those
 * singletons outlive a test. Tests add CAMs or load a file, then take describeDesign() before and
 * after an operation and compare the lines. The helpers below it print objects by name and
 * position, so two loads of one design can match although ids differ. The derived fixture adds
 * drawing objects, which have to outlive the view.
 */
#pragma once
// Shared set-up of the design-file tests: private folders, captured messages, a view model and CAMs
// read from the definition fixtures.
#include "TestFolders.h"
#include "app/DesignFile.h"
#include "app/VEMOViewModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "cam/Netlist.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace designtest {

// A reference to the function itself, so fixture(def) calls fixturePath directly.
inline constexpr auto& fixture = vemo::test::fixturePath;

// The CAM's contact of the name; a failure when there is none.
inline Contact* contactOf(CAMg* cam, const std::string& name)
{
    Contact* c = cam ? cam->FindContactByName(name) : nullptr;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // The caller gets the null pointer after the failure is recorded and the test runs on.
    EXPECT_NE(c, nullptr) << (cam ? cam->GetInstanceName() : "?") << "/" << name;
    return c;
}

inline constexpr auto& readBytes = vemo::test::readFileBytes;
inline constexpr auto& writeBytes = vemo::test::writeFileBytes;

// Adds no separators: each element has to carry its own line end.
inline std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l;
    return s;
}

// A CAM definition text set back to an earlier version after a hand edit: its version line changed and
// its approval line made anew.
inline std::string atVersion(std::string text, const std::string& now, const std::string& then)
{
    // The line end is part of the search text, so that looking for version 1.1 does not match the
    // start of a 1.10 line.
    const std::string line = "MODULE_VERSION: " + now + "\n";
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << "no version " << now;
    if (at != std::string::npos)
        text.replace(at, line.size(), "MODULE_VERSION: " + then + "\n");
    std::vector<std::string> lines;
    // Cuts the text into lines that keep their line ends. For "a\nb", the first pass finds end 1
    // and stores "a\n"; the second starts at 2, finds no line end, takes end as 2 and stores "b";
    // from is then 3 and the loop stops.
    for (size_t from = 0, end; from < text.size(); from = end + 1) {
        end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size() - 1;
        lines.push_back(text.substr(from, end - from + 1));
    }
    std::string error;
    // The stamp works on the line list, which is why the text is split before it and joined again
    // after it.
    EXPECT_TRUE(StampCamDefinition(lines, error)) << error;
    return joined(lines);
}

class DesignFileFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The trailing slash lets every path below be made by plain concatenation.
        root = dir.path().toStdString() + "/";
        // Creates program and Log in one call. The build without VEMO_BIN_DIR uses root +
        // "program" as its program folder, so it has to exist by then.
        QDir().mkpath(QString::fromStdString(root + "program/Log"));
#ifdef VEMO_BIN_DIR
        // The program folder holds the interpreter component; every folder written to is private.
        program = std::make_unique<vemo::ScopedProgramFolder>(VEMO_BIN_DIR);
        vemo::setFolderOverride(vemo::FolderKind::Log, root + "program/Log");
        vemo::setFolderOverride(vemo::FolderKind::Recovery, root + "program/Recovery");
        vemo::setFolderOverride(vemo::FolderKind::Circuits, root + "program/Circuits");
        vemo::setFolderOverride(vemo::FolderKind::Libraries, root + "program/Libraries");
#else
        program = std::make_unique<vemo::ScopedProgramFolder>(root + "program");
#endif
        vemo::setFolderOverride(vemo::FolderKind::Data, std::string(VEMO_DATA_DIR) + "/VMdata");
        vemo::setRegistryFile(root + "registry.conf");
        // The hook captures this fixture, so TearDown has to put the previous one back before the
        // fixture is destroyed. Both lists grow together: captions[i] belongs to messages[i].
        previousHook = vemo::setMessageHook(
            [this](vemo::MessageKind, const std::string& text, const std::string& caption) {
                messages.push_back(text);
                captions.push_back(caption);
            });
        // Records each box under the automatic answer. A box without a rich edit adds an empty
        // text, which keeps boxTexts as long as the boxes count.
        previousAnswer = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            boxes++;
            boxTexts.push_back(box.RichEdit() ? box.RichEdit()->toPlainText().toStdString() : "");
        });
        // Built after the folders, registry and hooks are set, so that whatever its construction
        // looks up or reports meets the test's settings.
        view = std::make_unique<VEMOViewModel>();
        view->ClearWorkspace();
    }

    void TearDown() override
    {
        // The design is closed while the view and the hooks still exist; only then is the view
        // destroyed and the managers emptied. CAMs or chips left in the singletons would show up
        // in the next test.
        view->NewDesign();
        view.reset();
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        // Restored after the deletions, so messages and boxes raised during them are still
        // captured.
        VMMsgBox::SetAutoAnswer(previousAnswer);
        vemo::setMessageHook(previousHook);
        vemo::setRegistryFile("");
        vemo::clearFolderOverrides();
        program.reset();
    }

    // A CAM read from a definition fixture, named and placed, registered in the CAM manager.
    CAMg* addCam(const std::string& instance, double x, double y, const std::string& def = "cam/standard.cam")
    {
        // The test must not delete this CAM: it is handed to the manager, and TearDown removes it
        // with DeleteAllCAMs.
        CAMg* cam = new CAMg("cam");
        // Zero means the definition was read. After a failure the CAM is still named, registered
        // and returned.
        EXPECT_EQ(cam->readloadDatafromFile(fixture(def)), 0) << cam->GetErrorText();
        cam->SetUserVisibleInstanceName(instance);
        cam->MoveTo(DPoint(x, y));
        Singleton<CAMManager>::Instance()->AddCAM(cam);
        return cam;
    }

    // A copy of the manager's pointers, so a test can loop over it while the manager's own list
    // changes. The pointers stay valid only as long as their CAMs.
    std::vector<CAMg*> cams() const
    {
        CAMManager& m = *Singleton<CAMManager>::Instance();
        return std::vector<CAMg*>(m.Begin(), m.End());
    }

    // Starts a new design first, so that the file is not loaded on top of the previous one. Routed
    // wires go to the view's own list, and the loader's string is returned unchanged.
    std::string load(const std::string& path)
    {
        view->NewDesign();
        return LoadCircuitFile(*view, nullptr, path, view->wireList);
    }

    // Removes the folder when destroyed. Members are destroyed in reverse order, so standing first
    // keeps the folder until the others are gone.
    QTemporaryDir dir;
    std::string root;
    std::unique_ptr<vemo::ScopedProgramFolder> program;
    std::unique_ptr<VEMOViewModel> view;
    std::vector<std::string> messages;
    std::vector<std::string> captions;
    int boxes = 0;
    std::vector<std::string> boxTexts;
    vemo::MessageHook previousHook;
    VMMsgBox::AutoAnswer previousAnswer;
};

// Four fixed decimals hide rounding noise between a value and its reloaded copy: 1.00001 and 1
// both give "1.0000".
inline std::string num(double v)
{
    return vemo::strFormat("%.4f", v);
}

// A hidden label at 10, 20 with the text Gain gives 'Gain'@10.0000,20.0000 hidden; a missing label
// gives "-", which differs from an empty one.
inline std::string labelText(const EditableText* l)
{
    if (!l)
        return "-";
    return "'" + l->GetText() + "'@" + num(l->GetPosition().x) + "," + num(l->GetPosition().y) +
           (l->IsVisible() ? "" : " hidden");
}

// A wire end or mesh member by name: "cam/contact", "node(x,y)", or "?" when it does not resolve.
inline std::string endName(Drawable* d)
{
    if (!d)
        return "?";
    // The type tag is checked before the static_cast, which does no check of its own.
    if (d->GetObjectType() == DRAWABLE_CONTACT) {
        auto* c = static_cast<Contact*>(d);
        return (c->GetOwnerCAM() ? c->GetOwnerCAM()->GetInstanceName() : std::string("?")) + "/" +
               c->GetName();
    }
    // A node is identified by its position alone, so a moved node reads as a different one.
    if (d->GetObjectType() == DRAWABLE_WIRENODE)
        return "node(" + num(d->GetOrigin().x) + "," + num(d->GetOrigin().y) + ")";
    return "?";
}

// The condition covers both tests, so a null pointer and an object that is no chip both give "-".
inline std::string chipName(Drawable* d)
{
    return d && d->GetObjectType() == DRAWABLE_CHIP ? static_cast<chip*>(d)->GetChipName() : "-";
}

// Every object of the design described by names and values (ids change at load), in a fixed order,
// one line each: chips with their labels, CAMs and cells with owner, place, resources and contacts,
// nets with label, colour, chip and members, wire nodes, routed wires with ends and route.
inline std::vector<std::string> describeDesign()
{
    // Chips and CAMs are listed in manager order, so a changed order counts as a difference. Nets,
    // nodes and wires are sorted, so theirs does not.
    std::vector<std::string> out;
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    for (auto it = chips.Begin(); it != chips.End(); ++it) {
        chip* c = *it;
        out.push_back("chip " + c->GetChipName() + " type " + std::to_string(c->GetChipType()) + " id1 " +
                      std::to_string(c->GetId1()) + " id2 " + std::to_string(c->GetId2()) + " load " +
                      std::to_string(c->GetLoadOrder()) + " at " + num(c->GetOrigin().x) + "," +
                      num(c->GetOrigin().y) + " clock " + num(c->masterClock) + " labels " +
                      labelText(c->GetNameLabel()) + " " + labelText(c->GetId1Label()) + " " +
                      labelText(c->GetId2Label()) + " " + labelText(c->GetLoadOrderLabel()));
    }
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it) {
        CAMg* c = *it;
        std::string line = "cam " + std::to_string(c->GetObjectType()) + " " + c->GetInstanceName() + " on " +
                           chipName(c->GetOwner()) + " at " + num(c->GetOrigin().x) + "," +
                           num(c->GetOrigin().y) + " placed " + std::to_string(c->IsPlacedInChip()) + " cabs";
        for (int cab : c->GetClaimedCabs())
            line += " " + std::to_string(cab);
        // The contacts follow the order of the netlist's INPUT:/OUTPUT: lines, which a save and load
        // reverses (contactsFollowNetlist checks that order): here they are listed by name.
        std::vector<std::string> contacts;
        for (const auto& k : c->GetContacts()) {
            const DPoint p = k->GetPosition();
            contacts.push_back(k->GetName() + "@" + num(p.x) + "," + num(p.y) + " type " +
                               std::to_string(k->GetContactType()));
        }
        std::sort(contacts.begin(), contacts.end());
        line += " contacts";
        for (const std::string& k : contacts)
            line += " " + k;
        out.push_back(line);
    }
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    std::vector<std::string> nets;
    for (int i = 0; i < meshes.GetMeshCount(); ++i) {
        // Freed entries stay in the mesh table and are skipped; the index i still addresses the
        // same net in the calls below.
        if (meshes.GetMeshEntry(i)->free)
            continue;
        std::vector<std::string> members;
        std::vector<Contact*> contacts;
        meshes.CollectMeshContacts(i, contacts);
        for (Contact* k : contacts)
            members.push_back(endName(k));
        for (WireNode* n : meshes.GetMeshNodes(i))
            members.push_back(endName(n));
        // The wire count is sorted in among the member names, so two nets with equal members but
        // different numbers of wires still differ.
        members.push_back(std::to_string(meshes.GetMeshWires(i).size()) + " wires");
        std::sort(members.begin(), members.end());
        std::string line = "net " + meshes.GetMeshName(i) + " label " + labelText(meshes.GetMeshLabel(i)) +
                           " colour " + std::to_string(meshes.GetMeshColor(i)) + " chip " +
                           chipName(meshes.GetMeshChip(i)) + " members";
        for (const std::string& m : members)
            line += " " + m;
        nets.push_back(line);
    }
    std::sort(nets.begin(), nets.end());
    out.insert(out.end(), nets.begin(), nets.end());
    std::vector<std::string> nodes;
    // The id serves only to find the node's net; the line shows the net's name, which does not
    // depend on ids.
    for (WireNode* n : Singleton<WireNodeManager>::Instance()->GetNodes())
        nodes.push_back(endName(n) + " net " + meshes.GetMeshName(meshes.FindMeshOfObject(n->GetId())));
    std::sort(nodes.begin(), nodes.end());
    out.insert(out.end(), nodes.begin(), nodes.end());
    std::vector<std::string> wires;
    for (CompoundWire* w : vemo::sheetHost().wireList) {
        // Side 0 is printed first, so a wire whose ends are swapped reads as a different wire.
        std::string line = "wire " + endName(w->GetSideObject(0)) + " -> " + endName(w->GetSideObject(1)) +
                           " net " + meshes.GetMeshName(w->GetMeshId()) + " on " + chipName(w->GetOwner()) +
                           " method " + std::to_string(w->GetRouteMethod()) + " colour " +
                           std::to_string(w->GetColor()) + " route";
        // Every route point is written in order, so a rerouted wire shows even when its ends are
        // unchanged.
        for (const DPoint& p : w->Points())
            line += " " + num(p.x) + "," + num(p.y);
        wires.push_back(line);
    }
    std::sort(wires.begin(), wires.end());
    out.insert(out.end(), wires.begin(), wires.end());
    return out;
}

// The names of a CAM's contacts in list order, and those of its current netlist's INPUT: then OUTPUT:
// lines: the contacts are made in that order.
inline std::vector<std::string> contactOrder(CAMg* cam)
{
    std::vector<std::string> names;
    for (const auto& k : cam->GetContacts())
        names.push_back(k->GetName());
    return names;
}

inline std::vector<std::string> netlistContactOrder(CAMg* cam)
{
    std::vector<std::string> names;
    const Netlist* net = cam->GetCurrentNetlist();
    // Without a netlist the list is empty, so expectContactsFollowNetlist passes such a CAM only
    // if it has no contacts.
    if (!net)
        return names;
    // The contact's name is the first word of the entry: "in2 0 1 left" gives "in2".
    auto first = [](const std::string& text) {
        std::istringstream in(text);
        std::string w;
        in >> w;
        return w;
    };
    for (const auto& in : net->GetInputs())
        names.push_back(first(in->myText));
    for (const auto& out : net->GetOutputs())
        names.push_back(first(out->myText));
    return names;
}

// Every CAM's contacts stand in the order of its current netlist.
inline void expectContactsFollowNetlist()
{
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        EXPECT_EQ(contactOrder(*it), netlistContactOrder(*it)) << (*it)->GetInstanceName();
}

// The design fixture with drawing utilities and the view installed for the wiring and the chips.
class DesignWiringFixture : public DesignFileFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates the view that the lines below fill in.
        DesignFileFixture::SetUp();
        grafUtil = std::make_unique<GrafUtil>(&window, &scroll);
        // The view gets a plain pointer and does not own the object, so grafUtil has to outlive
        // the view.
        view->grafUtil = grafUtil.get();
        view->hasWindow = true;
        view->Install();
        // The mesh manager is shared by all tests in the process, so its list of corrupted wires
        // is cleared both here and in TearDown.
        Singleton<WireMeshManager>::Instance()->ClearCorruptedWires();
    }

    void TearDown() override
    {
        // The base tear-down destroys the view, which still points to grafUtil; only after that
        // may grafUtil be released.
        DesignFileFixture::TearDown();
        Singleton<WireMeshManager>::Instance()->ClearCorruptedWires();
        grafUtil.reset();
    }

    // Declared before grafUtil, which is given the addresses of window and scroll, so both are
    // destroyed after it.
    FixedGrafWindow window{QSize(2000, 1500)};
    FixedScrollView scroll;
    std::unique_ptr<GrafUtil> grafUtil;
};

} // namespace designtest
