#include <gtest/gtest.h>

#include "platform/Folders.h"
#include "platform/SoundEffect.h"
#include "simulation/instruments/WaveFileReader.h"

#include <link.h>
#include <string>

namespace {

// True when a library whose file name holds the text is mapped into this process.
bool libraryLoaded(const char* text)
{
    struct Search
    {
        const char* text;
        bool found;
    } search{text, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::string(info->dlpi_name).find(s->text) != std::string::npos)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

} // namespace

// The program's libraries start without the audio ones; the first sound opens the component beside the
// programs, and it plays the program's own sound files.
TEST(SoundComponent, TheAudioLibrariesAreLoadedForTheFirstSoundOnly)
{
    EXPECT_FALSE(libraryLoaded("libQt6Multimedia"));
    EXPECT_FALSE(libraryLoaded(vemo::SoundEffect::kComponentName));
    vemo::setExecutableFolderOverride(VEMO_BIN_DIR);
    {
        vemo::SoundEffect sound;
        EXPECT_TRUE(sound.Play(std::string(VEMO_BIN_DIR) + "/VMdata/ERROR.WAV"));
    }
    EXPECT_TRUE(libraryLoaded(vemo::SoundEffect::kComponentName));
    EXPECT_TRUE(libraryLoaded("libQt6Multimedia"));
    vemo::clearFolderOverrides();
}

// The wave file reader opens libsndfile, and the codec libraries it brings, at the first file it reads.
TEST(SoundComponent, TheWaveFileLibraryIsLoadedForTheFirstWaveFileOnly)
{
    EXPECT_FALSE(libraryLoaded("libsndfile"));
    EXPECT_FALSE(libraryLoaded("libFLAC"));
    WaveFileReader reader;
    ASSERT_TRUE(reader.Open(std::string(VEMO_BIN_DIR) + "/VMdata/ERROR.WAV"));
    EXPECT_TRUE(libraryLoaded("libsndfile"));
    EXPECT_GT(reader.GetChannels(), 0);
    short frames[64] = {};
    EXPECT_GT(reader.Read(frames, 64 / reader.GetChannels()), 0);
}
