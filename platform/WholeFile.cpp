#include "platform/WholeFile.h"

#include <cerrno>
#include <cstring>

namespace vemo {

namespace {

// A failed write or flush: errno's text when the failing call left one, else Qt's.
std::string writeReason(int error, const QSaveFile& file)
{
    if (error != 0)
        return std::strerror(error);
    const std::string qt = file.errorString().toLocal8Bit().toStdString();
    return qt.empty() ? std::string("Unknown error") : qt;
}

// A failed open or rename: Qt names these causes itself.
std::string fileReason(int error, const QSaveFile& file)
{
    const std::string qt = file.errorString().toLocal8Bit().toStdString();
    return qt.empty() ? writeReason(error, file) : qt;
}

} // namespace

bool OpenWholeFile(QSaveFile& file, std::string& reason)
{
    errno = 0;
    if (file.open(QIODevice::WriteOnly))
        return true;
    reason = fileReason(errno, file);
    return false;
}

bool WriteWholeFile(QSaveFile& file, const char* data, std::size_t size, std::string& reason)
{
    errno = 0;
    const qint64 want = qint64(size);
    bool ok = size == 0 || file.write(data, want) == want;
    if (ok)
        ok = file.flush();
    if (ok)
        return true;
    reason = writeReason(errno, file);
    file.cancelWriting();
    file.commit(); // removes the temporary file now
    return false;
}

bool CommitWholeFile(QSaveFile& file, std::string& reason)
{
    errno = 0;
    if (file.commit())
        return true;
    reason = fileReason(errno, file);
    return false;
}

bool SaveWholeFile(const QString& path, std::string_view data, std::string& reason)
{
    QSaveFile file(path);
    return OpenWholeFile(file, reason) && WriteWholeFile(file, data.data(), data.size(), reason) &&
           CommitWholeFile(file, reason);
}

} // namespace vemo
