/*
 * Packs the router's configuration into an image, decodes that image again and compares the result
 * with the router's own netlists, collecting one text per mismatch. Interconnection lines first
 * merge node keys into nets; the netlist lines then attach chip pins to those keys and check
 * component settings on the spot. Three-terminal switches are set aside until the nets are
 * complete, because their channels are compared with the pins of whole nets. A last pass looks for
 * settings in the image that no netlist line accounts for.
 */
#pragma once
// Checks a routed chip's image against what was routed: every sub-net list's netlist lines and every
// interconnection line, decoded from the packed image with the independent decoder. Each connection of
// the netlists must be made, nothing else joined, every capacitor must hold its line's value, every
// switch run in its line's mode on its line's clock.
#include "tests/common/ImageDecoder.h"
#include "tests/common/NameGroups.h"

#include "config/Router.h"
#include "config/RouterModel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace imagecheck {

// What one switch mode should look like in the decoded image. found stays false for an unknown
// mode name, and the other fields then mean nothing, so callers test it before they compare bits.
struct ModeRecord
{
    bool found = false;
    bool clocked = true; // clock select 1-3; false: clock select 0
    // 1 or 2: the channel that carries the switch's primary node. The secondary node belongs on
    // the other one, except in mode "static", which leaves channel 1 empty.
    int phase = 0;
    std::array<int, 4> bits{}; // swap enable, swap hold, swap sense invert, hold polarity
};

// The switch modes as the chip runs them.
inline ModeRecord modeRecord(const std::string& mode)
{
    struct Row
    {
        const char* mode;
        bool clocked;
        // b2 to b5 are numbered by their place in a field's six control bits; places 0 and 1 hold
        // the clock select, which depends on the CAB and so cannot stand in this table.
        int phase, b2, b3, b4, b5;
    };
    // Names match exactly, including case. Some rows differ in a single column: "openSwapClosed"
    // and "closedSwapOpen" have the same four bits and no clock, so the phase alone tells them
    // apart.
    static const Row rows[] = {
        {"static", false, 2, 0, 0, 0, 0},         {"phase1", true, 1, 0, 0, 0, 0},
        {"phase2", true, 2, 0, 0, 0, 0},          {"1Swap2", true, 1, 1, 0, 0, 0},
        {"1SwapClosed", true, 1, 1, 1, 0, 1},     {"1SwapOpen", true, 1, 1, 1, 0, 0},
        {"closedSwap1", true, 1, 1, 1, 1, 1},     {"openSwap1", true, 1, 1, 1, 1, 0},
        {"2Swap1", true, 2, 1, 0, 0, 0},          {"2SwapOpen", true, 2, 1, 1, 0, 1},
        {"2SwapClosed", true, 2, 1, 1, 0, 0},     {"openSwap2", true, 2, 1, 1, 1, 1},
        {"closedSwap2", true, 2, 1, 1, 1, 0},     {"openSwapClosed", false, 1, 1, 1, 0, 1},
        {"closedSwapOpen", false, 2, 1, 1, 0, 1},
    };
    ModeRecord m;
    for (const Row& r : rows)
        if (mode == r.mode) {
            m.found = true;
            m.clocked = r.clocked;
            m.phase = r.phase;
            m.bits = {r.b2, r.b3, r.b4, r.b5};
        }
    return m;
}

// The chip clock of a word "clock0" .. "clock3"; -1 for any other word.
inline int clockNumber(const std::string& word)
{
    // The length test comes first, so that word[5] exists when it is read. "clock2" gives 2;
    // "clock4" and "clock12" give -1.
    return word.size() == 6 && word.rfind("clock", 0) == 0 && word[5] >= '0' && word[5] <= '3' ? word[5] - '0'
                                                                                               : -1;
}

// Lets short lines be read without a length test at each use: a missing word reads as empty, which
// atoi turns into 0 and clockNumber into -1.
inline const std::string& wordAt(const std::vector<std::string>& w, size_t i)
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string none;
    return i < w.size() ? w[i] : none;
}

// The problems found; empty when the image realises what was routed.
inline std::vector<std::string> check(Router& r)
{
    using imagedecode::Decoded;
    std::vector<std::string> out;
    ConfigurationImage packed{};
    r.PackImage(packed);
    imagedecode::Image im;
    // The copy has no bound of its own: the decoder's image must hold at least as many bytes as
    // the packed one.
    std::copy(packed.begin(), packed.end(), im.begin());
    Decoded d = imagedecode::decode(im);
    // Decoding problems are passed on and the comparison still runs, so one call can report both
    // kinds.
    for (const std::string& p : d.problems)
        out.push_back("image: " + p);
    imagedecode::Joints joints(d);

    // Nets: (sub-net list id, node) keys, joined by the interconnection lines; a net's chip pins.
    NameGroups nets;
    auto find = [&](const std::string& k) { return nets.find(k); };
    auto unite = [&](const std::string& a, const std::string& b) { nets.unite(a, b); };
    // Node names are local to a sub-net list, so the list's id goes in front: node "n1" of list 7
    // becomes "7/n1". The three reference nodes are the same throughout the chip and keep their
    // bare names, which puts their uses in different lists into one net.
    auto key = [](int id, const std::string& node) {
        if (node == "SigGnd" || node == "PosRef" || node == "NegRef")
            return node;
        return std::to_string(id) + "/" + node;
    };
    // Chip nodes fixed by a net key: pins and cells.
    std::map<std::string, std::set<std::string>> pinsOfKey;
    // Every key seen on a line, with or without pins. The nets are built by walking this set, so a
    // key left out of it would lose its pins there.
    std::set<std::string> netKeys;
    for (const char* ref : {"SigGnd", "PosRef", "NegRef"}) {
        pinsOfKey[ref].insert(ref);
        netKeys.insert(ref);
    }
    for (const auto& line : r.GetInterconnections()) {
        const std::vector<std::string>& w = *line;
        std::string first;
        // A line is a run of three-word groups: CAB, sub-net list id, node. An incomplete group at
        // the end is ignored.
        for (size_t k = 0; k + 2 < w.size(); k += 3) {
            const int cab = std::atoi(w[k].c_str());
            const std::string& node = w[k + 2];
            std::string here;
            // CAB 0 stands for the chip's own cells, which belong to no sub-net list. Their node
            // names are cut to the decoder's pin names: "InputCell3" becomes "IC3". Such a key is
            // also its own pin.
            if (cab == 0) {
                if (node.rfind("InputCell", 0) == 0)
                    here = "IC" + node.substr(9);
                else if (node.rfind("OutputCell", 0) == 0)
                    here = "OC" + node.substr(10);
                else if (node == "vsource_positive")
                    here = "PosRef";
                else if (node == "vsource_negative")
                    here = "NegRef";
                else
                    here = "cell:" + node;
                pinsOfKey[here].insert(here);
            } else {
                here = key(std::atoi(w[k + 1].c_str()), node);
            }
            netKeys.insert(here);
            // Each later node is united with the first one, which is enough to put the whole line
            // into one net.
            if (first.empty())
                first = here;
            else
                unite(first, here);
        }
    }

    struct Switched
    {
        std::string plate; // qualified chip plate, as "NW:C8_BP"
        std::string where; // the netlist line
        std::string primary, secondary, mode;
        int clock = -1;
        // field and cab point into the decoded image d, which lives until the function returns and
        // is not changed after decoding.
        const imagedecode::PlateField* field = nullptr;
        const imagedecode::Cab* cab = nullptr;
    };
    std::vector<Switched> switched;
    std::set<std::string> expectedFields; // "NW:C8_LSB", "NW:FB1"
    // The pins that count when a net is searched for unwanted joins. Groups may hold other node
    // names too, and those are not reported.
    std::set<std::string> allPins;
    std::map<int, std::set<int>> opampsUsed, capsUsed;
    std::set<int> compUsed;

    for (int loc = 1; loc <= 4; ++loc) {
        const std::string P = std::string(imagedecode::locationName(loc)) + ":";
        for (const char* p : {"OA1In", "OA1Out", "OA2In", "OA2Out", "CompIn1", "CompIn2", "CompOut"})
            allPins.insert(P + p);
        for (int n = 1; n <= 8; ++n) {
            allPins.insert(P + "C" + std::to_string(n) + "_TP");
            allPins.insert(P + "C" + std::to_string(n) + "_BP");
        }
    }
    for (const char* p : {"IC1", "IC2", "IC3", "IC4", "OC1", "OC2", "SigGnd", "PosRef", "NegRef"})
        allPins.insert(p);

    for (const auto& list : r.GetSubNetLists()) {
        const int id = list->mySubNetListId;
        const int cab = list->myCMCabId;
        vCab* vc = r.GetCab(cab);
        // A CAB the router does not know gets location 0 and so falls under the same report as one
        // that has not been placed.
        const int loc = vc ? vc->myHWCabLoc : 0;
        if (loc < 1 || loc > 4) {
            out.push_back("sub-net list " + std::to_string(id) + " has no location");
            continue;
        }
        const std::string P = std::string(imagedecode::locationName(loc)) + ":";
        const imagedecode::Cab& dc = d.cab[size_t(loc)];
        // The chip component each CAM component took.
        std::map<std::string, std::string> chipOf;
        // Components without an associated instance are free. The list id is compared as well, so
        // that a component of the same CAB taken by another list is not picked up.
        for (const auto& k : *r.GetCabComponents(kOriginChip, cab))
            if (!k->myAssociatedInstanceId.empty() && k->mySubNetListId == id)
                chipOf[k->myAssociatedInstanceId] = k->myInstanceId;
        for (const auto& line : list->myTokens) {
            const std::vector<std::string>& w = *line;
            std::string text;
            for (const std::string& s : w)
                text += (text.empty() ? "" : " ") + s;
            const std::string& kind = wordAt(w, 0);
            const std::string& name = wordAt(w, 1);
            const auto chipIt = chipOf.find(name);
            const bool placedKind = kind == "cap" || kind == "capcomp1" || kind == "capcomp2" ||
                                    kind == "opamp" || kind == "comp" || kind == "dynswitch3" ||
                                    kind == "dynswitch2";
            // Lines of other kinds take no chip component here and are passed over without a
            // report.
            if (!placedKind)
                continue;
            if (chipIt == chipOf.end()) {
                out.push_back(P + " \"" + text + "\" took no chip component");
                continue;
            }
            const std::string& chip = chipIt->second;
            // Records that a netlist node must end up on this chip pin. The joints are not looked
            // at yet, since later lists may add pins to the same net.
            auto pin = [&](const std::string& node, const std::string& chipPin) {
                const std::string k = key(id, node);
                netKeys.insert(k);
                pinsOfKey[k].insert(P + chipPin);
            };
            if (kind == "cap" || kind == "capcomp1" || kind == "capcomp2") {
                pin(wordAt(w, 2), chip + "_TP");
                pin(wordAt(w, 3), chip + "_BP");
                // The number comes from a two-character name, "C8" giving 8. Any other length
                // gives 0, which the range test below keeps away from the cap array.
                const int n = chip.size() == 2 ? chip[1] - '0' : 0;
                capsUsed[loc].insert(n);
                const int want = std::atoi(wordAt(w, 4).c_str());
                if (n >= 1 && n <= 8 && dc.cap[size_t(n)] != want)
                    out.push_back(P + chip + " holds " + std::to_string(dc.cap[size_t(n)]) + ", \"" + text +
                                  "\" asks " + std::to_string(want));
            } else if (kind == "opamp") {
                const int k = chip == "OA2" ? 2 : 1;
                pin(wordAt(w, 2), chip + "Out");
                pin(wordAt(w, 3), chip + "In");
                opampsUsed[loc].insert(k);
                if (!dc.opampOn(k))
                    out.push_back(P + chip + " is not powered for \"" + text + "\"");
            } else if (kind == "comp") {
                pin(wordAt(w, 2), "CompOut");
                pin(wordAt(w, 3), "CompIn1");
                const std::string& second = wordAt(w, 4);
                std::string upper = second;
                for (char& ch : upper)
                    ch = char(std::toupper(static_cast<unsigned char>(ch)));
                // The third node word is a second input only if it is neither a clock, nor empty,
                // nor "none" in any case. With "clock1" there the comparator counts as
                // single-input, and CompIn2 is not tied to any net by this line.
                const bool dual = clockNumber(second) < 0 && upper != "NONE" && !second.empty();
                if (dual)
                    pin(second, "CompIn2");
                compUsed.insert(loc);
                if (!dc.compPowered())
                    out.push_back(P + "Comp is not powered for \"" + text + "\"");
                if (dc.comp[13] != (dual ? 1 : 0))
                    out.push_back(P + "Comp dual-input mode does not match \"" + text + "\"");
            } else if (kind == "dynswitch3") {
                Switched s;
                // The chip name carries both the capacitor and its side: "C8_USB" is the top plate
                // C8_TP, "C8_LSB" the bottom plate C8_BP.
                const bool top = chip.find("_USB") != std::string::npos;
                const int n = chip[1] - '0';
                s.plate = P + chip.substr(0, 2) + (top ? "_TP" : "_BP");
                s.where = text;
                s.primary = key(id, wordAt(w, 3));
                s.secondary = key(id, wordAt(w, 4));
                s.clock = clockNumber(wordAt(w, 5));
                s.mode = wordAt(w, 6);
                s.field = top ? &dc.usb[size_t(n)] : &dc.lsb[size_t(n)];
                s.cab = &dc;
                netKeys.insert(s.primary);
                netKeys.insert(s.secondary);
                // The plate node carries the switch alone.
                netKeys.insert(key(id, wordAt(w, 2)));
                expectedFields.insert(P + chip);
                switched.push_back(s);
            } else if (kind == "dynswitch2") {
                const int k = chip == "FB2" ? 2 : 1;
                expectedFields.insert(P + chip);
                const imagedecode::FeedbackField& f = dc.fb[size_t(k)];
                const ModeRecord m = modeRecord(wordAt(w, 5));
                // cs is the clock select value, one more than the slot in which the CAB offers the
                // line's clock; 0 means that no slot does. Only clocked modes need it to be found.
                int cs = 0;
                for (int slot = 0; slot < 3; ++slot)
                    if (dc.selclk[size_t(slot)] == clockNumber(wordAt(w, 4)))
                        cs = slot + 1;
                // Clock select goes in low bit first. "phase2" on the clock in slot 2 has cs 3 and
                // wants 1, 1, 0, 0, 0, 0, with channel 2 on and channel 1 off.
                const std::array<int, 6> want = {m.clocked ? cs & 1 : 0,
                                                 m.clocked ? cs >> 1 : 0,
                                                 m.bits[0],
                                                 m.bits[1],
                                                 m.bits[2],
                                                 m.bits[3]};
                if (!m.found || (m.clocked && cs == 0))
                    out.push_back(P + chip + ": no clocked record runs \"" + text + "\"");
                else if (f.control != want || f.channel1 != (m.phase == 1) || f.channel2 != (m.phase == 2))
                    out.push_back(P + chip + " is not set as \"" + text + "\" asks");
                const std::string a = key(id, wordAt(w, 2)), b = key(id, wordAt(w, 3));
                netKeys.insert(a);
                netKeys.insert(b);
                pinsOfKey[a];
                pinsOfKey[b];
            }
        }
    }

    // Each net's chip pins in one group; no other pin in it.
    std::map<std::string, std::set<std::string>> pinsOfNet;
    // find is first called here, after the last unite, so keys joined by any interconnection line
    // fall under one net name. A key without pins adds no entry.
    for (const std::string& k : netKeys)
        for (const std::string& p : pinsOfKey[k])
            pinsOfNet[find(k)].insert(p);
    std::map<std::string, std::string> netOfPin;
    for (const auto& [net, pins] : pinsOfNet)
        for (const std::string& p : pins)
            netOfPin[p] = net;
    for (const auto& [net, pins] : pinsOfNet) {
        if (pins.empty())
            continue;
        // Any pin of the net will do as anchor: if each of the others is joined to it, they are
        // all joined to one another.
        const std::string anchor = *pins.begin();
        for (const std::string& p : pins)
            if (!joints.joined(anchor, p))
                out.push_back("net " + net + ": " + p + " is not joined to " + anchor);
        // The reverse test: a known chip pin in the anchor's group that the netlists did not put
        // into this net is a short.
        for (const std::string& g : joints.group(anchor))
            if (allPins.count(g) && !pins.count(g))
                out.push_back("net " + net + ": " + g + " is joined to it as well");
    }

    // Switched plates: the mode's control bits, its clock, and on each channel the node of its net.
    for (const Switched& s : switched) {
        const ModeRecord m = modeRecord(s.mode);
        int cs = 0;
        for (int slot = 0; slot < 3; ++slot)
            if (s.cab->selclk[size_t(slot)] == s.clock)
                cs = slot + 1;
        const imagedecode::PlateField& f = *s.field;
        if (!m.found || (m.clocked && cs == 0)) {
            out.push_back(s.plate + ": no record runs \"" + s.where + "\" on the clocks the CAB selects");
            continue;
        }
        // "1Swap2" on the clock in slot 1 has cs 2 and wants 0, 1, 1, 0, 0, 0. For modes without a
        // clock the first two must be 0.
        const std::array<int, 6> want = {
            m.clocked ? cs & 1 : 0, m.clocked ? cs >> 1 : 0, m.bits[0], m.bits[1], m.bits[2], m.bits[3]};
        if (f.control != want)
            out.push_back(s.plate + ": control bits differ from \"" + s.where + "\"");
        // The location prefix is two letters and a colon, so plate "NW:C8_BP" gives "NW:". Channel
        // nodes are named within their CAB and need it before they can be looked up in the joints.
        const std::string P = s.plate.substr(0, 3);
        auto qualified = [&](const std::string& node) {
            return node == "SigGnd" || node == "PosRef" || node == "NegRef" ? node : P + node;
        };
        auto reaches = [&](int channel, const std::string& netKey) {
            const std::set<std::string>& pins = pinsOfNet[find(netKey)];
            const std::vector<std::string>& nodes = f.channel[size_t(channel)];
            // A channel must select exactly one node; none or several count as not reaching the
            // net.
            if (nodes.size() != 1)
                return false;
            const std::string node = qualified(nodes.front());
            if (pins.empty())
                return true; // a net of switches alone: checked among its switches below
            return joints.joined(node, *pins.begin());
        };
        // Channels are indexed from 0 but reported from 1. Phase 2 puts the primary on index 1,
        // reported as channel 2, and the secondary on index 0, reported as channel 1.
        const int primaryChannel = m.phase - 1;
        if (!reaches(primaryChannel, s.primary))
            out.push_back(s.plate + ": channel " + std::to_string(primaryChannel + 1) + " does not reach " +
                          s.primary + " (\"" + s.where + "\")");
        if (s.mode == "static") {
            if (!f.channel[0].empty())
                out.push_back(s.plate + ": a static switch selects a node on channel 1");
        } else if (!reaches(1 - primaryChannel, s.secondary)) {
            out.push_back(s.plate + ": channel " + std::to_string(2 - primaryChannel) + " does not reach " +
                          s.secondary + " (\"" + s.where + "\")");
        }
        // The plate itself is joined to nothing for good.
        for (const std::string& g : joints.group(s.plate))
            if (g != s.plate && allPins.count(g))
                out.push_back(s.plate + " is joined to " + g + " for good");
    }

    // Nothing configured that no line asks for.
    for (int loc = 1; loc <= 4; ++loc) {
        const imagedecode::Cab& dc = d.cab[size_t(loc)];
        const std::string P = std::string(imagedecode::locationName(loc)) + ":";
        for (int n = 1; n <= 8; ++n) {
            const std::string cn = "C" + std::to_string(n);
            // A used capacitor was compared with its line above; an unused one must hold 0.
            if (!capsUsed[loc].count(n) && dc.cap[size_t(n)] != 0)
                out.push_back(P + cn + " holds a value no line gives");
            for (int top = 0; top < 2; ++top) {
                const imagedecode::PlateField& f = top ? dc.usb[size_t(n)] : dc.lsb[size_t(n)];
                const std::string field = P + cn + (top ? "_USB" : "_LSB");
                // Only fields that switch need a line of their own. Static ones are not reported
                // here.
                if (f.used() && !f.isStatic() && !expectedFields.count(field))
                    out.push_back(field + " switches although no line asks for it");
            }
        }
        for (int k = 1; k <= 2; ++k) {
            const std::string fb = P + "FB" + std::to_string(k);
            if (dc.fb[size_t(k)].used() && !expectedFields.count(fb))
                out.push_back(fb + " is set although no line asks for it");
            if (dc.opampBits[size_t(k)] != 0 && !opampsUsed[loc].count(k))
                out.push_back(P + "OA" + std::to_string(k) + " is powered although no line asks for it");
        }
        // No line uses this comparator, so a single nonzero bit is enough to report it.
        bool compSet = false;
        for (int b : dc.comp)
            compSet = compSet || b;
        if (compSet && !compUsed.count(loc))
            out.push_back(P + "Comp is set although no line asks for it");
    }
    // Input cells used by a net are switched on.
    for (int i = 1; i <= 4; ++i)
        if (netOfPin.count("IC" + std::to_string(i)) && !d.inputCell[size_t(i)].used())
            out.push_back("InputCell" + std::to_string(i) + " feeds a net but is switched off");
    return out;
}

} // namespace imagecheck
