#pragma once
// Which library file carries the script of each compiled set. The stored texts under texts/ are
// written from these files by the eqnpack_texts tool and compiled into the library.
#include <initializer_list>

namespace eqnpack {

struct StoredScript
{
    const char* id;   // texts/<id>.inc
    const char* file; // below the data folder
    int sets[4];      // the sets that hold this script, 0 after the last
};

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
};

} // namespace eqnpack
