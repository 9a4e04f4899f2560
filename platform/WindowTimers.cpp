/*
 * Runs numbered periodic timers either on Qt's event loop or on a hand-driven clock shared by the
 * whole process. SetTimer picks the source by the mode in force at that moment: a QTimer, or a
 * stored due time. Both end in fire, which calls the owner back. Each live instance is listed in
 * instances(), where AdvanceManualClock searches for the earliest due time.
 */
#include "platform/WindowTimers.h"

#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

bool manualClock = false;
long long manualNow = 0;
std::vector<WindowTimers*>& instances()
{
    static std::vector<WindowTimers*> list;
    return list;
}

} // namespace

WindowTimers::WindowTimers(std::function<void(int)> onTimer, QObject* parent)
    : QObject(parent), myCallback(std::move(onTimer))
{
    instances().push_back(this);
}

WindowTimers::~WindowTimers()
{
    for (auto& [id, e] : myTimers)
        delete e.timer;
    auto& l = instances();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void WindowTimers::SetTimer(int id, int milliseconds)
{
    KillTimer(id);
    Entry e;
    e.period = std::max(1, milliseconds);
    if (manualClock) {
        e.due = manualNow + e.period;
    } else {
        e.timer = new QTimer;
        e.timer->setInterval(e.period);
        QObject::connect(e.timer, &QTimer::timeout, this, [this, id] { fire(id); });
        e.timer->start();
    }
    myTimers[id] = e;
}

bool WindowTimers::KillTimer(int id)
{
    auto it = myTimers.find(id);
    if (it == myTimers.end())
        return false;
    QTimer* t = it->second.timer;
    myTimers.erase(it);
    // The callback may call KillTimer from inside this timer's own timeout, so the QTimer is left
    // for the event loop to delete.
    if (t) {
        t->stop();
        t->deleteLater();
    }
    return true;
}

bool WindowTimers::IsRunning(int id) const
{
    return myTimers.count(id) != 0;
}

int WindowTimers::Period(int id) const
{
    auto it = myTimers.find(id);
    return it == myTimers.end() ? 0 : it->second.period;
}

void WindowTimers::fire(int id)
{
    if (myTimers.count(id) && myCallback)
        myCallback(id);
}

void WindowTimers::UseManualClock(bool on)
{
    manualClock = on;
    manualNow = 0;
}

bool WindowTimers::IsManualClock()
{
    return manualClock;
}

void WindowTimers::AdvanceManualClock(int milliseconds)
{
    const long long end = manualNow + milliseconds;
    for (;;) {
        WindowTimers* next = nullptr;
        int nextId = 0;
        // Starting at end + 1 lets a timer due exactly at end fire. With period 30 set at 0,
        // advancing by 100 fires at 30, 60 and 90 and leaves 120 as the next due time.
        long long due = end + 1;
        for (WindowTimers* w : instances())
            for (auto& [id, e] : w->myTimers)
                if (!e.timer && e.due < due) {
                    due = e.due;
                    next = w;
                    nextId = id;
                }
        if (!next)
            break;
        manualNow = due;
        // Moved on before the callback runs, because the callback may kill or restart this very
        // timer.
        next->myTimers[nextId].due = due + next->myTimers[nextId].period;
        next->fire(nextId);
    }
    manualNow = end;
}
