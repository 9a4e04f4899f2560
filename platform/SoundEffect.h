#pragma once
// A wave file played through the sound component, opened at the first sound: the program starts
// without the audio libraries.
#include <string>

namespace vemo {

class SoundEffect
{
public:
    SoundEffect() = default;
    ~SoundEffect();
    SoundEffect(const SoundEffect&) = delete;
    SoundEffect& operator=(const SoundEffect&) = delete;

    // False when the file cannot be played or the component is missing; while a sound plays the new
    // one is dropped (true).
    bool Play(const std::string& path);

    // The component's file name, found in the component folder.
    static constexpr const char* kComponentName = "libvemo_sound.so";

private:
    void* myEffect = nullptr;
};

} // namespace vemo
