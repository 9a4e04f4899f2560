#pragma once
// Sending problem reports to the report server by file transfer: over TLS (FTPS), in clear only to a
// server on this machine.
// Host, user name and folder are registry settings; the password is a secret setting.
#include <functional>
#include <string>

struct ReportServerSettings
{
    static constexpr const char* kSection = "ProblemReport";
    static constexpr const char* kPasswordSecret = "ProblemReportPassword";

    // "name" or "name:port".
    std::string host;
    std::string userName;
    std::string password;
    // The server folder that receives the reports.
    std::string folder;

    static ReportServerSettings Load();
    // False when a value could not be stored.
    bool Save() const;
};

// Connects with the settings, changes into the folder unless the server's current folder already
// names it, and sends the local file under its own name in binary mode. False with the reason in
// error (which never holds the password).
// keepGoing, when given, is asked now and then while the transfer waits or runs; false cancels it.
bool UploadReportFile(const ReportServerSettings& settings, const std::string& localPath, std::string& error,
                      const std::function<bool()>& keepGoing = {});

// Whether an upload to the host ("name" or "name:port") must use TLS: every host but this machine's
// loopback names and addresses.
bool ReportUploadRequiresTls(const std::string& host);
