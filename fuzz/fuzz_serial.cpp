// The development board's answers through a pseudo-terminal: the first byte picks the question (board
// version, chip list, download status), the rest is what the board answers. Each reader must end
// within its time-outs and give a sound result.
#include "../tests/config/FakeBoard.h"
#include "FuzzSupport.h"
#include "config/CommPorts.h"
#include "config/vtConfigurationIO.h"

namespace {

constexpr const char* kPort = "COM6";
vemo::test::FakeBoard* gBoard = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vemofuzz::setUp(argc, argv);
    gBoard = new vemo::test::FakeBoard;
    if (!gBoard->ok())
        std::abort();
    SetCommPortDevice(kPort, gBoard->slavePath());
    vtConfigurationIO::Timings t = vemo::test::FastBoardTimings();
    t.readTimeoutMs = 30;
    t.queryTimeoutMs = 30;
    t.pollCount = 3;
    vtConfigurationIO::SetTimings(t);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vemofuzz::DesignPerInput design;
    if (size < 1)
        return 0;
    const int question = data[0] % 3;
    const std::string answer(reinterpret_cast<const char*>(data) + 1, size - 1);
    gBoard->start([&answer](const std::string&) { return answer; });
    vtConfigurationIO io;
    if (question == 0) {
        const std::string version = io.ReadBoardVersion(kPort, "115200");
        if (version.empty() || version.size() > 255)
            vemofuzz::mismatch("board version of " + std::to_string(version.size()) + " characters", answer,
                               version);
    } else if (question == 1) {
        for (const std::string& chip : io.ReadBoardChipList(kPort, "115200", true))
            if (chip.find('|') != std::string::npos || chip == "END")
                vemofuzz::mismatch("chip list entry holds the separator", answer, chip);
    } else {
        io.SetProgress([](int, int) { return true; });
        const std::vector<int> bits(64, 1);
        const int status = io.DownloadConfiguration("chip1", kPort, "115200", 0, bits, true, 0, 3);
        // Only the board's "0" tells a download that worked; a user's cancel never comes from it.
        if ((status == 0 && answer.find('0') == std::string::npos) ||
            status == vtConfigurationIO::kStatusCancelled)
            vemofuzz::mismatch("download status " + std::to_string(status), answer, "");
    }
    gBoard->stop();
    return 0;
}
