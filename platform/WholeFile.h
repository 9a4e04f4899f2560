#pragma once
// Files written whole or not at all: the bytes go to a file beside the target, which replaces it only
// when every byte reached that file. QSaveFile::commit() alone does not do this: the final flush of
// its buffer may fail (a full disk) while the commit still answers true, and the reason is then left
// only in errno. So every write is flushed at once and its failure read from errno.
#include <QSaveFile>

#include <cstddef>
#include <string>
#include <string_view>

namespace vemo {

// Opens file for writing beside its target; false with the reason when it cannot be made.
bool OpenWholeFile(QSaveFile& file, std::string& reason);
// Writes all of data and flushes it. On a short write or a failed flush: the system's reason, the
// writing cancelled (the target stays as it was), false.
bool WriteWholeFile(QSaveFile& file, const char* data, std::size_t size, std::string& reason);
// Puts the written file in the target's place; false with the reason (the target then stays).
bool CommitWholeFile(QSaveFile& file, std::string& reason);
// The three in turn for one file.
bool SaveWholeFile(const QString& path, std::string_view data, std::string& reason);

} // namespace vemo
