// The handlers of the commands that do not build the circuit: probes and generators, the simulation,
// the download and the two queries.
#include "automation/CommandProcessor.h"

#include "app/ConfigOutputCommands.h"
#include "app/SimulateCommand.h"
#include "app/VEMODoc.h"
#include "app/VEMOView.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "serverlink/AutoServerLink.h"
#include "simulation/instruments/sProbe.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The format string may hold at most four conversions, all for doubles. Text beyond 511 characters
// is cut off instead of running past the buffer.
std::string format(const char* fmt, double a, double b, double c, double d)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    return buf;
}

} // namespace

// Resolves a contact in three steps, chip, CAM and contact, for the probe and generator commands.
// A missing argument gives nullptr with result 0, so the command just fails; a name that matches
// nothing goes to FatalCommandError instead. The lines after each of those calls use the pointer
// just tested, so they count on the call not returning.
Contact* AutomatedCommandProcessor::findContactOrDie(const GenericVariableCollection& list, int& result)
{
    result = 0;
    std::string chipName, camName, contactName;
    if (!list.GetString("ChipInstance", chipName) || !list.GetString("CAMInstance", camName))
        return nullptr;
    // An unknown chip leaves cam null as well, so it is reported with the same message as an
    // unknown CAM.
    chip* on = findChip(chipName);
    CAMg* cam = on ? on->FindCAM(camName) : nullptr;
    if (!cam)
        FatalCommandError("CAM  " + chipName + "/" + camName + " is not found");
    // The contact's name is read after the CAM is resolved: a command with both a wrong CAM and no
    // ContactName ends in the fatal error, not in the plain failure.
    if (!list.GetString("ContactName", contactName))
        return nullptr;
    Contact* contact = cam->FindContactByName(contactName);
    if (!contact)
        FatalCommandError("Contact " + chipName + "/" + camName + "/" + contactName + " is not found");
    result = 1;
    return contact;
}

// The contact is looked up before the view is tested, so a wrong name is reported even when there
// is no view to attach the probe to.
int AutomatedCommandProcessor::MakeOProbe(std::string line)
{
    const auto list = ParseNameValueList(afterKeyword(parser, line));
    if (!list)
        return 0;
    int result = 0;
    Contact* contact = findContactOrDie(*list, result);
    if (!contact || !view)
        return 0;
    // With all four channels in use no probe is made; the command still succeeds.
    view->Model().AttachOscilloscopeProbe(contact);
    re_paint();
    return 1;
}

// Everything that can fail on the arguments is tested before the generator is created, so a failed
// command leaves the model as it was. After that the order is attach, add, then restore the
// settings from the same argument list, in which the waveform word and the differential flag are
// first rewritten as integers.
int AutomatedCommandProcessor::MakeSignalGenerator(std::string line)
{
    const auto list = ParseNameValueList(afterKeyword(parser, line));
    if (!list)
        return 0;
    int result = 0;
    Contact* contact = findContactOrDie(*list, result);
    // The settings reader takes the differential flag as an integer: the number, truncated; one whose
    // truncation is no int fails the command.
    double differential = 0.0;
    // Without the argument the value stays 0.0, which passes the range test below; hasDifferential
    // then keeps a zero from being written into the list.
    const bool hasDifferential = list->GetDouble("SG_differentialSignal", differential);
    const double flag = std::trunc(differential);
    // The range test is written as a negated "inside" so that a NaN, which fails both comparisons,
    // is refused too. 2147483647.9 truncates to 2147483647 and passes; 2147483648 is refused,
    // since its conversion to int would be undefined.
    if (!contact || !view || !(flag >= double(INT_MIN) && flag <= double(INT_MAX)))
        return 0;
    auto* generator = new sProbe(view->GetGrafUtil());
    // The limit is asked before the generator is attached, so a refused one is linked neither to
    // the contact nor to the model.
    if (view->Model().refusedPastObjectLimit(generator, "the signal generator was not placed"))
        return 0;
    generator->AttachToContact(contact, false);
    view->Model().AddSignalGenerator(generator);
    // The default stands when the command has no setWaveform, which gives signal type 4. "PULSE"
    // gives 2, while "pulse" matches no branch and leaves 0.
    std::string waveform = "SINE";
    list->GetString("setWaveform", waveform);
    int type = 0;
    if (waveform == "PULSE")
        type = 2;
    else if (waveform == "SAWTOOTH")
        type = 3;
    else if (waveform == "SQUARE")
        type = 5;
    else if (waveform == "TRIANGLE")
        type = 6;
    else if (waveform == "DATA_FILE")
        type = 1;
    else if (waveform == "SINE")
        type = 4;
    list->SetInt("SG_signalType", type);
    // The entry is taken out and set again to turn the double into an integer under the same name:
    // 1.7 in the command reaches the settings reader as 1.
    if (hasDifferential) {
        list->Remove("SG_differentialSignal");
        list->SetInt("SG_differentialSignal", int(flag));
    }
    generator->RestoreGeneratorSettings(*list, 4);
    // A waveform word the table does not hold (it is matched by case) leaves signal type 0, which the
    // settings reader takes from no file.
    if (type == 0)
        generator->GetGenerator().SetType(0);
    re_paint();
    return 1;
}

// Nothing is computed here: the command hands the file name to the view and raises a flag on the
// model. It fails without a name or a view.
int AutomatedCommandProcessor::MakeSimEquations(std::string line)
{
    const auto list = ParseNameValueList(afterKeyword(parser, line));
    if (!list)
        return 0;
    std::string name;
    if (!list->GetString("OutputFileName", name) || !view)
        return 0;
    view->SetSimEquationsFileName(name);
    view->Model().makeSimEquations = 1;
    return 1;
}

// This command is read word by word, not as name and value pairs. The parser moves pos on, so the
// first word is the command's keyword, which is dropped, and the second is the file name.
int AutomatedCommandProcessor::SaveSimulatorOutput(std::string line)
{
    int pos = 0;
    std::string word, name;
    parser.GetNextWordString(line, pos, word);
    parser.GetNextWordString(line, pos, name);
    if (view)
        view->Model().SetSimulatorOutputFileName(name);
    return 1;
}

// The command reports success without regard to how the simulation went, and also when there is no
// view.
int AutomatedCommandProcessor::RunSimulation(std::string)
{
    if (view)
        vemo::RunSimulationCommand(*view);
    return 1;
}

int AutomatedCommandProcessor::DownLoadChip(std::string)
{
    if (!view)
        return 1;
    vemo::ConfigCommandContext ctx = vemo::MakeConfigCommandContext(*view);
    // No box waits for a client: a warning is the command's response.
    std::string warning;
    // The warning handler is replaced before the download starts. It appends to a local string by
    // reference, so ctx must not be used after this method returns; several warnings are joined
    // without a separator.
    ctx.warn = [&warning](const std::string& text) { warning += text; };
    vemo::DownloadConfigurationToSerialPort(ctx, false);
    if (!warning.empty() && link)
        link->SendResponseArray({"//Response to:\n", currentLine + ";\n", warning + ";\n"});
    return 1;
}

// The terminator is appended to currentLine itself, so the echoed command in the response ends
// like the client's own line. Without a document the response holds the echo and no TRUE or FALSE.
int AutomatedCommandProcessor::QueryDirtyFlag(std::string)
{
    currentLine += ";\n";
    std::vector<std::string> texts{"//Response to:\n", currentLine};
    if (view && view->GetDocument())
        texts.push_back(view->GetDocument()->IsModified() ? "TRUE;\n" : "FALSE;\n");
    return sendQueryResponse(texts);
}

// Answers with one text per CAM, grouped by chip in the order of the chip list. A CAM whose owner
// is not in that list is left out.
int AutomatedCommandProcessor::QueryCAMParameters(std::string)
{
    currentLine += ";\n";
    std::vector<std::string> texts{"//Response to:\n", currentLine};
    const CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (chip* c : Singleton<ChipManager>::Instance()->GetChips()) {
        for (auto it = cams.Begin(); it != cams.End(); ++it) {
            CAMg* cam = *it;
            if (cam->GetOwnerChip() != c)
                continue;
            std::string text = "ChipInstance " + c->GetChipName() + " CAMInstance " + cam->GetInstanceName();
            // The returned collection belongs to this method and is freed with the pointer. A null
            // one leaves the text with just the chip and CAM names.
            std::unique_ptr<GenericVariableCollection> values(cam->GetDialogValueVariables());
            // The collection is used up from the front: take the first variable, write its line,
            // remove it by name. The name is copied first because it is still needed once v is
            // gone.
            while (values && values->GetCount() > 0) {
                const GenericVariable* v = values->GetAt(values->GetFirstIndex());
                const std::string name = v->GetName();
                std::string realizedText;
                double realized = 0.0, lower = -1.0, upper = -1.0;
                // The realized value is stored as text. A missing one leaves 0, and atof also
                // gives 0 for text that does not start with a number.
                if (cam->GetStringVariable(name + "_realizedString", realizedText))
                    realized = std::atof(realizedText.c_str());
                // A limit that cannot be read is set back to -1, whatever the failed read left in
                // the variable. A value of 10 with no limits, realized as 9.8, gives "10.000000
                // -1.000000 -1.000000 9.800000".
                if (!cam->GetDoubleVariable(name + "_lower_limit", lower))
                    lower = -1.0;
                if (!cam->GetDoubleVariable(name + "_upper_limit", upper))
                    upper = -1.0;
                text += " \n" + name + format(" %f %f %f %f ", v->myDouble, lower, upper, realized);
                values->Remove(name);
            }
            // A notch's depth is no dialog value: asked is a zero (200 dB), got what the equations report.
            std::string depth;
            if (!cam->GetCurrentDialogItemList().HasItem("Depth") &&
                cam->GetStringVariable("Depth_realizedString", depth) && !depth.empty())
                text += " \nDepth" + format(" %f %f %f %f ", 200.0, -1.0, -1.0, std::atof(depth.c_str()));
            texts.push_back(text + ";\n\n");
        }
    }
    return sendQueryResponse(texts);
}
