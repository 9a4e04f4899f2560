#pragma once
// Numbered timers of one window, as a window's timer messages: SetTimer starts (or restarts) timer id
// with a period, KillTimer stops it, and each expiry calls the owner with the id. Tests switch every
// instance to one manual clock and advance it by hand.
#include <QObject>
#include <functional>
#include <map>

class QTimer;

class WindowTimers : public QObject
{
public:
    explicit WindowTimers(std::function<void(int)> onTimer, QObject* parent = nullptr);
    ~WindowTimers() override;

    void SetTimer(int id, int milliseconds);
    bool KillTimer(int id);
    bool IsRunning(int id) const;
    // The period of a running timer, 0 when it does not run.
    int Period(int id) const;

    // All timers made or started from now on follow the manual clock (or the event loop again).
    static void UseManualClock(bool on);
    static bool IsManualClock();
    // Moves the manual clock on, firing every timer that falls due on the way, in time order.
    static void AdvanceManualClock(int milliseconds);

private:
    struct Entry
    {
        int period = 0;
        long long due = 0; // manual clock
        QTimer* timer = nullptr;
    };
    void fire(int id);

    std::function<void(int)> myCallback;
    std::map<int, Entry> myTimers;
};
