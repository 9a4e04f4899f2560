/*
 * Sends a report file to an FTP server through libcurl, which is bound at run time on first use.
 * UploadReportFile checks the host, obtains the function table from curlApi, then runs two
 * transfers on one handle: the first logs in and learns the start folder, the second uploads to a
 * path built from that answer. Options set by commonOptions stay on the handle for both.
 * ReportServerSettings loads and saves the values used, and ReportUploadRequiresTls decides
 * whether encryption is mandatory for the host.
 */
#include "app/ReportUpload.h"

#include "foundation/core/TextUtils.h"
#include "platform/Registry.h"
#include "platform/SecretSetting.h"
#include "platform/SharedLibrary.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Limits connecting alone; once the transfer runs, the low-speed pair below ends a stalled one.
constexpr long kConnectTimeoutSeconds = 20;
// A transfer that moves less than this many bytes a second for the time below is given up.
constexpr long kLowSpeedBytes = 16;
constexpr long kLowSpeedSeconds = 30;

// libcurl is loaded when the first report is sent: the program starts without it and the many
// libraries it brings.
struct CurlApi
{
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_escape) easy_escape = nullptr;
    decltype(&::curl_free) free = nullptr;
};

// The loaded library, initialised once; null with the reason when it cannot be had.
const CurlApi* curlApi(std::string& error)
{
    // Shared by all calls and written once inside call_once, so later callers, on other threads
    // too, read finished values. A failed load is final for the run: the same reason is reported
    // again without another try.
    static CurlApi api;
    static std::string failure;
    static std::once_flag once;
    std::call_once(once, [] {
        // Static, so the library object outlives this lambda; the pointers in api lead into it.
        static const vemo::SharedLibrary lib({"libcurl.so.4", "libcurl.so"});
        if (!lib.IsOpen()) {
            failure = "the transfer library (libcurl) could not be loaded";
            return;
        }
        // Bound into a local table first. api is assigned after all symbols and the global
        // initialisation succeeded, so a null api.easy_init below reliably means failure, even
        // when just the last symbol was missing.
        CurlApi loaded;
        const bool complete =
            lib.Bind(loaded.global_init, "curl_global_init") && lib.Bind(loaded.easy_init, "curl_easy_init") &&
            lib.Bind(loaded.easy_setopt, "curl_easy_setopt") && lib.Bind(loaded.easy_perform, "curl_easy_perform") &&
            lib.Bind(loaded.easy_getinfo, "curl_easy_getinfo") &&
            lib.Bind(loaded.easy_cleanup, "curl_easy_cleanup") &&
            lib.Bind(loaded.easy_strerror, "curl_easy_strerror") &&
            lib.Bind(loaded.easy_escape, "curl_easy_escape") && lib.Bind(loaded.free, "curl_free");
        if (!complete || loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            failure = "the transfer library (libcurl) could not be used";
            return;
        }
        api = loaded;
    });
    if (!api.easy_init) {
        error = failure;
        return nullptr;
    }
    return &api;
}

// Lets unique_ptr close a session through the run-time table. The pointer refers to the static
// table in curlApi, so it stays valid as long as the handle.
struct CurlDeleter
{
    const CurlApi* api;
    void operator()(CURL* c) const { api->easy_cleanup(c); }
};

std::string escapedSegment(const CurlApi& api, CURL* curl, const std::string& s)
{
    // The escaped text is allocated by libcurl and must go back through its own free function. A
    // null result becomes an empty string, and curl_free accepts null.
    char* e = api.easy_escape(curl, s.data(), int(s.size()));
    std::string out = e ? e : "";
    api.free(e);
    return out;
}

// The folder's segments, each escaped, joined by "/".
std::string escapedFolder(const CurlApi& api, CURL* curl, const std::string& folder)
{
    std::string out, segment;
    // Empty segments are skipped, so leading, trailing and doubled separators vanish. The folder
    // "/a\b c/" becomes "a/b%20c/": separators stay separators while the blank inside a name is
    // escaped.
    auto flush = [&] {
        if (!segment.empty())
            out += escapedSegment(api, curl, segment) + "/";
        segment.clear();
    };
    for (char c : folder) {
        if (c == '/' || c == '\\')
            flush();
        else
            segment += c;
    }
    // The last segment has no separator after it and would be lost without this call.
    flush();
    return out;
}

std::size_t readFromFile(char* buffer, std::size_t size, std::size_t count, void* file)
{
    return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}

// Claims the whole block as handled; a smaller number would make libcurl fail the transfer with a
// write error.
std::size_t discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

// libcurl goes on after 0 and aborts the transfer after another value set here, so the callback's
// true and false are turned round.
int askToGoOn(void* keepGoing, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return (*static_cast<const std::function<bool()>*>(keepGoing))() ? 0 : 1;
}

void commonOptions(const CurlApi& api, CURL* curl, const ReportServerSettings& s)
{
    api.easy_setopt(curl, CURLOPT_USERAGENT, "QuorlexDesigner2");
    api.easy_setopt(curl, CURLOPT_USERNAME, s.userName.c_str());
    api.easy_setopt(curl, CURLOPT_PASSWORD, s.password.c_str());
    // The password crosses no network in clear: TLS is required, and its certificate must verify,
    // unless the server is on this machine, where TLS is used when the server offers it.
    api.easy_setopt(curl, CURLOPT_USE_SSL,
                     long(ReportUploadRequiresTls(s.host) ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // Together with the next option: under 16 bytes a second over 30 seconds ends the transfer
    // with a timeout error.
    api.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    api.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    // Keeps libcurl from using signals for its timeouts, which matters when a transfer runs
    // outside the main thread.
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
}

} // namespace

ReportServerSettings ReportServerSettings::Load()
{
    ReportServerSettings s;
    s.host = vemo::GetProfileString(kSection, "Host");
    s.userName = vemo::GetProfileString(kSection, "UserName");
    s.folder = vemo::GetProfileString(kSection, "Folder");
    s.password = vemo::readSecretSetting(kPasswordSecret);
    return s;
}

bool ReportServerSettings::Save() const
{
    // The later writes stand before "&& ok", so one failed value does not stop the others from
    // being stored; the result still reports the failure.
    bool ok = vemo::WriteProfileString(kSection, "Host", host);
    ok = vemo::WriteProfileString(kSection, "UserName", userName) && ok;
    ok = vemo::WriteProfileString(kSection, "Folder", folder) && ok;
    return vemo::writeSecretSetting(kPasswordSecret, password) && ok;
}

// Reduces the host to its bare name, then compares it with the loopback forms. "localhost:2121" is
// cut at the last colon to "localhost" and needs no TLS; "[::1]:21" gives "::1" likewise.
bool ReportUploadRequiresTls(const std::string& host)
{
    std::string name = host;
    if (!name.empty() && name[0] == '[') {
        // For "[::1]" the closing bracket is at 4, so 3 characters from position 1 are taken.
        std::size_t close = name.find(']');
        name = name.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else if (std::size_t colon = name.rfind(':'); colon != std::string::npos) {
        name = name.substr(0, colon);
    }
    const bool loopbackV4 =
        name.rfind("127.", 0) == 0 && name.find_first_not_of("0123456789.") == std::string::npos;
    return !(name == "localhost" || name == "::1" || loopbackV4);
}

bool UploadReportFile(const ReportServerSettings& settings, const std::string& localPath, std::string& error,
                      const std::function<bool()>& keepGoing)
{
    if (settings.host.empty()) {
        error = "no report server is set";
        return false;
    }
    // A host name, an IPv4 or bracketed IPv6 address, and a port: nothing that changes the address.
    for (char c : settings.host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(".-:[]", c)) {
            error = "the report server's host name is not valid";
            return false;
        }
    const CurlApi* api = curlApi(error);
    if (!api)
        return false;
    std::unique_ptr<CURL, CurlDeleter> curl(api->easy_init(), CurlDeleter{api});
    if (!curl) {
        error = "no transfer session";
        return false;
    }
    // libcurl writes its detailed reason here during both transfers. It may leave the buffer
    // empty, and then the general text for the result code is used.
    char message[CURL_ERROR_SIZE] = {};
    api->easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, message);
    commonOptions(*api, curl.get(), settings);
    if (keepGoing) {
        api->easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, askToGoOn);
        api->easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &keepGoing);
        // Progress reporting is off by default; without this line askToGoOn would not be called
        // and the transfer could not be cancelled.
        api->easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    }

    // Log in and learn the server's current folder; the connection is kept for the upload.
    const std::string server = "ftp://" + settings.host + "/";
    api->easy_setopt(curl.get(), CURLOPT_URL, server.c_str());
    // Requests no body, so this pass merely connects and logs in and does not list the folder.
    api->easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    CURLcode rc = api->easy_perform(curl.get());
    if (rc != CURLE_OK) {
        error = message[0] ? message : api->easy_strerror(rc);
        return false;
    }
    // The text belongs to the curl handle, so it is copied into a string before the handle is used
    // again.
    char* entry = nullptr;
    api->easy_getinfo(curl.get(), CURLINFO_FTP_ENTRY_PATH, &entry);
    const std::string current = entry ? entry : "";
    std::string target = server;
    if (!settings.folder.empty() && current.find(settings.folder) == std::string::npos)
        target += escapedFolder(*api, curl.get(), settings.folder);
    target += escapedSegment(*api, curl.get(), GetFileNameFromPath(localPath));

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(localPath.c_str(), "rb"), std::fclose);
    if (!file) {
        error = "the report file cannot be read";
        return false;
    }
    std::fseek(file.get(), 0, SEEK_END);
    const long size = std::ftell(file.get());
    std::rewind(file.get());
    // Drops text left by the first transfer, so an error of the upload is not reported with an
    // older message.
    message[0] = '\0';
    // Must be switched off again, since the option persists on the handle and would keep the
    // upload from sending data.
    api->easy_setopt(curl.get(), CURLOPT_NOBODY, 0L);
    api->easy_setopt(curl.get(), CURLOPT_URL, target.c_str());
    api->easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    api->easy_setopt(curl.get(), CURLOPT_TRANSFERTEXT, 0L);
    // A missing server folder makes the upload fail instead of being created.
    api->easy_setopt(curl.get(), CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    api->easy_setopt(curl.get(), CURLOPT_READFUNCTION, readFromFile);
    api->easy_setopt(curl.get(), CURLOPT_READDATA, file.get());
    // ftell gives -1 on failure; the size is then left unset and the data ends when the read
    // callback returns 0.
    if (size >= 0)
        api->easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    rc = api->easy_perform(curl.get());
    if (rc != CURLE_OK) {
        error = message[0] ? message : api->easy_strerror(rc);
        return false;
    }
    return true;
}
