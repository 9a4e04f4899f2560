/*
 * Checks how the text of a CAM function is turned into C and how it is scanned for what it uses.
 * SetUp loads a small library, parses three CAM functions into the function bank under one key and
 * registers the names, which come out with the prefix kp_. The tests then resolve single lines,
 * build a whole output text, or collect API calls, dependencies and components. Library, bank and
 * name tables are shared objects, so TearDown empties the bank and loads the usual library again.
 */
#include "McuTestSupport.h"

#include "cam/McuProgrammable.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"
#include "mcucode/McuApi.h"
#include "mcucode/McuApiTypes.h"
#include "mcucode/McuCode.h"
#include "mcucode/McuFileCode.h"
#include "mcucode/McuFunction.h"
#include "mcucode/McuFunctionBank.h"

using namespace mcutest;

namespace {

// A library of our own for the resolvers: SetCapValue and A, B on the CAM instance, Core needing the
// core clock, Plain without either.
const std::string kFunctionsLibrary =
    "//BEGINGROUP <CAM Functions>\n"
    "//BEGINFUNCTION\n//ApiProperty[CAMInstanceFunction]\n/* d */\n"
    "void SetCapValue(DataType::CAM nCAM, DataType::Component c, DataType::Byte v)\n{\n}\n"
    "//ENDFUNCTION\n"
    "//BEGINFUNCTION\n//ApiProperty[CAMInstanceFunction]\n/* d */\nint A(int x)\n{\n}\n"
    "//ENDFUNCTION\n"
    "//BEGINFUNCTION\n//ApiProperty[CAMInstanceFunction]\n/* d */\nint B(int x)\n{\n}\n"
    "//ENDFUNCTION\n"
    "//BEGINFUNCTION\n//ApiDependency[CoreClockAPI]\n/* d */\nint Core(int x)\n{\n}\n"
    "//ENDFUNCTION\n"
    "//BEGINFUNCTION\n/* d */\nint Plain(int x)\n{\n}\n//ENDFUNCTION\n"
    "//ENDGROUP\n";

// The functions are stored under this key and fn looks them up by it.
const std::string kCamKey = "Lib_Gain";

// Limit returns a value, Reset has no parameters and SetGain has one. The resolver cases bring
// their own text, so the bodies here matter little.
const std::string kFunctions =
    "CCODE:\n"
    "FUNCTIONS:\n"
    "FUNCTION: Limit(DataType::Byte v) : DataType::Byte\nBODY:\n  return v;\nENDBODY:\n"
    "ENDFUNCTION:\n"
    "FUNCTION: Reset() : void\nBODY:\n  return;\nENDBODY:\nENDFUNCTION:\n"
    "FUNCTION: SetGain(DataType::Byte value) : void\nBODY:\n  x;\nENDBODY:\nENDFUNCTION:\n"
    "ENDFUNCTIONS:\n"
    "ENDCCODE:\n";

class McuFunctionTextTest : public McuFixture
{
protected:
    void SetUp() override
    {
        McuFixture::SetUp();
        api().Load(kFunctionsLibrary, "fixture.c");
        // A library that did not load would make the later tests fail for no visible reason, so
        // its error is shown here.
        ASSERT_TRUE(api().IsValid()) << api().GetLoadError();
        bank().RemoveAll();
        // The key is set before AddCamFunctions, which takes no key itself.
        bank().SetCurrentCam(kCamKey);
        cStdioFileArray reader;
        reader.LoadFromStringArray("test.cam", std::vector<std::string>{kFunctions}, 1, 2);
        std::string line;
        // Takes the CCODE: line off the reader, so Parse starts with the line after it.
        ASSERT_GT(reader.ReadNextLine(line), 0);
        ip_parse parser(KeywordTable, " \t");
        McuProgrammable program;
        ASSERT_TRUE(program.Parse(reader, parser)) << program.GetErrorText();
        bank().AddCamFunctions(program);
        for (const char* n : {"Limit", "Reset", "SetGain"})
            names().RegisterName(n, 0);
        for (const auto& g : api().GetGroups())
            g->RegisterApiCallNames();
        Singleton<McuApiDataTypes>::Instance()->RegisterNames();
        // Without the registered types and enumerations, DataType::Byte and ControlByte::Read
        // would have no C names to resolve to.
        Singleton<McuApiEnumerations>::Instance()->RegisterNames();
    }
    void TearDown() override
    {
        bank().RemoveAll();
        std::string text;
        McuApi::LoadLibraryText(text);
        api().Load(text, McuApi::LibraryFileName);
        McuFixture::TearDown();
    }
    static McuApi& api() { return *Singleton<McuApi>::Instance(); }
    static McuFunctionBank& bank() { return *Singleton<McuFunctionBank>::Instance(); }
    // The result of the lookup is dereferenced unchecked, so name must be one of the functions
    // added in SetUp.
    McuFunction& fn(const std::string& name) { return *bank().Lookup(kCamKey, name); }
};

} // namespace

TEST_F(McuFunctionTextTest, ResolvedTexts)
{
    McuFileType type("Lib\\Gain");
    const struct
    {
        // Calls to CAM instance functions and to the CAM's own functions get nCAM as first
        // argument, also when nested; with an empty argument list no comma follows. Plain and Core
        // are not CAM instance functions and get none. Unknown calls stay as written, while a
        // component the type does not know is marked in the text.
        std::string in, out;
        bool coreClock;
    } cases[] = {
        {"ApiCall::SetCapValue(Component::C1, InternalCall::Limit(v));",
         "kp_SetCapValue(nCAM, <Not Found: C1>, kp_Limit(nCAM, v));", false},
        {"ApiCall::A(ApiCall::B(x))", "kp_A(nCAM, kp_B(nCAM, x))", false},
        {"ApiCall::NoSuchCall(x)", "ApiCall::NoSuchCall(x)", false},
        {"InternalCall::Reset()", "kp_Reset(nCAM)", false},
        {"InternalCall::Nothing(x)", "InternalCall::Nothing(x)", false},
        {"ApiCall::A (x)", "kp_A nCAM, (x)", false},
        {"ApiCall::Plain(x)", "kp_Plain(x)", false},
        {"ApiCall::Core(x)", "kp_Core(x)", true},
        {"DataType::Byte b = ControlByte::Read;", "kp_Byte b = kp_ControlByte_Read;", false},
    };
    for (const auto& c : cases) {
        McuFunction& f = fn("SetGain");
        // A new function for each case, because the use of the core clock is kept in the function:
        // the mark set by Core would otherwise show in the DataType case after it.
        McuFunction fresh(f.GetMethod(), "", "", kCamKey);
        // ResolveText changes the string in place, so it works on a copy of the input.
        std::string text = c.in;
        fresh.ResolveText(text, type);
        EXPECT_EQ(text, c.out) << c.in;
        EXPECT_EQ(fresh.UsesCoreClock(), c.coreClock) << c.in;
    }
}

TEST_F(McuFunctionTextTest, OutputTextsWithComponentsAndPrototypes)
{
    McuFileType type("Lib\\Gain");
    McuMethod method("Scale(DataType::Byte g, DataType::Fixed f) : DataType::Fixed");
    ASSERT_TRUE(method.IsValid());
    McuFunction f(method, "Scales Component::C1 by ApiCall::Plain.",
                  "\tApiCall::SetCapValue(Component::C1, g);\n", kCamKey);
    // The order counts: components are collected, the function is entered in the type, the type
    // registers its names, and then the text is built. Without the registration C1 would come out
    // as not found.
    f.CollectComponents();
    // The type knows C1 only once its written functions are registered: here through a function entry.
    McuFileFunction entry(&f);
    McuVariable set("Scaling", nullptr);
    type.AddFunctionInSet(&entry, set);
    type.RegisterNames();
    f.BuildOutputText(type);
    // The return type moves from behind the colon to the front, and nCAM goes before the
    // function's own parameters.
    EXPECT_EQ(f.GetOutputPrototype(), "kp_Fixed kp_Scale(kp_CAM nCAM, kp_Byte g, kp_Fixed f)");
    // In a description a call is just its name, so no nCAM is put in.
    EXPECT_EQ(f.GetOutputDescription(), "Scales kp_Lib_Gain_C1 by kp_Plain.");
    // The leading tab is gone, and the newline at the end gives no empty last line.
    EXPECT_EQ(f.GetOutputLines(), (std::vector<std::string>{"kp_SetCapValue(nCAM, kp_Lib_Gain_C1, g);"}));
    // No parameters: only nCAM.
    fn("Reset").BuildOutputText(type);
    EXPECT_EQ(fn("Reset").GetOutputPrototype(), "void kp_Reset(kp_CAM nCAM)");
}

TEST_F(McuFunctionTextTest, Scans)
{
    McuMethod method("Scan() : void");
    McuFunction f(
        method, "",
        "ApiCall::NoSuchCall(x); ApiCall::A (y); InternalCall::Limit(1); InternalCall::Limit(2);\n"
        "InternalCall::Reset(); InternalCall::Elsewhere(); Component::C1 Component::(x) Component::Cin\n"
        "Component::C1 ApiCall::Tail",
        kCamKey);
    // The set of used calls belongs to the shared API object, so calls marked earlier must go
    // first.
    api().ClearUsed();
    f.MarkApiCalls();
    // Names are recorded as written, known or not. A name runs up to the parenthesis, hence "A "
    // with its blank, or to the end of the text, as with Tail.
    EXPECT_EQ(api().GetUsed(), (std::set<std::string>{"NoSuchCall", "A ", "Tail"}));
    f.CollectDependencies();
    // Limit is called twice but counted once, and Elsewhere is not in the bank. The order is that
    // of the first call.
    ASSERT_EQ(f.GetDependencyCount(), 2);
    EXPECT_EQ(f.GetDependency(0), &fn("Limit"));
    EXPECT_EQ(f.GetDependency(1), &fn("Reset"));
    f.CollectComponents();
    // "Component::(" gives an empty name, which is kept; C1 appears twice in the text and once in
    // the set.
    EXPECT_EQ(f.GetComponents(), (std::set<std::string>{"", "C1", "Cin"}));

    // The same names under another CAM key are not this type's.
    McuFunction other(method, "", "InternalCall::Limit(1);", "Other_Key");
    other.CollectDependencies();
    EXPECT_EQ(other.GetDependencyCount(), 0);
}
