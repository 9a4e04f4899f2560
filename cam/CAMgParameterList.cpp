// The lookup table's entries as the automation commands set them.
#include "cam/CAMg.h"
#include "equations/builtins/EqnBuiltins.h"

bool CAMg::SetParameterListEntry(int index, double value)
{
    std::string table;
    if (LookUpTableName.empty() || !GetStringVariable(LookUpTableName, table))
        return false;
    if (!setArrayValue(index, table, value))
        return false;
    return SetStringVariable(LookUpTableName, table);
}
