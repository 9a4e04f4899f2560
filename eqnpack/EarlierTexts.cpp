// The texts that the library files held before their answers took ten decimals: a design keeps the
// text its CAMs were saved with, and these run it compiled, with the step of the same script.
#include "eqnpack/CompiledSet.h"

namespace eqnpack {
namespace {

// Pairs a script's id with an earlier wording of its text in a fixed table and looks the text up
// by that id. CompiledSets asks for the text of each stored script while it builds the sets, and
// files the answer as earlierText beside the set's storedText. MatchesNormalised then accepts a
// design's normalised text when it equals either of the two, so both wordings lead to the same
// compiled step.
struct Earlier
{
    const char* id;
    const char* text;
};

// The entries are pointers to string literals, so the table needs no run-time initialiser. That
// matters because kSets builds the sets while the library loads, and this table is read then.
const Earlier kEarlier[] = {
    {"SarAdc",
#include "eqnpack/texts/earlier/SarAdc.inc"
    },
    {"GainHalfCycle",
#include "eqnpack/texts/earlier/GainHalfCycle.inc"
    },
    {"GainInv",
#include "eqnpack/texts/earlier/GainInv.inc"
    },
    {"GainSignCtrl",
#include "eqnpack/texts/earlier/GainSignCtrl.inc"
    },
    {"SampleHold",
#include "eqnpack/texts/earlier/SampleHold.inc"
    },
    {"IntegratorReset",
#include "eqnpack/texts/earlier/IntegratorReset.inc"
    },
    {"SineOsc",
#include "eqnpack/texts/earlier/SineOsc.inc"
    },
    {"LutOsc",
#include "eqnpack/texts/earlier/LutOsc.inc"
    },
    {"SumHalfCycle4",
#include "eqnpack/texts/earlier/SumHalfCycle4.inc"
    },
    {"VoltageSource",
#include "eqnpack/texts/earlier/VoltageSource.inc"
    },
    {"Selector2",
#include "eqnpack/texts/earlier/Selector2.inc"
    },
    {"OutputCell",
#include "eqnpack/texts/earlier/OutputCell.inc"
    },
    {"InputCellOut",
#include "eqnpack/texts/earlier/InputCellOut.inc"
    },
    {"InmuxCellOut",
#include "eqnpack/texts/earlier/InmuxCellOut.inc"
    },
    {"InputCell",
#include "eqnpack/texts/earlier/InputCell.inc"
    },
    {"InmuxCell",
#include "eqnpack/texts/earlier/InmuxCell.inc"
    },
    {"CompHyst",
#include "eqnpack/texts/earlier/CompHyst.inc"
    },
    {"FILTERBILINEAR",
#include "eqnpack/texts/earlier/FILTERBILINEAR.inc"
    },
    {"GainInvHold",
#include "eqnpack/texts/earlier/GainInvHold.inc"
    },
    {"Multiplier",
#include "eqnpack/texts/earlier/Multiplier.inc"
    },
    {"RectifierFilter",
#include "eqnpack/texts/earlier/RectifierFilter.inc"
    },
    {"RectifierInvHold",
#include "eqnpack/texts/earlier/RectifierInvHold.inc"
    },
    {"SumFilter3",
#include "eqnpack/texts/earlier/SumFilter3.inc"
    },
    {"LutTransfer",
#include "eqnpack/texts/earlier/LutTransfer.inc"
    },
    {"GainInv2Stage",
#include "eqnpack/texts/earlier/GainInv2Stage.inc"
    },
    {"GainNonInvPhase",
#include "eqnpack/texts/earlier/GainNonInvPhase.inc"
    },
    {"Differentiator",
#include "eqnpack/texts/earlier/Differentiator.inc"
    },
    {"Divider",
#include "eqnpack/texts/earlier/Divider.inc"
    },
    {"BilinearAllpass",
#include "eqnpack/texts/earlier/BilinearAllpass.inc"
    },
    {"RectifierGain",
#include "eqnpack/texts/earlier/RectifierGain.inc"
    },
    {"SumInv",
#include "eqnpack/texts/earlier/SumInv.inc"
    },
};

} // namespace

// Whole ids are compared, case included, and the first equal entry wins. An unknown id gives
// nullptr, which MatchesNormalised tests before it compares, so such a set matches on its stored
// text alone. FILTERBIQUAD has no entry here: its earlier scripts are sets 54 and 55.
const char* EarlierText(const std::string& id)
{
    for (const Earlier& e : kEarlier)
        if (id == e.id)
            return e.text;
    return nullptr;
}

} // namespace eqnpack
