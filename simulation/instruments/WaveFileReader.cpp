#include "simulation/instruments/WaveFileReader.h"

#include "platform/SharedLibrary.h"

#include <sndfile.h>

namespace {

// libsndfile and the codec libraries it brings are opened at the first wave file read.
struct SndFile
{
    decltype(&::sf_open) open = nullptr;
    decltype(&::sf_readf_short) readShort = nullptr;
    decltype(&::sf_close) close = nullptr;
};

// Null when the library or one of its functions is missing: no wave file opens.
const SndFile* sndfile()
{
    static const SndFile* found = []() -> const SndFile* {
        static const vemo::SharedLibrary lib({"libsndfile.so.1", "libsndfile.so"});
        static SndFile f;
        const bool all = lib.Bind(f.open, "sf_open") && lib.Bind(f.readShort, "sf_readf_short") &&
                         lib.Bind(f.close, "sf_close");
        return all ? &f : nullptr;
    }();
    return found;
}

} // namespace

WaveFileReader::~WaveFileReader()
{
    Close();
}

bool WaveFileReader::Open(const std::string& path)
{
    Close();
    const SndFile* lib = sndfile();
    if (!lib)
        return false;
    SF_INFO info{};
    SNDFILE* f = lib->open(path.c_str(), SFM_READ, &info);
    if (!f)
        return false;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    // Only a RIFF "WAVE" file; libsndfile recognises other containers by their content.
    if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) || info.channels <= 0 ||
        info.samplerate <= 0) {
        lib->close(f);
        return false;
    }
    myFile = f;
    myChannels = info.channels;
    mySamplesPerSecond = info.samplerate;
    myFrames = info.frames < 0 ? 0 : info.frames;
    myFramesRead = 0;
    // The extensible form carries its own format tag (0xFFFE), whatever the samples are.
    myFormatTag = container == SF_FORMAT_WAVEX ? 0xFFFE : 0;
    myBitsPerSample = 0;
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8:
        myBitsPerSample = 8;
        break;
    case SF_FORMAT_PCM_16:
        myBitsPerSample = 16;
        break;
    case SF_FORMAT_PCM_24:
        myBitsPerSample = 24;
        break;
    case SF_FORMAT_PCM_32:
        myBitsPerSample = 32;
        break;
    default:
        break;
    }
    if (myFormatTag == 0)
        myFormatTag = myBitsPerSample ? 1 : 2;
    return true;
}

long WaveFileReader::Read(short* buffer, long count)
{
    if (!myFile || count <= 0)
        return 0;
    const sf_count_t n = sndfile()->readShort(static_cast<SNDFILE*>(myFile), buffer, count);
    if (n <= 0)
        return 0;
    myFramesRead += n;
    return long(n);
}

void WaveFileReader::Close()
{
    if (myFile)
        sndfile()->close(static_cast<SNDFILE*>(myFile));
    myFile = nullptr;
}
