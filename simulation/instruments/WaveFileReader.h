#pragma once
// An open PCM wave file, read through libsndfile: its format as the file's "fmt " chunk gives it and
// its frames as 16-bit integers.
#include <cstdint>
#include <string>

class WaveFileReader
{
public:
    WaveFileReader() = default;
    ~WaveFileReader();
    WaveFileReader(const WaveFileReader&) = delete;
    WaveFileReader& operator=(const WaveFileReader&) = delete;

    // False (nothing open) when the file cannot be read or is not a RIFF "WAVE" file.
    bool Open(const std::string& path);
    // Reads up to count frames of all channels into buffer (count × channels values); the frames read.
    long Read(short* buffer, long count);
    void Close();

    // 1 for PCM; another tag for every other encoding.
    int GetFormatTag() const { return myFormatTag; }
    int GetChannels() const { return myChannels; }
    int GetSamplesPerSecond() const { return mySamplesPerSecond; }
    // 8, 16, 24 or 32 for PCM; 0 when the encoding has no fixed width.
    int GetBitsPerSample() const { return myBitsPerSample; }
    std::int64_t GetFrames() const { return myFrames; }
    std::int64_t GetFramesRead() const { return myFramesRead; }

private:
    void* myFile = nullptr;
    int myFormatTag = 0;
    int myChannels = 0;
    int mySamplesPerSecond = 0;
    int myBitsPerSample = 0;
    std::int64_t myFrames = 0;
    std::int64_t myFramesRead = 0;
};
