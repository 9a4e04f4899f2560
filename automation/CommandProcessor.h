#pragma once
// The automated command processor: the queue of automation command lines that the view owns. It sorts
// the queue into a safe building order, runs the lines on the user-interface thread and yields to the
// event loop after every command that changes the design heavily (continue message 1419).
#include "foundation/core/GenericVariable.h"
#include "foundation/core/ip_parse.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class AutoServerLink;
class CVEMOView;
class Contact;
class CAMg;
class chip;

class AutomatedCommandProcessor
{
public:
    static constexpr int kContinueMessage = 1419;
    static constexpr int kCompletion = 4;
    // How often a "setWireName:" line goes back to the queue before it fails.
    static constexpr int kWireNameRetries = 100;

    explicit AutomatedCommandProcessor(CVEMOView* view = nullptr);
    virtual ~AutomatedCommandProcessor() = default;

    int AppendCommands(const std::vector<std::string>& lines);
    int PreSortCommands();
    // Runs queued lines; 0 when it refused to run or a command failed, else 1.
    int MainCommandProcessor();
    void PostContinueMessage();
    int re_paint();
    void SendResponseDirectly(const std::string& text);
    static void WriteResponseFile(const std::string& path, const std::vector<std::string>& lines);
    // Shows the reason and ends the program at once with exit code 3.
    [[noreturn]] void FatalCommandError(const std::string& reason);
    // The name-value list of a line; none when an array name's elements run past the line.
    std::unique_ptr<GenericVariableCollection> ParseNameValueList(const std::string& text);
    void EmptyQueue()
    {
        queue.clear();
        halted = false;
    }

    // The link completion and responses go through (the application's, borrowed).
    void SetLink(AutoServerLink* l) { link = l; }
    AutoServerLink* GetLink() const { return link; }
    CVEMOView* GetView() const { return view; }

    // The handlers: each takes the current line and answers 1 (success) or 0 (failure).
    int ClearWorkSpace(std::string line);
    int DeleteAllChips(std::string line);
    int AcceptChipHeader(std::string) { return 1; }
    int AcceptCamHeader(std::string) { return 1; }
    int AcceptCamHeader1(std::string) { return 1; }
    int SetCAM(std::string) { return 0; }
    int BuildChip_v1(std::string line);
    int MakeCAM(std::string line);
    int ChangeCAM(std::string line);
    int ConnectWires(std::string line);
    int SetContactWireMeshName(std::string line);
    int ChangeIOCell(std::string line);
    int ChangeOutputCell(std::string line) { return ChangeIOCell(std::move(line)); }
    int MakeOProbe(std::string line);
    int MakeSignalGenerator(std::string line);
    int MakeSimEquations(std::string line);
    int SaveSimulatorOutput(std::string line);
    int RunSimulation(std::string line);
    int DownLoadChip(std::string line);
    int QueryDirtyFlag(std::string line);
    int QueryCAMParameters(std::string line);

    // The pending queue, the size of the queue when the current call began and the response lines.
    std::vector<std::string> queue;
    size_t batchSize = 0;
    std::vector<std::string> responseLines;
    ip_parse parser;
    std::string currentLine;

    // Process-wide counters: the re-entry depth, the repaint throttle and the clears.
    static int reentryDepth;
    static int repaintCounter;
    static int clearCounter;

protected:
    // Words of a line split by white space alone (runs of blanks, tabs and newlines).
    static std::vector<std::string> splitWhite(const std::string& line);
    // The rest of the line after the keyword's word.
    static std::string afterKeyword(ip_parse& parser, const std::string& line);
    int sendQueryResponse(const std::vector<std::string>& texts);
    // The group of a line's first word; -1 when the word is empty.
    int groupOf(const std::string& line);
    chip* findChip(const std::string& name) const;
    Contact* findContactOrDie(const GenericVariableCollection& list, int& result);
    // A CAM of the type read from the libraries for the chip; none (with the load errors shown) when
    // its file does not read. No file of the type ends the program.
    CAMg* loadCam(const std::string& type, const std::string& camName, const chip& on);
    void invalidateView();
    // What the call does after a command: end, end after a repaint, go on, go on after a repaint.
    enum class Run { EndsCall, EndsCallRepaint, Continues, ContinuesRepaint };
    // Runs one command line of a keyword in cmdtok's range; its handler's answer.
    int runCommand(int code, const std::string& line, Run& run);
    // A failed command: the reply to the client, and the rest waits for the next batch.
    void reportFailure();

    CVEMOView* view;
    AutoServerLink* link = nullptr;
    // Set by a failed command: the lines left run with the next batch.
    bool halted = false;
    // How often each "setWireName:" line went back to the queue.
    std::map<std::string, int> wireNameReturns;
};
