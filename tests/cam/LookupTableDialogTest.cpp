// The lookup-table editor offscreen: labels, editing by typing, limit colours, CSV export and import,
// Apply through the CAM dialog, and the OK path from the CAM dialog's button.
#include "CamDialogTestSupport.h"

#include "cam/ui/LookupTableDialog.h"
#include "equations/builtins/EqnBuiltins.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

namespace {

// The realized value is twice the requested one, so a test can tell the two columns apart. The
// dialog is handed the address of the returned vector and writes into it at OK or Apply, so a test
// has to keep the vector alive as long as the dialog.
CLUTDlg::Entries makeEntries(const std::vector<double>& requested)
{
    CLUTDlg::Entries entries;
    for (size_t i = 0; i < requested.size(); ++i) {
        auto e = std::make_unique<CLUTDlg::LookUpTableEntryInformation>();
        e->index = int(i);
        e->requested = requested[i];
        e->realized = requested[i] * 2;
        entries.push_back(std::move(e));
    }
    return entries;
}

// The limits matter to the range labels of the kSarLut kind; tests of the plain kind mostly leave
// them at zero.
Dialog_LookupTable lutItem(int kind, int size, double high = 0.0, double low = 0.0)
{
    Dialog_LookupTable t;
    t.kind = kind;
    t.tableSize = size;
    t.high = high;
    t.low = low;
    return t;
}

// Column 0 holds the requested value, column 1 the realized one and column 2 the label. These are
// logical numbers, which stay the same although the label column is shown first.
std::string cell(CLUTDlg& d, int row, int column)
{
    return d.List()->GetItemText(row, column);
}

class LookupTableDialogTest : public CamDialogFixture
{
protected:
    std::string path(const std::string& name) const { return tmp.path().toStdString() + "/" + name; }
};

} // namespace

// Eight entries at an interval of 2 give four rows, for the entries 0, 2, 4 and 6. The last row is
// therefore entry 6, with 6.000 requested and 12.000 realized, and its label is padded to three
// characters.
TEST_F(LookupTableDialogTest, LutLabelsEveryIntervalthEntry)
{
    CLUTDlg::Entries entries = makeEntries({0, 1, 2, 3, 4, 5, 6, 7});
    CLUTDlg d(8, 2, nullptr, &entries, "Gain", "-2 to 2", lutItem(Dialog_LookupTable::kLut, 8), nullptr);
    d.OnInitDialog();
    EXPECT_EQ(d.windowTitle().toStdString(), "Lookup Table - Gain");
    EXPECT_EQ(d.GetIndexLabels(), (std::vector<std::string>{"  0", "  2", "  4", "  6"}));
    ASSERT_EQ(d.List()->GetItemCount(), 4);
    EXPECT_EQ(cell(d, 0, 2), "  0");
    EXPECT_EQ(cell(d, 3, 0), "6.000");
    EXPECT_EQ(cell(d, 3, 1), "12.000");
    EXPECT_EQ(d.List()->headerItem()->text(0).toStdString(), "Requested (-2 to 2)");
    EXPECT_EQ(d.List()->headerItem()->text(2).toStdString(), "Index");
    EXPECT_EQ(d.List()->header()->logicalIndex(0), 2) << "the label column shows first";
    // a header click on the label column turns the order
    d.OnHeaderClicked(2);
    // Only the label column sorts. The click on column 0 that follows must leave the order
    // descending.
    EXPECT_FALSE(d.IsAscending());
    EXPECT_EQ(cell(d, 0, 2), "  6");
    d.OnHeaderClicked(0);
    EXPECT_FALSE(d.IsAscending());
}

// Four entries need three limits between them. They are spread evenly from the item's high value
// to its low one, here 1.0, 0.0 and -1.0, and the first and last labels are open at one side.
TEST_F(LookupTableDialogTest, SarLutLabelsAreRanges)
{
    CLUTDlg::Entries entries = makeEntries({0, 0, 0, 0});
    CLUTDlg d(4, 1, nullptr, &entries, "Sar", "0 to 4", lutItem(Dialog_LookupTable::kSarLut, 4, 1.0, -1.0),
              nullptr);
    d.OnInitDialog();
    EXPECT_EQ(d.GetIndexLabels(), (std::vector<std::string>{" X < 1.000", "1.000 < X < 0.000",
                                                            "0.000 < X < -1.000", "-1.000 < X "}));
    EXPECT_EQ(d.List()->headerItem()->text(2).toStdString(), "Vin");
}

// An interval of 0 is raised to 1, so all three entries get a row.
TEST_F(LookupTableDialogTest, IntervalOfZeroShowsEveryEntry)
{
    CLUTDlg::Entries entries = makeEntries({1, 2, 3});
    CLUTDlg d(3, 0, nullptr, &entries, "T", "-2 to 2", lutItem(Dialog_LookupTable::kLut, 3), nullptr);
    d.OnInitDialog();
    EXPECT_EQ(d.GetInterval(), 1);
    EXPECT_EQ(d.List()->GetItemCount(), 3);
}

TEST_F(LookupTableDialogTest, TypingADigitEditsAndMovesOn)
{
    CLUTDlg::Entries entries = makeEntries({0.5, -3.0, 1.0});
    CLUTDlg d(3, 1, nullptr, &entries, "T", "-2 to 2", lutItem(Dialog_LookupTable::kLut, 3), nullptr);
    d.OnInitDialog();
    d.show();
    // Both limits are read out of the range text "-2 to 2", the same text that appears in the
    // column heading.
    EXPECT_EQ(d.GetLowLimit(), -2.0);
    EXPECT_EQ(d.GetHighLimit(), 2.0);
    LUT_ListCtrl* list = d.List();
    // Red marks a requested value outside the limits, here -3.0 against -2. The realized column
    // keeps its grey.
    EXPECT_EQ(list->topLevelItem(1)->background(0).color(), QColor(255, 0, 0)) << "below the low limit";
    EXPECT_EQ(list->topLevelItem(0)->background(0).color(), QColor(255, 255, 255));
    EXPECT_EQ(list->topLevelItem(0)->background(1).color(), QColor(230, 230, 230));

    // A key opens the editor only if a row is selected and the key can be part of a number, so
    // both conditions are tried separately before the digit.
    QTest::keyClick(list, Qt::Key_A);
    EXPECT_EQ(list->Editor(), nullptr) << "nothing selected";
    list->topLevelItem(0)->setSelected(true);
    QTest::keyClick(list, Qt::Key_A);
    EXPECT_EQ(list->Editor(), nullptr) << "only digits, minus and point edit";
    QTest::keyClick(list, Qt::Key_5);
    ASSERT_NE(list->Editor(), nullptr);
    // The key that opened the editor is not lost: it becomes the first character of the text.
    EXPECT_EQ(list->Editor()->text().toStdString(), "5");
    // Return stores the text in the three-decimal form, checks it against the limits again and
    // moves the selection to the next row, so a column can be typed in without the mouse.
    QTest::keyClick(list->Editor(), Qt::Key_Return);
    EXPECT_EQ(cell(d, 0, 0), "5.000");
    EXPECT_FALSE(list->topLevelItem(0)->isSelected());
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());
    EXPECT_EQ(list->topLevelItem(0)->background(0).color(), QColor(255, 0, 0)) << "above the high limit";
    // the entries follow only at OK (or Apply)
    EXPECT_EQ(entries[0]->requested, 0.5);
    d.OnOK();
    EXPECT_EQ(entries[0]->requested, 5.0);
}

TEST_F(LookupTableDialogTest, CsvExportThenImportGivesTheSameTable)
{
    CLUTDlg::Entries entries = makeEntries({1.0, 2.5, -0.25});
    CLUTDlg d(3, 1, nullptr, &entries, "T", "-2 to 2", lutItem(Dialog_LookupTable::kLut, 3), nullptr);
    d.OnInitDialog();
    const std::string file = path("table.csv");
    // The chooser stands in for the file dialog and serves both the save and the load. It holds a
    // reference to the local file name and stays set for later dialogs, so it has to be put back
    // before the test ends. The checks in between are EXPECTs, which let the test run on to that
    // line.
    CLUTDlg::FileChooser previous = CLUTDlg::SetFileChooser([&](QWidget*, bool) { return file; });
    d.OnSave();
    // The file has one line per row with the requested value only, a comma after it and a CR LF
    // ending.
    EXPECT_EQ(readFileText(file), "1.000,\r\n2.500,\r\n-0.250,\r\n");

    CLUTDlg::Entries other = makeEntries({0, 0, 0});
    CLUTDlg e(3, 1, nullptr, &other, "T", "-2 to 2", lutItem(Dialog_LookupTable::kLut, 3), nullptr);
    e.OnInitDialog();
    e.OnHeaderClicked(2); // descending: the import still fills by index and keeps the order
    EXPECT_TRUE(e.OnLoad());
    EXPECT_FALSE(e.IsAscending());
    e.OnOK();
    EXPECT_EQ(other[0]->requested, 1.0);
    EXPECT_EQ(other[1]->requested, 2.5);
    EXPECT_EQ(other[2]->requested, -0.25);
    EXPECT_TRUE(boxes.empty());
    CLUTDlg::SetFileChooser(previous);
}

TEST_F(LookupTableDialogTest, IntervalAboveOneRoundTripsOneLinePerRow)
{
    // With an interval of 2 the file holds only the entries shown, those of index 0, 2 and 4. It
    // carries no index, so the importing dialog needs the same interval for line n to land in row
    // n.
    CLUTDlg::Entries entries = makeEntries({1, 2, 3, 4, 5, 6});
    CLUTDlg d(6, 2, nullptr, &entries, "T", "-9 to 9", lutItem(Dialog_LookupTable::kLut, 6), nullptr);
    d.OnInitDialog();
    ASSERT_TRUE(d.ExportTo(path("every2.csv")));
    EXPECT_EQ(readFileText(path("every2.csv")), "1.000,\r\n3.000,\r\n5.000,\r\n");
    CLUTDlg::Entries other = makeEntries({0, 0, 0, 0, 0, 0});
    CLUTDlg e(6, 2, nullptr, &other, "T", "-9 to 9", lutItem(Dialog_LookupTable::kLut, 6), nullptr);
    e.OnInitDialog();
    ASSERT_TRUE(e.ImportFrom(path("every2.csv")));
    EXPECT_EQ(cell(e, 0, 0), "1.000");
    EXPECT_EQ(cell(e, 1, 0), "3.000");
    EXPECT_EQ(cell(e, 2, 0), "5.000");
}

TEST_F(LookupTableDialogTest, BadCsvLineIsNamedCancelKeepsRowsOkUsesZero)
{
    writeFileText(path("bad.csv"), "1.5,\nabc,\n2.0,\n");
    CLUTDlg::Entries entries = makeEntries({7, 7, 7});
    CLUTDlg d(3, 1, nullptr, &entries, "T", "-9 to 9", lutItem(Dialog_LookupTable::kLut, 3), nullptr);
    d.OnInitDialog();

    // The answers list decides what the next message box returns.
    answers = {IDCANCEL};
    EXPECT_FALSE(d.ImportFrom(path("bad.csv")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Line number 2 is not correctly formatted (0.0 used):\nabc,");
    // Cancel drops the whole import: even the good 1.5 of the first line must not reach the list.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(cell(d, r, 0), "7.000") << r;

    // With OK the bad line still uses up its row, as 0.0, so the 2.0 after it lands in row 2 and
    // does not move up.
    answers = {IDOK};
    EXPECT_TRUE(d.ImportFrom(path("bad.csv")));
    EXPECT_EQ(cell(d, 0, 0), "1.500");
    EXPECT_EQ(cell(d, 1, 0), "0.000");
    EXPECT_EQ(cell(d, 2, 0), "2.000");
}

TEST_F(LookupTableDialogTest, ExportErrorIsReportedWithTheSystemText)
{
    CLUTDlg::Entries entries = makeEntries({1});
    CLUTDlg d(1, 1, nullptr, &entries, "T", "-9 to 9", lutItem(Dialog_LookupTable::kLut, 1), nullptr);
    d.OnInitDialog();
    const std::string bad = path("missing/folder/x.csv");
    EXPECT_FALSE(d.ExportTo(bad));
    ASSERT_EQ(boxes.size(), 1u);
    // Finding the text at position 0 is a test of how the message begins. The rest is the system's
    // own wording, which differs between platforms.
    EXPECT_EQ(boxes[0].rfind("Error in writing file '" + bad + "'\n\n", 0), 0u) << boxes[0];
}

TEST_F(LookupTableDialogTest, ApplyWritesTheTableAndRunsTheEquations)
{
    CamPtr cam = loadFixture("filter.cam", "Lowpass");
    ASSERT_EQ(cam->GetLookUpTableName(), "shape");
    // The -1 stays if the dialog callback never runs, and the check after runDialog then fails.
    int tableSize = -1;
    int runs = 0;
    runDialog(*cam, [&](CAM_Dialog& owner) {
        EXPECT_TRUE(owner.IsControlShown(CAM_Dialog::IDC_LOOKUP_TABLE));
        std::string table;
        cam->GetStringVariable("shape", table);
        tableSize = getArraySize(table);
        // The entries have to match the table stored in the CAM, so their number is taken from the
        // string variable and not written here as a constant.
        CLUTDlg::Entries entries = makeEntries(std::vector<double>(size_t(tableSize), 0.0));
        CLUTDlg d(tableSize, 1, &owner, &entries, "Shape table", "-2 to 2",
                  *cam->GetCurrentDialogItemList().GetLookupTables().front(), &owner);
        d.OnInitDialog();
        // Two variables named after the table carry the limits of the range text once the dialog
        // is open.
        EXPECT_EQ(doubleVariable(*cam, "shape_upperLimit"), 2.0);
        EXPECT_EQ(doubleVariable(*cam, "shape_lowerLimit"), -2.0);
        // This changes the list only. Apply has to carry the value on into the entries and into
        // the CAM's string variable, and both are checked.
        d.List()->SetItemText(1, 0, "1.250");
        cam->SetIntVariable("m_display_eq_traffic", 1);
        // The hook counts equation traffic, so a parameter change shows up as calls. It refers to
        // a local counter and is put back right after Apply.
        EquationTrafficDisplay previous = SetEquationTrafficDisplay([&](const std::string&) { ++runs; });
        d.OnApply();
        SetEquationTrafficDisplay(previous);
        cam->GetStringVariable("shape", table);
        EXPECT_EQ(getArrayValue(1, table), 1.25);
        EXPECT_EQ(entries[1]->requested, 1.25);
    });
    EXPECT_EQ(tableSize, 4);
    // Any count above zero will do, so the test does not depend on how many equations the fixture
    // holds.
    EXPECT_GT(runs, 0) << "Apply runs the parameter change";
}

TEST_F(LookupTableDialogTest, CamDialogButtonWritesTheEditedValuesOnOk)
{
    CamPtr cam = loadFixture("filter.cam", "Lowpass");
    // The driver takes the user's place when the CAM dialog's button opens the editor: it changes
    // row 2 and presses OK. It has to be set before runDialog and put back afterwards, because it
    // applies to later editors too.
    CLUTDlg::Driver previous = CLUTDlg::SetDriver([](CLUTDlg& d) {
        d.List()->SetItemText(2, 0, "-1.500");
        d.OnOK();
    });
    runDialog(*cam, [&](CAM_Dialog& owner) {
        owner.OnLookupTable();
        owner.OnOK();
    });
    CLUTDlg::SetDriver(previous);
    std::string table;
    cam->GetStringVariable("shape", table);
    EXPECT_EQ(getArrayValue(2, table), -1.5);
}

// Shown, each column takes a third of the list, label column first, a heading that fits and none past
// the list's edge; a wider list keeps the thirds. With more rows than a page the scroll bar's width
// comes off first.
TEST_F(LookupTableDialogTest, EachColumnTakesAThirdOfTheShownList)
{
    struct Case
    {
        int kind;
        // Four rows fit on a page and 64 do not, which gives the list once without and once with a
        // scroll bar.
        int entries;
    } cases[] = {{Dialog_LookupTable::kLut, 4}, {Dialog_LookupTable::kSarLut, 4}, {Dialog_LookupTable::kLut, 64}};
    for (const Case& c : cases) {
        CLUTDlg::Entries entries = makeEntries(std::vector<double>(size_t(c.entries), 0.5));
        CLUTDlg d(c.entries, 1, nullptr, &entries, "T", "-2 to 2", lutItem(c.kind, c.entries, 1.0, -1.0),
                  nullptr);
        const std::string name = std::to_string(c.kind) + "/" + std::to_string(c.entries);
        const auto thirds = [&](LUT_ListCtrl* list, const char* when) {
            const int third = list->viewport()->width() / 3;
            // A column may differ from an exact third by up to the width of a scroll bar. The
            // limit on the sum below is strict, so the tolerance cannot hide columns that run past
            // the edge.
            const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            int sum = 0;
            for (int column = 0; column < 3; ++column) {
                const int w = list->columnWidth(column);
                sum += w;
                EXPECT_NEAR(w, third, bar) << name << " " << when << ", column " << column;
                EXPECT_GE(w, list->header()->sectionSizeHint(column)) << name << " " << when << ", column " << column;
            }
            EXPECT_LE(sum, list->viewport()->width()) << name << " " << when;
        };
        // The widths are measured inside the driver because the list has its real size only while
        // DoModal shows the dialog.
        const CLUTDlg::Driver before = CLUTDlg::SetDriver([&](CLUTDlg& shown) {
            // Pending layout and resize events have to be handled before measuring, here and again
            // after the list is widened.
            QApplication::processEvents();
            LUT_ListCtrl* list = shown.List();
            EXPECT_EQ(list->header()->logicalIndex(0), 2) << name;
            // The 20 only separates the two sizes used here, 4 and 64; it is not the number of
            // rows on a page.
            EXPECT_EQ(list->verticalScrollBar()->maximum() > 0, c.entries > 20) << name;
            thirds(list, "opened");
            // The extra 90 pixels should be shared out as 30 for each column.
            list->resize(list->width() + 90, list->height());
            QApplication::processEvents();
            thirds(list, "widened");
        });
        d.DoModal();
        CLUTDlg::SetDriver(before);
    }
}
