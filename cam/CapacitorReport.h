#pragma once
// The capacitor report of a CAM (CAMg::AppendCapacitorReport, declared in cam/CAMg.h): "\n\nCaps:" and,
// four to a line, "<name> = <truncated value>   " for each capacitor named in the cells of the current
// netlist.
