/*
 * Runs automation commands against a real design view while a recording link stands in for the
 * server. A test passes command lines to run(), which queues them and turns the event loop until
 * the queue is empty. What the processor sends on the way ends up in the link's call(), which
 * stores it and gives a fixed answer. The test then reads the stored calls through responses() and
 * completions(), or looks up the chips and CAMs made. The link is attached in SetUp after the view
 * has started and detached in TearDown before the view goes.
 */
#pragma once
// The design view with its command processor over the shipped CAM library, and a link that records
// what would go to Quosvr instead of sending it.
#include "automation/Automation.h"
#include "tests/app/ViewFixture.h"

#include "TestFolders.h"

#include <QTest>

namespace autotest {

// Answers every call as Quosvr would without a peer, keeping the calls.
class RecordingLink : public AutoServerLink
{
public:
    explicit RecordingLink(bool clientMode = false, std::string log = "/dev/null")
        : AutoServerLink(clientMode, log)
    {
        // Set by hand, since no connection is opened here.
        connected = true;
    }
    struct Call
    {
        std::string method;
        QVariantList args;
    };
    std::vector<Call> calls;
    // This and status are what call() reports for the version and connection queries; a test can
    // change them before it runs commands.
    std::string version = "1.0.4";
    int status = 2;

    // The response pieces since the last completion, joined.
    std::vector<std::string> responses() const
    {
        // Partial pieces pile up until a final one closes the response: "a", "b" and a final "c"
        // give one entry "abc". Pieces with no final one after them are left out.
        std::vector<std::string> out;
        std::string current;
        for (const auto& c : calls) {
            if (c.method == "SendPartialServerResponse")
                current += c.args[0].toByteArray().toStdString();
            else if (c.method == "SendFinalServerResponseBuffer") {
                out.push_back(current + c.args[0].toByteArray().toStdString());
                current.clear();
            }
        }
        return out;
    }
    int completions() const
    {
        int n = 0;
        // value(1) gives an empty variant when the call has fewer than two arguments, which
        // converts to 0 and is not counted; args[1] would fail there.
        for (const auto& c : calls)
            n += c.method == "CommandProcessed" && c.args.value(1).toInt() == 4 ? 1 : 0;
        return n;
    }

protected:
    bool call(const char* method, const QVariantList& args, QVariantList& out, const std::string&) override
    {
        // Stored before the answer is chosen, so methods without an answer of their own are
        // recorded too. They get the general reply below and also count as successful.
        calls.push_back({method, args});
        if (std::string(method) == "getServerversionNumber")
            out = {QByteArray::fromStdString(version), 1};
        else if (std::string(method) == "GetKP40ConnectionStatus")
            out = {status};
        else if (std::string(method) == "getResponseBlock")
            out = {QByteArray(), 0};
        else
            out = {0, QByteArray(), 0};
        return true;
    }
};

class AutomationFixture : public viewtest::ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries/");
        // The command files lie in the data folder: a copy of the shipped one.
        QDir().mkpath(QString::fromStdString(root + "data"));
        const QDir shipped(QStringLiteral(VEMO_DATA_DIR "/VMdata"));
        for (const QString& f : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(f), QString::fromStdString(root + "data/") + f);
        // Like the library folder, this is set before start(), so that the start already works
        // with the copy.
        vemo::setFolderOverride(vemo::FolderKind::Data, root + "data/");
        start();
        processor = view->GetCommandProcessor();
        processor->SetLink(&link);
        // The counters are static and would carry their values over from an earlier test in the
        // same process.
        AutomatedCommandProcessor::repaintCounter = 0;
        AutomatedCommandProcessor::clearCounter = 0;
        // Empties the design that start() leaves, so that a test finds only what its own commands
        // make.
        Singleton<CAMManager>::Instance()->DeleteAllCAMs();
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        // Relative file names in commands now resolve inside the test's own folder.
        QDir::setCurrent(QString::fromStdString(root));
    }
    void TearDown() override
    {
        // Taken off first, so that nothing done while the view closes is sent to the link.
        processor->SetLink(nullptr);
        ViewFixture::TearDown();
    }

    // Queues the lines and runs them as the event loop would, continue message after continue message.
    void run(const std::vector<std::string>& lines)
    {
        processor->AppendCommands(lines);
        processor->MainCommandProcessor();
        pump();
    }
    void pump()
    {
        // The bound keeps a queue that never empties from hanging the test. The extra round after
        // the loop delivers events the last command left behind.
        for (int i = 0; i < 20000 && !processor->queue.empty(); ++i)
            QApplication::processEvents();
        QApplication::processEvents();
    }

    static chip* chipNamed(const std::string& name)
    {
        return Singleton<ChipManager>::Instance()->FindChip(ChipFromName(name));
    }
    static CAMg* camNamed(const std::string& chipName, const std::string& cam)
    {
        chip* c = chipNamed(chipName);
        // Null when the chip itself is missing, so a test can ask for a CAM without checking the
        // chip first.
        return c ? c->FindCAM(cam) : nullptr;
    }

    static std::string chipLine(const std::string& name, const std::string& type = "KP311R06", int x = 300,
                                int y = 300)
    {
        return "MakeChip ChipType " + type + " ChipInstance " + name + " PosX " + std::to_string(x) +
               " PosY " + std::to_string(y) +
               " MasterClockFreqInKhz 4000 SystemClockDivisor 1 Clock0_Divisor 4 Clock1_Divisor 8 "
               "Clock2_Divisor 16 Clock3_Divisor 32\n";
    }
    static std::string camLine(const std::string& type, const std::string& chipName, const std::string& cam,
                               int x = 50, int y = 50, const std::string& extra = "")
    {
        // extra follows the PosY number directly, so it has to begin with a space or its first
        // word would run into the number.
        return "MakeCAM CAMType " + type + " ChipInstance " + chipName + " CAMInstance " + cam + " PosX " +
               std::to_string(x) + " PosY " + std::to_string(y) + extra + "\n";
    }

    AutomatedCommandProcessor* processor = nullptr;
    RecordingLink link;
};

} // namespace autotest
