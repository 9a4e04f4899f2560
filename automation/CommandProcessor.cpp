#include "automation/CommandProcessor.h"

#include "app/VEMOView.h"
#include "automation/link/AutoServerLink.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/MessageHook.h"
#include "foundation/core/NameNumber.h"
#include "platform/Folders.h"

#include <QCoreApplication>

#include <array>
#include <cfloat>
#include <cstdio>
#include <cstdlib>

int AutomatedCommandProcessor::reentryDepth = 0;
int AutomatedCommandProcessor::repaintCounter = 0;
int AutomatedCommandProcessor::clearCounter = 0;

namespace {
// Queue group by token code minus 192, codes 192 to 210; every other line is group 6.
constexpr std::array<int, 19> kGroups = {0, 6, 0, 6, 6, 1, 6, 2, 3, 3, 4, 4, 6, 6, 6, 6, 6, 5, 5};
constexpr std::array<int, 7> kGroupOrder = {0, 3, 1, 2, 4, 5, 6};
} // namespace

AutomatedCommandProcessor::AutomatedCommandProcessor(CVEMOView* view)
    : parser(KeywordTable, " \t"), view(view)
{
}

int AutomatedCommandProcessor::AppendCommands(const std::vector<std::string>& lines)
{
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
    const int code = parser.GetTokenCodeOfString(word);
    return code >= 192 && code <= 210 ? kGroups[size_t(code - 192)] : 6;
}

int AutomatedCommandProcessor::PreSortCommands()
{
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
    if (++repaintCounter > 15) {
        invalidateView();
        repaintCounter = 0;
    }
    return repaintCounter;
}

int AutomatedCommandProcessor::MainCommandProcessor()
{
    ReentryGuard guard(&reentryDepth, 1);
    if (!guard.CanEnter() || halted)
        return 0;
    guard.Enter();
    // Only the batch's size is ever read: no copy of its lines.
    batchSize = queue.size();
    const size_t n = batchSize;
    for (size_t i = 0; i < n && !queue.empty(); ++i) {
        currentLine = queue.front();
        queue.erase(queue.begin());
        int pos = 0;
        std::string word;
        parser.GetNextWordString(currentLine, pos, word);
        if (word.empty())
            continue;
        const int code = parser.GetTokenCodeOfString(word);
        if (code < 192 || code > 216)
            continue;
        int result = 1;
        enum { EndsCall, EndsCallRepaint, Continues, ContinuesRepaint } run = EndsCall;
        switch (code) {
        case 192:
        case 194:
            ClearWorkSpace(currentLine);
            queue.insert(queue.begin(), "MakeAutoDeleteAllChips: \n");
            PostContinueMessage();
            return 1;
        case 193:
        case 214:
            continue;
        case 195:
            result = AcceptCamHeader(currentLine);
            break;
        case 196:
            result = AcceptCamHeader1(currentLine);
            break;
        case 197:
            result = MakeCAM(currentLine);
            break;
        case 198:
            result = SetCAM(currentLine);
            break;
        case 199:
            result = ChangeCAM(currentLine);
            break;
        case 200:
            result = AcceptChipHeader(currentLine);
            break;
        case 201:
            result = BuildChip_v1(currentLine);
            break;
        case 204:
            result = DeleteAllChips(currentLine);
            break;
        case 202:
        case 203:
            result = ConnectWires(currentLine);
            run = EndsCallRepaint;
            break;
        case 205:
            result = ChangeIOCell(currentLine), run = ContinuesRepaint;
            break;
        case 206:
            result = ChangeOutputCell(currentLine), run = ContinuesRepaint;
            break;
        case 207:
            result = SetContactWireMeshName(currentLine), run = ContinuesRepaint;
            break;
        case 208:
            result = DownLoadChip(currentLine), run = ContinuesRepaint;
            break;
        case 209:
            result = MakeSignalGenerator(currentLine), run = ContinuesRepaint;
            break;
        case 210:
            result = MakeOProbe(currentLine), run = ContinuesRepaint;
            break;
        case 211:
            result = MakeSimEquations(currentLine), run = ContinuesRepaint;
            break;
        case 213:
            result = RunSimulation(currentLine), run = ContinuesRepaint;
            break;
        case 212:
            result = SaveSimulatorOutput(currentLine), run = Continues;
            break;
        case 215:
            result = QueryCAMParameters(currentLine), run = Continues;
            break;
        case 216:
            result = QueryDirtyFlag(currentLine), run = Continues;
            break;
        default:
            continue;
        }
        if (!result) {
            // The client hears of the failure and the relay is free again; the rest stays queued
            // until the next batch, so that no later reply joins this one.
            halted = true;
            if (link) {
                std::string line = currentLine;
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                    line.pop_back();
                link->SendResponseArray({"KP40_AUTO_COMMAND_ERROR: Command failed: " + line + "\n"});
                link->SendCommandProcessed(kCompletion);
            }
            return 0;
        }
        PostContinueMessage();
        if (run == EndsCall)
            return 1;
        if (run == EndsCallRepaint) {
            re_paint();
            return 1;
        }
        if (run == ContinuesRepaint)
            re_paint();
    }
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
    for (const auto& l : lines)
        std::fwrite(l.data(), 1, l.size(), f);
    std::fclose(f);
}

int AutomatedCommandProcessor::sendQueryResponse(const std::vector<std::string>& texts)
{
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
    std::fflush(nullptr);
    std::_Exit(3);
}

namespace {

// True when the text from the position holds fewer than count words.
bool hasFewerWords(const std::string& text, size_t from, size_t count)
{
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
        if (pos >= size || text[size_t(pos)] == '\0')
            break;
    }
    return list;
}

std::vector<std::string> AutomatedCommandProcessor::splitWhite(const std::string& line)
{
    std::vector<std::string> words;
    std::string w;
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
