#pragma once
// The design held still while a command that reads it runs and lets events through (a download to
// the board with its progress dialog and boxes): input to the program's windows outside the active
// modal window is dropped, and every caller that would change the design asks Held() and refuses.
#include <functional>

class QEvent;
class QObject;

namespace vemo {

class DesignHold
{
public:
    DesignHold();
    ~DesignHold();
    DesignHold(const DesignHold&) = delete;
    DesignHold& operator=(const DesignHold&) = delete;

    static bool Held();
    // Runs the call once the last hold has ended; at once when nothing is held.
    static void WhenReleased(std::function<void()> call);
    // While held: the event that make gives is posted to the receiver (if it still exists) once the
    // hold has ended, and true. False when nothing is held.
    static bool PostWhenReleased(QObject* receiver, std::function<QEvent*()> make);
};

// Key, mouse-button, wheel and shortcut events: what a user's hand gives.
bool IsUserInput(const QEvent* e);

// The target is the active modal window (a box or dialog that is up) or belongs to it, popups and
// actions included.
bool InsideActiveModal(QObject* target);

} // namespace vemo
