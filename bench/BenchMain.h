#pragma once
#include "BenchProgram.h"
#include "foundation/GlobalObjects.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <clocale>

// A simulation benchmark's main: offscreen, C numbers; the program's window goes before the application.
inline int runSimulationBenchmarks(int argc, char** argv, BenchProgram& (*program)())
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    program().frame.reset();
    vemo::runExitSequence();
    return 0;
}
