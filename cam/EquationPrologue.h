#pragma once
// The declaration prologues put in front of a CAM's equation texts (members of CAMg, see cam/CAMg.h),
// and the helpers they share with the capacitor report.
#include <string>
#include <vector>

class Netlist;

// The value text of a double in a declaration: 6 - trunc(log10 v) decimals (none when that is
// negative), six for v <= 0.
std::string FormatDeclarationValue(double value);

// The names that follow each occurrence of marker in the cells of a netlist, in order: the marker is
// found as a plain substring of the cell text (comments removed), deleted, and the next word is read.
// Empty words are skipped; names may repeat.
std::vector<std::string> ScanNetlistCellNames(const Netlist& netlist, const std::string& marker);

// The string declaration line: "string <name> = <literal>;\n". The value is written as a string literal
// of the equation language, so quotes and backslashes in it stay data.
std::string MakeStringDeclaration(const std::string& value, const std::string& name);
