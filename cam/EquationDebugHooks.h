#pragma once
// What the dialog equations need of the equation debug dialogs above them (simulation/ui/DebugDialogs.h):
// the modal "Text Display" window that shows a run's traffic. The simulation installs its dialogs
// whenever its library is linked; without them a call is a missing hook (vemo::missingHook) and a text
// is not shown, as a window left without RUN.
#include <string>

class QWidget;

namespace vemo {

class EquationDebugHooks
{
public:
    EquationDebugHooks() = default;
    virtual ~EquationDebugHooks();
    EquationDebugHooks(const EquationDebugHooks&) = delete;
    EquationDebugHooks& operator=(const EquationDebugHooks&) = delete;

    // Shows the text in the modal text window over the parent; 1 when the user left it with RUN.
    virtual int ShowText(QWidget* parent, const std::string& text);
};

// The installed hooks, or the stand-in; never null.
EquationDebugHooks& equationDebugHooks();
// Installs hooks (null puts the stand-in back); returns the previous ones, null for the stand-in.
EquationDebugHooks* setEquationDebugHooks(EquationDebugHooks* hooks);

} // namespace vemo
