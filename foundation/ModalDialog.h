#pragma once
// Running a dialog's modal loop. Tests install a driver instead: the dialog is shown without a loop,
// the driver sets fields and presses buttons, and a dialog the driver leaves open is cancelled.
// Without a screen (offscreen or minimal platform) and without a driver nobody could answer, so the
// dialog is cancelled at once.
#include <QApplication>
#include <QDialog>
#include <functional>

namespace vemo {

inline bool isHeadlessPlatform()
{
    return !qobject_cast<QApplication*>(QCoreApplication::instance()) ||
           QGuiApplication::platformName() == QLatin1String("offscreen") ||
           QGuiApplication::platformName() == QLatin1String("minimal");
}

// The modal run of a dialog that is already initialised; ended tells whether it closed meanwhile.
template <class Dialog>
int runModalLoop(Dialog& dialog, const std::function<void(Dialog&)>& driver,
                 const std::function<bool()>& ended)
{
    if (driver) {
        dialog.show();
        driver(dialog);
        if (!ended())
            static_cast<QDialog&>(dialog).reject();
        return dialog.result();
    }
    if (isHeadlessPlatform()) {
        static_cast<QDialog&>(dialog).reject();
        return dialog.result();
    }
    return dialog.exec();
}

} // namespace vemo
