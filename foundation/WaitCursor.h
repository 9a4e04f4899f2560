#pragma once
// The wait cursor for the lifetime of the object, when there is a GUI application to show it.
#include <QApplication>

namespace vemo {

struct WaitCursor
{
    WaitCursor() : on(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (on)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    bool on;
};

} // namespace vemo
