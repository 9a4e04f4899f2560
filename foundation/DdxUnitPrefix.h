#pragma once
// Dialog-data exchange of an edit field that holds a double in engineering notation.
class QLineEdit;

// The class library's standard message for a field that does not hold a number.
inline constexpr const char* kInvalidNumberMessage = "Please enter a number.";

// Saving: parses the field into value (on failure shows kInvalidNumberMessage, focuses the field and
// returns false, value untouched). In both directions the field is then rewritten from the value.
bool DDX_TextWithUnitPrefix(bool saving, QLineEdit* edit, double& value, int precision, int usePrefix);
