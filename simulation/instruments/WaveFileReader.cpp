#include "simulation/instruments/WaveFileReader.h"

#include <sndfile.h>

WaveFileReader::~WaveFileReader()
{
    Close();
}

bool WaveFileReader::Open(const std::string& path)
{
    Close();
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return false;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    // Only a RIFF "WAVE" file; libsndfile recognises other containers by their content.
    if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) || info.channels <= 0 ||
        info.samplerate <= 0) {
        sf_close(f);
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
    const sf_count_t n = sf_readf_short(static_cast<SNDFILE*>(myFile), buffer, count);
    if (n <= 0)
        return 0;
    myFramesRead += n;
    return long(n);
}

void WaveFileReader::Close()
{
    if (myFile)
        sf_close(static_cast<SNDFILE*>(myFile));
    myFile = nullptr;
}
