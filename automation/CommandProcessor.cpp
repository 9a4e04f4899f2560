/*
 * Keeps a queue of text commands and runs them on the view's thread, a few per event-loop turn.
 * AppendCommands adds lines and sorts the whole queue by group; MainCommandProcessor then takes
 * lines from the front, looks up the keyword's code and passes the line to its handler through
 * runCommand. The handler's Run value decides whether the call ends there or goes on, and a posted
 * continue message resumes the rest later. A failed command sets halted, which blocks further runs
 * until AppendCommands or EmptyQueue clears it.
 */
#include "automation/CommandProcessor.h"

#include "app/VEMOView.h"
#include "foundation/DesignHold.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/NameNumber.h"
#include "platform/Folders.h"
#include "serverlink/AutoServerLink.h"

#include <QCoreApplication>
#include <QPointer>

#include <array>
#include <cfloat>
#include <cstdio>
#include <cstdlib>

int AutomatedCommandProcessor::reentryDepth = 0;
int AutomatedCommandProcessor::repaintCounter = 0;
int AutomatedCommandProcessor::clearCounter = 0;

namespace {
// The order in which the queue's groups run.
constexpr std::array<int, 7> kGroupOrder = {0, 3, 1, 2, 4, 5, 6};

// The queue group of a keyword: clearing, CAMs, CAM changes, chips, nets, generators and probes;
// every other line is group 6.
int groupOfCode(int code)
{
    switch (code) {
    case cmdtok::CLEAR_WORKSPACE_HEADER:
    case cmdtok::CLEAR_WORKSPACE_UNCONDITIONAL:
        return 0;
    case cmdtok::MAKE_CAM:
        return 1;
    case cmdtok::CHANGE_CAM:
        return 2;
    case cmdtok::CHIP_HEADER:
    case cmdtok::MAKE_CHIP:
        return 3;
    case cmdtok::MAKE_NET_HEADER:
    case cmdtok::MAKE_NET:
        return 4;
    case cmdtok::MAKE_GEN:
    case cmdtok::MAKE_OPROBE:
        return 5;
    default:
        return 6;
    }
}
} // namespace

AutomatedCommandProcessor::AutomatedCommandProcessor(CVEMOView* view)
    : parser(KeywordTable, " \t"), view(view)
{
}

int AutomatedCommandProcessor::AppendCommands(const std::vector<std::string>& lines)
{
    // New lines join whatever is still queued, so lines left behind by a failed command run
    // together with the new batch once halted is cleared and the whole queue is sorted again.
    queue.insert(queue.end(), lines.begin(), lines.end());
    halted = false;
    PreSortCommands();
    return 1;
}

int AutomatedCommandProcessor::groupOf(const std::string& line)
{
    int pos = 0;
    std::string word;
    parser.GetNextWordString(line, pos, word);
    if (word.empty())
        return -1;
    return groupOfCode(parser.GetTokenCodeOfString(word));
}

int AutomatedCommandProcessor::PreSortCommands()
{
    // A bucket sort that keeps the arrival order within a group. A net, a chip, a CAM and a clear
    // line fall into groups 4, 3, 1 and 0, and kGroupOrder puts them back as clear, chip, CAM,
    // net. Blank lines have group -1 and are dropped here.
    std::array<std::vector<std::string>, 7> groups;
    for (auto& line : queue) {
        const int g = groupOf(line);
        if (g >= 0)
            groups[size_t(g)].push_back(std::move(line));
    }
    queue.clear();
    for (int g : kGroupOrder)
        for (auto& line : groups[size_t(g)])
            queue.push_back(std::move(line));
    return 1;
}

void AutomatedCommandProcessor::PostContinueMessage()
{
    // The event queue owns the posted event. With nothing queued no message is sent, so an idle
    // processor does not wake itself.
    if (view && !queue.empty())
        QCoreApplication::postEvent(view, new WindowMessageEvent(kContinueMessage, 0, 0));
}

void AutomatedCommandProcessor::invalidateView()
{
    if (view)
        view->viewport()->update();
}

int AutomatedCommandProcessor::re_paint()
{
    // The counter reaches 16 on the sixteenth call; that call asks for the repaint and sets it
    // back to 0. Fifteen calls in between change the counter alone.
    if (++repaintCounter > 15) {
        invalidateView();
        repaintCounter = 0;
    }
    return repaintCounter;
}

int AutomatedCommandProcessor::runCommand(int code, const std::string& line, Run& run)
{
    // The handlers of this first switch end the call unless their case sets another value. The
    // caller reads run after a success and ignores it after a failure.
    run = Run::EndsCall;
    switch (code) {
    case cmdtok::MAKE_CAM_HEADER:
        return AcceptCamHeader(line);
    case cmdtok::MAKE_CAM_HEADER1:
        return AcceptCamHeader1(line);
    case cmdtok::MAKE_CAM:
        return MakeCAM(line);
    case cmdtok::SET_CAM:
        return SetCAM(line);
    case cmdtok::CHANGE_CAM:
        return ChangeCAM(line);
    case cmdtok::CHIP_HEADER:
        return AcceptChipHeader(line);
    case cmdtok::MAKE_CHIP:
        return BuildChip_v1(line);
    case cmdtok::DELETE_ALL_CHIPS:
        return DeleteAllChips(line);
    case cmdtok::MAKE_NET_HEADER:
    case cmdtok::MAKE_NET:
        run = Run::EndsCallRepaint;
        return ConnectWires(line);
    case cmdtok::SAVE_SIMULATOR_OUTPUT:
        run = Run::Continues;
        return SaveSimulatorOutput(line);
    case cmdtok::CAM_QUERY_PARAMETERS:
        run = Run::Continues;
        return QueryCAMParameters(line);
    case cmdtok::CAM_QUERY_DIRTY_FLAG:
        run = Run::Continues;
        return QueryDirtyFlag(line);
    default:
        break;
    }
    // The codes left over are light commands that let the loop go on. A keyword in range without a
    // case lands in the default and runs the simulation, so a new keyword needs its own case in
    // one of the switches.
    run = Run::ContinuesRepaint;
    switch (code) {
    case cmdtok::CHANGE_INPUT_CELL:
        return ChangeIOCell(line);
    case cmdtok::CHANGE_OUTPUT_CELL:
        return ChangeOutputCell(line);
    case cmdtok::SET_WIRE_NAME:
        return SetContactWireMeshName(line);
    case cmdtok::DOWNLOAD_CHIP:
        return DownLoadChip(line);
    case cmdtok::MAKE_GEN:
        return MakeSignalGenerator(line);
    case cmdtok::MAKE_OPROBE:
        return MakeOProbe(line);
    case cmdtok::CREATE_SIM_EQUATIONS:
        return MakeSimEquations(line);
    default: // cmdtok::RUN_SIMULATION
        return RunSimulation(line);
    }
}

void AutomatedCommandProcessor::reportFailure()
{
    // The client hears of the failure and the relay is free again; the rest stays queued until the
    // next batch, so that no later reply joins this one.
    halted = true;
    if (!link)
        return;
    // The line breaks are cut from a copy, because the reply adds its own: a line ending in "\r\n"
    // loses both characters and gets one "\n".
    std::string line = currentLine;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    link->SendResponseArray({"KP40_AUTO_COMMAND_ERROR: Command failed: " + line + "\n"});
    link->SendCommandProcessed(kCompletion);
}

int AutomatedCommandProcessor::MainCommandProcessor()
{
    // The depth counter is static, so one running processor blocks the others too. A refused call
    // returns 0 and leaves the queue as it was.
    ReentryGuard guard(&reentryDepth, 1);
    if (!guard.CanEnter() || halted)
        return 0;
    if (vemo::DesignHold::Held()) {
        // A command of the window holds the design: the batch goes on when it has ended.
        if (!queue.empty())
            vemo::DesignHold::WhenReleased([v = QPointer<CVEMOView>(view)] {
                // The view may be destroyed before the hold ends; the QPointer is null by then and
                // nothing is posted.
                if (v)
                    QCoreApplication::postEvent(v, new WindowMessageEvent(kContinueMessage, 0, 0));
            });
        return 0;
    }
    guard.Enter();
    // Only the batch's size is ever read: no copy of its lines.
    batchSize = queue.size();
    // The bound is the queue's size at the start, so lines that a handler puts back during this
    // call cannot keep the loop going without end.
    const size_t n = batchSize;
    for (size_t i = 0; i < n && !queue.empty(); ++i) {
        // The line leaves the queue before it runs, since handlers may change the queue. The copy
        // in currentLine also serves the failure texts.
        currentLine = queue.front();
        queue.erase(queue.begin());
        int pos = 0;
        std::string word;
        parser.GetNextWordString(currentLine, pos, word);
        if (word.empty())
            continue;
        const int code = parser.GetTokenCodeOfString(word);
        // Unknown words and these two keywords are passed over without a reply or a failure.
        if (code < cmdtok::FIRST || code > cmdtok::LAST || code == cmdtok::CLEAR_WORKSPACE ||
            code == cmdtok::EXIT_KP40)
            continue;
        if (code == cmdtok::CLEAR_WORKSPACE_HEADER || code == cmdtok::CLEAR_WORKSPACE_UNCONDITIONAL) {
            ClearWorkSpace(currentLine);
            // The chip deletion goes to the very front after the sort, so it runs first in the
            // next call, ahead of whatever the batch builds. Appending it instead would delete the
            // new chips.
            queue.insert(queue.begin(), parser.GetKeywordText(cmdtok::DELETE_ALL_CHIPS) + " \n");
            PostContinueMessage();
            return 1;
        }
        Run run = Run::EndsCall;
        if (!runCommand(code, currentLine, run)) {
            reportFailure();
            return 0;
        }
        PostContinueMessage();
        if (run == Run::EndsCallRepaint)
            re_paint();
        if (run == Run::EndsCall || run == Run::EndsCallRepaint)
            return 1;
        if (run == Run::ContinuesRepaint)
            re_paint();
    }
    // Commands that let the loop go on have also posted continue messages. Such a surplus message
    // finds an empty queue, takes 0 as the batch size and therefore sends no second completion.
    if (queue.empty() && batchSize != 0 && link) {
        batchSize = 0;
        queue.clear();
        link->SendCommandProcessed(kCompletion);
        invalidateView();
    }
    return 1;
}

void AutomatedCommandProcessor::SendResponseDirectly(const std::string& text)
{
    if (!view || !link)
        return;
    // The text goes out before the completion, which tells the client that the command has ended.
    link->SendResponseArray({text});
    link->SendCommandProcessed(kCompletion);
}

void AutomatedCommandProcessor::WriteResponseFile(const std::string& path,
                                                  const std::vector<std::string>& lines)
{
    if (path.empty()) {
        vemo::showMessage(vemo::MessageKind::Error,
                          std::string("Error detected:   ") + "You did not specify an output file name.\n",
                          "QuorlexDesigner2");
        return;
    }
    FILE* f = std::fopen(path.c_str(), "w+");
    if (!f) {
        vemo::showMessage(vemo::MessageKind::Error, "Error detected:   Can't open output file " + path + "\n",
                          "QuorlexDesigner2");
        return;
    }
    // The lines are written as they are, with no separator, so each must bring its own line break.
    for (const auto& l : lines)
        std::fwrite(l.data(), 1, l.size(), f);
    std::fclose(f);
}

int AutomatedCommandProcessor::sendQueryResponse(const std::vector<std::string>& texts)
{
    // The relative name puts the file in the program's current folder, and each query overwrites
    // the one before. Without a link the result is 0.
    WriteResponseFile("respArray.txt", texts);
    responseLines = texts;
    const int result = link ? link->SendResponseArray(responseLines) : 0;
    responseLines.clear();
    return result;
}

void AutomatedCommandProcessor::FatalCommandError(const std::string& reason)
{
    // No saving and no clean-up: the message, then the end.
    vemo::showMessage(vemo::MessageKind::Error,
                      "Command line: " + currentLine +
                          " Fatal Error. QuorlexDesigner2  will Abort: " + reason,
                      "QuorlexDesigner2");
    // Ending through _Exit runs no destructors and no exit handlers, so open streams are flushed
    // by hand first.
    std::fflush(nullptr);
    std::_Exit(3);
}

namespace {

// True when the text from the position holds fewer than count words.
bool hasFewerWords(const std::string& text, size_t from, size_t count)
{
    // Counting stops as soon as count words are seen or at a zero character, so a long line is not
    // read to its end.
    size_t words = 0;
    bool inWord = false;
    for (size_t i = from; i < text.size() && text[i] != '\0' && words < count; ++i) {
        const bool blank = text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r';
        if (!blank && !inWord)
            ++words;
        inWord = !blank;
    }
    return words < count;
}

} // namespace

std::unique_ptr<GenericVariableCollection>
AutomatedCommandProcessor::ParseNameValueList(const std::string& text)
{
    auto list = std::make_unique<GenericVariableCollection>();
    int pos = 0;
    const int size = static_cast<int>(text.size());
    while (!text.empty()) {
        std::string name, value;
        parser.GetNextWordString(text, pos, name);
        parser.GetNextWordString(text, pos, value);
        if (!name.empty() && !value.empty()) {
            if (IsArrayRangeName(name)) {
                int first = 0, last = 0;
                std::string base;
                ParseArrayRange(name, first, last, base);
                // The elements are the value and the line's next words: a line with fewer fails.
                if (last > first && hasFewerWords(text, size_t(pos), size_t(last) - size_t(first)))
                    return nullptr;
                // The first element is the value already read, and the loop reads last - first
                // more: a range from 2 to 5 takes three further words and gives four values. The
                // bounds are stored beside the array under the two suffixes.
                std::vector<double> values{std::atof(value.c_str())};
                for (int i = first; i < last; ++i) {
                    std::string element;
                    parser.GetNextWordString(text, pos, element);
                    values.push_back(std::atof(element.c_str()));
                }
                list->SetDoubleArray(base, values);
                list->SetInt(base + "_startIndex", first);
                list->SetInt(base + "_endIndex", last);
            } else if (IsRealInRange(value, -FLT_MAX, FLT_MAX)) {
                list->SetDouble(name, std::atof(value.c_str()));
            } else {
                list->SetString(name, value);
            }
        }
        // Trailing blanks give one more round with an empty name, which stores nothing.
        if (pos >= size || text[size_t(pos)] == '\0')
            break;
    }
    return list;
}

std::vector<std::string> AutomatedCommandProcessor::splitWhite(const std::string& line)
{
    std::vector<std::string> words;
    std::string w;
    // Runs of white space give no empty words, because a word is stored only when it has
    // characters. The last word has no blank after it and is added after the loop.
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!w.empty())
                words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty())
        words.push_back(w);
    return words;
}

std::string AutomatedCommandProcessor::afterKeyword(ip_parse& parser, const std::string& line)
{
    int pos = 0;
    std::string word;
    parser.GetNextWordString(line, pos, word);
    // A line that holds the keyword alone gives an empty text, as the position is then at or past
    // its end.
    return pos < int(line.size()) ? line.substr(size_t(pos)) : std::string();
}
