// Signal data files, text and wave: the loader, then playback over the whole file and past both ends,
// where every value a generator gives must be a finite number.
#include "FuzzSupport.h"
#include "simulation/instruments/sigGen.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemofuzz::DesignPerInput design;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // A wave file starts with its RIFF chunk; anything else is read as text.
    const bool wave = bytes.rfind("RIFF", 0) == 0;
    const std::string file = vemofuzz::path(wave ? "fuzz.wav" : "fuzz.txt");
    vemofuzz::writeFile(file, bytes);
    sigGen g;
    g.SetType(sigGen::kDataFile);
    g.SetDifferential(false);
    if (!g.LoadDataFile(file) || !g.HasSamples())
        return 0;
    const std::vector<DPoint>& s = g.GetSamples();
    for (size_t i = 1; i < s.size(); ++i)
        if (!(s[i].x > s[i - 1].x))
            vemofuzz::mismatch("sample times do not increase", std::to_string(s[i - 1].x),
                               std::to_string(s[i].x));
    const double last = s.back().x;
    std::vector<double> times{-1.0, 0.0, last * 2 + 1.0};
    for (size_t i = 0; i < s.size() && i < 4096; ++i) {
        times.push_back(s[i].x);
        times.push_back(i + 1 < s.size() ? s[i].x + (s[i + 1].x - s[i].x) / 2 : s[i].x + 1.0);
    }
    g.RestartPlayback();
    for (double t : times)
        for (bool positive : {true, false}) {
            const double v = g.GetValue(t, positive);
            if (!std::isfinite(v))
                vemofuzz::mismatch("a played value is not finite", std::to_string(t), std::to_string(v));
        }
    return 0;
}
