#pragma once
// One program's connection to the automation server Quosvr on the session bus. In server mode
// (VEMO) it owns a KP40Server object: it registers the window, wake-up message and command file,
// sends responses and reports completion. In client mode it owns a KP40Client object: it sends
// command texts, waits for the command server and reads the response.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Serves the messages Quosvr posts to the registered window: only the registered wake-up message, and
// over the bus only from the connection that owns Quosvr's server name.
class AutoServerWindowTarget : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "KP40AutoServer.MessageTarget")
public:
    using Handler = std::function<void(uint32_t message, uint64_t wparam, int64_t lparam)>;
    uint32_t window = 0;
    uint32_t wakeUpMessage = 0;
    Handler handler;

public Q_SLOTS:
    Q_NOREPLY void PostMessage(uint window, uint message, qulonglong wparam, qlonglong lparam);
};

class AutoServerLink
{
public:
    static constexpr int kMagic = 13465;
    static constexpr size_t kPieceSize = 2500;

    AutoServerLink(bool clientMode, std::string logPath);
    virtual ~AutoServerLink();
    AutoServerLink(const AutoServerLink&) = delete;
    AutoServerLink& operator=(const AutoServerLink&) = delete;

    void SetShowErrorMessages(bool flag) { showErrors = flag; }
    int Connect();
    std::string GetServerVersionNumber();
    int CheckServerVersion();

    // Server mode.
    virtual int RegisterWindowHandle(uint32_t message, uint32_t window);
    virtual int RegisterCommandFile(const std::string& path);
    virtual int ReportCommandServerNameAndVersion(const std::string& version, const std::string& name);
    virtual int SendCommandProcessed(int status);
    virtual int SendResponse(const std::string& text);
    virtual int SendResponseArray(const std::vector<std::string>& lines);
    // Where messages posted to the registered window go (the view).
    void SetWindowMessageHandler(AutoServerWindowTarget::Handler handler);

    // Client mode.
    int SendCommand(const std::string& text);
    int SendCommandText(const std::string& text);
    int SendCommandAndWait(const std::string& text, int timeoutMs);
    int SendCommandGetResponse(const std::string& text, int timeoutMs, std::string& response);
    int GetServerWindowHandle(uint32_t& handle);
    int GetCommandServerName(std::string& name);
    int GetCommandServerVersion(std::string& version);

    // Utilities.
    static bool ParseVersionNumber(const std::string& text, int& a, int& b, int& c);
    static int CompareVersionNumbers(const std::string& x, const std::string& y);
    static std::string StripLineComments(const std::string& text);
    // The client text as command lines: comments gone, newlines blanks, ";" newlines, never a last
    // piece of exactly 2500 characters.
    static std::string ToCommandLines(const std::string& text);
    static void WriteTextToFile(const std::string& path, const std::string& text, bool append);
    static void AppendToLogFile(const std::string& path, const std::string& text)
    {
        WriteTextToFile(path, text, true);
    }
    std::string GetLogFolder() const { return logFolder; }
    std::string GetLogPath() const { return logPath; }

    int magic = kMagic;
    std::string commandFilePath;
    std::string responseOutputFilePath;
    bool connected = false;
    bool failed = false;
    bool clientMode;
    bool showErrors = false;
    bool logging = true;
    std::string serverVersion;
    int versionWarnings = 0;

protected:
    // One call on the mode's object; false after reporting a bus failure with context.
    virtual bool call(const char* method, const QVariantList& args, QVariantList& out,
                      const std::string& context);
    void ReportComError(const QString& name, const QString& message, const std::string& context);
    static void DumpComError(const QString& name, const QString& message);
    bool ready(); // not failed, and connected now if it was not yet

private:
    std::string logFolder;
    std::string logPath;
    // The session bus, connected at the first call that needs it.
    QDBusConnection& Bus();
    std::optional<QDBusConnection> bus;
    QString objectPath; // the mode's object, empty until connected
    AutoServerWindowTarget* windowTarget = nullptr;
};

// The code a failed bus call stands for: ServiceUnknown is "class not registered", any other failure
// "server execution failed".
constexpr uint32_t kServiceUnknown = 0x80040154u, kServerExecutionFailed = 0x80080005u;
uint32_t BusErrorCode(const QString& errorName);
