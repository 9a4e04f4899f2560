/*
 * Moves a double between a line edit and the caller's variable; saving parses first, and both
 * directions end in the same formatting step.
 */
#include "foundation/DdxUnitPrefix.h"

#include <QLineEdit>

#include "foundation/core/MessageHook.h"
#include "foundation/core/NameNumber.h"
#include "platform/Cp1252.h"

bool DDX_TextWithUnitPrefix(bool saving, QLineEdit* edit, double& value, int precision, int usePrefix)
{
    if (!edit)
        return false;
    if (saving) {
        // Parsing into a copy protects the caller's number even if a failed parse writes to its
        // output.
        double parsed = value;
        if (!ParseWithUnitPrefix(vemo::toCp1252(edit->text()), parsed)) {
            vemo::showMessage(vemo::MessageKind::Warning, kInvalidNumberMessage);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        value = parsed;
    }
    edit->setText(vemo::fromCp1252(FormatWithUnitPrefix(value, precision, usePrefix)));
    return true;
}
