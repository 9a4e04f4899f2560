#pragma once
// The crash handler. Processor faults arrive as signals, handled on an alternate stack: the handler
// writes the recovery design from bytes the program keeps serialised after every change (made by a
// child process that holds the design as it was, so that the window goes on meanwhile; the handler
// trusts nothing else of the damaged process), walks the stack, and starts the program again as the crash
// reporter, which shows the crash dialog and sends the report; the faulting process then ends. A
// stack overflow shows nothing and saves nothing. Exceptions that escape an event handler are
// caught by the application's notify wrapper (VEMOApplication).
#include "app/DesignFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CrashHandler
{
public:
    // The first argument that makes the program the crash reporter of a faulting process.
    static constexpr const char* kReporterSwitch = "-crashreport";

    static CrashHandler& Instance();

    // Installs the signal handlers on an alternate stack of the calling thread.
    bool Install();
    bool IsInstalled() const { return myInstalled; }
    // The program's module file name, recorded at construction (at most 260 characters).
    const std::string& GetModuleFileName() const { return myModuleFileName; }

    // Set when a stack overflow reached the handler.
    static bool StackOverflowSeen();

    // The document's modified state changed: the recovery bytes are serialised again shortly after
    // (once for a burst of changes), by a child process forked then, which holds the design as it was
    // at the fork; a change while a child works is kept by the next child, started when it has ended.
    // Where no child can be started the bytes are made here. Nothing happens before Install.
    void NoteDesignChanged();
    // Whether new recovery bytes are due or being made.
    bool RecoveryCopyPending() const;
    // Ends a child that is making recovery bytes, without taking them (at the program's end).
    void StopRecoveryCopy();
    // Serialises the active design into the recovery bytes now, on this thread; false when there is
    // none. A design the reader would refuse (past the limits of a design's text) keeps no bytes: its
    // refusal is kept instead, for the crash dialog.
    bool UpdateRecoveryBytes();
    // Saves the active design to the recovery file ("Recovery/Recover.vmo"), making the folder; falls
    // back to the kept bytes when the design cannot be serialised or written, but not when the reader
    // would refuse it. False when nothing was saved, with why in refusal when it is not null (empty
    // when there was no design to save).
    static bool SaveRecoveryDesign(std::string* refusal = nullptr);
    // Writes the kept recovery bytes to the recovery file; false when there are none or it failed.
    static bool WriteKeptRecoveryBytes();
    // Why the active design could not be kept as a recovery design the reader accepts; empty when it
    // could.
    const std::string& RecoveryRefusal() const { return myRecoveryRefusal; }
    // For tests: the limits a recovery design is held to (the reader's by default).
    void SetRecoveryLimitsForTesting(const vemo::DesignTextLimits& limits) { myRecoveryLimits = limits; }

    // The crash dialog ends the program: the recovery design it saved is for the next start.
    void NoteEndingAfterCrash() { myEndingAfterCrash = true; }
    // At the program's end: a recovery design saved in this run is removed unless the run ends
    // through the crash dialog (after Esc the work went on, and the file is stale).
    void DiscardRecoveryOnCleanExit();

private:
    class RecoveryCopy;
    CrashHandler();
    ~CrashHandler();
    void publishPaths();
    void noteRecoveryRefusal(const std::string& why);
    void scheduleRecoveryUpdate();
    bool startRecoveryCopy();
    // Publishes stored bytes for the signal handler (taking them), or the refusal of an over-limit design.
    bool keepRecoveryBytes(vemo::StoreResult made, std::string& stored, const std::string& reason);

    bool myInstalled = false;
    std::string myModuleFileName;
    bool myUpdatePending = false;
    bool myRecoverySaved = false;
    bool myEndingAfterCrash = false;
    std::string myRecoveryRefusal;
    vemo::DesignTextLimits myRecoveryLimits;
    std::unique_ptr<RecoveryCopy> myCopy;
    bool myCopyAgain = false;
};

// What the faulting process hands to the reporter: its process id, the signal, the exception code
// standing for it, the exception address and the walked stack (program-counter addresses).
struct CrashRecord
{
    int processId = 0;
    int signalNumber = 0;
    std::uint32_t code = 0;
    std::uint64_t address = 0;
    std::vector<std::uint64_t> frames;

    // Hexadecimal numbers separated by blanks: pid signal code address frames...
    std::string ToText() const;
    // False for a text that is not a record.
    static bool FromText(const std::string& text, CrashRecord& record);
};

// The exception code that stands for a signal and its si_code.
std::uint32_t ExceptionCodeOfSignal(int signalNumber, int signalCode);

// Runs the crash reporter: args are the program's arguments after its name, the first being
// kReporterSwitch, then the record, the log folder, the registry file and why the faulting process
// left no recovery design (empty when it left one, or had none to leave). Returns the exit code.
int RunCrashReporter(const std::vector<std::string>& args);

namespace vemo {
inline bool installCrashHandler()
{
    return CrashHandler::Instance().Install();
}
} // namespace vemo
