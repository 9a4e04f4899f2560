#include "app/CrashHandler.h"
#include "foundation/core/FdWrite.h"

#include "app/DesignFile.h"
#include "app/MainFrame.h"
#include "app/VEMOApp.h"
#include "app/VEMODoc.h"
#include "app/VEMOViewModel.h"
#include "app/DesignCeiling.h"
#include "foundation/SheetHost.h"
#include "foundation/core/Compression.h"
#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <functional>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int kMaxFrames = 64;
constexpr std::size_t kAltStackSize = 256 * 1024;
// A fault this close to the stack pointer, or just below the stack, is the stack overflowing.
constexpr std::uint64_t kOverflowReach = 64 * 1024;
// Serialising again waits this long, so that a drag's many changes cost one serialisation.
constexpr int kRecoveryUpdateDelayMs = 300;

// What the signal handler reads: plain buffers filled beforehand on the user-interface thread. Two
// buffers of recovery bytes, so that the one published stays whole while the other is refilled.
std::string gKept[2];
std::atomic<int> gKeptIndex{-1};
char gExe[PATH_MAX];
char gRecoveryFolder[PATH_MAX];
char gRecoveryTemp[PATH_MAX];
char gRecoveryFile[PATH_MAX];
char gLogFolder[PATH_MAX];
char gRegistryFile[PATH_MAX];
char gSwitch[32];
// Why the design has no recovery bytes the reader accepts (empty while it has), and what the reporter is
// told when the kept bytes could not be written.
char gRecoveryRefusal[512];
char gRecoveryWriteFailed[] = "The recovery file could not be written.";
char gNoRefusal[] = "";
// pid, signal, code, address and the frames in hexadecimal, with blanks.
char gRecordText[(kMaxFrames + 4) * 20 + 32];
std::uintptr_t gStackLow = 0;

volatile sig_atomic_t gInHandler = 0;
volatile sig_atomic_t gStackOverflow = 0;

void copyPath(char* target, const std::string& source)
{
    std::size_t n = std::min(source.size(), std::size_t(PATH_MAX - 1));
    std::memcpy(target, source.data(), n);
    target[n] = '\0';
}

// ---- async-signal-safe pieces

char* appendHex(char* p, char* end, std::uint64_t value)
{
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value && n < 16);
    while (n > 0 && p < end)
        *p++ = digits[--n];
    return p;
}

// Writes the published recovery bytes beside the recovery file and renames them onto it.
bool writeKeptBytes()
{
    const int index = gKeptIndex.load();
    if (index < 0 || gRecoveryFile[0] == '\0')
        return false;
    const std::string& bytes = gKept[index];
    ::mkdir(gRecoveryFolder, 0777);
    int fd = ::open(gRecoveryTemp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = vemo::writeAllToFd(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(gRecoveryTemp, gRecoveryFile) == 0)
        return true;
    ::unlink(gRecoveryTemp);
    return false;
}

std::uint64_t programCounterOf(void* context)
{
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    return std::uint64_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return std::uint64_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

std::uint64_t stackPointerOf(void* context)
{
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    return std::uint64_t(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return std::uint64_t(uc->uc_mcontext.sp);
#else
    (void)uc;
    return 0;
#endif
}

bool isStackOverflow(std::uint64_t faultAddress, std::uint64_t sp)
{
    if (sp != 0 && faultAddress + kOverflowReach >= sp && faultAddress <= sp + kOverflowReach)
        return true;
    return gStackLow != 0 && faultAddress < gStackLow + 4096 && faultAddress + (1u << 20) >= gStackLow;
}

// Lets the signal end the process as it would without the handler, once the handler returns.
void endWithSignal(int sig)
{
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onFault(int sig, siginfo_t* info, void* context)
{
    if (gInHandler) {
        endWithSignal(sig);
        return;
    }
    gInHandler = 1;
    const std::uint64_t pc = programCounterOf(context);
    const std::uint64_t faultAddress = std::uint64_t(std::uintptr_t(info->si_addr));
    if (sig == SIGSEGV && isStackOverflow(faultAddress, stackPointerOf(context))) {
        // No dialog and no recovery design: the system ends the program.
        gStackOverflow = 1;
        endWithSignal(sig);
        return;
    }
    char* refusal = gNoRefusal;
    if (!writeKeptBytes())
        refusal = gRecoveryRefusal[0]      ? gRecoveryRefusal
                  : gKeptIndex.load() >= 0 ? gRecoveryWriteFailed
                                           : gNoRefusal;

    // The walk starts at the faulting instruction: the handler's own frames are left out.
    void* walked[kMaxFrames + 8];
    int n = ::backtrace(walked, kMaxFrames + 8);
    int first = -1;
    for (int i = 0; i < n && first < 0; ++i)
        if (std::uint64_t(std::uintptr_t(walked[i])) == pc)
            first = i + 1;
    if (first < 0)
        first = n > 2 ? 2 : n;

    char* p = gRecordText;
    char* end = gRecordText + sizeof gRecordText - 1;
    const std::uint32_t code = ExceptionCodeOfSignal(sig, info->si_code);
    for (std::uint64_t v : {std::uint64_t(::getpid()), std::uint64_t(sig), std::uint64_t(code), pc}) {
        p = appendHex(p, end, v);
        if (p < end)
            *p++ = ' ';
    }
    for (int i = first, count = 0; i < n && count < kMaxFrames; ++i, ++count) {
        p = appendHex(p, end, std::uint64_t(std::uintptr_t(walked[i])));
        if (p < end)
            *p++ = ' ';
    }
    *p = '\0';

    char* argv[] = {gExe, gSwitch, gRecordText, gLogFolder, gRegistryFile, refusal, nullptr};
    pid_t child = ::_Fork();
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The running program's own file, even when its name was replaced meanwhile.
        ::execv("/proc/self/exe", argv);
        ::execv(gExe, argv);
        ::_exit(127);
    }
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // The process does not go on after a fault.
    endWithSignal(sig);
}

} // namespace

// ---- the record handed to the reporter

std::string CrashRecord::ToText() const
{
    char buf[sizeof gRecordText];
    char* p = buf;
    char* end = buf + sizeof buf - 1;
    for (std::uint64_t v :
         {std::uint64_t(processId), std::uint64_t(signalNumber), std::uint64_t(code), address}) {
        p = appendHex(p, end, v);
        *p++ = ' ';
    }
    for (std::uint64_t f : frames) {
        if (end - p < 18)
            break;
        p = appendHex(p, end, f);
        *p++ = ' ';
    }
    return std::string(buf, p);
}

bool CrashRecord::FromText(const std::string& text, CrashRecord& record)
{
    std::vector<std::uint64_t> values;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size())
            break;
        std::uint64_t v = 0;
        int digits = 0;
        for (; i < text.size() && text[i] != ' '; ++i, ++digits) {
            const char c = text[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0 || digits >= 16)
                return false;
            v = v << 4 | std::uint64_t(d);
        }
        values.push_back(v);
        if (values.size() > kMaxFrames + 4)
            return false;
    }
    if (values.size() < 4 || values[0] == 0 || values[0] > INT_MAX || values[1] > 64 ||
        values[2] > 0xFFFFFFFFu)
        return false;
    record.processId = int(values[0]);
    record.signalNumber = int(values[1]);
    record.code = std::uint32_t(values[2]);
    record.address = values[3];
    record.frames.assign(values.begin() + 4, values.end());
    return true;
}

std::uint32_t ExceptionCodeOfSignal(int signalNumber, int signalCode)
{
    switch (signalNumber) {
    case SIGSEGV:
        return 0xC0000005; // Access Violation
    case SIGBUS:
        return signalCode == BUS_ADRALN ? 0x80000002 : 0xC0000006; // Datatype Misalignment, In Page Error
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTSUB:
            return 0xC000008C; // subscript out of range: Array Bounds Exeeded
        default:
            return 0xC0000090; // Float Invalid Operation
        }
    case SIGTRAP:
        return signalCode == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGABRT:
        return 0x40000015; // the code of a fatal application exit; no name of the table
    default:
        return 0;
    }
}

// ---- the handler

CrashHandler& CrashHandler::Instance()
{
    // Never destroyed: a fault during the exit still finds it.
    static CrashHandler* handler = new CrashHandler();
    return *handler;
}

CrashHandler::CrashHandler()
{
    myModuleFileName = vemo::processExecutablePath();
    if (myModuleFileName.size() > 259)
        myModuleFileName.resize(259);
}

bool CrashHandler::StackOverflowSeen()
{
    return gStackOverflow != 0;
}

void CrashHandler::publishPaths()
{
    copyPath(gExe, vemo::processExecutablePath());
    copyPath(gSwitch, kReporterSwitch);
    const std::string folder = GetRecoveryFolder();
    copyPath(gRecoveryFolder, folder);
    copyPath(gRecoveryFile, folder + "Recover.vmo");
    copyPath(gRecoveryTemp, folder + "Recover.vmo.part");
    copyPath(gLogFolder, GetProgramLogFolder());
    copyPath(gRegistryFile, vemo::registryFilePath());
}

bool CrashHandler::Install()
{
    if (myInstalled)
        return true;
    // The first walk loads the unwinder, which the handler could not do safely.
    void* warm[4];
    ::backtrace(warm, 4);

    void* stack = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED)
        return false;
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = kAltStackSize;
    if (::sigaltstack(&ss, nullptr) != 0) {
        ::munmap(stack, kAltStackSize);
        return false;
    }
    gStackLow = vemo::threadStackLow();
    publishPaths();

    struct sigaction sa
    {
    };
    sa.sa_sigaction = onFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigfillset(&sa.sa_mask);
    for (int sig : kFaultSignals)
        ::sigaction(sig, &sa, nullptr);
    myInstalled = true;
    return true;
}

namespace {

// The application's document's view, or else the view that is installed (a main window of its own).
VEMOViewModel* activeView()
{
    CVEMOApp* app = GetVEMOApp();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    return frame ? frame->GetDocument().GetView() : dynamic_cast<VEMOViewModel*>(&vemo::sheetHost());
}

// The stored form of the active design, held to the limits: its lines are compressed as they are made.
// None without an active design; otherwise why it was not made in reason, and the text's count in counted.
vemo::StoreResult activeDesignStored(std::string& stored, const vemo::DesignTextLimits& limits,
                                     std::string& reason, vemo::DesignTextCount* counted = nullptr)
{
    VEMOViewModel* view = activeView();
    if (!view)
        return vemo::StoreResult::None;
    // Building the lines clears the view's load verdict, which is not the writer's to change here.
    const auto corrupted = view->viewBlockCorrupted;
    const vemo::StoreResult result = vemo::storeDesign(*view, stored, &reason, limits, false, nullptr, counted);
    view->viewBlockCorrupted = corrupted;
    return result;
}

// What a copying child writes to its pipe ahead of the reason and the stored bytes.
struct CopyHeader
{
    static constexpr std::uint32_t kMagic = 0x56524331;
    std::uint32_t magic = kMagic;
    std::int32_t result = 0;
    std::uint64_t bytes = 0, lines = 0, run = 0, longest = 0;
    std::uint64_t reasonLength = 0, storedLength = 0;
};

// The child's side: the design as it was at the fork, its stored form made and written to fd; the
// child then ends without the program's exit (nothing of the program's is its to end).
[[noreturn]] void copyInChild(int fd, pid_t parent, const vemo::DesignTextLimits& limits)
{
    // A fault here ends this process alone, without the crash handler's dialog or recovery file.
    for (int sig : kFaultSignals)
        ::signal(sig, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(3);
    // Nothing is shown from here: the windows are the program's.
    vemo::setMessageHook([](vemo::MessageKind, const std::string&, const std::string&) {});
    int code = 2;
    try {
        std::string stored, reason;
        vemo::DesignTextCount count;
        const vemo::StoreResult made = activeDesignStored(stored, limits, reason, &count);
        CopyHeader h;
        h.result = std::int32_t(made);
        h.bytes = count.bytes;
        h.lines = count.lines;
        h.run = count.run;
        h.longest = count.longest;
        h.reasonLength = reason.size();
        h.storedLength = stored.size();
        const bool ok = vemo::writeAllToFd(fd, reinterpret_cast<const char*>(&h), sizeof h) &&
                        vemo::writeAllToFd(fd, reason.data(), reason.size()) &&
                        vemo::writeAllToFd(fd, stored.data(), stored.size());
        code = ok ? 0 : 1;
    } catch (...) {
    }
    ::close(fd);
    ::_exit(code);
}

} // namespace

// The recovery copy of the design, made in a child process forked at a quiet moment: the child holds the
// design as it was then (its own copy of the memory, which no one changes), builds its text and
// compresses it, and writes the stored bytes to a pipe that the window's thread reads as it fills. The
// window's thread pays for the fork alone; no design object is read by another thread.
class CrashHandler::RecoveryCopy
{
public:
    struct Result
    {
        vemo::StoreResult made = vemo::StoreResult::None;
        std::string reason, stored;
        vemo::DesignTextCount count;
        vemo::DesignTextMark at; // the text the editor had let in at the fork
    };
    using Done = std::function<void(Result&)>;

    ~RecoveryCopy() { Stop(); }
    bool Running() const { return myChild > 0; }

    // False when no child could be started.
    bool Start(const vemo::DesignTextLimits& limits, Done done)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
        if (child == 0) {
            ::close(fds[0]);
            copyInChild(fds[1], parent, limits);
        }
        ::close(fds[1]);
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        myChild = child;
        myFd = fds[0];
        myMark = vemo::designTextMark();
        myDone = std::move(done);
        myReceived.clear();
        myNotifier = new QSocketNotifier(myFd, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(myNotifier.data(), &QSocketNotifier::activated, [this] { read(); });
        myWatchdog = new QTimer(QCoreApplication::instance());
        myWatchdog->setSingleShot(true);
        QObject::connect(myWatchdog.data(), &QTimer::timeout, [this] { end(false); });
        myWatchdog->start(kCopyTimeoutMs);
        return true;
    }

    // Ends a copy that is running without taking its bytes.
    void Stop()
    {
        if (Running())
            end(false);
    }

private:
    // A child that has not ended by then is taken for stuck.
    static constexpr int kCopyTimeoutMs = 300000;

    void read()
    {
        char buffer[1 << 16];
        // A bounded share each time, so that the window answers while a large copy comes in.
        for (int round = 0; round < 64; ++round) {
            const ssize_t n = ::read(myFd, buffer, sizeof buffer);
            if (n > 0) {
                myReceived.append(buffer, size_t(n));
                continue;
            }
            if (n < 0 && (errno == EINTR))
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            end(n == 0);
            return;
        }
    }

    void end(bool complete)
    {
        delete myNotifier.data();
        delete myWatchdog.data();
        ::close(myFd);
        myFd = -1;
        const pid_t child = std::exchange(myChild, -1);
        // Bytes that hold all the header names are the child's whole work; it is reaped when it has
        // ended (its memory is let go meanwhile), or ended when it does not.
        Result r;
        complete = complete && parse(r);
        if (!complete)
            ::kill(child, SIGKILL);
        reap(child, 0);
        std::string().swap(myReceived);
        Done done = std::move(myDone);
        if (complete && done)
            done(r);
    }

    static void reap(pid_t child, int tries)
    {
        int status = 0;
        pid_t got;
        while ((got = ::waitpid(child, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (got != 0)
            return;
        if (tries == 50)
            ::kill(child, SIGKILL);
        QTimer::singleShot(20, QCoreApplication::instance(), [child, tries] { reap(child, tries + 1); });
    }

    bool parse(Result& r)
    {
        CopyHeader h;
        if (myReceived.size() < sizeof h)
            return false;
        std::memcpy(&h, myReceived.data(), sizeof h);
        if (h.magic != CopyHeader::kMagic || sizeof h + h.reasonLength + h.storedLength != myReceived.size())
            return false;
        r.made = vemo::StoreResult(h.result);
        r.at = myMark;
        r.count.bytes = h.bytes;
        r.count.lines = h.lines;
        r.count.run = h.run;
        r.count.longest = h.longest;
        r.reason = myReceived.substr(sizeof h, h.reasonLength);
        myReceived.erase(0, sizeof h + h.reasonLength);
        r.stored = std::move(myReceived);
        return true;
    }

    pid_t myChild = -1;
    int myFd = -1;
    vemo::DesignTextMark myMark;
    std::string myReceived;
    Done myDone;
    QPointer<QSocketNotifier> myNotifier;
    QPointer<QTimer> myWatchdog;
};

void CrashHandler::NoteDesignChanged()
{
    if (!myInstalled || myUpdatePending || !QCoreApplication::instance())
        return;
    myUpdatePending = true;
    scheduleRecoveryUpdate();
}

void CrashHandler::scheduleRecoveryUpdate()
{
    QTimer::singleShot(kRecoveryUpdateDelayMs, QCoreApplication::instance(), [this] {
        // Inside a dialog's or message box's loop the design may be half made (a load that reports):
        // it is kept once that loop has ended.
        if (QThread::currentThread()->loopLevel() > 1) {
            scheduleRecoveryUpdate();
            return;
        }
        myUpdatePending = false;
        // A change during a copy is kept by the copy made after it.
        if (myCopy && myCopy->Running()) {
            myCopyAgain = true;
            return;
        }
        if (!startRecoveryCopy())
            UpdateRecoveryBytes();
    });
}

CrashHandler::~CrashHandler() = default;

bool CrashHandler::startRecoveryCopy()
{
    if (!activeView())
        return false;
    if (!myCopy)
        myCopy = std::make_unique<RecoveryCopy>();
    return myCopy->Start(myRecoveryLimits, [this](RecoveryCopy::Result& r) {
        if (r.made != vemo::StoreResult::None && r.made != vemo::StoreResult::NotCompressed)
            vemo::noteDesignText(r.count, r.at);
        keepRecoveryBytes(r.made, r.stored, r.reason);
        vemo::tellDesignNearCeiling();
        if (std::exchange(myCopyAgain, false) && !myUpdatePending) {
            myUpdatePending = true;
            scheduleRecoveryUpdate();
        }
    });
}

bool CrashHandler::RecoveryCopyPending() const
{
    return myUpdatePending || (myCopy && myCopy->Running());
}

void CrashHandler::StopRecoveryCopy()
{
    if (myCopy)
        myCopy->Stop();
    myCopyAgain = false;
}

void CrashHandler::noteRecoveryRefusal(const std::string& why)
{
    myRecoveryRefusal = why;
    const std::size_t n = std::min(why.size(), sizeof gRecoveryRefusal - 1);
    std::memcpy(gRecoveryRefusal, why.data(), n);
    gRecoveryRefusal[n] = '\0';
}

bool CrashHandler::keepRecoveryBytes(vemo::StoreResult made, std::string& stored, const std::string& reason)
{
    // Bytes the reader would refuse would leave a recovery file that can never be opened.
    if (made == vemo::StoreResult::OverLimit) {
        gKeptIndex.store(-1);
        noteRecoveryRefusal(reason);
        return false;
    }
    if (made != vemo::StoreResult::Stored)
        return false;
    const int next = gKeptIndex.load() == 0 ? 1 : 0;
    gKept[next].swap(stored);
    noteRecoveryRefusal(std::string());
    publishPaths();
    gKeptIndex.store(next);
    return true;
}

bool CrashHandler::UpdateRecoveryBytes()
{
    std::string stored, reason;
    vemo::StoreResult made;
    vemo::DesignTextCount count;
    const vemo::DesignTextMark at = vemo::designTextMark();
    try {
        made = activeDesignStored(stored, myRecoveryLimits, reason, &count);
    } catch (...) {
        return false;
    }
    if (made != vemo::StoreResult::None && made != vemo::StoreResult::NotCompressed)
        vemo::noteDesignText(count, at);
    return keepRecoveryBytes(made, stored, reason);
}

bool CrashHandler::SaveRecoveryDesign(std::string* refusal)
{
    CrashHandler& handler = Instance();
    const std::string folder = GetRecoveryFolder();
    std::string why;
    try {
        std::string stored, reason;
        const vemo::StoreResult made = activeDesignStored(stored, handler.myRecoveryLimits, reason);
        // The kept bytes are of an earlier state, or none: no stand-in for a design the reader refuses.
        if (made == vemo::StoreResult::OverLimit) {
            handler.noteRecoveryRefusal(reason);
            if (refusal)
                *refusal = reason;
            return false;
        }
        if (made == vemo::StoreResult::NotCompressed)
            why = reason;
        if (made == vemo::StoreResult::Stored) {
            vemo::ensureFolderExists(folder);
            if (vemo::writeStoredBytes(folder + "Recover.vmo", stored, &why))
                return handler.myRecoverySaved = true;
        }
    } catch (...) {
    }
    if (WriteKeptRecoveryBytes())
        return handler.myRecoverySaved = true;
    if (refusal)
        *refusal = !why.empty() ? why : handler.myRecoveryRefusal;
    return false;
}

void CrashHandler::DiscardRecoveryOnCleanExit()
{
    StopRecoveryCopy();
    if (myRecoverySaved && !myEndingAfterCrash)
        ::unlink((GetRecoveryFolder() + "Recover.vmo").c_str());
    myRecoverySaved = false;
}

bool CrashHandler::WriteKeptRecoveryBytes()
{
    Instance().publishPaths();
    return writeKeptBytes();
}
