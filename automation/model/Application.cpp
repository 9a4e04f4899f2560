// The application, document and workspace objects: the program's main window (visibility, placement,
// state, caption, status bar), the active document (its names, saving and opening) and the
// workspace that holds the chip and CAM collections.
#include "automation/model/AutomationModule.h"

#include "app/MainFrame.h"
#include "app/VEMOApp.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "chip/ChipManager.h"
#include "foundation/DesignHold.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace vemo::automation::model {

// Without an application object (a program that only embeds the frame) the first main window among
// the top-level widgets.
CMainFrame* frame()
{
    // With an application object its answer is final: if it has no main frame yet, null is
    // returned and the widgets are not searched. Callers therefore have to test the result.
    if (CVEMOApp* app = GetVEMOApp())
        return app->GetMainFrame();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* fr = dynamic_cast<CMainFrame*>(w))
            return fr;
    return nullptr;
}

CVEMOView* view()
{
    CMainFrame* fr = frame();
    return fr ? fr->GetView() : nullptr;
}

// Quit, the document's calls, a change of Saved and the workspace's Clear ask this first and fail
// with a message, so the design is not replaced beneath an open dialog.
bool dialogActive()
{
    // A command that holds the design (a download) shows its dialog the whole time it may be asked.
    return QApplication::activeModalWidget() != nullptr || DesignHold::Held();
}

// repaint draws at once, where update would wait for the event loop, so the sheet is redrawn
// before the call that changed it is answered.
void redrawNow()
{
    if (CMainFrame* fr = frame())
        fr->repaint();
}

void markModified()
{
    vemo::sheetHost().SetModified();
}

namespace {

// The restored rectangle; while maximized or minimized a set rectangle waits for the restore.
QRect pendingRect;

// The rectangle reported to clients and used as the base for a placement change. Without a window
// it is the empty rectangle, so each of its members reads 0.
QRect restoreRect()
{
    CMainFrame* fr = frame();
    if (!fr)
        return {};
    // A waiting rectangle takes precedence, so changes made one by one add up. While maximized,
    // Left = 100 followed by Width = 800 keeps the 100, because the second change starts from the
    // rectangle the first one left.
    if ((fr->isMaximized() || fr->isMinimized()) && pendingRect.isValid())
        return pendingRect;
    // normalGeometry can be invalid, for example before the window was ever shown; the current
    // geometry stands in then.
    const QRect r = fr->normalGeometry();
    return r.isValid() ? r : fr->geometry();
}

// The rectangle held to the available desktop with the window's frame around it: a window larger
// than the desktop is made as large as it, one beyond its edges is moved onto it. A rectangle that
// fits stays as it is.
QRect onDesktop(CMainFrame& fr, qint64 left, qint64 top, qint64 width, qint64 height)
{
    QScreen* screen = fr.screen() ? fr.screen() : QGuiApplication::primaryScreen();
    QRect desk = screen ? screen->availableVirtualGeometry() : QRect();
    // Without a usable screen a 640 by 480 desktop is assumed, so the clamping below still has a
    // valid range.
    if (!desk.isValid())
        desk = QRect(0, 0, 640, 480);
    // geometry excludes the window's border and title bar, frameGeometry includes them. With an
    // inner top of 60 and an outer top of 30, the top margin is 30 and the inner rectangle may
    // start no higher than 30 below the desktop's edge.
    const QRect inner = fr.geometry(), outer = fr.frameGeometry();
    const QMargins frameMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QRect room = desk.marginsRemoved(frameMargins);
    // Size comes before position, because the rightmost allowed left edge depends on the final
    // width. The inner max keeps the upper bound at 1 or more even if the margins use up the
    // desktop; std::clamp needs its bounds in order.
    width = std::clamp<qint64>(width, 1, std::max(1, room.width()));
    height = std::clamp<qint64>(height, 1, std::max(1, room.height()));
    // In a room from 0 to 1920, a window 800 wide asked to stand at 1500 is moved to 1120. One
    // asked to be 2500 wide was cut to 1920 above, and its left edge becomes 0.
    left = std::clamp<qint64>(left, room.left(), std::max<qint64>(room.left(), room.left() + room.width() - width));
    top = std::clamp<qint64>(top, room.top(), std::max<qint64>(room.top(), room.top() + room.height() - height));
    return QRect(int(left), int(top), int(width), int(height));
}

// Moves a normal window at once. For a maximized or minimized one the rectangle is stored in
// pendingRect, and showState applies it on the restore.
void setRestoreRect(qint64 left, qint64 top, qint64 width, qint64 height)
{
    CMainFrame* fr = frame();
    if (!fr)
        return;
    const QRect r = onDesktop(*fr, left, top, width, height);
    if (fr->isMaximized() || fr->isMinimized())
        pendingRect = r;
    else
        fr->setGeometry(r);
}

// State 1 maximizes, 2 minimizes, and any other number restores the window.
void showState(int state)
{
    CMainFrame* fr = frame();
    if (!fr)
        return;
    // The attribute keeps a state change made by a client from taking the keyboard focus away from
    // the user. It is cleared again at the end so that later shows activate as usual.
    fr->setAttribute(Qt::WA_ShowWithoutActivating);
    if (state == 1) {
        fr->showMaximized();
    } else if (state == 2) {
        fr->showMinimized();
    } else {
        // The window is restored first and placed afterwards, so the waiting rectangle applies to
        // the normal state and not to the maximized one.
        fr->showNormal();
        if (pendingRect.isValid())
            fr->setGeometry(pendingRect);
        // Cleared once applied; otherwise the next time the window is maximized restoreRect would
        // report this old rectangle instead of the current one.
        pendingRect = QRect();
    }
    fr->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

GrafUtil* sheetView()
{
    CMainFrame* fr = frame();
    return fr && fr->GetView() ? fr->GetView()->GetGrafUtil() : nullptr;
}

// A document path: ".vmo" appended unless the name ends in it exactly.
std::string withExtension(std::string path)
{
    // The comparison is by case: "a.vmo" stays, "a.VMO" becomes "a.VMO.vmo", and an empty name
    // becomes ".vmo". The length test comes first because size() - 4 would wrap around for a
    // shorter name.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".vmo") != 0)
        path += ".vmo";
    return path;
}

// Holds no state of its own. The window is looked up through frame() on each access, so the object
// can be asked at any time, with or without a main window.
class AutoApplication : public ModelObject
{
public:
    explicit AutoApplication(AutomationModule& m) : ModelObject(m, Kind::Application) {}

    // The value arrives already converted to the property's declared type by
    // AutomationModule::answerProperties. When the window or application object is missing,
    // Visible, Caption and StatusBar change nothing and still report success.
    bool Put(Object& o, const QString& name, const QVariant& value, Failure& f) override
    {
        CMainFrame* fr = frame();
        if (name == QLatin1String("Visible")) {
            if (GetVEMOApp())
                GetVEMOApp()->SetMainWindowVisible(value.toBool());
        } else if (name == QLatin1String("Caption")) {
            if (fr)
                fr->GetDocument().SetCaptionText(fromText(value));
        } else if (name == QLatin1String("StatusBar")) {
            if (GrafUtil* g = sheetView())
                g->SetStatusBarText(fromText(value), true);
        } else if (name == QLatin1String("WindowState")) {
            showState(value.toInt());
        } else {
            // Names not matched above end here too: putPlacement knows the four edges and sizes
            // and hands the rest to the base class.
            return putPlacement(o, name, value.toInt(), f);
        }
        return true;
    }

    // A method is matched by its name together with its number of arguments; any other combination
    // is left to the base class, which settles the failure.
    bool Call(Object& o, const QString& p, const QString& name, const QVariantList& args, QVariantList& out,
              Failure& f) override
    {
        if (name == QLatin1String("Quit") && args.size() == 1) {
            if (dialogActive())
                return fail(f, QStringLiteral("You cannot close QuorlexDesigner2 because a dialog is active."));
            if (GetVEMOApp())
                GetVEMOApp()->PostCloseRequest(args[0].toInt());
            return true;
        }
        if (name == QLatin1String("Activate") && args.isEmpty()) {
            // The window is made visible before it is activated, since activation has no effect on
            // a hidden window.
            if (GetVEMOApp())
                GetVEMOApp()->SetMainWindowVisible(true);
            if (CMainFrame* fr = frame()) {
                fr->activateWindow();
                fr->raise();
            }
            return true;
        }
        return ModelObject::Call(o, p, name, args, out, f);
    }

protected:
    // Names are tried in order: contained objects, window members, the program's name and paths,
    // then the base class. The application's Parent is the application itself.
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override
    {
        static const std::map<QString, Kind> kContained = {{QStringLiteral("Parent"), Kind::Application},
                                                           {QStringLiteral("Workspace"), Kind::Workspace},
                                                           {QStringLiteral("Document"), Kind::Document},
                                                           {QStringLiteral("CamLibraries"), Kind::CamLibraries}};
        const auto contained = kContained.find(name);
        if (contained != kContained.end())
            return path(module.PathOf(contained->second), out);
        if (getWindow(name, out))
            return true;
        if (name == QLatin1String("Name")) {
            out = QStringLiteral("QuorlexDesigner2");
        } else if (name == QLatin1String("Path")) {
            // The last character is cut off, which relies on the folder being returned with a
            // closing slash; an empty result is left alone.
            std::string p = GetExecutableFolder();
            if (!p.empty())
                p.pop_back();
            out = toText(p);
        } else if (name == QLatin1String("FullName")) {
            out = QCoreApplication::applicationFilePath();
        } else {
            return ModelObject::get(o, name, out, f);
        }
        return true;
    }

private:
    // The window's members: visibility, caption, placement, state and status bar.
    static bool getWindow(const QString& name, QVariant& out)
    {
        // Without a window Caption and StatusBar read as empty text and WindowState as 0, so no
        // read of these members fails.
        CMainFrame* fr = frame();
        // The four placement members come from the restored rectangle, so a maximized window
        // reports where it will return to, not the space it fills now.
        const QRect r = restoreRect();
        if (name == QLatin1String("Visible"))
            out = GetVEMOApp() && GetVEMOApp()->IsMainWindowVisible();
        else if (name == QLatin1String("Caption"))
            out = fr ? toText(fr->GetDocument().GetDisplayedTitle()) : QString();
        else if (name == QLatin1String("Top"))
            out = r.top();
        else if (name == QLatin1String("Left"))
            out = r.left();
        else if (name == QLatin1String("Height"))
            out = r.height();
        else if (name == QLatin1String("Width"))
            out = r.width();
        else if (name == QLatin1String("StatusBar"))
            out = sheetView() ? toText(sheetView()->GetStatusBarText()) : QString();
        else if (name == QLatin1String("WindowState"))
            out = !fr ? 0 : fr->isMaximized() ? 1 : fr->isMinimized() ? 2 : 0;
        else
            return false;
        return true;
    }

    // The sums are taken in 64 bits: a value at the end of the int range moves no edge past it.
    bool putPlacement(Object& o, const QString& name, int v, Failure& f)
    {
        // One of the four values is replaced and the other three are kept from the restored
        // rectangle. The result then passes through onDesktop, so a read after the write may give
        // a different number from the one that was set.
        const QRect r = restoreRect();
        qint64 left = r.left(), top = r.top(), width = r.width(), height = r.height();
        if (name == QLatin1String("Top"))
            top = v;
        else if (name == QLatin1String("Left"))
            left = v;
        else if (name == QLatin1String("Height"))
            height = v;
        else if (name == QLatin1String("Width"))
            width = v;
        else
            return ModelObject::Put(o, name, QVariant(v), f);
        setRestoreRect(left, top, width, height);
        return true;
    }
};

// The document handler forwards to the open CVEMODoc. It adds the dialog check, the path rules and
// the failure texts that a client gets to see.
class AutoDocument : public ModelObject
{
public:
    explicit AutoDocument(AutomationModule& m) : ModelObject(m, Kind::Document) {}

    bool Put(Object& o, const QString& name, const QVariant& value, Failure& f) override
    {
        // Saved is the one property handled here. It is the inverse of the document's modified
        // flag: setting it to true clears the flag and writes no file.
        if (name != QLatin1String("Saved"))
            return ModelObject::Put(o, name, value, f);
        if (dialogActive())
            return fail(f, QStringLiteral("You cannot change the Saved status because a dialog is active."));
        if (CMainFrame* fr = frame())
            fr->GetDocument().SetModifiedFlag(!value.toBool());
        return true;
    }

    bool Call(Object& o, const QString& p, const QString& name, const QVariantList& args, QVariantList& out,
              Failure& f) override
    {
        CMainFrame* fr = frame();
        // Without a window there is no document, so every method goes to the base class.
        if (!fr)
            return ModelObject::Call(o, p, name, args, out, f);
        CVEMODoc& doc = fr->GetDocument();
        if (name == QLatin1String("Open") && args.size() == 4)
            return open(doc, args, f);
        if (name == QLatin1String("RevertToSaved") && args.isEmpty())
            return revert(doc, f);
        if (name == QLatin1String("OpenNew") && args.size() == 1) {
            if (dialogActive())
                return fail(f, QStringLiteral("You cannot open a new document because a dialog is active."));
            // The integer is passed on unchanged; the result of NewFromAutomation alone decides
            // whether the call succeeds.
            if (!doc.NewFromAutomation(args[0].toInt()))
                return fail(f, QStringLiteral("Unable to open new document."));
            return true;
        }
        const bool saveAs = name == QLatin1String("SaveAs") && args.size() == 2;
        if (saveAs || (name == QLatin1String("Save") && args.size() == 1)) {
            if (dialogActive())
                return fail(f, QStringLiteral("You cannot save because a dialog is active."));
            // SaveAs completes the name with the extension, Save keeps the document's present
            // path. The same text serves for the failure message, so a client sees the name that
            // was really tried.
            const std::string target = saveAs ? withExtension(fromText(args[0])) : doc.GetPathName();
            const bool saved = saveAs ? doc.SaveAsFromAutomation(target, args[1].toBool())
                                      : doc.SaveFromAutomation(args[0].toBool());
            if (!saved)
                return fail(f, QStringLiteral("Unable to save the circuit.  File: ") + toText(target));
            return true;
        }
        return ModelObject::Call(o, p, name, args, out, f);
    }

protected:
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override
    {
        if (name == QLatin1String("Parent"))
            return path(module.PathOf(Kind::Application), out);
        CMainFrame* fr = frame();
        if (!fr)
            return ModelObject::get(o, name, out, f);
        CVEMODoc& doc = fr->GetDocument();
        const std::string p = doc.GetPathName();
        // A path without a slash is taken as a document that has no file yet, and Name falls back
        // to the title. For "/tmp/a/filter.vmo" Name is "filter.vmo" and Path is "/tmp/a".
        const size_t slash = p.rfind('/');
        if (name == QLatin1String("Name")) {
            out = toText(slash == std::string::npos ? doc.GetTitle() : p.substr(slash + 1));
        } else if (name == QLatin1String("ReadOnly")) {
            // True when the file exists and nobody, owner, group or others, has write permission:
            // mode 0444 counts as read-only. Mode 0644 does not, even if this process could not
            // write the file.
            const QFileInfo fi(QString::fromStdString(p));
            out = slash != std::string::npos && fi.exists() &&
                  !(fi.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
        } else if (name == QLatin1String("Saved")) {
            out = !doc.IsModified();
        } else if (name == QLatin1String("FullName")) {
            out = toText(p);
        } else if (name == QLatin1String("Path")) {
            out = toText(slash == std::string::npos ? p : p.substr(0, slash));
        } else {
            return ModelObject::get(o, name, out, f);
        }
        return true;
    }

private:
    bool open(CVEMODoc& doc, const QVariantList& args, Failure& f)
    {
        if (dialogActive())
            return fail(f, QStringLiteral("You cannot open a circuit because a dialog is active."));
        std::string p = fromText(args[0]);
        // A relative path is resolved against the process's current directory. An empty path is
        // kept empty, since resolving it would name the directory itself.
        const QString abs = QDir::current().absoluteFilePath(QString::fromStdString(p));
        if (!p.empty())
            p = QDir::cleanPath(abs).toStdString();
        p = withExtension(p);
        // canonicalFilePath follows symbolic links, so two spellings of one file compare equal. It
        // is empty for a file that does not exist, and the isEmpty test keeps two missing files
        // from being taken for the same one.
        const QString mine = QFileInfo(QString::fromStdString(doc.GetPathName())).canonicalFilePath();
        const QString theirs = QFileInfo(QString::fromStdString(p)).canonicalFilePath();
        // The file is already open: with a false fourth argument the call succeeds and leaves the
        // document untouched, with a true one it goes back to the saved state.
        if (!mine.isEmpty() && mine == theirs)
            return !args[3].toBool() || revert(doc, f);
        if (!doc.OpenFromAutomation(p, args[2].toBool(), args[1].toInt()))
            return fail(f, QStringLiteral("Unable to open circuit with the specified path.\n\n") + toText(p));
        return true;
    }

    bool revert(CVEMODoc& doc, Failure& f)
    {
        // Asked again here because RevertToSaved comes in directly, without passing through open.
        if (dialogActive())
            return fail(f, QStringLiteral("You cannot revert because a dialog is active."));
        if (!doc.RevertFromAutomation())
            return fail(f, QStringLiteral("Unable to revert to the saved circuit.\n\n") + toText(doc.GetPathName()));
        return true;
    }
};

class AutoWorkspace : public ModelObject
{
public:
    explicit AutoWorkspace(AutomationModule& m) : ModelObject(m, Kind::Workspace) {}

    bool Call(Object& o, const QString& p, const QString& name, const QVariantList& args, QVariantList& out,
              Failure& f) override
    {
        if (name != QLatin1String("Clear") || !args.isEmpty())
            return ModelObject::Call(o, p, name, args, out, f);
        if (dialogActive())
            return fail(f, QStringLiteral("You cannot clear the workspace because a dialog is active."));
        // CAMs are deleted before chips because each CAM refers to its owner chip. The modified
        // mark and the redraw follow when both collections are empty, so the sheet is not drawn
        // halfway through.
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        markModified();
        redrawNow();
        return true;
    }

protected:
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override
    {
        if (name == QLatin1String("Parent"))
            return path(module.PathOf(Kind::Application), out);
        if (name == QLatin1String("Chips"))
            return path(module.PathOf(Kind::Chips), out);
        // Built from the workspace's path and not by PathOf(Kind::Cams), which would return
        // whichever object of that kind comes first in the path order. The text equals the fixed
        // path that the module registers.
        if (name == QLatin1String("Cams"))
            return path(module.PathOf(Kind::Workspace) + QStringLiteral("/Cams"), out);
        return ModelObject::get(o, name, out, f);
    }
};

} // namespace

// One handler per kind serves all objects of that kind; what differs between them is in the Object
// passed to each call. The handlers keep a reference to the module, so it must outlive them.
void AddApplicationKinds(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds)
{
    kinds[Kind::Application] = std::make_unique<AutoApplication>(m);
    kinds[Kind::Document] = std::make_unique<AutoDocument>(m);
    kinds[Kind::Workspace] = std::make_unique<AutoWorkspace>(m);
}

} // namespace vemo::automation::model
