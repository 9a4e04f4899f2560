/*
 * Carries a design through its life on the sheet: it makes, draws, clears, saves and loads chips,
 * CAMs, wires, oscilloscope probes and signal generators. Chips, CAMs, wire nodes and meshes are
 * held by singleton managers, while the wire, obstacle, probe and generator lists, the scope
 * channel table and the load notes are members of the view model. A load starts from an emptied
 * design; OpenDesign then drops open wires, empty nets and objects off the sheet and tells the
 * user of the losses in one message. Restored probes and generators are first listed and later
 * bound to their contacts by separate attach calls.
 */
#include "app/VEMOViewModel.h"

#include "app/DesignCeiling.h"
#include "app/DesignFile.h"
#include "app/MainFrame.h"
#include "app/VEMODoc.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Drawable.h"
#include "foundation/GrafUtil.h"
#include "foundation/ModuleInfo.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/GenericVariable.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/RecordScan.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/VersionString.h"
#include "foundation/core/ip_parse.h"
#include "foundation/id_table.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"
#include "simulation/ui/oScope.h"
#include "statedriven/McuGlobalPersist.h"
#include "statedriven/StateDrivenPersist.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WireNode.h"
#include "wiring/WiringOperations.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Follows both the begin and the end line of the view block.
const char* const kSeparatorLine = "-----------------------------------------\n";

// A signal generator from its record (lines header + 1 .. stop); refused values are noted with the
// line of their variable.
void restoreGenerator(VEMOViewModel& view, GenericVariableCollection& vars,
                      const std::vector<std::string>& lines, int header, int stop)
{
    // The generator is not deleted here: it goes into generatorList at the end, and
    // deleteInstruments deletes what that list holds.
    auto* probe = new sProbe(view.grafUtil);
    probe->SetRecordLine(header + 1);
    // A value with a control character would not be written back as read: the generator keeps its own.
    for (int k = header + 1; k < stop && k < static_cast<int>(lines.size()); ++k)
        if (const std::string why = kw::ControlCharacterRefusal(lines[k]); !why.empty()) {
            // The first word of the line is the variable's name. Removing it from vars before
            // RestoreConnections runs is what leaves the generator's own value in place.
            std::vector<std::string> words;
            SplitSavedVariableLine(lines[k], words);
            const std::string name = words.empty() ? std::string() : words.front();
            vars.Remove(name);
            view.generatorRecordProblems.push_back(
                vemo::strFormat("line %d: %s %s and keeps the generator's own", k + 1,
                                vemo::shownName(name).c_str(), why.c_str()));
        }
    std::vector<std::string> problems;
    probe->RestoreConnections(vars, 0, &problems);
    for (const std::string& problem : problems) {
        const std::string name = problem.substr(0, problem.find(' '));
        int at = header;
        for (int k = header + 1; k <= stop && k < static_cast<int>(lines.size()); ++k)
            if (lines[k].compare(0, name.size() + 1, name + " ") == 0) {
                at = k;
                break;
            }
        view.generatorRecordProblems.push_back(vemo::strFormat("line %d: %s", at + 1, problem.c_str()));
    }
    // Appended, so restored generators stand in record order, whereas AddSignalGenerator puts a
    // new one at the front. The connection to a contact is made later, by
    // AttachRestoredGenerators.
    view.generatorList.push_back(probe);
}

} // namespace

VEMOViewModel::VEMOViewModel() : programVersion(GetProductVersionText()) {}

// Clears the design first, then withdraws from the document and the sheet host, each only if it
// still refers to this view model, so that a successor already registered there stays. myInstalled
// is tested before the host is asked for, so a view model that was not installed does not ask at
// all.
VEMOViewModel::~VEMOViewModel()
{
    ClearWorkspace();
    if (myDocument && myDocument->GetView() == this)
        myDocument->SetView(nullptr);
    if (myInstalled && &vemo::sheetHost() == this)
        vemo::setSheetHost(nullptr);
}

void VEMOViewModel::Install()
{
    vemo::setSheetHost(this);
    myInstalled = true;
}

// Draws chips, then CAMs, then wires. The order matters beyond the picture: OpenDesign calls this
// once after a load so that the cells take their places on their chips before positions are
// tested. Without drawing utilities it does nothing.
void VEMOViewModel::DrawWorkspace()
{
    if (!grafUtil)
        return;
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        (*it)->Draw();
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        (*it)->Draw();
    // A copy is walked, so the loop stays valid even if drawing a wire changes wireList.
    std::vector<CompoundWire*> wires = wireList;
    for (CompoundWire* w : wires)
        w->Draw(false, false);
}

// Goes further than ClearWorkspace, which leaves the meshes standing. The meshes go after the
// wires, and the id table is trimmed last, once the design's objects have been deleted.
void VEMOViewModel::NewDesign()
{
    ClearWorkspace();
    if (Singleton<WireMeshManager>::Exists())
        Singleton<WireMeshManager>::Instance()->DeleteAllMeshes();
    Drawable::TrimIdTable();
}

// Empties the sheet but keeps the view model usable for the next design. Each manager is asked for
// only if it exists, so clearing does not call Instance() for one that was not made.
void VEMOViewModel::ClearWorkspace()
{
    vemo::noteEmptyDesignText();
    // Once the design ended, the view holds nothing of it.
    if (!vemo::Design::IfExists()) {
        deleteInstruments();
        return;
    }
    if (Singleton<ChipManager>::Exists()) {
        // The batch lives for this block alone, so it has ended before the wire nodes and CAMs are
        // deleted.
        ChipDeletionBatch batch(*this);
        Singleton<ChipManager>::Instance()->DeleteAllChips();
    }
    if (Singleton<WireNodeManager>::Exists())
        Singleton<WireNodeManager>::Instance()->DeleteAllNodes();
    if (Singleton<CAMManager>::Exists())
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
    // A wire takes itself out of the list when it goes.
    std::vector<CompoundWire*> wires = wireList;
    // The list is emptied before the wires are deleted and the loop runs over the copy, so a wire
    // that takes itself out cannot upset the iteration.
    wireList.clear();
    for (CompoundWire* w : wires)
        DrawableDeleter()(w);
    obstacleList.clear();
    deleteInstruments();
}

// Deletes the probes and generators only. A later ClearWorkspace may do the same again without
// harm, because deleteInstruments leaves empty lists, null placing pointers and free channels
// behind.
void VEMOViewModel::EndDesignObjects()
{
    deleteInstruments();
}

void VEMOViewModel::deleteInstruments()
{
    for (Drawable* d : generatorList)
        DrawableDeleter()(d);
    generatorList.clear();
    for (Drawable* d : probeList)
        DrawableDeleter()(d);
    probeList.clear();
    // A probe still on the mouse is not yet in probeList, so it needs its own deletion. The
    // exchange sets the member to null before the deleter runs, so nothing called meanwhile finds
    // the dying probe through it.
    if (placingProbe)
        DrawableDeleter()(std::exchange(placingProbe, nullptr));
    if (placingGenerator)
        DrawableDeleter()(std::exchange(placingGenerator, nullptr));
    // In the channel table entry n holds n while channel n is taken and -1 once it was given back;
    // index 0 is not used. The scope is told to clear only the channels that were taken, and only
    // if it exists.
    for (int n = 1; n <= 4; ++n) {
        if (scopeChannel[n] == n && Singleton<oScope>::Exists())
            Singleton<oScope>::Instance()->ClearChannel(n);
        scopeChannel[n] = -1;
    }
}

// Adds the chip first and judges it afterwards, since the limits are tested on the real objects.
// On success the new chip is the one highlighted chip; on refusal it is deleted and the reason is
// thrown as a std::string, which the caller must catch.
chip* VEMOViewModel::CreateChip(int type, double x, double y)
{
    chip* c = new chip(type, x, y);
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    chips.AddChip(c);
    // Its cells make their contacts now, so that every object of the chip has its id; a chip that
    // would pass a ceiling of the design goes again.
    std::vector<std::string> text;
    // The lines that the chip and its own CAMs would add to a saved design are collected just to
    // be tested against the text limit; they are not written anywhere.
    c->Save(text);
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetOwner() == c) {
            (*it)->CreateContacts();
            (*it)->Save(text);
        }
    // The object count is tested first, so when both limits are passed the refusal names the
    // objects.
    std::string refusal = vemo::objectsPastLimit() ? vemo::objectLimitRefusal("the chip was not inserted")
                                                   : vemo::designTextRefusal(text, "the chip was not inserted");
    // This comes before any highlight is changed, so after a refusal the chip that was active
    // still is. The manager already holds the chip, hence the deletion through it.
    if (!refusal.empty()) {
        chips.DeleteChip(c);
        throw refusal;
    }
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        (*it)->SetHighlight(0);
    c->SetHighlight(1);
    vemo::tellDesignNearCeiling();
    return c;
}

// Returns the first highlighted chip, else the first chip of the manager, or null when there are
// none. With makeActive false the fallback chip is returned without being highlighted, so a result
// does not prove that the user chose it.
chip* VEMOViewModel::GetActiveChip(bool makeActive)
{
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        if ((*it)->IsHighlighted())
            return *it;
    if (chips.IsEmpty())
        return nullptr;
    chip* first = *chips.Begin();
    if (makeActive) {
        first->SetHighlight(1);
        if (grafUtil && grafUtil->GetWindow())
            grafUtil->GetWindow()->Invalidate(true);
    }
    return first;
}

// Takes the lowest free channel and returns its number, or 0 when all four are taken. With 1 and 3
// in use, entry 2 becomes 2 and the result is 2. The caller owns the channel until
// FreeScopeChannel gives it back.
int VEMOViewModel::AllocateScopeChannel()
{
    for (int n = 1; n <= 4; ++n)
        if (scopeChannel[n] != n) {
            scopeChannel[n] = n;
            return n;
        }
    return 0;
}

// Takes one given channel, as a restored probe needs, instead of the lowest free one. Returns 1
// when taken, 0 for a number outside 1 to 4 or a channel in use; the range is tested before the
// table is indexed.
int VEMOViewModel::ClaimScopeChannel(int n)
{
    if (n < 1 || n > 4 || scopeChannel[n] == n)
        return 0;
    scopeChannel[n] = n;
    return 1;
}

// Gives a channel back and clears it on the scope if there is one. Returns 0 and changes nothing
// for a number out of range or a channel that is not taken.
int VEMOViewModel::FreeScopeChannel(int n)
{
    if (n < 1 || n > 4 || scopeChannel[n] != n)
        return 0;
    scopeChannel[n] = -1;
    if (Singleton<oScope>::Exists())
        Singleton<oScope>::Instance()->ClearChannel(n);
    return 1;
}

// Answers by taking a channel and giving it straight back. The entry is reset directly and not
// through FreeScopeChannel, so the question does not clear anything on the scope.
bool VEMOViewModel::IsScopeChannelFree()
{
    int n = AllocateScopeChannel();
    if (n == 0)
        return false;
    scopeChannel[n] = -1;
    return true;
}

// ---- oscilloscope probes ----

oScope* VEMOViewModel::GetScope()
{
    return Singleton<oScope>::Instance();
}

// Called with an object just made. When the design is past its limit the object is deleted here
// and the user warned, so after true the caller must not touch the pointer and has to give back
// what it reserved, such as a scope channel.
bool VEMOViewModel::refusedPastObjectLimit(Drawable* made, const std::string& outcome)
{
    if (!vemo::objectsPastLimit())
        return false;
    DrawableDeleter()(made);
    vemo::showMessage(vemo::MessageKind::Warning, vemo::objectLimitRefusal(outcome), "");
    return true;
}

// Makes a probe that sits on a contact at once, without a placing step. Returns null when no
// channel is free or the object limit is passed; in the second case the channel reserved first is
// released again.
oProbe* VEMOViewModel::AttachOscilloscopeProbe(Contact* contact)
{
    const int n = AllocateScopeChannel();
    if (n == 0)
        return nullptr;
    auto* probe = new oProbe(grafUtil, n, GetScope());
    if (refusedPastObjectLimit(probe, "the probe was not placed")) {
        FreeScopeChannel(n);
        return nullptr;
    }
    GetScope()->EnableChannel(n);
    probe->AttachToContact(contact);
    probeList.insert(probeList.begin(), probe);
    return probe;
}

// Makes a probe that follows the mouse. Until AddOscilloscopeProbe takes it over, it is held by
// placingProbe and not by probeList, and a second call meanwhile returns null before any channel
// is taken.
oProbe* VEMOViewModel::CreateOscilloscopeProbe()
{
    if (placingProbe)
        return nullptr;
    const int n = AllocateScopeChannel();
    if (n == 0)
        return nullptr;
    auto* probe = new oProbe(grafUtil, n, GetScope());
    if (refusedPastObjectLimit(probe, "the probe was not placed")) {
        FreeScopeChannel(n);
        return nullptr;
    }
    placingProbe = probe;
    probe->SetHighlight(true);
    GetScope()->EnableChannel(n);
    probe->BeginDragImage(-10, -10);
    return probe;
}

// Moves a placed probe from the mouse into the list. A null is ignored and a probe already listed
// is not entered twice, which would otherwise have deleteInstruments delete it twice.
void VEMOViewModel::AddOscilloscopeProbe(oProbe* probe)
{
    if (probe == placingProbe)
        placingProbe = nullptr;
    if (probe && std::find(probeList.begin(), probeList.end(), probe) == probeList.end())
        probeList.insert(probeList.begin(), probe);
}

// Takes the probe out of every place that refers to it before it is deleted. Detaching, repainting
// and reading the channel number all need the living object, so the deleter comes last.
void VEMOViewModel::DeleteOscilloscopeProbe(oProbe* probe)
{
    if (!probe)
        return;
    if (probe == placingProbe)
        placingProbe = nullptr;
    probeList.erase(std::remove(probeList.begin(), probeList.end(), probe), probeList.end());
    probe->Detach();
    probe->Invalidate();
    FreeScopeChannel(probe->GetChannel());
    DrawableDeleter()(probe);
}

// Binds restored probes once their contacts can be found. A contact that already has a probe keeps
// it. As restoreScopeProbe inserts at the front, of two restored probes on one contact the one
// read last is tried first, and the other stays listed but unattached.
void VEMOViewModel::AttachRestoredProbes()
{
    for (Drawable* d : probeList) {
        auto* probe = static_cast<oProbe*>(d);
        Contact* c = probe->FindContact();
        if (c && !c->GetOscilloscopeProbe())
            probe->AttachToContact(c);
    }
}

int VEMOViewModel::DeleteDetachedOscilloscopeProbes()
{
    int deleted = 0;
    // Deleting a probe erases it from probeList and ends the validity of the running loop, so the
    // search starts over after each deletion. With the first and third of three probes detached,
    // it takes three passes: two that delete and one that finds nothing; the result is 2.
    for (bool again = true; again;) {
        again = false;
        for (Drawable* d : probeList) {
            auto* probe = static_cast<oProbe*>(d);
            if (!probe->FindContact()) {
                DeleteOscilloscopeProbe(probe);
                ++deleted;
                again = true;
                break;
            }
        }
    }
    return deleted;
}

void VEMOViewModel::ShowOscilloscope()
{
    oScope* scope = GetScope();
    // A scope already on view is refreshed first; Show is called in either case and passes the
    // current document title, or an empty one without a document.
    if (scope->IsVisible())
        scope->Refresh();
    scope->Show(myDocument ? myDocument->GetTitle() : std::string());
}

void VEMOViewModel::HideOscilloscope()
{
    if (Singleton<oScope>::Exists())
        Singleton<oScope>::Instance()->Hide();
}

// ---- saving ----

bool VEMOViewModel::SaveCircuit(const std::string& path, std::string* reason)
{
    bool ok = BuildAndWriteCircuitFile(path, *this, nullptr, reason);
    // The modified flag is cleared only after a successful write, so a failed save leaves the
    // design marked as unsaved.
    if (ok && myDocument)
        myDocument->SetModifiedFlag(false);
    return ok;
}

// The chips are written ahead of the begin line, so the view block proper holds the probes, the
// generators and the state variables. RestoreViewSettings reads just what lies between the begin
// and the end line.
void VEMOViewModel::SaveViewSettings(std::vector<std::string>& lines)
{
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        (*it)->Save(lines);
    ip_parse parser(KeywordTable, " \t");
    lines.push_back(vemo::strFormat("%s\n", parser.GetKeywordText(kw::BEGIN_VEMO_VIEWSAVE).c_str()));
    lines.push_back(kSeparatorLine);
    for (Drawable* p : probeList)
        p->Save(lines);
    for (Drawable* g : generatorList)
        g->Save(lines);
    // The record name and the variable names must match those that RestoreViewSettings asks for,
    // or the values are written but not found again.
    GenericVariableCollection state;
    state.SetDouble("simulationStartTime", simulationStartTime);
    state.SetDouble("simulationEndTime", simulationEndTime);
    state.SetInt("ShowSimulationEquations", showSimulationEquations);
    state.SetInt("ShowSimulationPerfStats", showSimulationPerfStats);
    state.SetInt("DoNotRunCompiledSimEq", doNotRunCompiledSimEq);
    // A digest of the format version rather than the version itself. ReportCorruptedObjects
    // compares it with the digest of the version read from the file.
    state.SetString("INFO1", ComputeTextDigest(fileFormatVersion));
    state.WriteToStringArray(lines, "stateVariables");
    lines.push_back(vemo::strFormat("%s\n", parser.GetKeywordText(kw::END_VEMO_VIEWSAVE).c_str()));
    lines.push_back(kSeparatorLine);
}

void VEMOViewModel::SaveMcuBlock(std::vector<std::string>& lines) const
{
    Singleton<McuGlobalPersist>::Instance()->Save(lines);
}

void VEMOViewModel::SaveStateDrivenBlock(std::vector<std::string>& lines) const
{
    Singleton<StateDrivenPersist>::Instance()->Save(lines);
}

// ---- loading ----

namespace {

// The text that names the next block of the kind (at or after from) when it has lost its begin or its
// end line; empty when the block is absent or whole.
std::string damagedBlock(const std::vector<std::string>& lines, int from, kw::RecordKind kind)
{
    const kw::RecordSpan span = kw::FindRecord(lines, from, kind);
    const std::string begin = kw::Keyword(kw::StartKeyword(kind)), end = kw::Keyword(kw::EndKeyword(kind));
    const bool noEnd = span.form == kw::RecordSpan::Form::NoEnd;
    if (!noEnd && span.form != kw::RecordSpan::Form::NoStart)
        return {};
    // Named by the line it has: its begin line, or for a block without one the line found of it.
    return vemo::strFormat("The block \"%s\" at line %d has no \"%s\" line: it was not read, and saving the "
                           "design writes it empty.",
                           (noEnd ? begin : end).c_str(), span.start + 1, (noEnd ? end : begin).c_str());
}

} // namespace

bool VEMOViewModel::LoadMcuBlock(const std::vector<std::string>& lines, int& position)
{
    // Tested before Load, which takes position by reference: once position has moved, the search
    // could start beyond the damaged block. The note waits in unreadBlocks until OpenDesign lists
    // it among the losses.
    const std::string unread = damagedBlock(lines, position, kw::RecordKind::HostCode);
    if (!unread.empty())
        unreadBlocks.push_back(unread);
    return Singleton<McuGlobalPersist>::Instance()->Load(lines, position);
}

bool VEMOViewModel::LoadStateDrivenBlock(const std::vector<std::string>& lines, int& position)
{
    const std::string unread = damagedBlock(lines, position, kw::RecordKind::StateDriven);
    if (!unread.empty())
        unreadBlocks.push_back(unread);
    return Singleton<StateDrivenPersist>::Instance()->Load(lines, position);
}

// Restores probes, generators and state variables from the next view block and returns true with
// position past it. A damaged block gives false but is still stepped over; when no block is found,
// position stays as it was.
bool VEMOViewModel::RestoreViewSettings(const std::vector<std::string>& lines, int& position)
{
    ip_parse parser(KeywordTable, " \t");
    const kw::RecordSpan span = kw::FindRecord(lines, position, kw::RecordKind::View);
    if (!span.Whole()) {
        if (const std::string unread = damagedBlock(lines, position, kw::RecordKind::View); !unread.empty())
            unreadBlocks.push_back(unread);
        if (span.Found())
            position = span.past;
        return false;
    }
    const int b = span.start, e = span.end;
    // Read strictly between the begin and the end line: a block never runs past the end line.
    for (int i = b + 1; i < e; ++i) {
        const std::string& line = lines[i];
        if (kw::LineKeyword(line) != kw::SAVED_VARIABLES)
            continue;
        int pos = 0;
        // The first word is the record keyword and is thrown away; the second is the record's
        // name, which decides below who restores it. A record with another name is passed over.
        parser.ExtractNextWord(line, pos);
        std::string name = parser.ExtractNextWord(line, pos);
        int j = i + 1;
        while (j < e && kw::LineKeyword(lines[j]) != kw::ENDSAVED_VARIABLES)
            ++j;
        // Holds the record inside the block even if its closing line is missing. With the block's
        // end line at 30 and a record at 12 closed at 18, stop is 18; without a closing line j
        // runs to 30 and stop is 29.
        int stop = std::min(j, e - 1); // the ENDSAVED_VARIABLES: line, or the last line before the end
        // Copies the lines after the header up to and including stop. A header that is the last
        // line before the block's end gives an empty range, which is still valid.
        std::vector<std::string> block(lines.begin() + i + 1, lines.begin() + stop + 1);
        GenericVariableCollection vars;
        // A wrong checksum is only noted here and the values are used all the same;
        // ReportCorruptedObjects turns the flag into a refusal later.
        vars.ReadFromStringArray(block);
        if (!vars.IsChecksumValid())
            viewBlockCorrupted = 1;
        if (name == "KP40_Saved_Sprobe") {
            restoreGenerator(*this, vars, lines, i, stop);
        } else if (name == oProbe::kRecordName) {
            restoreScopeProbe(vars, i + 1);
        } else if (name == "stateVariables") {
            vars.GetDouble("simulationStartTime", simulationStartTime);
            vars.GetDouble("simulationEndTime", simulationEndTime);
            vars.GetInt("ShowSimulationEquations", showSimulationEquations);
            vars.GetInt("ShowSimulationPerfStats", showSimulationPerfStats);
            vars.GetInt("DoNotRunCompiledSimEq", doNotRunCompiledSimEq);
            vars.GetString("INFO1", storedInfo1);
        }
        // The loop's own increment then goes on with the line after the record.
        i = stop;
    }
    position = span.past;
    return true;
}

void VEMOViewModel::AddSignalGenerator(Drawable* generator)
{
    if (generator)
        generatorList.insert(generatorList.begin(), generator);
}

void VEMOViewModel::AttachRestoredGenerators()
{
    // A generator whose stored connection names no contact would lose its settings at the next save:
    // it is dropped and named.
    std::vector<Drawable*> kept;
    // Only generators whose AttachRestored fails are dropped; entries of another type, and null
    // ones, are carried over untouched.
    for (Drawable* d : generatorList) {
        auto* probe = d && d->GetObjectType() == DRAWABLE_SPROBE ? static_cast<sProbe*>(d) : nullptr;
        if (!probe || probe->AttachRestored()) {
            kept.push_back(d);
            continue;
        }
        // The note is made before the deletion because the name and line come from the generator.
        loadNotes.push_back(vemo::strFormat("The signal generator \"%s\" is connected to no contact of the "
                                            "design and was dropped, line %d.",
                                            probe->GetName().c_str(), probe->GetRecordLine()));
        DrawableDeleter()(d);
    }
    generatorList = std::move(kept);
}

// Returns true when the report was queued for the event loop, false when the caller has to report
// the error itself.
bool VEMOViewModel::PostSignalGeneratorLoadError(int generatorId)
{
    // Without a view window there is no one to open the settings: the generator reports it itself.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !hasWindow)
        return false;
    // The queued call is bound to the application object, so it still runs if this view model is
    // destroyed first. The weak pointer lets it notice that and do nothing. The generator is
    // passed by id for the same reason, as it too may be gone by then.
    std::weak_ptr<int> alive = myAlive;
    QMetaObject::invokeMethod(
        app,
        [this, alive, generatorId] {
            if (!alive.expired())
                OnSignalGeneratorLoadError(generatorId);
        },
        Qt::QueuedConnection);
    return true;
}

void VEMOViewModel::OnSignalGeneratorLoadError(int generatorId)
{
    // The id is looked up afresh: the generator may have been deleted since the call was queued,
    // or the id may now belong to an object of another type. Either way the call ends quietly.
    Drawable* d = Drawable::GetObjectById(generatorId);
    if (!d || d->GetObjectType() != DRAWABLE_SPROBE)
        return;
    auto* probe = static_cast<sProbe*>(d);
    vemo::showMessage(
        vemo::MessageKind::Warning,
        vemo::strFormat("Signal data file not found...\n  %s\n\nSelect valid data file or change "
                        "signal generator type (sine, triangle, sawtooth, etc)",
                        probe->GetGenerator().GetDataFileName().c_str()),
        "Signal Generator Load Error");
    // The generator becomes the sole selection before its settings command runs.
    ClearSelection();
    AddToSelection(probe);
    probe->OnContextMenuCommand(sProbe::kCmdSettings);
}

// Makes a probe on the channel its record names. A bad record is noted with its line and skipped
// without failing the load. The contact is not looked for yet; AttachRestoredProbes does that.
void VEMOViewModel::restoreScopeProbe(const GenericVariableCollection& record, int lineNumber)
{
    int32_t channel = 0;
    if (!record.GetInt("myProbeChannelNumber", channel)) {
        probeRecordProblems.push_back(
            vemo::strFormat("line %d: the record has no channel number", lineNumber));
        return;
    }
    // A number outside 1..4 never indexes the channel table.
    if (channel < 1 || channel > 4) {
        probeRecordProblems.push_back(
            vemo::strFormat("line %d: the channel number %d is not 1 to 4", lineNumber, int(channel)));
        return;
    }
    // A channel taken already keeps its probe.
    if (!ClaimScopeChannel(channel))
        return;
    auto* probe = new oProbe(grafUtil, channel, GetScope());
    probe->RestoreFromRecord(record);
    GetScope()->EnableChannel(channel);
    probeList.insert(probeList.begin(), probe);
}

// Judges a loaded design: 1 means it may be used, 0 that report says why not. The tests run in a
// fixed order and the first that fails decides: version digest, chips, view block, CAMs, then
// required program versions. Damaged wires alone bring a message but still give 1.
int VEMOViewModel::ReportCorruptedObjects(std::string& report)
{
    report.clear();
    // A file without a stored digest skips all the tests below.
    if (storedInfo1.empty())
        return 1;
    if (storedInfo1 != ComputeTextDigest(loadedFileVersion)) {
        report = "\\par\n This File is Corrupted \\par\n";
        return 0;
    }
    const std::string handEdit =
        "\\par\nThis corruption can be caused by hand editing of the circuit file\\par\n\\par\n";
    std::string chipsText;
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    for (auto it = chips.Begin(); it != chips.End(); ++it)
        if ((*it)->corrupted)
            chipsText += "Corrupted chip" +
                         ((*it)->corruptedLine.empty() ? "" : " (" + (*it)->corruptedLine + ")") + ": " +
                         vemo::shownName((*it)->GetChipName()) + "   ";
    if (!chipsText.empty()) {
        report = "The following chips are corruped in the .vmo file." + handEdit + chipsText;
        return 0;
    }
    if (viewBlockCorrupted) {
        report = "View Corrupted.\\par\nThis corruption can be caused by hand editing of the circuit "
                 "file\\par\n\\par\n";
        return 0;
    }
    std::string corruptedList, versionList, highest;
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it) {
        CAMg* cam = *it;
        std::string where;
        if (Drawable* owner = cam->GetOwner(); owner && owner->GetObjectType() == DRAWABLE_CHIP)
            where = vemo::shownName(static_cast<chip*>(owner)->GetChipName()) + "/";
        if (cam->myRestoreFailed)
            corruptedList += where + vemo::shownName(cam->GetInstanceName()) + "   ";
        std::string required = cam->GetRequiredProgramVersion();
        // A result of 1 means the first version is the later one. Every CAM that needs more than
        // the running version is listed, and highest keeps the latest of these for the closing
        // sentence.
        if (!required.empty() && CompareVersionStrings(required, programVersion) == 1) {
            versionList += where + vemo::shownName(cam->GetInstanceName()) + " requires VEMO version " +
                           vemo::shownName(required) + "\\par\n";
            if (highest.empty() || CompareVersionStrings(required, highest) == 1)
                highest = required;
        }
    }
    if (!corruptedList.empty()) {
        report = "The following CAMs are corruped in the .vmo file." + handEdit + corruptedList;
        return 0;
    }
    if (!versionList.empty()) {
        report =
            "The following CAM's embedded in this .vmo file require a later version of VEMO\\par\n\\par\n" +
            versionList +
            vemo::strFormat(" \\par\nQuorlexDesigner2 version \\cf3\\b  %s \\cf0\\b0 or higher is required. "
                            "You are running \\cf10\\b %s \\cf0\\b0",
                            highest.c_str(), programVersion.c_str());
        return 0;
    }
    // These wires are already deleted, so the rest of the design can be used.
    if (Singleton<WireMeshManager>::Instance()->HasCorruptedWires() || damagedLegacyWires > 0)
        VMMsgBox::Show(
            "Some wires were corruped in the .vmo file, they have been deleted.\\par\nThis corruption "
            "can be caused by hand editing of the circuit file.\\par\n\\par\n",
            nullptr, CVEMODoc::kCaption, MB_OK, false, "");
    return 1;
}

// Dangling wires go first, so the meshes are built only from wires that stay. Meshes are built
// from the wire list only when the file brought none and wires remain; an empty design therefore
// does not get the message about the older format.
void VEMOViewModel::FinishLoadedWires(bool showMessages)
{
    WiringOperations::DeleteDanglingWires();
    for (CompoundWire* w : wireList)
        w->SetAvoidanceList(&obstacleList.get());
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    if (meshes.IsNoMeshFound() && !wireList.empty()) {
        meshes.BuildMeshesFromWireList(wireList);
        if (showMessages)
            VMMsgBox::Show("The circuit you just loaded is based on an older file format.\nPlease save it to "
                           "update the file format.",
                           nullptr, CVEMODoc::kCaption, MB_OK, false, "");
    }
    meshes.OnCircuitLoaded();
}

// Returns an empty text on success and the reason on failure; objects lost on the way are shown to
// the user but do not make the load fail. Every outcome replaces the current design, and after a
// failure the sheet is empty.
std::string VEMOViewModel::OpenDesign(const std::string& path, bool showMessages,
                                      const vemo::DesignTextLimits* limits)
{
    // The length is tested first so that size() - 4 cannot wrap around. The comparison respects
    // case: "a.vmo" passes and "a.VMO" is refused.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".vmo") != 0) {
        if (showMessages)
            VMMsgBox::Show("Invalid file type.", nullptr, CVEMODoc::kCaption, MB_OK | MB_ICONERROR, false,
                           "");
        ClearWorkspace();
        return "Invalid file type.";
    }
    NewDesign();
    unreadBlocks.clear();
    std::string report = LoadCircuitFile(*this, grafUtil, path, wireList, limits ? *limits : vemo::DesignTextLimits());
    if (!report.empty()) {
        if (showMessages)
            VMMsgBox::Show(report.c_str(), nullptr, CVEMODoc::kCaption, MB_OK | MB_ICONERROR, true, "");
        NewDesign(); // an empty design follows
        return report;
    }
    std::vector<std::string> losses = std::move(unreadBlocks);
    // A vector that was moved from has no promised content, so it is emptied explicitly before the
    // next load adds to it.
    unreadBlocks.clear();
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    // The nets of the wires with an open end, which the next step drops.
    std::vector<std::string> openNets;
    // The names must be collected now, since FinishLoadedWires deletes these wires. A wire without
    // a mesh adds an empty name, which the net check below passes over.
    for (CompoundWire* w : wireList)
        if (!w->GetSideContact(0) || !w->GetSideContact(1))
            openNets.push_back(w->GetMeshId() >= 0 ? meshes.GetMeshName(w->GetMeshId()) : std::string());
    const size_t wiresRead = wireList.size();
    FinishLoadedWires(showMessages);
    // The drop in the list's size is the number of wires lost: 12 read and 10 left are reported as
    // 2.
    if (wireList.size() < wiresRead) {
        std::string names;
        for (const std::string& n : openNets)
            names += " \"" + n + "\"";
        losses.push_back(vemo::strFormat("%d wire(s) with an open end were dropped (net%s).",
                                         int(wiresRead - wireList.size()), names.c_str()));
    }
    // Tells whether a net of this name still has an entry in use. Together with the loops below it
    // keeps a net from being reported twice: the first names nets whose entry is gone, the second
    // nets whose entry remains without wires.
    auto netStands = [&meshes](const std::string& name) {
        for (int i = 0; i < meshes.GetMeshCount(); ++i)
            if (!meshes.GetMeshEntry(i)->free && meshes.GetMeshName(i) == name)
                return true;
        return false;
    };
    for (size_t k = 0; k < openNets.size(); ++k) {
        // For the nets A, B, A the third entry is skipped, because the search up to it already
        // finds A at the first place.
        const std::string& n = openNets[k];
        // Each net once, however many of its wires went.
        if (!n.empty() && !netStands(n) &&
            std::find(openNets.begin(), openNets.begin() + long(k), n) == openNets.begin() + long(k))
            losses.push_back("Net \"" + vemo::shownName(n) + "\" lost all its wires and was removed.");
    }
    // A net that lost all its wires goes now, with its name, not silently at the next save.
    for (int i = 0; i < meshes.GetMeshCount(); ++i) {
        MeshEntry* e = meshes.GetMeshEntry(i);
        if (!e || e->free || !meshes.GetMeshWires(i).empty())
            continue;
        // The name is read before PruneMesh, which removes the entry it comes from.
        losses.push_back("Net \"" + vemo::shownName(meshes.GetMeshName(i)) +
                         "\" lost all its wires and was removed.");
        meshes.PruneMesh(i);
    }
    // The sheet is drawn once (the cells take their places on their chips), then objects left off the
    // sheet (negative positions) are dropped.
    DrawWorkspace();
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    // Collected first and deleted later, as deleting from the manager would disturb the loop over
    // it.
    std::vector<CAMg*> offSheet;
    for (auto it = cams.Begin(); it != cams.End(); ++it) {
        DPoint p = (*it)->GetOrigin();
        if (p.x < 0 || p.y < 0)
            offSheet.push_back(*it);
    }
    {
        // Spans the rule check of all CAMs and ends with this block, before any of them is
        // deleted.
        ConnectionWalkScope walks;
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            (*it)->UpdateDesignRuleStatus();
    }
    for (CAMg* cam : offSheet) {
        losses.push_back("CAM " + vemo::shownName(cam->GetInstanceName()) +
                         " lay off the sheet and was dropped.");
        cams.DeleteCAM(cam);
    }
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    std::vector<chip*> offChips;
    for (auto it = chips.Begin(); it != chips.End(); ++it) {
        // By the left and top of the chip's rectangle.
        const DPoint size = (*it)->GetSize();
        // The origin plus the offset is the chip's centre, so half the size is taken off to get
        // the corner. A centre at (50, 40) with size (120, 60) gives (-10, 10): x is negative and
        // the chip is dropped, though its centre lies on the sheet.
        DPoint corner = (*it)->GetOrigin() + (*it)->GetOffset() - DPoint(size.x * 0.5, size.y * 0.5);
        if (corner.x < 0 || corner.y < 0)
            offChips.push_back(*it);
        // An open panel shows the use the CAMs claimed at load.
        if ((*it)->GetResourceMeter().IsOpen())
            (*it)->GetResourceMeter().UpdateResources();
    }
    for (chip* c : offChips) {
        losses.push_back("Chip " + vemo::shownName(c->GetChipName()) + " lay off the sheet and was dropped.");
        chips.DeleteChip(c);
    }
    // All losses go into one message, which is shown whatever showMessages says.
    if (!losses.empty()) {
        std::string text = vemo::strFormat("The design %s lost objects while it loaded:", path.c_str());
        for (const std::string& l : losses)
            text += "\n" + l;
        vemo::showMessage(vemo::MessageKind::Warning, text);
    }
    // Asks for every wire to be routed again now that the objects have their final places.
    rerouteAllWires = true;
    if (myDocument)
        myDocument->SetModifiedFlag(false);
    return report;
}

// Asks the main frame's document and not myDocument, so the answer does not depend on which
// document this view model holds. Empty when there is no main frame.
std::string VEMOViewModel::GetActiveDocumentPath()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetDocument().GetPathName() : std::string();
}

std::string VEMOViewModel::GetActiveDocumentTitle()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetDocument().GetTitle() : std::string();
}

// Only records the request and the file name; nothing is written here. An empty name is refused
// and leaves an earlier request as it was.
bool VEMOViewModel::MakeSimEquations(const std::string& outputFileName)
{
    if (outputFileName.empty())
        return false;
    makeSimEquations = 1;
    simEquationsFileName = outputFileName;
    return true;
}
