/*
 * Drops user input and main-window closes outside the active modal window while at least one hold
 * exists. Holds nest through a count in one process-wide state: the first puts an event filter on
 * the application, and the last to go removes it and then runs the calls that were put off
 * meanwhile. The state has no lock, so holds and deferred calls have to stay on one thread.
 */
#include "foundation/DesignHold.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

namespace vemo {

namespace {

// Input and closes that do not go to the active modal window wait for the end of the hold: they are
// dropped.
class InputHold : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        // A main window's close; tool tips, pop-ups and dialogs close as they will.
        const auto* w = qobject_cast<QWidget*>(watched);
        const bool closesMainWindow = t == QEvent::Close && w && w->windowType() == Qt::Window;
        if (!IsUserInput(e) && t != QEvent::ContextMenu && t != QEvent::Drop && !closesMainWindow)
            return QObject::eventFilter(watched, e);
        // With no modal window up this is false for every target, so all held input is dropped.
        if (InsideActiveModal(watched))
            return QObject::eventFilter(watched, e);
        // An accepted override would stand for a shortcut taken; a close ignored leaves the window up.
        if (e->type() == QEvent::ShortcutOverride)
            e->accept();
        else
            e->ignore();
        return true;
    }
};

struct HoldState
{
    int count = 0;
    std::unique_ptr<InputHold> filter;
    std::vector<std::function<void()>> released;
};

HoldState& state()
{
    static HoldState s;
    return s;
}

} // namespace

DesignHold::DesignHold()
{
    HoldState& s = state();
    // Only the step from 0 to 1 installs the filter; nested holds just count. Without an
    // application object the hold still counts, but filters nothing.
    if (s.count++ == 0 && QCoreApplication::instance()) {
        s.filter = std::make_unique<InputHold>();
        QCoreApplication::instance()->installEventFilter(s.filter.get());
    }
}

DesignHold::~DesignHold()
{
    HoldState& s = state();
    if (--s.count != 0)
        return;
    // Destroying the filter also takes it off the application, so input flows again before the
    // deferred calls run.
    s.filter.reset();
    std::vector<std::function<void()>> calls;
    // The list is emptied before the loop: a call may start a new hold and defer more work, which
    // would otherwise grow the vector being walked.
    calls.swap(s.released);
    for (const auto& call : calls)
        call();
}

bool DesignHold::Held()
{
    return state().count > 0;
}

void DesignHold::WhenReleased(std::function<void()> call)
{
    if (!call)
        return;
    if (!Held()) {
        call();
        return;
    }
    state().released.push_back(std::move(call));
}

bool DesignHold::PostWhenReleased(QObject* receiver, std::function<QEvent*()> make)
{
    if (!Held())
        return false;
    // The event is made only at release and only for a living receiver, so none is left without an
    // owner.
    WhenReleased([to = QPointer<QObject>(receiver), make = std::move(make)] {
        if (to)
            QCoreApplication::postEvent(to, make());
    });
    return true;
}

bool IsUserInput(const QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

bool InsideActiveModal(QObject* target)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    if (auto* window = qobject_cast<QWindow*>(target)) {
        // A pop-up has a native window of its own; its chain of transient parents leads back to
        // the dialog.
        for (const QWindow* w = window; w; w = w->transientParent())
            if (w == modal->windowHandle())
                return true;
        return false;
    }
    for (QObject* o = target; o; o = o->parent())
        if (o == modal)
            return true;
    return false;
}

} // namespace vemo
