/*
 * Drives the shipped library of MCU C functions through the steps of a generation and checks the C
 * text that comes out, by comparing strings, by compiling it with gcc and by running it on the
 * host. A test picks options and a design with prepare(), which ends in generate(); that marks the
 * functions in use and settles which are written. From that result written(), header() and
 * source() assemble C files, and stubData() adds the tables a real design would supply. The
 * options, the library and the name tables outlast a single run, so generate() clears them first,
 * and the text helpers must be called before the next prepare().
 */
#include "McuDesignFixture.h"

#include "mcucode/McuFileFormat.h"
#include "mcucode/McuModFileMaker.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace mcutest;

namespace {

// The functions of the shipped library: group, name, return type, parameters, conditions, properties and
// dependencies, placeholders as the library writes them.
struct Entry
{
    const char* group;
    const char* name;
    const char* returns;
    // Compared as text, so spacing and the place of a star count. The test joins it with the
    // return type and name, for example to "void ApiCall::ClearReconfigData(DataType::Chip chip)".
    const char* params;
    const char* conditions; // flags joined by " "
    const char* extras;     // property and dependency words joined by " "
};

// The entries stand in the library's own order, group after group, because the test pairs them
// with the parsed functions by index. A function added to the library needs its entry at the same
// position; one put elsewhere makes the entries after it fail as well.
const Entry kEntries[] = {
    {"Primary Configuration", "GetPrimaryConfigData", "const DataType::Byte*",
     "DataType::Chip chip, int* pCount", "PrimaryConfigEnabled", ""},
    {"Primary Configuration", "GetResetData", "const DataType::Byte*", "DataType::Chip chip, int* pCount",
     "PrimaryConfigEnabled", ""},
    {"Power Management", "GetSleepData", "const DataType::Byte*",
     "DataType::Chip chip, int* pCount, DataType::Bool powerDown", "PrimaryConfigEnabled", ""},
    {"Reconfiguration", "InitializeReconfigData", "void", "DataType::Chip chip", "ReconfigEnabled", ""},
    {"Reconfiguration", "ShutdownReconfigData", "void", "DataType::Chip chip", "ReconfigEnabled", ""},
    {"Reconfiguration", "GetReconfigData", "const DataType::Byte*", "DataType::Chip chip, int* pCount",
     "ReconfigEnabled", ""},
    {"Reconfiguration", "ClearReconfigData", "void", "DataType::Chip chip", "ReconfigEnabled", ""},
    {"Reconfiguration", "SetReconfigControlFlags", "void",
     "DataType::Chip chip, EnumType::ControlByte nFlags", "ReconfigEnabled", ""},
    {"Reconfiguration", "GetReconfigControlFlags", "EnumType::ControlByte", "DataType::Chip chip",
     "ReconfigEnabled", ""},
    {"Clock Functions", "GetClockDivisor", "short", "DataType::Chip chip, EnumType::ClockDivisor nDivisor",
     "ClockFunctionsEnabled", ""},
    {"Clock Functions", "GetMasterClock", "DataType::Frequency", "DataType::Chip chip",
     "ClockFunctionsEnabled", ""},
    {"Clock Functions", "SetClockDivisor", "void",
     "DataType::Chip chip, EnumType::ClockDivisor nDivisor, short value", "ClockFunctionsEnabled", ""},
    {"Clock Functions", "IncrementClockDivisor", "void",
     "DataType::Chip chip, EnumType::ClockDivisor nDivisor", "ClockFunctionsEnabled", ""},
    {"Clock Functions", "DecrementClockDivisor", "void",
     "DataType::Chip chip, EnumType::ClockDivisor nDivisor", "ClockFunctionsEnabled", ""},
    {"Clock Functions", "ClockUpdatesFinished", "void", "DataType::Chip chip", "ClockFunctionsEnabled", ""},
    {"CAM Functions", "GetClockFrequency", "DataType::Frequency",
     "DataType::CAM nCAM, EnumType::CAMClock nCAMClock", "RequiredByCAM", "CAMInstanceFunction CoreClockAPI"},
    {"CAM Functions", "SetCapValue", "void",
     "DataType::CAM nCAM, DataType::Component nCapID, DataType::Byte value", "RequiredByCAM",
     "CAMInstanceFunction"},
    {"CAM Functions", "SetComparator", "void",
     "DataType::CAM nCAM, DataType::Component nCompID, EnumType::ComparatorMask nMask, EnumType::Comparator "
     "values",
     "RequiredByCAM", "CAMInstanceFunction"},
    {"CAM Functions", "SetSwitchState", "void",
     "DataType::CAM nCAM, DataType::Component nSwitchID, EnumType::SwitchState nState", "RequiredByCAM",
     "CAMInstanceFunction"},
    {"CAM Functions", "SetActiveIOMuxPad", "void", "DataType::CAM nCAM, EnumType::IOMuxPad nPad",
     "RequiredByCAM", "CAMInstanceFunction IOMuxPadAPI"},
    {"CAM Functions", "SetIOFilterFrequency", "void",
     "DataType::CAM nCAM, DataType::Component nIOCellID, DataType::Byte frequency", "RequiredByCAM",
     "CAMInstanceFunction"},
    {"CAM Functions", "SetInputGain", "void",
     "DataType::CAM nCAM, DataType::Component nIOCellID, DataType::Byte gain", "RequiredByCAM",
     "CAMInstanceFunction"},
    {"CAM Functions", "ChooseCapRatio", "void", "double dGain, DataType::Byte* pCap1, DataType::Byte* pCap2",
     "RequiredByCAM", ""},
    {"CAM Functions", "AdjustCap", "DataType::Byte", "double dValue", "RequiredByCAM", ""},
    {"CAM Functions", "FixedChooseCapRatio", "void",
     "double dGain, DataType::Byte* pCap1, DataType::Byte* pCap2", "RequiredByCAM", ""},
    {"CAM Functions", "FixedAdjustCap", "DataType::Byte", "DataType::Fixed fValue", "RequiredByCAM", ""},
    {"CAM Functions", "LoadLUT", "void",
     "DataType::CAM nCAM, DataType::Byte* pValues, DataType::Byte startIndex, short count", "RequiredByCAM",
     "CAMInstanceFunction"},
    {"CAM Functions", "SetCounterRollOver", "void", "DataType::CAM nCAM, DataType::Byte rollOver",
     "RequiredByCAM", "CAMInstanceFunction"},
    {"Fixed-Point Math", "FloatToFixed", "DataType::Fixed", "float fValue", "RequiredByCAM", ""},
    {"Fixed-Point Math", "IntToFixed", "DataType::Fixed", "int value", "RequiredByCAM", ""},
    {"Fixed-Point Math", "FixedToInt", "int", "DataType::Fixed fValue", "RequiredByCAM", ""},
    {"Fixed-Point Math", "FixedToFloat", "float", "DataType::Fixed fValue", "RequiredByCAM", ""},
    {"Fixed-Point Math", "FixedAbs", "DataType::Fixed", "DataType::Fixed fValue", "RequiredByCAM", ""},
    {"Fixed-Point Math", "FixedMultiply", "DataType::Fixed", "DataType::Fixed fLeft, DataType::Fixed fRight",
     "RequiredByCAM", ""},
    {"Fixed-Point Math", "FixedDivide", "DataType::Fixed", "DataType::Fixed fLeft, DataType::Fixed fRight",
     "RequiredByCAM", ""},
    {"Internal API", "BuildReconfigDataBlock", "void",
     "DataType::Chip chip, DataType::Byte nBank, DataType::Byte nByteNum, DataType::Byte* pValues, short "
     "nCount",
     "ReconfigEnabled", ""},
    {"Internal API", "GrowReconfigData", "void", "ApiData::apiReconfigInfo* pInfo, short nUpdateSize",
     "AutoGrowEnabled ReconfigEnabled", ""},
    // Written only where its one caller is.
    {"Internal API", "CalculateCRC16", "void", "DataType::Byte* pStart, DataType::Byte* pEnd",
     "CRC16Enabled ReconfigEnabled", ""},
    {"Internal API", "SwapSwitchChannels_USB", "void", "short* pSwitch", "RequiredByCAM", ""},
    {"Internal API", "SwapSwitchChannels_LSB", "void", "short* pSwitch", "RequiredByCAM", ""},
    {"Internal API", "SwapSwitchChannels_FB", "void", "short* pSwitch", "RequiredByCAM", ""},
    {"Internal API", "SetUpdateClocks", "void", "DataType::Chip chip, DataType::Bool turnOn",
     "ClockFunctionsEnabled", ""},
};

// Indexed by the number a condition's GetType() returns, so the order must follow that numbering.
// "RequiredByCAM" is absent because it is a kind of condition of its own, recognised by GetKind().
const char* const kFlagWords[] = {"AutoGrowEnabled",
                                  "PrimaryConfigEnabled",
                                  "ReconfigEnabled",
                                  "CRC16Enabled",
                                  "FastCRC16Enabled",
                                  "ClockFunctionsEnabled",
                                  ""};

} // namespace

// The CRC table of the API data: the CRC of each single byte, polynomial 0x1021, no final complement.
std::string crcTable(const std::string& name)
{
    std::string s = "const unsigned short " + name + "[256] = {\n";
    for (int i = 0; i < 256; ++i) {
        // The byte starts in the upper half of the 16 bits, since this CRC takes the most
        // significant bit first.
        unsigned c = unsigned(i) << 8;
        // Eight shifts, one for each bit of the byte. For i = 1 the value goes from 0x0100 to
        // 0x8000 in seven plain shifts; the eighth finds bit 15 set and gives 0x10000 ^ 0x1021 =
        // 0x11021, which the mask below turns into the entry 0x1021.
        for (int k = 0; k < 8; ++k)
            c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
        // Bits shifted past bit 15 stay in the wider unsigned value. They never affect the test of
        // 0x8000, but must be masked off before printing. The last entry takes a line break
        // instead of a comma.
        s += vemo::strFormat("0x%04X%s", c & 0xFFFF, i == 255 ? "\n" : ",");
    }
    return s + "};\n";
}

// One choice of options and design for prepare(). The fields are independent except for camCalls,
// which allCombinations() sets only together with design 2.
struct Combination
{
    bool grow, primary;
    int design; // 0 no chip needs reconfiguration, 1 clock code on, 2 a CAM module
    // 0 writes no CRC code, 1 satisfies both CRC16Enabled and FastCRC16Enabled, 2 satisfies
    // CRC16Enabled alone.
    int crc;
    bool camCalls;
    std::string Name() const
    {
        // Serves as part of a file name as well as in failure messages, so it must differ between
        // combinations and hold plain characters. Growth on, primary off, design 2, CRC mode 1 and
        // CAM calls give "g1_p0_d2_c1_r1".
        return vemo::strFormat("g%d_p%d_d%d_c%d_r%d", grow, primary, design, crc, camCalls);
    }
};

// Base of the library tests: it loads the shipped text, runs the generation without the user
// interface's driver and turns the result into C files that gcc can build.
class McuLibraryTest : public McuDesignFixture
{
protected:
    void SetUp() override
    {
        McuDesignFixture::SetUp();
        // Loads the shipped text into the shared library object that the tests read through api().
        // A failed assertion in SetUp keeps the test body from running, so a library that does not
        // parse is reported here and not as a string of later failures.
        std::string text;
        ASSERT_TRUE(McuApi::LoadLibraryText(text));
        api().Load(text, McuApi::LibraryFileName);
        ASSERT_TRUE(api().IsValid()) << api().GetLoadError();
    }

    // Sets the options and the design of a combination and runs the generation's steps.
    void prepare(const Combination& k)
    {
        // A test may call prepare() dozens of times, so the chip and its CAM are made once and
        // reused; what changes between combinations is their options and function states.
        if (!chip0) {
            chip0 = newChip(0, "Main", 5);
            cam0 = gain(chip0, "A", 30);
        }
        // Defaults first, so that no setting of the previous combination survives. The calls after
        // it set just what the combination varies.
        options().SetDefaults();
        options().SetReconfigSettings(chip0, k.grow, 64, 32);
        options().SetPrimaryConfigOn(chip0, k.primary);
        options().SetClocksOn(chip0, k.design == 1);
        options().SetCrc16Mode(k.crc);
        // The function states belong to the CAM and not to the options, so SetDefaults() is not
        // relied on for them. They are written for each combination: 1 selects the function and
        // gives the CAM a module, 0 takes it out again after a combination of design 2.
        McuCode& mc = cam0->GetMcuCode();
        for (int i = 0; i < mc.GetFunctionSetCount(); ++i)
            for (int f = 0; f < mc.GetFunctionSet(i)->GetFunctionCount(); ++f)
                mc.GetFunctionSet(i)->SetFunctionState(mc.GetFunctionSet(i)->GetFunction(f)->GetName(),
                                                       k.design == 2 ? 1 : 0);
        generate(k.camCalls);
    }

    // Reset to preparation, as the driver runs them; with camCalls every "RequiredByCAM" function is used.
    void generate(bool camCalls)
    {
        // What an earlier run registered or marked is dropped before anything is collected.
        // Without this a type or function used by one combination would still count as used in the
        // next, and the checks for absent functions would mean nothing.
        resetNames();
        Singleton<McuApiDependencyManager>::Instance()->Reset();
        Singleton<McuApiDataTypes>::Instance()->ClearUsed();
        Singleton<McuApiEnumerations>::Instance()->ClearUsed();
        Singleton<McuComponentDefinitions>::Instance()->Clear();
        // Takes the chips, types, modules and functions from the current design; the loops below
        // walk these lists, so a change to the design shows up only after this call.
        code().Rebuild();
        for (McuFileChip* c : code().GetChips()) {
            c->BuildConfiguration();
            c->MakeConfigData();
        }
        // The marks must be cleared before either source of marks below adds its own: the blanket
        // marking for camCalls and the calls found in the CAM functions.
        api().ClearUsed();
        // Stands in for CAM code that calls all such functions, which the single fixture CAM does
        // not do. It goes by the kind of the condition, so a function newly added to the library
        // with "RequiredByCAM" is covered without a change here.
        if (camCalls)
            for (const auto& g : api().GetGroups())
                for (const auto& c : g->GetCalls())
                    for (const auto& cond : c->GetOutputConditions())
                        if (cond->GetKind() == McuApiOutputCondition::RequiredByCAM)
                            api().MarkUsed(c->GetName());
        for (McuFileFunction* f : code().GetFunctions())
            f->GetFunction()->MarkApiCalls();
        // Names are registered before PrepareOutput() runs, because the prepared text carries
        // final names such as kp_Chip in place of DataType::Chip.
        Singleton<McuApiDataTypes>::Instance()->RegisterNames();
        Singleton<McuApiEnumerations>::Instance()->RegisterNames();
        api().RegisterApiDataNames();
        for (const auto& g : api().GetGroups())
            g->RegisterApiCallNames();
        for (McuFileFunction* f : code().GetFunctions())
            f->GetFunction()->CollectComponents();
        for (McuFileType* t : code().GetTypes())
            t->RegisterNames();
        for (McuFileModule* m : code().GetModules())
            m->CollectComponents();
        // Comes last, since it works from the marks and names gathered above. It settles what
        // IsOutput() answers, including functions that are needed merely because a written one
        // names them.
        api().PrepareOutput();
    }

    // The functions chosen by the last PrepareOutput(), in library order. The pointers belong to
    // the library object, so they must not be kept across a new Load().
    std::vector<const McuApiCall*> written() const
    {
        std::vector<const McuApiCall*> out;
        for (const auto& g : api().GetGroups())
            for (const auto& c : g->GetCalls())
                if (c->IsOutput())
                    out.push_back(c.get());
        return out;
    }

    // The header the test's host program and stub data need: types, structs, data, prototypes.
    std::string header() const
    {
        // Although the method is const, it marks types and enumerations in the shared objects. The
        // structs and extern data below name them whether or not a written function does, so the
        // marks are set before the typedefs are produced.
        McuApiDataTypes& types = *Singleton<McuApiDataTypes>::Instance();
        McuApiEnumerations& enums = *Singleton<McuApiEnumerations>::Instance();
        for (const char* t : {"Byte", "Fixed", "Frequency", "Component", "Bool", "Chip", "CAM"})
            types.MarkUsed(t);
        for (const char* e : {"ApiReconfigState", "ClockDivisor", "IOMuxPad", "CAMClock", "ControlByte",
                              "ComparatorMask", "Comparator", "SwitchState"})
            enums.MarkUsed(e);
        std::string h = "#include <stdlib.h>\n#include <math.h>\n\n";
        types.WriteTypedefs(h);
        enums.WriteEnumerations(h);
        h += "typedef struct kp_apiPrimaryConfigInfo\n{\n   const kp_Byte* pStream;\n   short nLength;\n} "
             "kp_apiPrimaryConfigInfo;\n\n";
        // nGrowby is there only while automatic growth is on, so a function that touches it
        // without the AutoGrowEnabled condition fails to compile. The option is read at this
        // moment, so header() has to be called while the combination it is meant for is still set.
        h += std::string("typedef struct kp_apiReconfigInfo\n{\n   kp_Byte* pStream;\n") +
             (IsAutoGrowEnabled() ? "   short nGrowby;\n" : "") +
             "   short nLength;\n   short nCapacity;\n   short nLastUpdateIndex;\n   kp_ApiReconfigState "
             "nFlags;\n} "
             "kp_apiReconfigInfo;\n\n";
        h += "typedef struct kp_apiCapacitor\n{\n   kp_Byte nByteNum;\n   kp_Byte nBank;\n} "
             "kp_apiCapacitor;\n";
        h += "typedef struct kp_apiComparator\n{\n   kp_Byte nByteNum;\n   kp_Byte nBank;\n   short "
             "nCacheValue;\n} "
             "kp_apiComparator;\n";
        h +=
            "typedef struct kp_apiSwitch\n{\n   kp_Byte nByteNum;\n   kp_Byte nBank;\n   short nSwitchData;\n"
            "   void (*SwapChannels)(short*);\n} kp_apiSwitch;\n";
        h += "typedef struct kp_apiIOCell\n{\n   kp_Byte filterValue;\n   kp_Byte filterByteNum;\n   kp_Byte "
             "gainValue;\n} kp_apiIOCell;\n\n";
        // The arrays have one element because the stub design has one chip and one CAM, both
        // numbered 0. stubData() must define them with matching types, since data.c includes this
        // header.
        h += "#define kp_apiInvalid 0xFF\n"
             "extern const kp_Byte kp_apiSynchByte;\n"
             "extern const kp_Byte kp_apiDeviceID[1];\n"
             "extern const kp_apiPrimaryConfigInfo kp_apiPrimaryConfigData[1];\n"
             "extern kp_apiReconfigInfo* kp_apiReconfigData[1];\n"
             "extern const unsigned short kp_apiCRCTable[256];\n"
             "extern kp_Byte kp_apiClockPowerByte[1];\n"
             "extern short* kp_apiClockDivisorData[1];\n"
             "extern const long kp_apiMasterClockData[1];\n"
             "extern const kp_Byte kp_apiChipFromCAM[1];\n"
             "extern void** kp_apiCAMComponentData[1];\n"
             "extern const kp_ClockDivisor* kp_apiCAMClockToChipClock[1];\n"
             "extern const kp_IOMuxPad kp_apiActiveIOMuxPad[1];\n\n";
        // Prototypes for all written functions let them call each other in whatever order the
        // library lists them. In C99 a call without one draws a warning, which -Werror makes an
        // error.
        for (const McuApiCall* c : written())
            h += c->GetDeclaration() + ";\n";
        return h;
    }

    // One chip (device identifier 0x11) and one CAM with a capacitor, a comparator, three switches and a
    // cell, at the places the host program checks.
    static std::string stubData()
    {
        // The include name is fixed, so this text goes with a header saved as library.h, as the
        // host test does.
        std::string d = "#include \"library.h\"\n";
        d += "const kp_Byte kp_apiSynchByte = 0xD5;\n"
             "const kp_Byte kp_apiDeviceID[1] = { 0x11 };\n"
             "static const kp_Byte stream0[] = { 0xD5, 0x11, 0x05, 0x2A };\n"
             "const kp_apiPrimaryConfigInfo kp_apiPrimaryConfigData[1] = { { stream0, 4 } };\n"
             "static kp_apiReconfigInfo info0;\n"
             "kp_apiReconfigInfo* kp_apiReconfigData[1] = { &info0 };\n"
             "kp_Byte kp_apiClockPowerByte[1] = { 0x00 };\n"
             "static short clocks0[7] = { 2, 2, 2, 2, 2, 2, 2 };\n"
             "short* kp_apiClockDivisorData[1] = { clocks0 };\n"
             "const long kp_apiMasterClockData[1] = { 4000000L };\n"
             "const kp_Byte kp_apiChipFromCAM[1] = { 0 };\n"
             "static const kp_ClockDivisor camClocks0[4] = { kp_ClockDivisor_Clock1, (kp_ClockDivisor) "
             "kp_apiInvalid,\n"
             "   (kp_ClockDivisor) kp_apiInvalid, (kp_ClockDivisor) kp_apiInvalid };\n"
             "const kp_ClockDivisor* kp_apiCAMClockToChipClock[1] = { camClocks0 };\n"
             "const kp_IOMuxPad kp_apiActiveIOMuxPad[1] = { (kp_IOMuxPad) 0x12 };\n";
        d += crcTable("kp_apiCRCTable");
        // The initialisers follow the struct order of byte number, then bank: cap0 is byte 12 of
        // bank 4. A component's identifier is its index in components0, from 0 for the capacitor
        // to 5 for the cell, so a reordering changes what the host program reaches. The address of
        // cap0 needs its cast because cap0 is const; the others convert to void* by themselves.
        // The swap functions are declared here because the switch entries take their addresses;
        // repeating a matching prototype is legal C.
        d += "void kp_SwapSwitchChannels_USB(short* p);\nvoid kp_SwapSwitchChannels_FB(short* p);\n"
             "static const kp_apiCapacitor cap0 = { 12, 4 };\n"
             "static kp_apiComparator comp0 = { 6, 3, (short) 0x8123 };\n"
             "static kp_apiSwitch usb0 = { 9, 5, 0x1241, kp_SwapSwitchChannels_USB };\n"
             "static kp_apiSwitch fb0 = { 20, 5, 0x0009, kp_SwapSwitchChannels_FB };\n"
             "static kp_apiSwitch noClock0 = { 11, 5, 0x1240, kp_SwapSwitchChannels_USB };\n"
             "static kp_apiIOCell cell0 = { 0x99, 29, 0x5A };\n"
             "static void* components0[6] = { (void*) &cap0, &comp0, &usb0, &fb0, &noClock0, &cell0 };\n"
             "void** kp_apiCAMComponentData[1] = { components0 };\n";
        return d;
    }

    // The library source: the failing stand-ins for calloc and realloc, then every written function.
    std::string source(const std::string& headerName = "library.h") const
    {
        // The macros follow the include on purpose: the header pulls in stdlib.h, and its
        // declarations of calloc and realloc would otherwise be renamed too. The replacements are
        // only declared, which is enough for compiling with -c; a linked build needs their
        // definitions from the host program.
        std::string s =
            "#include \"" + headerName +
            "\"\n#define calloc test_calloc\n#define realloc test_realloc\n"
            "void* test_calloc(size_t n, size_t size);\nvoid* test_realloc(void* p, size_t size);\n\n";
        for (const McuApiCall* c : written()) {
            s += c->GetDeclaration() + "\n{\n";
            for (const std::string& line : c->GetBodyLines())
                s += "   " + line + "\n";
            s += "}\n\n";
        }
        return s;
    }

    // Binary mode keeps line ends as they are. The temporary stream is destroyed at the end of the
    // statement, so the file is flushed and closed before a compiler is started on it.
    static void write(const QString& path, const std::string& text)
    {
        std::ofstream(path.toStdString(), std::ios::binary) << text;
    }

    // Runs a program to its end and returns what it printed. If it cannot start or takes longer
    // than 60 seconds, exitCode keeps its old value, so callers set it to -1 beforehand; a crash
    // reports -1 as well.
    static std::string run(const QString& program, const QStringList& args, int* exitCode = nullptr,
                           const QString& dir = QString())
    {
        QProcess p;
        if (!dir.isEmpty())
            p.setWorkingDirectory(dir);
        // Standard error is merged in, so the compiler's messages reach the text that the
        // assertions print.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(60000))
            return "did not finish";
        if (exitCode)
            *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return p.readAll().toStdString();
    }

    // Null until prepare() makes the chip, or a test assigns its own. The same holds for the CAM,
    // and generate() can run with neither.
    chip* chip0 = nullptr;
    CAMg* cam0 = nullptr;
};

// Parses the library in an object of its own, apart from the one SetUp() loaded, and compares each
// function with its row of kEntries. Nothing is generated, so the declarations still hold their
// placeholders.
TEST_F(McuLibraryTest, ShippedLibraryAsTheProgramLoadsIt)
{
    // The library compiled into the program, as the singleton reads it at first use.
    McuApi shipped;
    ASSERT_TRUE(shipped.IsValid()) << shipped.GetLoadError();
    std::vector<const McuApiCall*> calls;
    std::vector<std::string> groups;
    for (const auto& g : shipped.GetGroups()) {
        groups.push_back(g->GetName());
        for (const auto& c : g->GetCalls())
            calls.push_back(c.get());
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"Primary Configuration", "Power Management",
                                                "Reconfiguration", "Clock Functions", "CAM Functions",
                                                "Fixed-Point Math", "Internal API"}));
    // Fatal on purpose: the loop indexes both lists together and would run past the shorter one.
    ASSERT_EQ(calls.size(), std::size(kEntries));
    for (size_t i = 0; i < calls.size(); ++i) {
        const Entry& e = kEntries[i];
        const McuApiCall& c = *calls[i];
        std::string group;
        // The lookup by name must return the very object found by position. Two functions sharing
        // a name would fail here, as one lookup result cannot be both.
        ASSERT_EQ(shipped.FindCall(e.name, group), &c) << e.name;
        EXPECT_EQ(group, e.group) << e.name;
        EXPECT_EQ(c.GetParsedDeclaration(),
                  std::string(e.returns) + " ApiCall::" + e.name + "(" + e.params + ")")
            << e.name;
        std::string conditions;
        for (const auto& cond : c.GetOutputConditions()) {
            EXPECT_FALSE(cond->IsNegated()) << e.name;
            // Joined in the order the library states them, so GrowReconfigData must give
            // "AutoGrowEnabled ReconfigEnabled" and not the reverse. Kind 1 has no flag word;
            // other kinds look theirs up in kFlagWords.
            conditions += (conditions.empty() ? "" : " ") +
                          std::string(cond->GetKind() == 1 ? "RequiredByCAM" : kFlagWords[cond->GetType()]);
        }
        EXPECT_EQ(conditions, e.conditions) << e.name;
        // The property comes before the dependencies, so GetClockFrequency yields
        // "CAMInstanceFunction CoreClockAPI". A dependency type without a word here becomes "?",
        // which matches no entry and so shows up as a failure.
        std::string extras = c.GetProperties().IsCAMInstanceFunction() ? "CAMInstanceFunction" : "";
        for (const McuApiDependency& d : c.GetDependencies())
            extras += (extras.empty() ? "" : " ") + std::string(d.GetType() == 0   ? "CoreClockAPI"
                                                                : d.GetType() == 1 ? "IOMuxPadAPI"
                                                                                   : "?");
        EXPECT_EQ(extras, e.extras) << e.name;
        EXPECT_FALSE(c.GetParsedDescription().empty()) << e.name;
    }
}

namespace {

// Looks for library notation that preparation should have replaced or removed. It reports the
// first hit in the order of the list, which need not be the first in the text, and leaves the
// second argument alone when there is none.
bool holdsMarker(const std::string& text, std::string& which)
{
    for (const char* m : {"<Not Found: ", "ApiCall::", "ApiData::", "DataType::", "EnumType::", "//Api",
                          "InternalCall::", "Component::"})
        if (text.find(m) != std::string::npos) {
            which = m;
            return true;
        }
    return false;
}

std::vector<Combination> allCombinations()
{
    // Gives 48 combinations: 2 growth, 2 primary and 3 CRC settings, times 4 for the designs, as
    // design 2 appears with and without CAM calls while the other two appear once.
    std::vector<Combination> out;
    for (int grow = 0; grow < 2; ++grow)
        for (int primary = 0; primary < 2; ++primary)
            for (int design = 0; design < 3; ++design)
                for (int crc = 0; crc < 3; ++crc)
                    // Only CAM code names "RequiredByCAM" functions, and CAM code means a module.
                    for (int cam = 0; cam < (design == 2 ? 2 : 1); ++cam)
                        out.push_back({grow != 0, primary != 0, design, crc, cam != 0});
    return out;
}

} // namespace

// Checks the prepared text of each combination for leftover placeholders, then has gcc compile
// them all with warnings as errors. This catches a condition block that removes a declaration but
// leaves its use.
TEST_F(McuLibraryTest, EveryCombinationPreparesCleanlyAndCompiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList sources;
    for (const Combination& k : allCombinations()) {
        prepare(k);
        // Designs 1 and 2 both need reconfiguration: clock code brings it in by itself, without a
        // CAM module.
        EXPECT_EQ(IsReconfigEnabled(), k.design != 0) << k.Name();
        EXPECT_EQ(IsClockFunctionsEnabled(), k.design == 1) << k.Name();
        for (const McuApiCall* c : written()) {
            std::string which;
            std::string all = c->GetDeclaration() + "\n" + c->GetDescription() + "\n";
            for (const std::string& l : c->GetBodyLines())
                all += l + "\n";
            EXPECT_FALSE(holdsMarker(all, which)) << k.Name() << " " << c->GetName() << " holds " << which;
        }
        // Each combination has its own header, because the struct fields and the prototypes change
        // with the options.
        const std::string h = "library_" + k.Name() + ".h";
        write(dir.path() + "/" + QString::fromStdString(h), header());
        const QString c = dir.path() + "/library_" + QString::fromStdString(k.Name()) + ".c";
        write(c, source(h));
        sources << c;
    }
    int rc = -1;
    // One compiler call handles all the sources. With -c and several inputs the object files go to
    // the working directory, hence the run inside the temporary folder; the quoted includes are
    // found beside each source.
    const std::string out =
        run("gcc", QStringList{"-Wall", "-Werror", "-std=c99", "-c"} + sources, &rc, dir.path());
    EXPECT_EQ(rc, 0) << out;
}

TEST_F(McuLibraryTest, SwitchesAndConditions)
{
    // Starts with everything off, so that each switch below can be seen to turn on by itself.
    prepare({false, false, 0, 0, false});
    EXPECT_FALSE(IsAutoGrowEnabled());
    EXPECT_FALSE(IsPrimaryConfigEnabled());
    EXPECT_FALSE(IsReconfigEnabled());
    EXPECT_FALSE(IsCrc16Enabled());
    EXPECT_FALSE(IsFastCrc16Enabled());
    EXPECT_FALSE(IsClockFunctionsEnabled());
    // Read afresh: no generation in between.
    options().SetReconfigSettings(chip0, true, 64, 32);
    EXPECT_TRUE(IsAutoGrowEnabled());
    options().SetPrimaryConfigOn(chip0, true);
    EXPECT_TRUE(IsPrimaryConfigEnabled());
    options().SetClocksOn(chip0, true);
    EXPECT_TRUE(IsClockFunctionsEnabled());
    // Reconfiguration was never asked for directly; it follows from the clock code on a chip that
    // supports it.
    EXPECT_TRUE(IsReconfigEnabled());
    // Clock code on a chip that cannot be reconfigured enables nothing.
    chip* old = newChip(1, "Old", 65);
    // The first chip's clock code goes off so that the other chip is the only one that could
    // enable anything. The rebuild then brings the new chip into the generation's lists.
    options().SetClocksOn(chip0, false);
    options().SetClocksOn(old, true);
    code().Rebuild();
    EXPECT_FALSE(IsClockFunctionsEnabled());
    EXPECT_FALSE(IsReconfigEnabled());

    // "!CRC16Enabled" and "FastCRC16Enabled" against the three modes; "!" before an unknown word.
    const struct
    {
        // Words are matched exactly, so a trailing blank makes "CRC16Enabled " unknown. An unknown
        // word is false and "!" makes it true. A doubled "!" does not cancel out: the row expects
        // the same results as a single one.
        const char* word;
        bool mode0, mode1, mode2;
    } flags[] = {
        {"CRC16Enabled", false, true, true},      {"!CRC16Enabled", true, false, false},
        {"FastCRC16Enabled", false, true, false}, {"!FastCRC16Enabled", true, false, true},
        {"!Unknown", true, true, true},           {"Unknown", false, false, false},
        {"!!CRC16Enabled", true, false, false},   {"CRC16Enabled ", false, false, false},
    };
    McuApiCall owner;
    for (const auto& f : flags) {
        McuApiOutputCondition c(&owner);
        // Parsed once and evaluated under three modes, which shows that the result follows the
        // current option and is not fixed at parsing.
        c.Parse(f.word);
        const bool expected[] = {f.mode0, f.mode1, f.mode2};
        for (int mode = 0; mode < 3; ++mode) {
            options().SetCrc16Mode(mode);
            EXPECT_EQ(c.Evaluate(), expected[mode]) << f.word << " mode " << mode;
        }
    }
}

TEST_F(McuLibraryTest, OutputConditionsAndBlocks)
{
    // Two conditions: GrowReconfigData needs growth and reconfiguration.
    const McuApiCall& grow = *api().FindCall("GrowReconfigData");
    // Both conditions must hold: growth without reconfiguration and reconfiguration without growth
    // each leave the function out. The reference stays usable through these calls because
    // prepare() marks the library anew without loading it again.
    prepare({true, false, 0, 0, false});
    EXPECT_FALSE(grow.IsOutput());
    prepare({false, false, 1, 0, false});
    EXPECT_FALSE(grow.IsOutput());
    prepare({true, false, 1, 0, false});
    EXPECT_TRUE(grow.IsOutput());
    // CRC16 needs reconfiguration too, since its one caller does.
    const McuApiCall& crc = *api().FindCall("CalculateCRC16");
    prepare({false, false, 0, 1, false});
    EXPECT_FALSE(crc.IsOutput());
    prepare({false, false, 1, 1, false});
    EXPECT_TRUE(crc.IsOutput());

    // Nested blocks: an outer block that does not hold takes its inner ones with it.
    McuApi nested("//BEGINGROUP <G>\n//BEGINFUNCTION\n/* d */\nvoid F(void)\n{\n"
                  "a;\n//ApiBeginCondition[CRC16Enabled]\nb;\n//ApiBeginCondition[FastCRC16Enabled]\nc;\n"
                  "//ApiEndCondition\nd;\n//ApiBeginCondition[!FastCRC16Enabled]\ne;\n//ApiEndCondition\n"
                  "//ApiEndCondition\nf;\n}\n//ENDFUNCTION\n//ENDGROUP\n",
                  "nested.c");
    ASSERT_TRUE(nested.IsValid()) << nested.GetLoadError();
    McuApiCall& f = *nested.GetGroups()[0]->GetCalls()[0];
    const struct
    {
        int mode;
        const char* body;
    } cases[] = {{0, "a;\nf;\n"}, {1, "a;\nb;\nc;\nd;\nf;\n"}, {2, "a;\nb;\nd;\ne;\nf;\n"}};
    // Mode 0 drops e although its own condition !FastCRC16Enabled holds, since the enclosing
    // CRC16Enabled block fails. Mode 1 keeps b, c and d; mode 2 keeps b, d and e.
    for (const auto& c : cases) {
        options().SetCrc16Mode(c.mode);
        // The filter edits the string it is given, so each mode starts from a fresh copy of the
        // parsed body.
        std::string body = f.GetParsedBody();
        f.FilterConditionBlocks(body);
        EXPECT_EQ(body, c.body) << c.mode;
    }
}

// Checks that marking one function also brings in the functions it names, directly or through
// others, and nothing unrelated.
TEST_F(McuLibraryTest, CallsBringInWhatTheyName)
{
    // Nothing of CAM code: no "RequiredByCAM" function is written.
    prepare({false, false, 1, 0, false});
    for (const McuApiCall* c : written())
        for (const auto& cond : c->GetOutputConditions())
            EXPECT_NE(cond->GetKind(), McuApiOutputCondition::RequiredByCAM) << c->GetName();
    // Group 4 is "CAM Functions", counted from 0 in library order; a group inserted before it
    // shifts this index. Dependency 0 below is the one named CoreClockAPI.
    EXPECT_FALSE(api().GetGroups()[4]->HasOutput());
    EXPECT_FALSE(Singleton<McuApiDependencyManager>::Instance()->IsRequired(0));

    const struct
    {
        // The marked function and what must come with it. ChooseCapRatio needs AdjustCap, while
        // the fixed-point form pulls in a chain of conversion and arithmetic functions.
        const char* called;
        std::vector<const char*> brought;
        bool coreClock;
    } cases[] = {
        {"ChooseCapRatio", {"ChooseCapRatio", "AdjustCap"}, false},
        {"FixedChooseCapRatio",
         {"FixedChooseCapRatio", "FixedAdjustCap", "FloatToFixed", "IntToFixed", "FixedDivide", "FixedAbs",
          "FixedToInt"},
         false},
        {"GetClockFrequency", {"GetClockFrequency"}, true},
    };
    for (const auto& c : cases) {
        // What CAM code names, as MarkApiCalls marks it.
        code().Rebuild();
        // The marks and the required dependencies are both cleared for each case; otherwise
        // coreClock could be true because of an earlier one.
        api().ClearUsed();
        Singleton<McuApiDependencyManager>::Instance()->Reset();
        api().MarkUsed(c.called);
        api().PrepareOutput();
        for (const char* name : c.brought)
            EXPECT_TRUE(api().FindCall(name)->IsOutput()) << c.called << " " << name;
        // The control: none of the three cases needs FixedMultiply, so its presence would mean
        // that whole groups are taken instead of the functions named.
        EXPECT_FALSE(api().FindCall("FixedMultiply")->IsOutput()) << c.called;
        EXPECT_EQ(Singleton<McuApiDependencyManager>::Instance()->IsRequired(0), c.coreClock) << c.called;
    }
    // A function's own name does not mark it; a name in a description does.
    prepare({false, false, 1, 0, false});
    EXPECT_TRUE(api().IsUsed("ShutdownReconfigData")); // named in InitializeReconfigData's description
    EXPECT_FALSE(api().IsUsed("GetPrimaryConfigData"));
    // The expanded form, with DataType:: and ApiCall:: replaced by the kp_ prefix; the
    // shipped-library test compares the unexpanded one.
    EXPECT_EQ(api().FindCall("GetMasterClock")->GetDeclaration(),
              "kp_Frequency kp_GetMasterClock(kp_Chip chip)");
}

// Links the generated functions with the stub tables and a C host program, then runs the result.
// This tests behaviour, where the compile test covers only form.
TEST_F(McuLibraryTest, TheLibraryRunsOnTheHost)
{
    const std::string host = std::string(VEMO_FIXTURES_DIR) + "/mcucode/library_host.c";
    const struct
    {
        // The three CRC modes, two with automatic growth and one with a buffer that cannot grow.
        int crc;
        bool grow;
    } runs[] = {{0, true}, {1, true}, {2, false}};
    for (const auto& r : runs) {
        // Clock design and CAM calls are combined here, which allCombinations() leaves out, so
        // that one build holds the clock functions and the CAM functions together.
        prepare({r.grow, true, 1, r.crc, true});
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        write(dir.path() + "/library.h", header());
        write(dir.path() + "/library.c", source());
        write(dir.path() + "/data.c", stubData());
        // The macros tell the host program which functions exist in this build. They must agree
        // with the prepare() call above, or the host would refer to functions that were not
        // written.
        QStringList args{"-Wall",    "-Werror",       "-std=c99",       "-I",
                         dir.path(), "-DWITH_CLOCKS", "-DWITH_PRIMARY", "-DWITH_CAM"};
        if (r.grow)
            args << "-DWITH_GROW";
        if (r.crc)
            args << "-DWITH_CRC";
        // The math library comes after the sources, since a linker may resolve symbols from a
        // library just for the inputs before it.
        args << dir.path() + "/library.c" << dir.path() + "/data.c" << QString::fromStdString(host) << "-lm"
             << "-o" << dir.path() + "/host";
        int rc = -1;
        const std::string built = run("gcc", args, &rc);
        ASSERT_EQ(rc, 0) << built;
        const std::string out = run(dir.path() + "/host", {}, &rc);
        EXPECT_EQ(rc, 0) << "CRC16 mode " << r.crc << "\n" << out;
        // Looked for besides the exit code, which a timeout in run() would leave at 0 from the
        // successful build.
        EXPECT_NE(out.find("DONE 0"), std::string::npos) << out;
        if (!r.crc)
            continue;
        // Each block's CRC against Python's.
        const size_t at = out.find("STREAM ");
        // "STREAM " is seven characters long, so the bytes start at at + 7 and their length is the
        // distance to the line end less 7.
        ASSERT_NE(at, std::string::npos) << out;
        const std::string stream = out.substr(at + 7, out.find('\n', at) - at - 7);
        // One "ok" is expected for each of the two blocks in the stream. An implementation outside
        // the library gives the reference, so both CRC modes are held to the same values.
        const std::string checked = pythonBlockCrcs(stream);
        EXPECT_EQ(checked, "ok ok\n") << "CRC16 mode " << r.crc << ": " << stream;
    }
}

namespace {

// The fixture gain CAM with Limit in two function sets.
class McuCamFilesTest : public McuLibraryTest
{
protected:
    // Edits the CAM's C code in the constructor, which GoogleTest runs before SetUp(). The
    // searched text must be present: replace() throws when find() returns npos, so a changed
    // fixture is noticed at once.
    McuCamFilesTest()
    {
        const std::string from = "FUNCTIONSET: Gain\nSetGain\n";
        myCCode.replace(myCCode.find(from), from.size(), "FUNCTIONSET: Gain\nSetGain Limit\n");
    }

    // Takes file names without extension and returns both texts joined, as well as each one apart.
    // It writes what the last generate() collected, so that has to run first.
    std::string camFiles(const std::string& h, const std::string& c, std::string& header, std::string& source)
    {
        McuModFileMaker maker(code());
        maker.MakeFiles(h, c, "ApiCode");
        maker.GetText(header, source);
        return header + source;
    }
};

} // namespace

TEST_F(McuCamFilesTest, NoProgrammability)
{
    // A fixed time and fixed strings keep the banner comment the same on each run. The empty
    // source set after the files are made ends this, so that later tests do not inherit it.
    SetMcuFileHeaderSource(
        {[] { return std::time_t(0); }, [] { return std::string("v"); }, [] { return std::string("t"); }});
    // No chip has been made at this point, so there are no modules and both files should hold just
    // their frame and the note.
    generate(false);
    std::string h, c;
    camFiles("Api", "Impl", h, c);
    SetMcuFileHeaderSource({});
    // The guard is the file name in capitals with _H added, so "Api" gives API_H. Only the start
    // and the end are compared in full, which leaves the banner between them free to change.
    const std::string hStart = "#ifndef API_H\n#define API_H\n\n#include \"ApiCode.h\"\n\n/*";
    EXPECT_EQ(h.substr(0, hStart.size()), hStart);
    EXPECT_NE(h.find("File:      Api.h"), std::string::npos);
    const std::string hEnd =
        "*/\n\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n/* No C Code Programmability. */\n\n"
        "#ifdef __cplusplus\n}\n#endif\n\n#endif /* API_H */\n";
    EXPECT_EQ(h.substr(h.size() - hEnd.size()), hEnd);
    const std::string cStart = "#include \"Api.h\"\n\n/*";
    EXPECT_EQ(c.substr(0, cStart.size()), cStart);
    EXPECT_NE(c.find("File:      Impl.c"), std::string::npos);
    const std::string cEnd = "*/\n\n/* No C Code Programmability. */\n\n";
    EXPECT_EQ(c.substr(c.size() - cEnd.size()), cEnd);
}

TEST_F(McuCamFilesTest, TheCamFilesCompileWithARepeatedAndARequiredFunction)
{
    // Assigned directly because this test never calls prepare(); it needs two CAMs of one type and
    // its own selection of functions.
    chip0 = newChip(0, "Main", 5);
    cam0 = gain(chip0, "A", 30);
    CAMg* b = gain(chip0, "B*/", 70);
    ASSERT_TRUE(cam0 && b);
    // Reset is left unselected in both CAMs, so it can reach the files only as a function that
    // another one requires.
    deselect(cam0, "Tools", "Reset");
    deselect(b, "Tools", "Reset");
    generate(false);
    // The file maker writes text built beforehand, so each function's output is built for its CAM
    // type before camFiles() is called.
    for (McuFileFunction* f : code().GetFunctions())
        f->GetFunction()->BuildOutputText(*f->GetType());
    std::string h, c;
    camFiles("CAMCode", "CAMCode", h, c);
    // Limit is written in full under Gain, repeated under Tools; Reset is required.
    EXPECT_NE(c.find("   NOTE:  This is inside a comment.  The actual implementation\n"), std::string::npos);
    EXPECT_NE(h.find("*|\n"), std::string::npos);
    EXPECT_NE(h.find("Required Functions For GainInv.cam"), std::string::npos);
    EXPECT_NE(h.find("GainInv.cam"), std::string::npos);
    EXPECT_EQ(h.find("B*/"), std::string::npos);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Written as ApiCode.h, the name the CAM header includes. The component identifiers of each
    // type are added because the CAM functions name them and header() does not supply them.
    std::string api = header();
    for (McuFileType* t : code().GetTypes())
        api += t->GetComponentIdText();
    write(dir.path() + "/ApiCode.h", api);
    write(dir.path() + "/CAMCode.h", h);
    write(dir.path() + "/CAMCode.c", c);
    int rc = -1;
    // Compiled with -c and not linked, so the prototypes in ApiCode.h are enough and no library
    // source is needed.
    const std::string out = run(
        "gcc", {"-Wall", "-Werror", "-std=c99", "-c", dir.path() + "/CAMCode.c", "-o", dir.path() + "/c.o"},
        &rc);
    EXPECT_EQ(rc, 0) << out << "\n" << c;
}
