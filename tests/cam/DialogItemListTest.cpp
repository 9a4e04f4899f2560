/*
 * Exercises a list of dialog items through its whole life: parsed from text, pushed into a CAM's
 * variables, queried, edited, copied and written out again. The helpers load text into a reader,
 * move it past the opening keyword and let ReadItems consume the rest up to the end keyword.
 * FakeCamHost records what the list sets in maps of ints, doubles and strings, and the list also
 * reads back from it, as with realized strings. Order matters throughout: a freshly read list
 * holds values and tables newest first, while writing and copying treat that order differently.
 */
#include "cam/DialogItemList.h"
#include "CamTestSupport.h"
#include "equations/builtins/EqnBuiltins.h"
#include "foundation/core/ip_parse.h"

#include <gtest/gtest.h>

namespace {

// ReadItems starts at the list's name, so the opening keyword has to be consumed first. The caller
// supplies the reader when it wants to look at the errors recorded there afterwards. The result is
// 0 on success and -1 on a broken list.
int readList(DialogItemList& list, const std::string& text, cStdioFileArray& reader)
{
    loadText(reader, text);
    EXPECT_TRUE(skipPast(reader, "DIALOGITEMLIST:"));
    return list.ReadItems(reader);
}

int readList(DialogItemList& list, const std::string& text)
{
    cStdioFileArray reader;
    return readList(list, text, reader);
}

// Returns the names in stored order, so that one comparison checks both content and sequence.
std::vector<std::string> valueNames(const DialogItemList& l)
{
    std::vector<std::string> out;
    for (const auto& v : l.GetValues())
        out.push_back(v->name);
    return out;
}

std::vector<std::string> tableNames(const DialogItemList& l)
{
    std::vector<std::string> out;
    for (const auto& t : l.GetLookupTables())
        out.push_back(t->name);
    return out;
}

} // namespace

TEST(DialogItemListTest, ReadsFixtureAndSetsCamVariables)
{
    FakeCamHost cam;
    DialogItemList list(&cam, "Filter");
    // An ASSERT, because the lines below index into the lists and would run past their end after a
    // failed read.
    ASSERT_EQ(readList(list, fixtureText("dialog_items.txt")), 0) << list.GetErrorText();

    ASSERT_EQ(list.GetRadios().size(), 1u);
    const Dialog_Radio& r = *list.GetRadios()[0];
    EXPECT_EQ(r.name, "mode");
    EXPECT_EQ(r.description, "Mode");
    EXPECT_EQ(r.selected, 0);
    ASSERT_EQ(r.choices.size(), 3u);
    EXPECT_EQ(r.choices[1].text, "B");
    // GRAY: applies only to the choice that follows it: B is grayed while A stays selectable.
    EXPECT_EQ(r.choices[1].grayed, 1);
    EXPECT_EQ(r.choices[0].grayed, 0);
    EXPECT_EQ(cam.ints.at("mode"), 0);

    // Values and tables are held newest first.
    EXPECT_EQ(valueNames(list), (std::vector<std::string>{"offset", "gain"}));
    // gain comes first in the text but sits at index 1, because offset was read after it and put
    // in front.
    const Dialog_Value& gain = *list.GetValues()[1];
    EXPECT_EQ(gain.description, "Gain");
    EXPECT_DOUBLE_EQ(gain.value, 1.0);
    EXPECT_EQ(gain.limitsText, "0.1 to 10");
    EXPECT_DOUBLE_EQ(cam.doubles.at("gain"), 1.0);
    // The limits text "0.1 to 10" is split into two more variables, named after the value with a
    // suffix for each end.
    EXPECT_DOUBLE_EQ(cam.doubles.at("gain_lower_limit"), 0.1);
    EXPECT_DOUBLE_EQ(cam.doubles.at("gain_upper_limit"), 10.0);
    EXPECT_EQ(cam.strings.at("gain_description"), "Gain");
    EXPECT_DOUBLE_EQ(cam.doubles.at("offset"), -2.5);
    // A one-word limits text sets no limits.
    EXPECT_EQ(cam.doubles.count("offset_lower_limit"), 0u);

    EXPECT_EQ(tableNames(list), (std::vector<std::string>{"second", "first"}));
    const Dialog_LookupTable& first = *list.GetLookupTables()[1];
    EXPECT_EQ(first.kind, 114);
    EXPECT_EQ(first.tableSize, 16);
    EXPECT_EQ(first.interval, 1);
    // Every entry starts at the mid value of the limits: (2 - -2) / 2 + -2 = 0.
    EXPECT_EQ(getArraySize(first.data), 16);
    EXPECT_EQ(first.data, FormatCountedValueString(16, 10, 0));
    EXPECT_DOUBLE_EQ(getArrayValue(15, first.data), 0.0);
    const Dialog_LookupTable& second = *list.GetLookupTables()[0];
    // Kind 114 is written back as LUT: and 115 as SARLUT:, so these numbers decide which fields a
    // table has in the text.
    EXPECT_EQ(second.kind, 115);
    // A SARLUT line has high and low where a LUT line has its interval, so this 1 does not come
    // from the text.
    EXPECT_EQ(second.interval, 1);
    EXPECT_DOUBLE_EQ(second.high, 5.0);
    EXPECT_DOUBLE_EQ(second.low, -5.0);
    // -1 to 2: 0.5 truncated to 0; high and low do not count.
    EXPECT_EQ(second.data, FormatCountedValueString(8, 10, 0));
    // The last table read names the CAM's lookup table; its variables hold the data.
    EXPECT_EQ(cam.lutName, "second");
    // The data goes into two variables, one with the table's own name and one with _load added.
    // Reading a second table leaves the variable of the first in place.
    EXPECT_EQ(cam.strings.at("second"), second.data);
    EXPECT_EQ(cam.strings.at("second_load"), second.data);
    EXPECT_EQ(cam.strings.at("first"), first.data);
}

TEST(DialogItemListTest, WriteKeepsRadiosAndValuesAndReversesTables)
{
    FakeCamHost cam;
    DialogItemList list(&cam, "Filter");
    ASSERT_EQ(readList(list, fixtureText("dialog_items.txt")), 0);
    std::vector<std::string> out;
    list.Write(out);
    // Values are held newest first but written oldest first, while tables are written just as they
    // are held. That is why gain precedes offset, as in the input, but second precedes first.
    const std::vector<std::string> expected = {
        "\nDIALOGITEMS: \n",
        "//----------------------------------------------------\n",
        "DIALOGITEMLIST:  \"Filter\"\n",
        "RADIO:  \"mode\" \"Mode\"   \"A\"  GRAY: \"B\"    \"C\" \n",
        "VALUE:  \"gain\"  \"Gain\" 1.000000 \"0.1 to 10\"\n",
        "VALUE:  \"offset\"  \"Offset\" -2.500000 \"mV\"\n",
        "SARLUT:  \"second\"  \"Second table\" \"-1 to 2\" 8 5.000000 -5.000000\n",
        "LUT:  \"first\"  \"First table\" \"-2 to 2\" 16 1\n",
        "\nENDDIALOGITEMLIST: \n",
        "\nENDDIALOGITEMS: \n",
        "\n//----------------------------------------------------\n",
    };
    EXPECT_EQ(out, expected);

    // Read back: radios and values keep their order, tables come back reversed.
    cStdioFileArray reader;
    loadEntries(reader, out);
    // The written text opens with a DIALOGITEMS: line and a separator, which have to be skipped
    // before the list can be read.
    ASSERT_TRUE(skipPast(reader, "DIALOGITEMLIST:"));
    DialogItemList back(&cam, "Filter");
    ASSERT_EQ(back.ReadItems(reader), 0) << back.GetErrorText();
    EXPECT_EQ(valueNames(back), valueNames(list));
    EXPECT_EQ(tableNames(back), (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(back.GetRadios().size(), 1u);
    EXPECT_EQ(back.GetRadios()[0]->choices.size(), 3u);
    EXPECT_EQ(back.GetRadios()[0]->choices[1].grayed, 1);
    // The text now has second before first, so second is read earlier and ends up at index 1.
    const Dialog_LookupTable& sar = *back.GetLookupTables()[1];
    EXPECT_EQ(sar.kind, 115);
    EXPECT_DOUBLE_EQ(sar.high, 5.0);
    EXPECT_DOUBLE_EQ(sar.low, -5.0);
}

TEST(DialogItemListTest, WriteOrderOfMixedItems)
{
    FakeCamHost cam;
    DialogItemList list(&cam, "L");
    ASSERT_EQ(readList(list,
                       "DIALOGITEMLIST: L\nRADIO: mode Mode a\nVALUE: gain G 1 x\nVALUE: offset O 2 y\n"
                       "LUT: first F \"0 to 1\" 4 1\nLUT: second S \"0 to 1\" 4 1\nENDDIALOGITEMLIST:\n"),
              0);
    std::vector<std::string> out;
    list.Write(out);
    // Collects only the item names. ExtractNextWordOfText moves pos forward, so the second call on
    // an entry returns the word after its keyword; separators and end lines add nothing.
    std::string names;
    for (const std::string& e : out) {
        int pos = 0;
        std::string w = ExtractNextWordOfText(e, pos);
        if (w == "RADIO:" || w == "VALUE:" || w == "LUT:")
            names += ExtractNextWordOfText(e, pos) + " ";
    }
    EXPECT_EQ(names, "mode gain offset second first ");
}

TEST(DialogItemListTest, CopyHoldsFileOrderAndQueries)
{
    FakeCamHost cam;
    DialogItemList list(&cam, "L");
    ASSERT_EQ(readList(list, "DIALOGITEMLIST: L\nVALUE: gain Gain 1 \"0 to 2\"\nVALUE: offset Offset 2 y\n"
                             "RADIO: m Mode A B\nRADIO: m Second X\nENDDIALOGITEMLIST:\n"),
              0);
    DialogItemList current(nullptr, "A dialogitemlist");
    // Assignment takes over the name and the CAM pointer along with the items, replacing the null
    // CAM given above. It also turns the values round: the source holds offset, gain and the copy
    // holds gain, offset.
    current = list;
    EXPECT_EQ(current.GetName(), "L");
    EXPECT_EQ(current.GetCam(), &cam);
    EXPECT_EQ(valueNames(current), (std::vector<std::string>{"gain", "offset"}));
    std::string name = "untouched";
    // Index 2 is one past the two values. The result is empty and the name argument keeps its old
    // content, so a caller cannot use the name to detect the miss.
    EXPECT_EQ(current.GetValueRealizedText(2, name), "");
    EXPECT_EQ(name, "untouched");
    // The realized text lives in the CAM, not in the list, under the value's name followed by
    // _realizedString.
    cam.strings["gain_realizedString"] = "0.98";
    EXPECT_EQ(current.GetValueRealizedText(0, name), "0.98");
    EXPECT_EQ(name, "gain");

    // Duplicate names: the first in list order wins.
    EXPECT_EQ(current.SetRadioSelection("m", 1), 0);
    EXPECT_EQ(current.GetRadios()[0]->description, "Mode");
    EXPECT_EQ(current.GetRadios()[0]->selected, 1);
    EXPECT_EQ(current.GetRadios()[1]->selected, 0);
    EXPECT_EQ(current.SetRadioSelection("nope", 1), -1);
    EXPECT_EQ(current.HasItem("offset"), 1);
    EXPECT_EQ(current.HasItem("m"), 1);
    // Item names are compared case-sensitively; "Offset" is only the description.
    EXPECT_EQ(current.HasItem("Offset"), 0);
    EXPECT_EQ(current.SetValue("offset", 4.5), 0);
    EXPECT_DOUBLE_EQ(current.GetValues()[1]->value, 4.5);
    EXPECT_EQ(current.SetValue("none", 1), -1);
    EXPECT_EQ(current.SetRealizedString("offset", "4.4"), 0);
    EXPECT_EQ(current.SetRealizedString("none", "x"), -1);

    // The copy is independent of its source.
    EXPECT_DOUBLE_EQ(list.GetValues()[0]->value, 2.0);

    // A selection of -1 means no choice is picked, and the summary then leaves the radio out:
    // "Second" is missing below.
    current.GetRadios()[1]->selected = -1;
    // The summary shows realized text rather than the stored number: offset was set to 4.5 but
    // appears as 4.4. For a radio it shows the text of the selected choice, index 1 being B.
    EXPECT_EQ(current.GetParameterSummary(), "Gain = 0.98\nOffset = 4.4\nMode = B\n");

    // Limits: the lookup-table name addresses the first table; without one nothing changes.
    cam.lutName = "t";
    EXPECT_EQ(current.SetLimitsText("t", "0 to 5"), 0);
    EXPECT_EQ(current.SetLimitsText("gain", "1 to 3"), 0);
    EXPECT_EQ(current.GetValues()[0]->limitsText, "1 to 3");
    EXPECT_EQ(current.SetLimitsText("none", "1 to 3"), -1);
    EXPECT_FALSE(current.HasLookupTable());
    EXPECT_EQ(current.GetFirstLookupTableInterval(), 0);
    EXPECT_EQ(current.GetFirstLookupTableDescription(), "");
}

TEST(DialogItemListTest, LookupTableQueries)
{
    FakeCamHost cam;
    DialogItemList list(&cam, "L");
    // The VALUE line is needed: a list whose first item is a LUT is rejected, as the broken lists
    // below show.
    ASSERT_EQ(readList(list, "DIALOGITEMLIST: L\nVALUE: g G 1 x\nLUT: t Table \"-2 to 2\" 16 3\n"
                             "ENDDIALOGITEMLIST:\n"),
              0);
    EXPECT_TRUE(list.HasLookupTable());
    EXPECT_EQ(list.GetFirstLookupTableInterval(), 3);
    EXPECT_EQ(list.GetFirstLookupTableDescription(), "Table");
    // The return value tells what was changed: 1 for a lookup table, 0 for a value and -1 for an
    // unknown name. The name t reaches the table because reading it made t the CAM's lookup table
    // name.
    EXPECT_EQ(list.SetLimitsText("t", "-4 to 4"), 1);
    EXPECT_EQ(list.GetFirstLookupTableLimits(), "-4 to 4");
}

TEST(DialogItemListTest, LimitsNeedThreeNumericWords)
{
    struct Case
    {
        const char* limits;
        bool set;
    };
    // The two outer words must be plain numbers. Signs and decimals pass, but the exponent in 1e3
    // does not. The middle word only has to be there, so "-" does as well as "to".
    const Case cases[] = {{"\"0.1 to 10\"", true},
                          {"\"0 10\"", false},
                          {"\"low to 10\"", false},
                          {"\"1e3 to 10\"", false},
                          {"\"-5 - +5\"", true}};
    for (const Case& c : cases) {
        FakeCamHost cam;
        DialogItemList list(&cam, "L");
        ASSERT_EQ(readList(list, std::string("DIALOGITEMLIST: L\nVALUE: g G 1 ") + c.limits +
                                     "\nENDDIALOGITEMLIST:\n"),
                  0)
            << c.limits;
        // The two limits are set together or not at all; a text with one bad end must not leave
        // half a range behind.
        EXPECT_EQ(cam.doubles.count("g_lower_limit") == 1, c.set) << c.limits;
        EXPECT_EQ(cam.doubles.count("g_upper_limit") == 1, c.set) << c.limits;
    }
}

TEST(DialogItemListTest, EmptyListAndEmptyDescription)
{
    FakeCamHost cam;
    DialogItemList empty(&cam, "E");
    // A list with no items is valid as long as its end keyword is there; without it, reading
    // fails.
    EXPECT_EQ(readList(empty, "DIALOGITEMLIST: E\nENDDIALOGITEMLIST:\n"), 0);
    EXPECT_TRUE(empty.GetValues().empty());

    // An empty quoted description is a field, so written lists read back.
    DialogItemList list(&cam, "L");
    // If the empty quotes were skipped, the later fields would move up by one: the number would
    // become the description and the line would come out too short.
    ASSERT_EQ(readList(list, "DIALOGITEMLIST: L\nVALUE: \"g\" \"\" 1 \"\"\nENDDIALOGITEMLIST:\n"), 0)
        << list.GetErrorText();
    EXPECT_EQ(list.GetValues()[0]->description, "");
}

TEST(DialogItemListTest, BrokenLists)
{
    struct Case
    {
        const char* name;
        const char* body;
        std::string message;
    };
    // This wording is for a list that fails at its very first item; sawPrefix below is for a
    // failure after at least one item has been read.
    const std::string expecting =
        "DIALOGITEMLIST: L  is not a correctly formatted, expecting tokens RADIO:, VALUE: or "
        "ENDDIALOGITEMLIST: at this point\n";
    const std::string sawPrefix =
        "DIALOGITEMLIST: L  is not a correctly formatted command, expecting tokens RADIO:, "
        "VALUE: or ENDDIALOGITEMLIST: at this point, actually saw ";
    const Case cases[] = {
        {"lut first", "LUT: t T \"0 to 1\" 4 1\nENDDIALOGITEMLIST:\n", expecting},
        {"empty", "", "Premature end of file reached, line 2. \n" + expecting},
        {"fifth word", "VALUE: g G 1 \"0 to 1\" extra\nENDDIALOGITEMLIST:\n", sawPrefix + "extra\n"},
        {"equation keyword", "VALUE: g G 1 x\nCOUNTER: c 1\nENDDIALOGITEMLIST:\n", sawPrefix + "COUNTER:\n"},
        {"value short", "VALUE: g G 1\nENDDIALOGITEMLIST:\n",
         "VALUE: L  incorrect token. Correct format is VALUE: \"Name\" \"Description\" value \"limits\""},
        {"radio short", "RADIO: m\nENDDIALOGITEMLIST:\n",
         "RADIO: L  incorrect token. Correct format is RADIO: \"Name\" \"Description\" Choice1 "
         "\"Choice2\"...\"Choicen\""},
        {"gray keyword", "RADIO: m Mode GRAY: VALUE: g G 1 x\nENDDIALOGITEMLIST:\n",
         "RADIO: L  incorrect token.  Expected Radio Choice description, token was VALUE: which is a "
         "reserved word"},
        {"lut short", "VALUE: g G 1 x\nLUT: t T \"0 to 1\" 4\nENDDIALOGITEMLIST:\n",
         "LUT: L  incorrect token. Correct format is LUT: \"Name\" \"Description\" \"-lim to +lim\" "
         "table_size "
         "interval"},
        {"sarlut short", "VALUE: g G 1 x\nSARLUT: t T \"0 to 1\" 4 1\nENDDIALOGITEMLIST:\n",
         "SARLUT: L  incorrect token. Correct format is SARLUT: \"Name\" \"Description\" \"-lim to +lim\" "
         "table_size high low"},
        {"no end", "VALUE: g G 1 x\n", "Premature end of file reached, line 3. \n" + sawPrefix + "\n"},
        // Every entry of a table starts at the limits' middle, an integer.
        {"lut limits past the integers", "VALUE: g G 1 x\nLUT: t T \"-2 to 1e20\" 4 1\nENDDIALOGITEMLIST:\n",
         "LUT: L  line 3: the limits -2 to 1e20 of t give no integer starting value\n"},
        {"lut limits below the integers", "VALUE: g G 1 x\nLUT: t T \"-5e9 to 1\" 4 1\nENDDIALOGITEMLIST:\n",
         "LUT: L  line 3: the limits -5e9 to 1 of t give no integer starting value\n"},
        {"lut limits no number", "VALUE: g G 1 x\nLUT: t T \"nan to 1\" 4 1\nENDDIALOGITEMLIST:\n",
         "LUT: L  line 3: the limits nan to 1 of t give no integer starting value\n"},
        {"sarlut limits past the doubles",
         "VALUE: g G 1 x\nSARLUT: s S \"0 to 1e999\" 4 1 0\nENDDIALOGITEMLIST:\n",
         "SARLUT: L  line 3: the limits 0 to 1e999 of s give no integer starting value\n"},
    };
    for (const Case& c : cases) {
        // A new CAM and list for each row keep the error text of one case out of the next.
        FakeCamHost cam;
        DialogItemList list(&cam, "L");
        cStdioFileArray reader;
        EXPECT_EQ(readList(list, std::string("DIALOGITEMLIST: L\n") + c.body, reader), -1) << c.name;
        EXPECT_EQ(list.GetErrorText(), c.message) << c.name;
        // A failure is recorded in the reader as well as in the list, so code that holds only the
        // reader can still see it.
        EXPECT_FALSE(reader.GetErrors().empty()) << c.name;
    }
}

TEST(DialogItemListTest, LutAfterValueIsAccepted)
{
    FakeCamHost cam;
    DialogItemList list(&cam, "L");
    EXPECT_EQ(
        readList(list, "DIALOGITEMLIST: L\nVALUE: g G 1 x\nLUT: t T \"-1 to 2\" 4 1\nENDDIALOGITEMLIST:\n"),
        0);
    // The middle of -1 and 2 is (2 - -1) / 2 + -1 = 0.5, which is truncated to 0.
    EXPECT_EQ(list.GetLookupTables()[0]->data, FormatCountedValueString(4, 10, 0));
    // Limits whose middle is the integers' first or last value still give a table.
    for (const auto& [limits, mid] : {std::pair{"-2147483648 to -2147483648", INT32_MIN},
                                      std::pair{"2147483646 to 2147483648", INT32_MAX}}) {
        DialogItemList edge(&cam, "L");
        // Only the middle has to fit, not the limits: 2147483648 is itself too large for 32 bits,
        // but (2147483648 - 2147483646) / 2 + 2147483646 = 2147483647 is the largest value that
        // fits.
        ASSERT_EQ(readList(edge, std::string("DIALOGITEMLIST: L\nVALUE: g G 1 x\nLUT: t T \"") + limits +
                                     "\" 4 1\nENDDIALOGITEMLIST:\n"),
                  0)
            << limits << edge.GetErrorText();
        EXPECT_EQ(edge.GetLookupTables()[0]->data, FormatCountedValueString(4, 10, mid)) << limits;
    }
}
