// Loading CAM definitions of about 200 and 5,000 lines from a file.
#include "cam/CAMg.h"

#include "BenchExit.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// A definition of roughly the given number of lines: header, a netlist with many cells, dialog items,
// equations and notes.
std::string makeDefinition(int lines)
{
    std::string t = "// generated\nVMVERSION: 2.2.0\nMODULE:\nMODULE_NAME: Bench Gain\nMODULE_ID: Bench\n"
                    "MODULE_VERSION: 1.0.0\nCHIPVERSION: KP310R06 KP410R06\nSIMSTEP: MINSTEP:\n";
    // Sizes the parts so that they add up. For 200 lines the body is 180: 18 cells of 5 lines make
    // 90, 9 dialog values follow, and 81 equations fill the rest. With 22 fixed lines the text has
    // 202.
    int body = lines - 20;
    int cells = body / 10;
    t += "CIRCUIT:\nNETLIST: \"main\"\nCLOCKA:\nINPUT: in1 1 0 left 0 10\nOUTPUT: out1 0 1 right 50 10\n";
    for (int i = 0; i < cells; ++i)
        t += "SUBNET:\nSUBNETINPUT: in1\nopamp clockA cap C1 n1 n2\nSUBNETOUTPUT: out1\nENDSUBNET:\n";
    t += "ENDNETLIST:\nENDCIRCUIT:\nDIALOGITEMS:\nDIALOGITEMLIST: \"Main\"\n";
    for (int i = 0; i < cells / 2; ++i)
        t += "VALUE: \"v" + std::to_string(i) + "\" \"Value\" 1.5 \"0 to 10\"\n";
    t += "ENDDIALOGITEMLIST:\nENDDIALOGITEMS:\nSIMEQUATIONS:\n";
    for (int i = 0; i < body - cells * 5 - cells / 2; ++i)
        t += "double x" + std::to_string(i) + " = gain * " + std::to_string(i) + ";\n";
    t += "ENDSIMEQUATIONS:\nENDMODULE:\n";
    return t;
}

void loadDefinition(benchmark::State& state)
{
    // The size is part of the name, so the two runs use separate files.
    const std::string path = "/tmp/bench_camload_" + std::to_string(state.range(0)) + ".cam";
    {
        // The scope closes the stream, so the whole text is on disk before the first load.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << makeDefinition(static_cast<int>(state.range(0)));
    }
    for (auto _ : state) {
        // A new object for each pass, so a load never meets data of the previous one; making and
        // destroying it is timed too.
        CAMg cam("bench");
        int r = cam.readloadDatafromFile(path);
        if (r != 0) {
            state.SkipWithError(cam.GetErrorText().c_str());
            // Leaves the loop but not the function, so the file is removed after a failure as
            // well.
            break;
        }
        benchmark::DoNotOptimize(r);
    }
    std::remove(path.c_str());
}

} // namespace

// Two sizes, 25 times apart, show how the load time grows with the length.
BENCHMARK(loadDefinition)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);
VEMO_BENCHMARK_MAIN()
