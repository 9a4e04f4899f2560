/*
 * Turns a crash record or an exception into a readable report, offers it to the user for sending
 * or viewing, and ends the application afterwards. The recorded addresses are resolved frame by
 * frame to modules, symbols and source lines, then formatted and placed behind a header with the
 * product and system versions. The user's comments are joined on when the report is viewed or
 * sent. Sending first writes the report to the log folder and then uploads that file, so a failed
 * transfer still leaves a copy. A separate reporter process can run the same dialog from a record
 * passed on its command line.
 */
#include "app/CrashDlg.h"

#include "app/MainFrame.h"
#include "app/ReportUpload.h"
#include "app/VEMOApp.h"
#include "app/VEMODoc.h"
#include "foundation/ModalDialog.h"
#include "foundation/ModuleInfo.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/TextUtils.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/SymbolEngine.h"
#include "platform/WholeFile.h"
#include "platform/SystemInfo.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr const char* kCaption = "QuorlexDesigner2";

struct CodeName
{
    std::uint32_t code;
    const char* name;
};

// ExceptionName looks for an exact match and puts the text into the report as it stands. A code
// that is not listed falls back on the signal's name.
constexpr CodeName kExceptionNames[] = {
    {0x00000001, "Non-Continuable"},
    {0x80000001, "Guard Page"},
    {0x80000002, "Datatype Misalignment"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single Step"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000008, "Invalid Handle"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exeeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Float Divide By Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide By Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
};

// The limit counts bytes; shorter text passes unchanged.
std::string cutTo(std::string s, std::size_t most)
{
    if (s.size() > most)
        s.resize(most);
    return s;
}

QString qtext(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), qsizetype(s.size()));
}

// Written beside the target and renamed onto it, so that a failure leaves no half file.
bool writeTextFile(const std::string& path, const std::string& text)
{
    // The reason for a failure is dropped here: callers learn only whether the file was written.
    std::string reason;
    return vemo::SaveWholeFile(qtext(path), text, reason);
}

std::string platformSaveDialog(const std::string& proposal, const std::string& filter)
{
    // Qt asks before an existing file is replaced; the chosen folder must exist.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), qtext(proposal),
                                        qtext(filter))
        .toLocal8Bit()
        .toStdString();
}

ErrorReportDlg::SaveDialog& saveDialogHook()
{
    // A function-local static is set up at first use, so the hook does not depend on the order of
    // static initialisation. It is returned by reference so that SetSaveDialog can replace it.
    static ErrorReportDlg::SaveDialog d = platformSaveDialog;
    return d;
}

QPushButton* addButton(QBoxLayout* row, int id, const char* text)
{
    auto* b = new QPushButton(QString::fromLatin1(text));
    // The object name is the control's id in decimal, which lets a control be found by its number.
    b->setObjectName(QString::number(id));
    // Qt makes push buttons in a dialog auto-default. Switched off, Enter does not press one of
    // them unless it is explicitly made the default.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

} // namespace

// ---- report builders

CodeLocation CodeLocation::Of(std::uint64_t address, int processId)
{
    CodeLocation l;
    l.address = address;
    // Address 0 is not looked up and gets the placeholder module name. The symbol fields stay
    // empty here; StackEngine::Next fills them.
    const std::string file =
        address ? vemo::moduleFileNameAt(reinterpret_cast<const void*>(std::uintptr_t(address)), processId)
                : "";
    l.module = file.empty() ? std::string("<Unkown Module>") : cutTo(GetFileNameFromPath(file), 64);
    return l;
}

// Parts that were not resolved are left out. With everything known the text looks like
// "app!run+0x1C main.cpp:42", otherwise it may be the module alone.
std::string CodeLocation::Describe() const
{
    std::string s = module;
    if (!symbol.empty())
        s += "!" + symbol + vemo::strFormat("+0x%llX", (unsigned long long)displacement);
    if (!sourceFile.empty())
        s += vemo::strFormat(" %s:%d", sourceFile.c_str(), sourceLine);
    return s;
}

bool CodeLocation::InKnownModule(std::uint64_t address, int processId)
{
    return address != 0 &&
           !vemo::moduleFileNameAt(reinterpret_cast<const void*>(std::uintptr_t(address)), processId).empty();
}

StackEngine::StackEngine(const CrashRecord& record)
    : context_{record.address}, processId_(record.processId), symbols_(record.processId)
{
    // The faulting address comes first, followed by the recorded frames in their order, so index 0
    // stands for the fault itself.
    context_.insert(context_.end(), record.frames.begin(), record.frames.end());
}

bool StackEngine::Next()
{
    // The walk ends at the first address outside a known module, even if later ones would resolve:
    // A, B, 0, C yields A and B. Moving next_ to the end makes further calls return false as well.
    if (next_ >= context_.size() || !CodeLocation::InKnownModule(context_[next_], processId_)) {
        next_ = context_.size();
        return false;
    }
    current_ = CodeLocation::Of(context_[next_], processId_);
    vemo::SymbolInfo info;
    // Every frame after the first holds a return address.
    if (symbols_.Query(current_.address, next_ > 0, info)) {
        // When the query fails, the frame is still delivered, with its address and module but no
        // symbol or source line.
        current_.symbol = cutTo(info.symbol, 255);
        current_.displacement = info.displacement;
        current_.sourceFile = cutTo(info.file, 259);
        current_.sourceLine = info.line;
    }
    ++next_;
    return true;
}

ExceptionPointers::ExceptionPointers(const CrashRecord& record)
    : code(record.code), name(ExceptionName(record.code, record.signalNumber)),
      location(CodeLocation::Of(record.address, record.processId))
{
    StackEngine walk(record);
    // Next must succeed before Current is read. Both lists are filled together, so stack[i] is the
    // address of frames[i]. The location is resolved separately above and is present even when the
    // walk yields nothing.
    while (walk.Next()) {
        stack.push_back(walk.Current().address);
        frames.push_back(walk.Current());
    }
}

std::string ExceptionPointers::ExceptionName(std::uint32_t code, int signalNumber)
{
    // The exception code takes precedence over the signal: 0xC0000005 gives "Access Violation"
    // whatever the signal number. With neither known the name is empty.
    for (const CodeName& c : kExceptionNames)
        if (c.code == code)
            return c.name;
    if (signalNumber > 0) {
        const char* text = strsignal(signalNumber);
        return text ? cutTo(text, 63) : std::string();
    }
    return std::string();
}

std::string ExceptionPointers::Report(const std::string& programModule) const
{
    // Addresses in the full width of the machine's pointers.
    std::string s = vemo::strFormat("Address:          0x%016llX\n", (unsigned long long)location.address);
    s += vemo::strFormat("Exception Code:   0x%08X ( %s )\n", unsigned(code), name.c_str());
    s += "Application:      " + cutTo(programModule, 64) + "\n";
    s += "Module:           " + location.module + "\n\n";
    s += "Application State:\n";
    // This line shows bare addresses without leading zeros, while the call stack below pads to 16
    // digits: 0x401000 appears as "401000" here and as "0000000000401000" there.
    for (std::uint64_t f : stack)
        s += vemo::strFormat("%llX ", (unsigned long long)f);
    if (!frames.empty()) {
        s += "\n\nCall Stack:\n";
        for (const CodeLocation& l : frames)
            s += vemo::strFormat("%016llX ", (unsigned long long)l.address) + l.Describe() + "\n";
    }
    return s;
}

std::string PointerExceptionReport(const void*)
{
    return "Unknown C++ Exception Memory Dump:\n";
}

// ---- the crash dialog

CrashDlg::CrashDlg(const ExceptionPointers& pointers, QWidget* parent) : ModalDialog(parent)
{
    build(pointers.Report(GetFileNameFromPath(CrashHandler::Instance().GetModuleFileName())));
}

CrashDlg::CrashDlg(const std::string& reportText, QWidget* parent) : ModalDialog(parent)
{
    build(reportText);
}

CrashDlg::CrashDlg(const std::exception& exception, QWidget* parent) : ModalDialog(parent)
{
    // A SEHException carries the resolved pointers and gets the full report. For other exceptions
    // there is just the text of what(), cut to 256 bytes, with null taken as empty.
    if (auto* seh = dynamic_cast<const SEHException*>(&exception))
        build(seh->pointers.Report(GetFileNameFromPath(CrashHandler::Instance().GetModuleFileName())));
    else
        build("CException:\n" + cutTo(exception.what() ? exception.what() : "", 256) + "\n\n");
}

std::string CrashDlg::ReportHeader()
{
    std::string s = GetProductNameText() + "\n";
    s += "Version: " + GetProductVersionText() + " - " + GetCommentsText() + "\n";
    s += "\n";
    OsVersionInfo os;
    s += os.GetOsName() + "\n";
    s += os.GetVersionText() + "\n";
    if (os.HasServicePack())
        s += os.GetServicePack() + "\n";
    s += "\n";
    return s;
}

void CrashDlg::build(const std::string& exceptionPart)
{
    try {
        // The design is saved before the report is put together. An exception during the save is
        // swallowed and counts as not saved, so the dialog still appears.
        myRecoverySaved = CrashHandler::SaveRecoveryDesign(&myRecoveryRefusal);
    } catch (...) {
        myRecoverySaved = false;
    }
    myReportText = ReportHeader() + exceptionPart + "\n\n";
    // Comes last because showRecovery, called from there, reads the refusal set by the save above.
    setUpControls();
}

void CrashDlg::setUpControls()
{
    setObjectName(QString::number(IDD));
    setWindowTitle("QuorlexDesigner2 Problem");
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel("QuorlexDesigner2");
    banner->setObjectName("8004");
    QFont big = banner->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    banner->setFont(big);
    layout->addWidget(banner);
    for (const char* text :
         {"We have created an error report that you can send to help us improve QuorlexDesigner2.  We will "
          "treat this report as confidential and anonymous.  No personal data will be transmitted.",
          "To help us further understand the problem, you can optionally describe what you were doing when "
          "the problem occurred."}) {
        auto* l = new QLabel(QString::fromLatin1(text));
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    myComments = new QPlainTextEdit;
    myComments->setObjectName(QString::number(IDC_COMMENTS));
    layout->addWidget(myComments);
    myRecoveryLabel = new QLabel;
    myRecoveryLabel->setWordWrap(true);
    layout->addWidget(myRecoveryLabel);
    // Needs myRecoveryLabel, so it must follow the label's creation.
    showRecovery();
    auto* row = new QHBoxLayout;
    QPushButton* send = addButton(row, IDC_SEND, "&Send Report");
    QPushButton* close = addButton(row, IDC_CLOSE, "&Close");
    QPushButton* view = addButton(row, IDC_VIEW, "&View Contents");
    layout->addLayout(row);
    // Passing this as the context object ends the connections together with the dialog.
    connect(send, &QPushButton::clicked, this, [this] { OnSendReport(); });
    connect(close, &QPushButton::clicked, this, [this] { OnClose(); });
    connect(view, &QPushButton::clicked, this, [this] { OnViewContents(); });
    resize(520, 420);
}

void CrashDlg::SetRecoveryRefusal(const std::string& refusal)
{
    // Replaces the refusal found by build; an empty one brings back the ordinary message. Just the
    // label changes: myRecoverySaved keeps its value.
    myRecoveryRefusal = refusal;
    showRecovery();
}

void CrashDlg::showRecovery()
{
    // Said plainly when the work could not be kept: no recovery file of it will be offered.
    myRecoveryLabel->setText(
        myRecoveryRefusal.empty()
            ? "QuorlexDesigner2 will attempt to save your current work in a recovery file.  This file will "
              "be "
              "opened when you restart the application.  The application will now close."
            : qtext("QuorlexDesigner2 could not save your current work in a recovery file: " +
                    myRecoveryRefusal + "  The application will now close."));
}

std::string CrashDlg::RecoveryText() const
{
    return myRecoveryLabel->text().toStdString();
}

int CrashDlg::DoModal()
{
    return RunModalLoop();
}

std::string CrashDlg::BuildFullReport() const
{
    std::string comments = myComments ? myComments->toPlainText().toLocal8Bit().toStdString() : "";
    std::string full = myReportText + "User Comments:\n" + comments;
    std::string out;
    // Room for one line break in 16 characters: 1600 bytes reserve 1700. More breaks than that
    // merely cost a reallocation.
    out.reserve(full.size() + full.size() / 16);
    for (char c : full) {
        // Line ends become CR LF, so "a\nb" grows from three bytes to four.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void CrashDlg::OnViewContents()
{
    // The report is built anew at each view, so it holds the comments typed so far.
    ErrorReportDlg(this, BuildFullReport()).DoModal();
}

void CrashDlg::OnSendReport()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GUID id;
    CreateGuid(id);
    const std::string folder = GetProgramLogFolder();
    // The GUID keeps the reports of different crashes apart. The folder is joined on directly, so
    // it has to end with a separator.
    myLocalPath = folder + "CrashReport - {" + GuidToString(id) + "}.txt";
    const std::string full = BuildFullReport();
    // The folder must exist before the file is written into it.
    vemo::ensureFolderExists(folder);
    const bool saved = writeTextFile(myLocalPath, full);
    std::string error;
    bool sent = false;
    if (saved) {
        // The transfer may wait long for a server: it shows that it runs and can be cancelled.
        QProgressDialog progress("Sending the report...", "Cancel", 0, 0, this);
        progress.setWindowTitle(kCaption);
        progress.setWindowModality(Qt::WindowModal);
        // A transfer that ends quickly shows no progress window. The range 0 to 0 given above
        // makes the bar a busy indicator, since the duration is unknown.
        progress.setMinimumDuration(500);
        // The upload calls back while it runs, and false asks it to stop. Processing events inside
        // the callback is what lets the click on Cancel arrive.
        sent = UploadReportFile(ReportServerSettings::Load(), myLocalPath, error, [&progress] {
            progress.setValue(0);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    }
    // Pairs with the override at the top and must come before the message boxes, or they would
    // show the wait cursor.
    QApplication::restoreOverrideCursor();
    if (sent)
        VMMsgBox::Show(
            "The report was successfully sent.  The program will now close.\n\nThank you for helping "
            "us to improve QuorlexDesigner2.",
            this, kCaption, MB_OK | MB_ICONINFORMATION, false, "");
    else if (saved)
        VMMsgBox::Show(
            ("The report could not be sent, but has been saved to the following file.\nThe program "
             "will now close.\n\n" +
             myLocalPath)
                .c_str(),
            this, kCaption, MB_OK | MB_ICONWARNING, false, "");
    else
        VMMsgBox::Show(("The report could not be sent or saved to the following file.\nThe program will now "
                        "close.\n\n" +
                        myLocalPath)
                           .c_str(),
                       this, kCaption, MB_OK | MB_ICONWARNING, false, "");
    // Reached after success and failure alike: once a send was tried, the dialog closes.
    OnClose();
}

void CrashDlg::OnClose()
{
    if (CVEMOApp* app = GetVEMOApp()) {
        // The work is in the recovery design only when it could be saved.
        if (CMainFrame* frame = app->GetMainFrame(); frame && myRecoverySaved)
            frame->GetDocument().SetModifiedFlag(false);
        app->SetMainWindowVisible(false);
        CrashHandler::Instance().NoteEndingAfterCrash();
        // This only asks the event loop to end with code 1 and returns, so done() below still runs
        // and ends the dialog.
        QCoreApplication::exit(1);
    }
    done(IDC_CLOSE);
}

// ---- the problem-report viewer

ErrorReportDlg::ErrorReportDlg(QWidget* parent, const std::string& text) : ModalDialog(parent), myText(text)
{
    setObjectName(QString::number(IDD));
    setWindowTitle("QuorlexDesigner2 Problem Report");
    auto* layout = new QVBoxLayout(this);
    // The editor gets a copy for display. OnSave writes myText instead, because the editor keeps
    // text in its own line form and would not give back the CR LF ends.
    auto* edit = new QPlainTextEdit(qtext(text));
    edit->setObjectName(QString::number(IDC_TEXT));
    edit->setReadOnly(true);
    layout->addWidget(edit);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* save = addButton(row, IDC_SAVE, "Save...");
    QPushButton* close = addButton(row, 1, "Close");
    // Enter closes the viewer instead of saving.
    close->setDefault(true);
    layout->addLayout(row);
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(close, &QPushButton::clicked, this, [this] { accept(); });
    resize(560, 460);
}

ErrorReportDlg::SaveDialog ErrorReportDlg::SetSaveDialog(SaveDialog dialog)
{
    SaveDialog previous = saveDialogHook();
    // A null dialog restores the platform's, so the hook is not left empty by this call and OnSave
    // can use it without a test.
    saveDialogHook() = dialog ? std::move(dialog) : SaveDialog(platformSaveDialog);
    return previous;
}

int ErrorReportDlg::DoModal()
{
    return RunModalLoop();
}

void ErrorReportDlg::OnSave()
{
    const std::string path = saveDialogHook()("QuorlexProblemReport.txt", "Text Files (*.txt)");
    // An empty path means the user cancelled. Here, as after a failed write, the viewer stays open
    // for another try; it closes once the file is saved.
    if (path.empty())
        return;
    if (!writeTextFile(path, myText)) {
        VMMsgBox::Show("Could not save the file.", this, kCaption, MB_OK | MB_ICONWARNING, false, "");
        return;
    }
    accept();
}

// ---- the reporter process

int RunCrashReporter(const std::vector<std::string>& args)
{
    CrashRecord record;
    // The arguments go by position: switch, record text, log folder, registry file, recovery
    // refusal. The first two are required, and a record that cannot be parsed gives 2 without
    // showing a dialog.
    if (args.size() < 2 || args[0] != CrashHandler::kReporterSwitch ||
        !CrashRecord::FromText(args[1], record))
        return 2;
    // The overrides are set before the dialog is built, so that its log folder and stored settings
    // are those passed by the caller. An empty argument keeps the default and still holds its
    // place for the later ones.
    if (args.size() > 2 && !args[2].empty())
        vemo::setFolderOverride(vemo::FolderKind::Log, args[2]);
    if (args.size() > 3 && !args[3].empty())
        vemo::setRegistryFile(args[3]);
    QCoreApplication::setOrganizationName(CVEMOApp::kRegistryKey);
    CrashDlg dialog{ExceptionPointers(record)};
    // The faulting process wrote the recovery design, or says why it could not.
    dialog.SetRecoveryRefusal(args.size() > 4 ? args[4] : std::string());
    dialog.DoModal();
    return 1;
}
