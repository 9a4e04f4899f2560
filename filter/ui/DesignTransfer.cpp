/*
 * Sends a finished design to the designer program and reports how its CAMs came out.
 * SendDesignToDesigner runs the steps in order: build the commands, check who is at the other end,
 * ask before replacing unsaved work, bring the other window forward, send, then query the
 * parameters. Every early return comes before the commands are sent, so an aborted transfer leaves
 * the other design alone. Input that queued up during the waits is dropped before the result is
 * shown.
 */
#include "filter/ui/DesignTransfer.h"

#include "foundation/ModuleInfo.h"
#include "foundation/VMMsgBox.h"
#include "platform/ForeignWindow.h"
#include "serverlink/AutoServerLink.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QKeyEvent>

namespace {

constexpr unsigned MB_TOPMOST = 0x40000;

// The raiser lives in a function-local static, created on first use, so SetForegroundRaiser and
// the transfer share one instance.
ForegroundRaiser& raiser()
{
    static ForegroundRaiser r = [](uint32_t window) { vemo::BringWindowToFront(window); };
    return r;
}

std::string ownVersion()
{
    return ModuleVersion().GetValue("ProductVersion");
}

// Drops the keyboard and mouse input that queued during a wait; Esc and paints pass.
class InputDrain : public QObject
{
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            // Returning true swallows the event. ShortcutOverride is included so that a queued key
            // press is not offered as a shortcut either.
            return static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::InputMethod:
            return true;
        default:
            return QObject::eventFilter(o, e);
        }
    }
};

// VEMO holds this name on the session bus while it runs, linked to the automation server or not.
bool designerRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the answer is false, and the user is told that no instance was found.
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("QuorlexDesigner2.RunningObject"));
}

void drainInput()
{
    InputDrain drain;
    // Installed on the application object, the filter sees events before the widgets they are
    // meant for. It must come off again before returning, or the program would stay deaf to keys
    // and mouse.
    qApp->installEventFilter(&drain);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&drain);
}

} // namespace

int AutoServerDesignerLink::GetCommandServerVersion(std::string& version)
{
    return link_.GetCommandServerVersion(version);
}
int AutoServerDesignerLink::GetCommandServerName(std::string& name)
{
    return link_.GetCommandServerName(name);
}
int AutoServerDesignerLink::SendCommandGetResponse(const std::string& text, int timeoutMs,
                                                   std::string& response)
{
    return link_.SendCommandGetResponse(text, timeoutMs, response);
}
int AutoServerDesignerLink::GetServerWindowHandle(uint32_t& handle)
{
    return link_.GetServerWindowHandle(handle);
}
int AutoServerDesignerLink::SendCommandAndWait(const std::string& text, int timeoutMs)
{
    return link_.SendCommandAndWait(text, timeoutMs);
}

ForegroundRaiser SetForegroundRaiser(ForegroundRaiser r)
{
    // The swap leaves the previous raiser in r for the caller to restore. An empty function turns
    // raising off, as the transfer tests for one before calling it.
    std::swap(raiser(), r);
    return r;
}

int CheckDesignerIdentity(const std::string& version, const std::string& name, QWidget* parent)
{
    // Only the name can stop the transfer; a version mismatch merely warns. A name left empty by a
    // failed query ends here too.
    if (name != "QuorlexDesigner2") {
        // A running VEMO whose link to the automation server failed stays unlinked until it restarts.
        std::string text =
            designerRunning()
                ? "QuorlexDesigner2 is running, but it has no link to the automation server Quosvr.\r\n"
                  "Close QuorlexDesigner2, start it again and try again."
                : "No instance of QuorlexDesigner2 found.\r\nInvoke a copy QuorlexDesigner2 and try again.";
        text += "\r\n\r\nDesign Transfer Aborted";
        VMMsgBox::Show(text.c_str(), parent, "ERROR: Can't find QuorlexDesigner2", MB_ICONERROR | MB_TOPMOST,
                       false, "");
        return 1;
    }
    const std::string own = ownVersion();
    if (version == own)
        return 0;
    // Another version starting with 2.2. passes without a message, while 2.3.0 brings the warning
    // and still returns 0. An empty or shorter version also warns, since it cannot match all four
    // characters.
    if (version.compare(0, 4, "2.2.") != 0) {
        std::string text = "QuorlexFilter version " + own +
                           " has not been tested with QuorlexDesigner2 Version " + version +
                           "\r\n\r\nUnexpected errors are possible!    (This warning will only appear once)";
        VMMsgBox::Show(text.c_str(), parent, "WARNING: Unknown QuorlexDesigner2 Version",
                       MB_ICONWARNING | MB_TOPMOST, false, "");
    }
    return 0;
}

int CheckParameterReply(const std::string& reply, QWidget* parent, const FilterDesign* design)
{
    std::string warnings;
    // No box is shown for a malformed reply; the caller reports it.
    if (ParseParameterReply(reply, warnings) < 0)
        return -1;
    // Notes need the design to compare with, so without one only the warnings are shown, and with
    // neither no box appears.
    const std::string notes = design ? CircuitNotes(*design, reply) : std::string();
    if (warnings.empty() && notes.empty())
        return 1;
    std::string text = warnings;
    if (!notes.empty())
        text += (warnings.empty() ? "" : "\n") + std::string(kNotesHeading) + "\n" + notes;
    // Warnings decide the caption and icon even when notes are listed below them.
    VMMsgBox::ShowFitted(text.c_str(), parent, warnings.empty() ? kNotesCaption : kParameterErrorsCaption,
                         (warnings.empty() ? MB_ICONINFORMATION : MB_ICONWARNING) | MB_TOPMOST | MB_OK);
    return 1;
}

void SendDesignToDesigner(DesignerLink* link, const FilterDesign& design, int targetChip,
                          bool existingDesignWarning, QWidget* parent)
{
    if (design.ParameterError)
        return;
    // The commands are built before the link is looked at, so a design that is too big is reported
    // even when there is no link.
    const std::string commands = BuildCamCommands(design, targetChip, ownVersion());
    if (commands == kDesignTooBig) {
        // Nothing is sent: VEMO's design stays as it was.
        VMMsgBox::Show(kTooLargeMessage, parent, "ERROR ", MB_ICONERROR, false, "");
        return;
    }
    if (!link)
        return;
    // The return codes are not looked at: both strings start empty, and the identity check judges
    // what arrived.
    std::string version, name;
    link->GetCommandServerVersion(version);
    link->GetCommandServerName(name);
    if (CheckDesignerIdentity(version, name, parent) == 1)
        return;
    if (existingDesignWarning) {
        std::string response;
        link->SendCommandGetResponse(kDirtyFlagQuery, kDesignerTimeoutMs, response);
        // The relay drops the last character; the whole answer is taken too.
        const std::string modified = "//Response to:\nCAMQueryDirtyFlag\n;\nTRUE;";
        // Only a clear TRUE asks the user. Any other answer, an empty one included, lets the
        // transfer go on without a question.
        if (response == modified || response == modified + "\n") {
            std::string text = "The circuit in QuorlexDesigner has not been saved!\n\n";
            text += "Cancel: Abort transfer!\nOK: proceed and clear QuorlexDesigner!\n\n";
            text += "This check may be disabled by unchecking the menu item:\n";
            text += "QuorlexDesigner -> Existing Design Warning";
            if (VMMsgBox::Show(text.c_str(), parent, "Existing QuorlexDesigner circuit!",
                               MB_ICONWARNING | MB_OKCANCEL, false, "") == IDCANCEL)
                return;
        }
    }
    uint32_t window = 0;
    link->GetServerWindowHandle(window);
    // A handle of zero or an empty raiser counts as not raised, and the boxes then keep their
    // parent.
    const bool raised = window != 0 && raiser();
    if (raised)
        raiser()(window);
    // With VEMO in front, the boxes that follow have no owner: a window manager that raises a box's
    // owner with it (openbox) would lift this window over VEMO again.
    QWidget* boxParent = raised ? nullptr : parent;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The query must follow the commands, since it asks for the values the CAMs reached with them.
    // Each of the two waits is given up to 600000 ms, ten minutes, under the wait cursor.
    link->SendCommandAndWait(commands, kDesignerTimeoutMs);
    std::string reply;
    link->SendCommandGetResponse(kParameterQuery, kDesignerTimeoutMs, reply);
    QApplication::restoreOverrideCursor();
    // This has to come before any result box, or a click or Enter queued during the wait could
    // close the box unread.
    drainInput();
    if (CheckParameterReply(reply, boxParent, &design) < 0)
        VMMsgBox::Show("Parameter value response from QuorlexDesigner is corrupted!", boxParent,
                       "QuorlexFilter", MB_ICONERROR, false, "");
}
