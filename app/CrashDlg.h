#pragma once
// The crash dialog with its report builders, and the problem-report viewer.
#include "app/CrashHandler.h"
#include "platform/SymbolEngine.h"

#include "foundation/ModalDialog.h"

#include <QDialog>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;

// An address and the module that holds it.
struct CodeLocation
{
    std::uint64_t address = 0;
    // The module's base name, at most 64 characters; "<Unkown Module>" when none holds the address.
    std::string module;
    // From the module's debug information: the function (at most 255 characters) and the distance
    // from its start, the source file (at most 259) and line; empty and 0 where it has none.
    std::string symbol;
    std::uint64_t displacement = 0;
    std::string sourceFile;
    int sourceLine = 0;

    // The location in a process (0: this one), from its memory map.
    static CodeLocation Of(std::uint64_t address, int processId = 0);
    // "module!symbol+0xdisplacement file:line", as much as is known.
    std::string Describe() const;
    static bool InKnownModule(std::uint64_t address, int processId = 0);
};

// The walk of a crashed process's call stack: the faulting instruction, then the return addresses
// the handler captured, each frame's CodeLocation with its symbols. It stops at a frame whose address
// is 0 or lies in no known module.
class StackEngine
{
public:
    explicit StackEngine(const CrashRecord& record);
    StackEngine(const StackEngine&) = delete;
    StackEngine& operator=(const StackEngine&) = delete;

    // Moves to the next frame; false at the end of the walk.
    bool Next();
    const CodeLocation& Current() const { return current_; }

private:
    std::vector<std::uint64_t> context_; // the addresses the walk goes through
    std::size_t next_ = 0;
    int processId_;
    CodeLocation current_;
    vemo::SymbolEngine symbols_;
};

// The report of a processor fault: exception code and name, where it happened and the call stack.
struct ExceptionPointers
{
    std::uint32_t code = 0;
    // At most 63 characters.
    std::string name;
    CodeLocation location;
    // Program-counter addresses from the faulting instruction on, up to the first frame outside every
    // known module.
    std::vector<std::uint64_t> stack;
    // The same frames with their symbols (read in the reporting process, from the crashed one's map).
    std::vector<CodeLocation> frames;

    ExceptionPointers() = default;
    explicit ExceptionPointers(const CrashRecord& record);

    // The table's name of a code; otherwise the system's text for the signal (0: none), else empty.
    static std::string ExceptionName(std::uint32_t code, int signalNumber = 0);
    // The exception part of the report; programModule is the program's base name.
    std::string Report(const std::string& programModule) const;
};

// A processor fault carried as an exception.
class SEHException : public std::exception
{
public:
    explicit SEHException(const ExceptionPointers& pointers) : pointers(pointers) {}
    const char* what() const noexcept override { return "SEHException"; }
    ExceptionPointers pointers;
};

class CrashDlg : public ModalDialog<CrashDlg>
{
public:
    static constexpr int IDD = 8001;
    static constexpr int IDC_SEND = 8401;
    static constexpr int IDC_VIEW = 8408;
    static constexpr int IDC_COMMENTS = 8409;
    static constexpr int IDC_CLOSE = 8412;

    // Each constructor saves the recovery design first (a failure is ignored), then builds the report.
    explicit CrashDlg(const ExceptionPointers& pointers, QWidget* parent = nullptr);
    explicit CrashDlg(const std::string& reportText, QWidget* parent = nullptr);
    // An SEHException gives its pointers' report; any other "CException:\n", its message and "\n\n".
    explicit CrashDlg(const std::exception& exception, QWidget* parent = nullptr);

    int DoModal();

    const std::string& GetReportText() const { return myReportText; }
    bool RecoverySaved() const { return myRecoverySaved; }
    // Why the work could not be saved in a recovery file (empty when it was, or there was none); the
    // dialog says so in place of its promise to save it.
    void SetRecoveryRefusal(const std::string& refusal);
    // The dialog's text about the recovery file.
    std::string RecoveryText() const;
    // The report text, "User Comments:\n" and the comments, with CR LF line ends.
    std::string BuildFullReport() const;
    QPlainTextEdit* CommentEdit() const { return myComments; }
    // The local file of the last Send; empty before.
    const std::string& GetLocalReportPath() const { return myLocalPath; }

    void OnViewContents();
    void OnSendReport();
    void OnClose();

    // The report up to the exception part: product, version, system.
    static std::string ReportHeader();

private:
    void build(const std::string& exceptionPart);
    void setUpControls();
    void showRecovery();

    std::string myReportText;
    bool myRecoverySaved = false;
    std::string myRecoveryRefusal;
    QLabel* myRecoveryLabel = nullptr;
    std::string myLocalPath;
    QPlainTextEdit* myComments = nullptr;
};

class ErrorReportDlg : public ModalDialog<ErrorReportDlg>
{
public:
    static constexpr int IDD = 8002;
    static constexpr int IDC_TEXT = 8403;
    static constexpr int IDC_SAVE = 8411;

    ErrorReportDlg(QWidget* parent, const std::string& text);

    int DoModal();
    // The save-file dialog: (proposed name, filter) -> chosen path, empty when cancelled.
    using SaveDialog = std::function<std::string(const std::string& proposal, const std::string& filter)>;
    static SaveDialog SetSaveDialog(SaveDialog dialog);

    const std::string& GetText() const { return myText; }
    void OnSave();

private:
    std::string myText;
};

// The report text of an exception thrown as a pointer: nothing behind the pointer is read, as its
// readable extent is unknown.
std::string PointerExceptionReport(const void* pointer);
