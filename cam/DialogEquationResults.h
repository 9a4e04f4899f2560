#pragma once
// The result list that a CAM's dialog equations return is applied by CAMg::ApplyDialogEquationResults
// (declared in cam/CAMg.h). Its keywords, in the order they are handled:
//   DIALOGITEMS: REQUESTEDVALUE: COUNTER: LUT_VALUE: LUT_LOAD: VALUE: PLIMITS: CAPACITOR: SYMBOL:
//   CIRCUIT: NOTES: CODEGROUP:/MCUGROUP:
#include <string>

// Words of a result list: blank and tab separated, quotes delimit a word, "//" ends the line; at most
// 255 characters. The position moves past the word.
std::string NextResultWord(const std::string& text, int& position);
