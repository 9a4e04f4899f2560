// The function list: prototype pieces by display options, fitting a prototype to its width, wrapping
// descriptions, and the layout of sets and entries.
#include "McuBrowserFixture.h"
#include "McuDisplayTestSupport.h"

#include "mcucode/McuFunction.h"
#include "mcucode/McuMethod.h"
#include "statedriven/ui/McuMethodBox.h"
#include "statedriven/ui/McuMethodTokens.h"

#include <QFontMetrics>

using browsertest::BrowserFixture;

namespace {

using mcudisplaytest::display;

// A prototype that fails to parse is reported with its text but does not stop the test, so the
// function is then built from whatever Parse left in the method.
std::unique_ptr<McuFunction> makeFunction(const std::string& prototype, const std::string& description = "")
{
    McuMethod method;
    EXPECT_EQ(method.Parse(prototype), 0) << prototype;
    return std::make_unique<McuFunction>(method, description, "", "Lib_X");
}

// Flattens a token list into one string so that whole lists compare with a single EXPECT_EQ and a
// mismatch prints readably. The token {0, 1, "ab"} becomes "0:000001:ab|": font index, colour as
// six hex digits, text.
std::string show(const McuTokenList& tokens)
{
    std::string out;
    for (const McuMethodToken& t : tokens)
        out += vemo::strFormat("%d:%06X:%s|", t.font, unsigned(t.color), t.text.c_str());
    return out;
}

// The display options are shared between tests, and the tests here change them in place. They are
// reset before a test as well as after it, so a run does not depend on what came before.
class McuTokensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display().SetDefaults();
        display().SetScheme(0, false);
    }
    void TearDown() override { display().SetDefaults(); }
};

} // namespace

TEST_F(McuTokensTest, BuildTokensByOptions)
{
    // Colour 6 is the plain text colour and colour 7 the one for types. Were they equal, the cases
    // with and without highlighting would expect the same tokens and prove nothing.
    const COLORREF c6 = display().GetColor(6);
    const COLORREF c7 = display().GetColor(7);
    ASSERT_NE(c6, c7);
    auto tok = [](int f, COLORREF c, const char* t) { return McuMethodToken{f, c, t}; };
    // Each case gives a prototype, three option values and the exact tokens. The return type moves
    // to the front: "SetGain(DataType::Byte value, int n) : void" reads "void SetGain ( Byte
    // value, int n )". Font 1 marks the name with its opening parenthesis and the closing one.
    // Without arguments the parameter names go but their types stay, and a parameter without a
    // name shows its type either way.
    struct Case
    {
        const char* what;
        const char* prototype;
        bool highlight, bold, arguments;
        McuTokenList expected;
    } cases[] = {
        {"all on",
         "SetGain(DataType::Byte value, int n) : void",
         true,
         true,
         true,
         {tok(0, c7, "void "), tok(1, c6, "SetGain ( "), tok(0, c7, "Byte"), tok(0, c6, " value"),
          tok(0, c6, ", "), tok(0, c7, "int"), tok(0, c6, " n"), tok(1, c6, " )")}},
        {"no highlight",
         "SetGain(DataType::Byte value) : void",
         false,
         true,
         true,
         {tok(0, c6, "void "), tok(1, c6, "SetGain ( "), tok(0, c6, "Byte"), tok(0, c6, " value"),
          tok(1, c6, " )")}},
        {"no bold face",
         "Reset() : DataType::Byte",
         true,
         false,
         true,
         {tok(0, c7, "Byte "), tok(0, c6, "Reset ( "), tok(0, c6, " )")}},
        {"no arguments, a nameless parameter",
         "Mix(DataType::Byte a, short, EnumType::Mode m) : void",
         true,
         true,
         false,
         {tok(0, c7, "void "), tok(1, c6, "Mix ( "), tok(0, c7, "Byte"), tok(0, c6, ", "),
          tok(0, c7, "short"), tok(0, c6, ", "), tok(0, c7, "Mode"), tok(1, c6, " )")}},
        {"nameless parameter shows its type",
         "Mix(short) : void",
         true,
         true,
         true,
         {tok(0, c7, "void "), tok(1, c6, "Mix ( "), tok(0, c7, "short"), tok(1, c6, " )")}},
        {"prefix inside a word",
         "Set(myDataType::Byte x) : ApiData::Word",
         true,
         true,
         true,
         {tok(0, c7, "Word "), tok(1, c6, "Set ( "), tok(0, c7, "myByte"), tok(0, c6, " x"),
          tok(1, c6, " )")}},
    };
    // The options must be set before BuildTokens runs, because it takes nothing but the function
    // and reads them from the shared display object.
    for (const Case& c : cases) {
        display().HighlightParams = c.highlight;
        display().ShowBoldFace = c.bold;
        display().ShowArguments = c.arguments;
        auto f = makeFunction(c.prototype);
        EXPECT_EQ(show(mcutokens::BuildTokens(*f)), show(c.expected)) << c.what;
    }
}

TEST_F(McuTokensTest, NamespacePrefixesInOrder)
{
    // The exact list is pinned, order included, so adding or moving a prefix has to be done here
    // too.
    EXPECT_EQ(McuNamespacePrefixes::Get(),
              (std::vector<std::string>{
                  "DataType::", "EnumType::", "ApiData::", "ApiCall::", "InternalCall::", "Component::"}));
    // StripFrom edits the string in place. The text holds several different prefixes and one
    // doubled, "DataType::DataType::Byte", which must shrink to "Byte" and not to
    // "DataType::Byte".
    std::string text = "ApiCall::Go(Component::Cin, DataType::DataType::Byte) InternalCall::X";
    McuNamespacePrefixes::StripFrom(text);
    EXPECT_EQ(text, "Go(Cin, Byte) X");
}

TEST_F(McuTokensTest, TrimAndFitToWidth)
{
    // A token's font number is the index into this array: 0 is the display's font 3 and 1 its font
    // 4.
    const QFont fonts[2] = {McuQFont(display().GetFont(3)), McuQFont(display().GetFont(4))};
    const COLORREF c6 = display().GetColor(6);
    McuTokenList t = {{0, 1, "ab"}, {1, 2, "cde"}};
    // Trimming counts characters from the end across tokens. Of "ab" and "cde", four characters
    // take the whole second token, which is dropped, and the "b" of the first.
    mcutokens::TrimTokens(t, 4);
    EXPECT_EQ(show(t), "0:000001:a|");
    // One character is left and five are asked for: the list becomes empty and the excess is
    // ignored.
    mcutokens::TrimTokens(t, 5);
    EXPECT_TRUE(t.empty());

    auto f = makeFunction("SetGainOfTheStage(DataType::Byte value, DataType::Byte other) : void");
    const McuTokenList full = mcutokens::BuildTokens(*f);
    // The exact width of the full text is the boundary case: it still counts as fitting, so
    // nothing is cut and no ending is added.
    const int fullWidth = mcutokens::MeasureTokens(full, fonts).width();
    McuTokenList same = full;
    mcutokens::FitToWidth(same, fullWidth, fonts);
    EXPECT_EQ(show(same), show(full));

    McuTokenList narrow = full;
    mcutokens::FitToWidth(narrow, fullWidth / 2, fonts);
    ASSERT_FALSE(narrow.empty());
    // A cut list ends in a token of its own, in font 1 and the plain colour.
    EXPECT_EQ(show({narrow.back()}), show({McuMethodToken{1, c6, " . . ."}}));
    // The cut text (without its ending) fits, less six characters.
    McuTokenList cut(narrow.begin(), narrow.end() - 1);
    EXPECT_LE(mcutokens::MeasureTokens(cut, fonts).width(), fullWidth / 2);
    // An upper limit alone would also pass if far too much were cut, so a larger width must leave
    // a longer text.
    McuTokenList wider = full;
    mcutokens::FitToWidth(wider, fullWidth * 3 / 4, fonts);
    EXPECT_GT(mcutokens::MeasureTokens(wider, fonts).width(),
              mcutokens::MeasureTokens(narrow, fonts).width());
}

TEST_F(McuTokensTest, WrapDescription)
{
    // The wrapping is given the same metrics that the expected widths are measured with, so the
    // "fits" and "wraps" cases hold whatever the font's real size is.
    const QFontMetrics fm(McuQFont(display().GetFont(3)));
    auto width = [&](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); };
    const std::string longWord(60, 'x');
    struct Case
    {
        const char* what;
        std::string description;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", 100, {"/* */"}},
        {"fits", "Sets the gain.", width("/* Sets the gain. */"), {"/* Sets the gain. */"}},
        {"wraps", "Sets the gain.", width("/* Sets the */"), {"/* Sets the ", "    gain. */"}},
        {"long first word", longWord + " end", 50, {"/* " + longWord + " ", "    end */"}},
        {"long later word", "a " + longWord + " b", 80, {"/* a ", "    " + longWord + " ", "    b */"}},
        {"prefixes stripped",
         "Uses Component::Cin\tand\nDataType::Byte.",
         1000,
         {"/* Uses Cin and Byte. */"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mcutokens::WrapDescription(c.description, fm, c.width), c.lines) << c.what;
}

namespace {

class McuFunctionListTest : public BrowserFixture
{
protected:
    // Builds a function list for one CAM outside the tree. The size is set before the list is
    // filled, so the entries have a real width to be laid out in.
    McuCodeView* listOf(CAMg* cam)
    {
        auto* view = new McuCodeView(host.get());
        view->setGeometry(260, 10, 430, 440);
        view->OnInitialUpdate();
        McuInstanceItem::FillCodeView(*view, cam);
        view->show();
        return view;
    }
};

} // namespace

TEST_F(McuFunctionListTest, DescriptionsPushEntriesDownAndEmptySetsKeepTheirFrame)
{
    buildDesign();
    host->show();
    display().SetScheme(0, false);
    McuCodeView* view = listOf(a1);
    ASSERT_EQ(view->GetVariables().size(), 2u);
    McuVariableWnd* gain = view->GetVariables()[0];
    McuVariableWnd* tools = view->GetVariables()[1];
    McuFunctionWnd* setGain = gain->GetEntries().front();
    EXPECT_EQ(setGain->GetDescriptionLines(),
              (std::vector<std::string>{"/* Sets the gain of the stage. */"}));
    // The description takes one line, so the check box starts one line height below the top of its
    // entry.
    EXPECT_EQ(setGain->GetCheckBox()->y(), setGain->GetLineHeight());
    EXPECT_EQ(setGain->y(), gain->GetTitleHeight() + 4);
    EXPECT_EQ(tools->y(), gain->y() + gain->height() + 5);
    // Functions in byte order: Limit before Reset, whatever order the set names them in.
    EXPECT_EQ(tools->GetEntries()[0]->GetFunction()->GetName(), "Limit");
    // Kept to show later that switching descriptions off and on again brings back exactly this
    // position, with no offset piling up.
    const int withDescription = tools->y();

    // The flag is a plain field, so changing it tells nobody. NotifyObservers is what makes the
    // open list lay itself out again.
    display().ShowDescription = false;
    display().NotifyObservers();
    EXPECT_TRUE(setGain->GetDescriptionLines().empty());
    EXPECT_EQ(setGain->GetCheckBox()->y(), 0);
    EXPECT_EQ(setGain->height(), setGain->GetCheckBox()->height());
    EXPECT_LT(tools->y(), withDescription);
    // Entries of one set stack without overlap, kSpacing apart, also when they have no
    // descriptions.
    EXPECT_EQ(tools->GetEntries()[1]->y(),
              tools->GetEntries()[0]->y() + tools->GetEntries()[0]->height() + McuVariableWnd::kSpacing);
    display().ShowDescription = true;
    display().NotifyObservers();
    EXPECT_EQ(tools->y(), withDescription);

    // A set without functions: its titled frame, 14 pixels taller than the title.
    McuCodeView* bareList = listOf(bare);
    ASSERT_EQ(bareList->GetVariables().size(), 1u);
    McuVariableWnd* empty = bareList->GetVariables().front();
    EXPECT_EQ(empty->GetWindowText(), "Empty");
    EXPECT_EQ(empty->height(), empty->GetTitleHeight() + 14);
    // An x of 5 and a width 10 less than the client area leave the frame a margin of 5 pixels on
    // both sides.
    EXPECT_EQ(empty->x(), 5);
    EXPECT_EQ(empty->width(), bareList->ClientWidth() - 10);
}

TEST_F(McuFunctionListTest, ACutPrototypeShowsMoreWhenTheScrollBarGoes)
{
    buildDesign();
    host->show();
    display().SetScheme(0, false);
    // The list is built by hand because the 430 by 440 pixels of listOf would leave the prototype
    // uncut.
    auto* view = new McuCodeView(host.get());
    // Short enough that the two sets need the scroll bar.
    view->setGeometry(260, 10, 170, 60);
    view->OnInitialUpdate();
    McuInstanceItem::FillCodeView(*view, a1);
    view->show();
    auto* box =
        static_cast<McuMethodBox*>(view->GetVariables()[0]->GetEntries().front()->GetCheckBox()->GetLabel());
    // Calling back() on an empty list is undefined, so the test has to stop here if no token is
    // shown.
    ASSERT_FALSE(box->GetShownTokens().empty());
    EXPECT_EQ(box->GetShownTokens().back().text, " . . .");
    const int narrow = box->width();
    // The width stays 170 and only the height grows, so a wider box can only come from the space
    // the scroll bar gave up.
    view->setGeometry(260, 10, 170, 2000);
    view->Relayout();
    EXPECT_GT(box->width(), narrow);
}
