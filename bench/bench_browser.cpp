// The C-code browser: laying out again, after a display change, a function list of 200 functions
// (40 sets of 5), as a CAM type's merged list shows them.
#include "cam/McuProgrammable.h"
#include "foundation/Singleton.h"
#include "foundation/core/KeywordTable.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"
#include "mcucode/McuCode.h"
#include "mcucode/McuFunctionBank.h"
#include "statedriven/McuDisplayManager.h"
#include "statedriven/ui/McuCodeView.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>
#include <string>

namespace {

std::string codeText(int sets, int perSet)
{
    std::string text = "CCODE:\nCODEGROUP: Main\n";
    for (int s = 0; s < sets; ++s) {
        text += "FUNCTIONSET: Set" + std::to_string(s) + "\n";
        for (int f = 0; f < perSet; ++f)
            text += "F" + std::to_string(s) + "_" + std::to_string(f) + " ";
        text += "\nENDFUNCTIONSET:\n";
    }
    text += "ENDCODEGROUP:\nFUNCTIONS:\n";
    for (int s = 0; s < sets; ++s)
        for (int f = 0; f < perSet; ++f)
            text += "FUNCTION: F" + std::to_string(s) + "_" + std::to_string(f) +
                    "(DataType::Byte value, EnumType::Mode mode) : DataType::Byte\n"
                    "DESCRIPTION:\nSets the value of the stage and answers the previous one, so that a "
                    "caller can "
                    "restore it later.\nENDDESCRIPTION:\nBODY:\n  return value;\nENDBODY:\nENDFUNCTION:\n";
    text += "ENDFUNCTIONS:\nENDCCODE:\n";
    return text;
}

} // namespace

static void BM_RelayoutTypeListOf200Functions(benchmark::State& state)
{
    McuProgrammable program;
    cStdioFileArray reader;
    reader.LoadFromStringArray("bench.cam", std::vector<std::string>{codeText(40, 5)}, 1, 2);
    std::string line;
    reader.ReadNextLine(line);
    ip_parse parser(KeywordTable, " \t");
    if (!program.Parse(reader, parser)) {
        state.SkipWithError("code text does not parse");
        return;
    }
    McuFunctionBank& bank = *Singleton<McuFunctionBank>::Instance();
    bank.SetCurrentCam("Bench_Type");
    bank.AddCamFunctions(program);
    McuCode code;
    code.Build(program);
    code.SetCurrentGroup("Main");
    McuDisplayManager& display = *Singleton<McuDisplayManager>::Instance();
    display.SetScheme(1, false);
    QWidget host;
    host.resize(700, 470);
    auto* view = new McuCodeView(&host);
    view->setGeometry(260, 10, 430, 440);
    view->OnInitialUpdate();
    for (int i = 0; i < code.GetFunctionSetCount(); ++i)
        view->AddVariable(code.GetFunctionSet(i));
    view->Sort(true);
    host.show();
    bool description = true;
    for (auto _ : state) {
        description = !description;
        display.ShowDescription = description;
        display.NotifyObservers();
        benchmark::DoNotOptimize(view->GetVariables().back()->height());
    }
    delete view;
    bank.RemoveAll();
}
BENCHMARK(BM_RelayoutTypeListOf200Functions)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
