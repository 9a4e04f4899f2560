#pragma once
// The CAM libraries of the model: the library folders and their CAM definition files as they were
// at the module's first call, each with its path on the bus.
#include "cam/CamFileInfo.h"

#include <QString>

#include <map>
#include <vector>

namespace vemo::automation::model {

struct Object;

struct CamTypeEntry
{
    QString title;
    QString path;
    CamFileInfo info;
    bool loaded = false;
};

struct LibraryEntry
{
    QString name;
    QString path;
    QString typesPath;
    std::vector<CamTypeEntry> types;
};

class CamLibraryList
{
public:
    // Reads the Libraries folder once: a library object, its CAM-type collection and one CAM-type
    // object per definition file, each path entered into the objects.
    void Read(std::map<QString, Object>& objects);

    const std::vector<LibraryEntry>& Entries() const { return entries_; }
    const LibraryEntry& At(int library) const { return entries_[size_t(library)]; }

private:
    std::vector<LibraryEntry> entries_;
};

} // namespace vemo::automation::model
