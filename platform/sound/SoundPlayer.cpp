// The sound component: a wave file played through Qt Multimedia, in a library of its own so the program
// starts without Qt Multimedia and the audio libraries it brings; the program opens it for its first
// sound (platform/SoundEffect.cpp).
#include <QSoundEffect>
#include <QUrl>

extern "C" {

__attribute__((visibility("default"))) void* vemoSoundCreate()
{
    return new QSoundEffect();
}

// 1: playing (or busy with an earlier sound, which goes on; the new one is dropped, as the device
// would); 0: the file cannot be played.
__attribute__((visibility("default"))) int vemoSoundPlay(void* effect, const char* path)
{
    auto* sound = static_cast<QSoundEffect*>(effect);
    if (sound->isPlaying())
        return 1;
    sound->setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(path)));
    if (sound->status() == QSoundEffect::Error)
        return 0;
    sound->play();
    return 1;
}

__attribute__((visibility("default"))) void vemoSoundDestroy(void* effect)
{
    delete static_cast<QSoundEffect*>(effect);
}
}
