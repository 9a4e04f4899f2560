/*
 * Clamps double variables of a collection in place. Each check fetches its variable through read,
 * which passes over one that is absent or not a double, and compares it with the caller's limits
 * and with savedDoubleLimit, the room its written line has. A value that must change goes through
 * held, which stores the new one or removes the variable and adds a note; other values stay
 * untouched and unmentioned.
 */
#include "foundation/core/RecordValueHold.h"

#include "foundation/core/GenericVariable.h"
#include "foundation/core/StrFormat.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace vemo {

double savedDoubleLimit(const std::string& name, int maxLine)
{
    // The name, a blank, a sign, the digits, ".0000000000", a blank, the keyword and the line end.
    const long long fixed = static_cast<long long>(name.size()) + 1 + 1 + 11 + 1 +
                            static_cast<long long>(std::strlen("DOUBLE_VARIABLE:")) + 1;
    // With a name of 9 characters and maxLine 80, fixed is 40 and 40 digits remain, so the limit
    // is 1e39, which has exactly 40 digits.
    const long long digits = static_cast<long long>(maxLine) - fixed;
    if (digits < 1)
        return 0.0;
    if (digits > DBL_MAX_10_EXP)
        return DBL_MAX;
    // A power of ten has as many digits as the line holds, or one fewer.
    return std::pow(10.0, static_cast<double>(digits - 1));
}

// vars, block and notes are kept as references, so they must outlive this object.
RecordValueHold::RecordValueHold(GenericVariableCollection& vars, std::string object,
                                 const std::vector<std::string>& block, int firstLine, int maxLine,
                                 std::vector<std::string>& notes)
    : myVars(vars), myObject(std::move(object)), myBlock(block), myFirstLine(firstLine), myMaxLine(maxLine),
      myNotes(notes)
{
}

int RecordValueHold::LineOf(const std::string& name) const
{
    std::vector<std::string> words;
    for (size_t k = 0; k < myBlock.size(); ++k)
        if (SplitSavedVariableLine(myBlock[k], words) > 0 && words[0] == name)
            return myFirstLine + static_cast<int>(k);
    return myFirstLine - 1;
}

bool RecordValueHold::read(const std::string& name, double& value) const
{
    const GenericVariable* v = myVars.Find(name);
    if (!v || v->myType != kGvDouble)
        return false;
    value = v->myDouble;
    return true;
}

void RecordValueHold::held(const std::string& name, double read, std::optional<double> value)
{
    if (value)
        myVars.SetDouble(name, *value);
    else
        myVars.Remove(name);
    // LineOf searches the block's text, not the collection, so it still finds a variable just
    // removed.
    myNotes.push_back(value ? strFormat("%s: %s %.10g was held at %.10g, line %d.", myObject.c_str(),
                                        name.c_str(), read, *value, LineOf(name))
                            : strFormat("%s: %s %.10g is no number and was left out, line %d.",
                                        myObject.c_str(), name.c_str(), read, LineOf(name)));
}

void RecordValueHold::Range(const std::string& name, double lo, double hi, std::optional<double> fallback)
{
    double v = 0.0;
    if (!read(name, v))
        return;
    const double fit = savedDoubleLimit(name, myMaxLine);
    lo = std::fmax(lo, -fit);
    hi = std::fmin(hi, fit);
    // NaN compares false with both bounds, so it needs its own test; an infinity is held at the
    // bound.
    if (std::isnan(v))
        held(name, v, fallback);
    else if (v < lo)
        held(name, v, lo);
    else if (v > hi)
        held(name, v, hi);
}

void RecordValueHold::Any(const std::string& name, std::optional<double> fallback)
{
    Range(name, -HUGE_VAL, HUGE_VAL, fallback);
}

void RecordValueHold::Positive(const std::string& name, double hi, double fallback)
{
    double v = 0.0;
    if (!read(name, v))
        return;
    // Negated so that NaN also takes the fallback, which is stored as given, without a check
    // against hi.
    if (!(v > 0.0))
        held(name, v, fallback);
    else
        Range(name, 0.0, hi, fallback);
}

void RecordValueHold::Size(const std::string& name, double hi, std::optional<double> fallback)
{
    double v = 0.0;
    if (!read(name, v))
        return;
    if (std::isnan(v)) {
        held(name, v, fallback);
        return;
    }
    // With hi 100 and a line that has room, -250 becomes 100 and -40 becomes 40.
    const double size = std::fmin(std::fabs(v), std::fmin(hi, savedDoubleLimit(name, myMaxLine)));
    if (size != v)
        held(name, v, size);
}

} // namespace vemo
