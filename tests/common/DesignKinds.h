#pragma once
// Chips of a few kinds, made as the editor makes them, for designs up to a ceiling: "cells" (a chip with
// its input/output cells alone), "gaininv" (and one GainInv), "bench" (eight GainInv in a chain from
// the input cell to the output cell and a sine generator on the input pins: the large-design
// benchmark's chip), "comphyst" (four CompHyst) and "mixed" (3 to 5 library CAMs of several kinds in a
// chain). A chip of a kind takes the same objects and about the same text wherever it stands.
#include "app/CamPlacement.h"
#include "app/VEMOView.h"
#include "app/VEMOViewModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "foundation/core/StrFormat.h"
#include "foundation/id_table.h"
#include "simulation/instruments/sProbe.h"
#include "wiring/WireMeshManager.h"

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace designkinds {

// Whether a text is the editor's refusal at a ceiling of the design (the objects or the text).
inline bool isCeilingRefusal(const std::string& text)
{
    return text.find("would hold more than") != std::string::npos ||
           text.find("a design file may hold") != std::string::npos;
}

inline Contact* contactNamed(CAMg* cam, const char* name)
{
    Contact* c = cam ? cam->FindContactByName(name) : nullptr;
    if (!c)
        throw std::runtime_error(std::string("no contact ") + name + (cam ? " on " + cam->GetInstanceName() : ""));
    return c;
}

inline Contact* firstContact(CAMg* cam, bool output)
{
    for (const auto& c : cam->GetContacts())
        if (c->IsOutput() == output)
            return c.get();
    return nullptr;
}

// The chip and what it holds are drawn, as the view draws them: its cells take their places on its
// edges, its CAMs get their contacts.
inline void drawChip(chip* c)
{
    c->Draw();
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        if ((*it)->GetOwner() == c)
            (*it)->Draw();
}

// A wire the connectivity rules may refuse (then there is none); a refusal at a ceiling is thrown on.
inline bool connect(Contact* a, Contact* b)
{
    try {
        return Singleton<WireMeshManager>::Instance()->ConnectContacts(a, b);
    } catch (const std::string& refusal) {
        if (isCeilingRefusal(refusal))
            throw;
        return false;
    }
}

// One chip of the kind, the index-th of a grid of that many columns; the editor's refusal at a ceiling
// thrown as text (what was made of the chip stays), any other failure as std::runtime_error.
inline void makeChip(CVEMOView& view, const std::string& kind, int index, int columns)
{
    static const char* const kMixed[] = {"GainInv",        "FILTERBIQUAD",  "SumInv",        "SampleHold",
                                         "CompHyst",       "FILTERBILINEAR", "RectifierGain", "Differentiator",
                                         "LutTransfer",    "GainHalfCycle",  "IntegratorReset", "Multiplier"};
    VEMOViewModel& model = view.Model();
    chip* c = model.CreateChip(0, 5 + 110.0 * (index % columns), 10 + 110.0 * (index / columns));
    c->SetChipName(vemo::strFormat("C%02d", index));
    drawChip(c);
    const int count = kind == "cells" ? 0 : kind == "gaininv" ? 1 : kind == "bench" ? 8 : kind == "comphyst" ? 4
                                                                                                        : 3 + index % 3;
    std::vector<CAMg*> made;
    for (int tried = 0; int(made.size()) < count; ++tried) {
        if (tried == 12)
            throw std::runtime_error(c->GetChipName() + " takes fewer CAMs than its kind holds");
        const int k = int(made.size());
        const std::string type = kind == "gaininv" || kind == "bench" ? "GainInv"
                                 : kind == "comphyst"                 ? "CompHyst"
                                                                      : kMixed[(index * 3 + tried) % std::size(kMixed)];
        // The bench's stages stand in two rows, the others in a row across the chip.
        const double x = kind == "bench" ? 10 + 11 * k : 12 + (kind == "comphyst" ? 22 : 16) * k;
        std::string error;
        CAMg* cam = vemo::MakeCAM(c, view.GetGrafUtil(), type, vemo::strFormat("G%d_%d", index, k), x,
                                  k % 2 ? 35 : 65, {0, -1, -1, -1}, error);
        if (!cam && isCeilingRefusal(error))
            throw error;
        if (cam && !cam->IsPlacedInChip()) {
            Singleton<CAMManager>::Instance()->DeleteCAM(cam);
            cam = nullptr;
        }
        if (!cam && kind != "mixed")
            throw std::runtime_error(c->GetChipName() + ": " + type + ": " + error);
        if (!cam)
            continue;
        // A gain of its own on every chip.
        if (kind == "bench")
            vemo::ChangeCAM(cam, {{"G", 1.0 + 0.25 * (index % 24)}});
        made.push_back(cam);
    }
    drawChip(c);
    if (kind == "bench" || kind == "mixed") {
        // A chain from the input cell through the CAMs to the output cell, where the rules let it.
        Contact* from = contactNamed(c->FindCAM("InputCell1"), "Out");
        for (CAMg* cam : made) {
            Contact* in = firstContact(cam, false);
            Contact* out = firstContact(cam, true);
            if (in && out && connect(from, in))
                from = out;
        }
        connect(from, contactNamed(c->FindCAM("OutputCell1"), "In"));
    }
    if (kind == "bench") {
        // A sine generator on the input pins.
        auto* g = new sProbe(view.GetGrafUtil());
        if (model.refusedPastObjectLimit(g, "the signal generator was not placed"))
            throw vemo::objectLimitRefusal("the signal generator was not placed");
        g->GetGenerator().SetType(sigGen::kSine);
        g->GetGenerator().frequency = 1000.0 + 10.0 * index;
        g->GetGenerator().amplitude = 0.25;
        if (!g->AttachToContact(contactNamed(c->FindCAM("InputCell1"), "In_pos"))) {
            delete g;
            throw std::runtime_error(c->GetChipName() + ": the generator does not attach");
        }
        model.AddSignalGenerator(g);
    }
}

} // namespace designkinds
