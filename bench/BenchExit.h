/*
 * Supplies, as a macro, the main for benchmarks whose code makes design objects, with the design's
 * exit sequence as its last step.
 */
#pragma once
// The main of a benchmark program that makes design objects: the design ends before it returns.
#include "foundation/GlobalObjects.h"

#include <benchmark/benchmark.h>

// An argument the benchmark library does not know ends the program with 1 before a benchmark has
// run, and without the exit sequence. Otherwise the sequence runs after Shutdown but still inside
// main, thus ahead of the destructors of static objects, which follow main's return.
#define VEMO_BENCHMARK_MAIN()                                                                                \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        benchmark::Initialize(&argc, argv);                                                                  \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                              \
            return 1;                                                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                                 \
        benchmark::Shutdown();                                                                               \
        vemo::runExitSequence();                                                                             \
        return 0;                                                                                            \
    }
