/*
 * Ties each stored script to the library file it is written from and to the compiled sets that use
 * it. It is a single constant table with its row type and holds no logic. Code can go from a row's
 * id to the stored text, from its file to the source below the data folder, or search the set
 * numbers to learn which script a set carries.
 */
#pragma once
// Which library file carries the script of each compiled set. The stored texts under texts/ are
// written from these files by the eqnpack_texts tool and compiled into the library.

namespace eqnpack {

struct StoredScript
{
    const char* id;   // texts/<id>.inc
    const char* file; // below the data folder
    // Places left out of a row's braces become 0, so {3, 13} is stored as 3, 13, 0, 0. A row with
    // all four places filled would have no closing 0, so a loop over them must also stop after
    // four.
    int sets[4];      // the sets that hold this script, 0 after the last
};

// Each set number from 1 to 53 stands in exactly one row, so a search by set has one answer; keep
// this when adding a row. Rows are in ascending order of their first set.
inline constexpr StoredScript kStoredScripts[] = {
    {"SarAdc", "Libraries/KPx10 Standard/SarAdc.cam", {1}},
    {"FILTERBIQUAD", "Libraries/KPx10 Standard/FILTERBIQUAD.cam", {2}},
    {"GainHalfCycle", "Libraries/KPx10 Standard/GainHalfCycle.cam", {3, 13}},
    {"GainInv", "Libraries/KPx10 Standard/GainInv.cam", {4, 38}},
    {"GainSignCtrl", "Libraries/KPx10 Standard/GainSignCtrl.cam", {5, 47}},
    {"SampleHold", "Libraries/KPx10 Standard/SampleHold.cam", {6, 14}},
    {"IntegratorReset", "Libraries/KPx10 Standard/IntegratorReset.cam", {7, 15}},
    {"SineOsc", "Libraries/KPx10 Standard/SineOsc.cam", {8, 16}},
    {"LutOsc", "Libraries/KPx10 Standard/LutOsc.cam", {9, 17}},
    {"SumHalfCycle4", "Libraries/KPx10 Standard/SumHalfCycle4.cam", {10}},
    {"VoltageSource", "Libraries/KPx10 Standard/VoltageSource.cam", {11, 18}},
    {"Selector2", "Libraries/KPx10 Standard/Selector2.cam", {12}},
    {"OutputCell", "VMdata/KPx10_output.cam", {19, 41}},
    {"InputCellOut", "VMdata/KPx11_input.cam", {20}},
    {"InmuxCellOut", "VMdata/KPx11_inmux.cam", {21}},
    {"InputCell", "VMdata/KPx10_input.cam", {22, 24}},
    {"InmuxCell", "VMdata/KPx10_inmux.cam", {23, 42}},
    {"CompHyst", "Libraries/KPx10 Standard/CompHyst.cam", {25, 53}},
    {"FILTERBILINEAR", "Libraries/KPx10 Standard/FILTERBILINEAR.cam", {26}},
    {"GainInvHold", "Libraries/KPx10 Standard/GainInvHold.cam", {27}},
    {"Multiplier", "Libraries/KPx10 Standard/Multiplier.cam", {28, 39}},
    {"RectifierFilter", "Libraries/KPx10 Standard/RectifierFilter.cam", {29, 48}},
    {"RectifierInvHold", "Libraries/KPx10 Standard/RectifierInvHold.cam", {30, 49}},
    {"SumFilter3", "Libraries/KPx10 Standard/SumFilter3.cam", {31, 52}},
    {"LutTransfer", "Libraries/KPx10 Standard/LutTransfer.cam", {32, 40}},
    {"GainInv2Stage", "Libraries/KPx10 Standard/GainInv2Stage.cam", {33}},
    {"GainNonInvPhase", "Libraries/KPx10 Standard/GainNonInvPhase.cam", {34}},
    {"Differentiator", "Libraries/KPx10 Standard/Differentiator.cam", {35, 43}},
    {"Divider", "Libraries/KPx10 Standard/Divider.cam", {36, 44}},
    {"BilinearAllpass", "Libraries/KPx10 Standard/BilinearAllpass.cam", {37}},
    {"RectifierGain", "Libraries/KPx10 Standard/RectifierGain.cam", {45, 51}},
    {"SumInv", "Libraries/KPx10 Standard/SumInv.cam", {46, 50}},
};

} // namespace eqnpack
