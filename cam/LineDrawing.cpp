/*
 * Reads a drawing of coloured polylines and texts from a text file, copies and merges such
 * drawings, writes them back as text and paints them in two ways: through the owner's GrafUtil in
 * zoomed sheet coordinates, or with a QPainter in plain pixels. The nested Reader works one word
 * ahead: each item reader consumes its item and leaves the following keyword in myWord, from which
 * Run decides what comes next. Colours are taken from the keyword's whole line, not from the word
 * stream. Finished items go to the front of the deques, and painting and writing both walk from
 * the front.
 */
#include "cam/LineDrawing.h"

#include "cam/CamHost.h"
#include "cam/CamWordStream.h"
#include "foundation/GrafUtil.h"
#include "foundation/core/StrFormat.h"
#include "foundation/core/cStdioFileArray.h"
#include "foundation/core/ip_parse.h"
#include "platform/Cp1252.h"

#include <QPainter>
#include <cstdlib>

namespace {

// Longest part of a keyword's line that is fetched for its colour; ParseColour sizes its word
// buffer to match.
constexpr int kColourLineLimit = 500;

// One parser serves every drawing; it is built on the first call and splits at blanks and tabs.
ip_parse& drawingParser()
{
    static ip_parse parser(KeywordTable, " \t");
    return parser;
}

// The keywords that may follow a complete item: another item or the end of the drawing.
bool isItemEnd(int code)
{
    return code == kw::ENDLINEDRAWING || code == kw::POLYLINE || code == kw::TEXT;
}

int sign(double v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

COLORREF toColorRef(const RgbColor& c)
{
    return gdi::RGB(c.GetRed(), c.GetGreen(), c.GetBlue());
}

} // namespace

class LineDrawing::Reader
{
public:
    Reader(LineDrawing& d, cStdioFileArray& reader) : myD(d), myWs(drawingParser(), reader, d.myErrorText) {}

    int Run();

private:
    int Code() const { return drawingParser().GetTokenCodeOfString(myWord); }
    // The parser gives -1 for a word outside its keyword table, so a keyword standing where a
    // colour or number belongs shows up here.
    bool IsKeyword() const { return Code() != -1; }
    void Next() { myWs.Next(myWord); }
    // Records the message with the reader's position and returns -1, so that callers can return
    // the result directly.
    int Fail(const std::string& message)
    {
        vemo::reportReadError(myD.myErrorText, myWs.Reader(), message);
        return -1;
    }
    int FailNotFormatted()
    {
        return Fail(vemo::strFormat(
            "%s %s  is not correctly formatted, expecting tokens %s, %s or %s at this point\n",
            kw::Keyword(kw::LINEDRAWING).c_str(), myD.myName.c_str(), kw::Keyword(kw::POLYLINE).c_str(),
            kw::Keyword(kw::TEXT).c_str(), kw::Keyword(kw::ENDLINEDRAWING).c_str()));
    }
    int FailUnexpected()
    {
        return Fail(vemo::strFormat("%s %s  Unexpected Token %s. Only %s, %s or %s are legal at this point\n",
                                    kw::Keyword(kw::POLYLINE).c_str(), myD.myName.c_str(), myWord.c_str(),
                                    kw::Keyword(kw::ENDLINEDRAWING).c_str(),
                                    kw::Keyword(kw::POLYLINE).c_str(), kw::Keyword(kw::TEXT).c_str()));
    }
    int FailYMissing()
    {
        return Fail(vemo::strFormat("%s %s  incorrect format. %s x, y pairs must be matched. Y is missing.\n",
                                    kw::Keyword(kw::POLYLINE).c_str(), myD.myName.c_str(),
                                    kw::Keyword(kw::POLYLINE).c_str()));
    }
    // Whole line of the word read last. It must be fetched before Next moves on, since the colour
    // or the points may stand on a later line.
    std::string KeywordLine() const
    {
        std::string line;
        myWs.Reader().GetLineText(line, kColourLineLimit, myWs.LineOfLastWord());
        return line;
    }
    int ParseColour(const std::string& line, RgbColor& colour);
    int ReadPolyLine();
    int ReadText();

    LineDrawing& myD;
    // Mutable because the const KeywordLine needs the underlying reader.
    mutable vemo::CamWordStream myWs;
    // The word read last and not yet consumed.
    std::string myWord;
};

// Reads items until the end keyword and returns 0, or -1 at the first error. Items completed
// before an error stay in the drawing.
int LineDrawing::Reader::Run()
{
    Next();
    if (myWs.AtEnd() || !isItemEnd(Code()))
        return Fail(vemo::strFormat(
            "%s %s  is not a correctly formatted, expecting tokens %s, %s or %s at this point\n",
            kw::Keyword(kw::LINEDRAWING).c_str(), myD.myName.c_str(), kw::Keyword(kw::POLYLINE).c_str(),
            kw::Keyword(kw::TEXT).c_str(), kw::Keyword(kw::ENDLINEDRAWING).c_str()));
    // No Next is needed in the loop: each item reader returns with the following keyword already
    // in myWord.
    for (;;) {
        int code = Code();
        int r;
        if (myWs.AtEnd())
            return FailNotFormatted();
        if (code == kw::ENDLINEDRAWING)
            return 0;
        if (code == kw::POLYLINE)
            r = ReadPolyLine();
        else if (code == kw::TEXT)
            r = ReadText();
        else
            return FailNotFormatted();
        if (r != 0)
            return -1;
    }
}

// Reads the colour from the text after the line's first word, either a literal RGB(r,g,b) or a
// colour name. For "RGB(255,0,10)" in quotes, the text is cut after the closing parenthesis and
// stripped of quotes and blanks, and the parts 255, 0 and 10 are then range-checked. Returns -1
// with a message when a check fails, leaving the colour untouched.
int LineDrawing::Reader::ParseColour(const std::string& line, RgbColor& colour)
{
    const std::string poly = kw::Keyword(kw::POLYLINE);
    int pos = 0;
    std::string first = drawingParser().ExtractNextWord(line, pos);
    std::string rest = first.size() < line.size() ? line.substr(first.size()) : std::string();

    size_t rgb = rest.find("RGB(");
    // A literal without its closing parenthesis becomes empty here, and the test for an opening
    // parenthesis below then refuses it.
    if (rgb != std::string::npos) {
        size_t close = rest.find(')');
        rest = close == std::string::npos ? std::string() : rest.substr(0, close + 1);
    } else {
        // Room for a word of kColourLineLimit characters and the terminating zero.
        char buf[501];
        int p = 0;
        GetNextWordOfText(rest, p, buf, sizeof buf);
        static const ColorNameTable names(kBuiltInColorNames);
        const char* value = names.Lookup(buf);
        if (!value)
            return Fail(vemo::strFormat("%s %s  Unrecognized Color Identifier %s\n", poly.c_str(),
                                        myD.myName.c_str(), buf));
        // The table's value takes the same path as a literal, so it has to be in the RGB(r,g,b)
        // form as well.
        rest = value;
    }
    std::string text;
    for (char c : rest)
        if (c != ' ' && c != '"' && c != '\t')
            text += c;
    if (text.find('(') == std::string::npos)
        return Fail(vemo::strFormat("%s %s  incorrect Color token %s \n", poly.c_str(), myD.myName.c_str(),
                                    text.c_str()));
    // The text has to begin with "RGB(", because the splitting below starts at index 4, the first
    // character after the parenthesis.
    if (text.find('(') != 3 || text.compare(0, 4, "RGB(") != 0 || text.find(')') == std::string::npos ||
        text.find(',') == std::string::npos)
        return Fail(
            vemo::strFormat("%s %s  incorrect token. Expected Polyline Color: RGB(RED, BLUE, GREEN)\n",
                            poly.c_str(), myD.myName.c_str()));
    std::vector<std::string> parts;
    std::string cur;
    auto isSep = [](char c) { return c == ')' || c == ',' || c == '\t' || c == ' '; };
    // Empty parts are skipped and splitting stops at the third value, so RGB(1,,2,3) gives 1, 2
    // and 3. A part keeps at most 19 characters.
    for (size_t i = 4; i < text.size() && parts.size() < 3; ++i) {
        if (isSep(text[i])) {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else if (cur.size() < 19) {
            cur += text[i];
        }
    }
    if (!cur.empty() && parts.size() < 3)
        parts.push_back(cur);
    int rgbValues[3];
    for (int i = 0; i < 3; ++i) {
        // A missing part fails in the same way as one that is no integer from 0 to 255, so
        // RGB(1,2) is refused at the third value.
        if (i >= static_cast<int>(parts.size()) || !IsIntegerInRange(parts[static_cast<size_t>(i)], 0, 255))
            return Fail(
                vemo::strFormat("%s %s  incorrect format. Expected Polyline Color: RGB(RED, BLUE, GREEN) "
                                "where colors are 0-255\n",
                                poly.c_str(), myD.myName.c_str()));
        rgbValues[i] = std::atoi(parts[static_cast<size_t>(i)].c_str());
    }
    colour = RgbColor(rgbValues[0], rgbValues[1], rgbValues[2]);
    return 0;
}

// Reads the colour and then x, y pairs until a word is no integer from -500 to 500. That word must
// be the next item's keyword or the end of the drawing. The item joins the drawing only after this
// last check, so a refused polyline leaves nothing behind.
int LineDrawing::Reader::ReadPolyLine()
{
    std::string line = KeywordLine();
    int pos = 0;
    // An item must begin its line with its keyword, where its colour is read from.
    if (drawingParser().ExtractNextWord(line, pos) != kw::Keyword(kw::POLYLINE))
        return FailNotFormatted();
    auto item = std::make_unique<PolyLine>();
    // Steps over the colour word. Here it is only checked not to be a keyword; its value comes
    // from the saved line.
    Next();
    if (IsKeyword())
        return Fail(vemo::strFormat("%s %s  incorrect token. Expected Polyline Color\n",
                                    kw::Keyword(kw::LINEDRAWING).c_str(), myD.myName.c_str()));
    if (ParseColour(line, item->myColour) != 0)
        return -1;
    Next();
    while (IsIntegerInRange(myWord, -500, 500)) {
        PolyLine::Point p;
        p.x = std::atoi(myWord.c_str());
        Next();
        // An x needs its y at once: with "0 0 10" followed by a keyword, 10 is taken as x and the
        // keyword is reported as a missing y.
        if (IsKeyword() || !IsIntegerInRange(myWord, -500, 500))
            return FailYMissing();
        p.y = std::atoi(myWord.c_str());
        item->myPoints.push_back(p);
        Next();
    }
    if (item->myPoints.size() < 2)
        return Fail(vemo::strFormat("%s %s  A poly line requires at least 2 x, y pairs. %d were given\n",
                                    kw::Keyword(kw::POLYLINE).c_str(), myD.myName.c_str(),
                                    static_cast<int>(item->myPoints.size())));
    // An out-of-range x such as 501 ends the loop above and is reported here as an unexpected
    // word, provided two pairs came before it.
    if (myWs.AtEnd() || !isItemEnd(Code()))
        return FailUnexpected();
    // Added at the front, so the drawing holds its polylines in the reverse of their order in the
    // file.
    myD.myPolyLines.push_front(std::move(item));
    return 0;
}

// Reads colour, optional x and y, scale and text. As in ReadPolyLine, the line is saved before the
// word stream moves on and the item is stored only when a valid keyword follows.
int LineDrawing::Reader::ReadText()
{
    std::string line = KeywordLine();
    auto item = std::make_unique<PolyText>();
    Next();
    if (IsKeyword())
        return Fail(vemo::strFormat("%s %s  incorrect token. Expected Text Color\n",
                                    kw::Keyword(kw::LINEDRAWING).c_str(), myD.myName.c_str()));
    if (ParseColour(line, item->myColour) != 0)
        return -1;
    Next();
    // An integer here is taken as x, so a text without a position needs a scale that does not read
    // as one. Without a position, myX and myY keep their defaults -9999 and -1, the pair
    // WriteToStringArray tests for.
    if (IsIntegerInRange(myWord, -500, 500)) {
        item->myX = std::atoi(myWord.c_str());
        Next();
        if (IsKeyword() || !IsIntegerInRange(myWord, -500, 500))
            return FailYMissing();
        item->myY = std::atoi(myWord.c_str());
        Next();
    }
    if (IsKeyword() || !IsRealInRange(myWord, -10.0f, 10.0f))
        return Fail(vemo::strFormat("%s %s  incorrect format. expect %s Color x y scale \"text  \"\n",
                                    kw::Keyword(kw::TEXT).c_str(), myD.myName.c_str(),
                                    kw::Keyword(kw::TEXT).c_str()));
    item->myScale = static_cast<float>(std::strtod(myWord.c_str(), nullptr));
    // The height follows from the scale and is not written to the file: a scale of 2 gives 3.5, of
    // which display passes a quarter, 0.875, to DrawText.
    item->myHeight = item->myScale * 1.75f;
    Next();
    // The text is written back between double quotes.
    if (myWord.find('"') != std::string::npos)
        return Fail(vemo::strFormat("%s %s  line %d: the text %s holds a quote, which %s cannot keep\n",
                                    kw::Keyword(kw::TEXT).c_str(), myD.myName.c_str(), myWs.LineOfLastWord(),
                                    myWord.c_str(), kw::Keyword(kw::TEXT).c_str()));
    item->myText = myWord;
    Next();
    if (myWs.AtEnd() || !isItemEnd(Code()))
        return FailUnexpected();
    myD.myTexts.push_front(std::move(item));
    return 0;
}

LineDrawing::LineDrawing(vemo::CamHost* owner, const std::string& name) : myName(name), myOwner(owner) {}

LineDrawing::LineDrawing(const LineDrawing& other)
{
    CopyFrom(other);
}

// CopyFrom has to come first, because it also takes over the other drawing's owner, which is then
// replaced by the given one.
LineDrawing::LineDrawing(vemo::CamHost* owner, const std::string& name, const LineDrawing& items)
{
    CopyFrom(items);
    myName = name;
    myOwner = owner;
    myErrorText = items.myErrorText;
}

void LineDrawing::DeleteItems()
{
    myPolyLines.clear();
    myTexts.clear();
}

// Replaces the owner and the items with those of the other drawing, cloning each item so that the
// two share none. Name and error text stay as they are; the constructors and Merge set the name
// themselves.
void LineDrawing::CopyFrom(const LineDrawing& other)
{
    // Without this test DeleteItems would empty the source before it is copied.
    if (this == &other)
        return;
    DeleteItems();
    myOwner = other.myOwner;
    for (const auto& p : other.myPolyLines)
        myPolyLines.push_back(std::make_unique<PolyLine>(*p));
    for (const auto& t : other.myTexts)
        myTexts.push_back(std::make_unique<PolyText>(*t));
}

std::unique_ptr<LineDrawing> LineDrawing::Merge(const LineDrawing& first, const LineDrawing& second)
{
    auto merged = std::make_unique<LineDrawing>(first);
    // The copy constructor leaves the name empty, so it is set here.
    merged->myName = first.myName;
    for (const auto& p : second.myPolyLines)
        merged->myPolyLines.push_back(std::make_unique<PolyLine>(*p));
    for (const auto& t : second.myTexts)
        merged->myTexts.push_back(std::make_unique<PolyText>(*t));
    return merged;
}

// Clears the old error text but not the items: what is read is added in front of what the drawing
// already holds.
int LineDrawing::readPolyLineTextFromFile(cStdioFileArray& reader)
{
    myErrorText.clear();
    Reader r(*this, reader);
    return r.Run();
}

// Writes a complete symbol around the drawing. Each item starts with a newline so that its keyword
// begins a line, which ReadPolyLine demands and ParseColour relies on when it skips the first
// word.
void LineDrawing::WriteToStringArray(std::vector<std::string>& out) const
{
    out.push_back("//----------------------------------------------------\n");
    out.push_back(vemo::strFormat("%s\n", kw::Keyword(kw::SYMBOL).c_str()));
    out.push_back(vemo::strFormat("%s  \"%s\"\n", kw::Keyword(kw::LINEDRAWING).c_str(), myName.c_str()));
    for (const auto& p : myPolyLines) {
        std::string s =
            vemo::strFormat("\n%s  \"RGB(%d,%d,%d)\"  \n\t\t\t", kw::Keyword(kw::POLYLINE).c_str(),
                            p->myColour.GetRed(), p->myColour.GetGreen(), p->myColour.GetBlue());
        for (size_t i = 0; i < p->myPoints.size(); ++i) {
            s += vemo::strFormat("%d %d   ", p->myPoints[i].x, p->myPoints[i].y);
            // Breaks the line after the 1st, 11th, 21st point and so on, since the index counts
            // from 0.
            if (i % 10 == 0)
                s += "\n\t\t\t";
        }
        out.push_back(s);
    }
    for (const auto& t : myTexts) {
        const std::string quoted = vemo::strFormat("\"%s\"", t->myText.c_str());
        if (t->myX == -9999 && t->myY == -1)
            // No position: written without one, so that the text reads back.
            out.push_back(vemo::strFormat("\n%s  \"RGB(%d,%d,%d)\"   %f  %s ", kw::Keyword(kw::TEXT).c_str(),
                                          t->myColour.GetRed(), t->myColour.GetGreen(), t->myColour.GetBlue(),
                                          static_cast<double>(t->myScale), quoted.c_str()));
        else
            out.push_back(vemo::strFormat("\n%s  \"RGB(%d,%d,%d)\"   %d %d %f  %s ",
                                          kw::Keyword(kw::TEXT).c_str(), t->myColour.GetRed(),
                                          t->myColour.GetGreen(), t->myColour.GetBlue(), t->myX, t->myY,
                                          static_cast<double>(t->myScale), quoted.c_str()));
    }
    out.push_back(vemo::strFormat("\n%s \n", kw::Keyword(kw::ENDLINEDRAWING).c_str()));
    out.push_back(vemo::strFormat("\n%s \n", kw::Keyword(kw::ENDSYMBOL).c_str()));
    out.push_back("\n//----------------------------------------------------\n");
}

// Paints through the owner's GrafUtil; without an owner or a GrafUtil nothing is drawn. What is
// painted later covers what came before, which is why the order matters.
void LineDrawing::display(double relative_x, double relative_y, int order) const
{
    GrafUtil* gu = myOwner ? myOwner->GetGrafUtil() : nullptr;
    if (!gu)
        return;
    auto lines = [&] {
        for (const auto& p : myPolyLines)
            p->display(relative_x, relative_y, *gu);
    };
    auto texts = [&] {
        for (const auto& t : myTexts)
            t->display(relative_x, relative_y, *gu);
    };
    if (order == 1) {
        lines();
        texts();
    } else {
        texts();
        lines();
    }
}

void LineDrawing::DrawOnDC(int x, int y, int order, QPainter& dc) const
{
    // The items set their own pens, so the painter's state is saved and put back for the caller.
    dc.save();
    auto lines = [&] {
        for (const auto& p : myPolyLines)
            p->DrawOnDC(x, y, dc);
    };
    auto texts = [&] {
        for (const auto& t : myTexts)
            t->DrawOnDC(x, y, dc);
    };
    if (order == 1) {
        lines();
        texts();
    } else {
        texts();
        lines();
    }
    dc.restore();
}

// Each point is converted to logical units, scaled by the zoom, moved to the drawing's position
// and snapped to a pixel. Each line end is then pushed one pixel further.
void LineDrawing::PolyLine::display(double relative_x, double relative_y, GrafUtil& gu) const
{
    if (myPoints.empty())
        return;
    double z = gu.GetZoom();
    // The pen width is the zoom with its fraction cut off: 2.7 gives 2, and a zoom below 1 gives
    // 0.
    gu.SetPen(toColorRef(myColour), static_cast<int>(z), gdi::PS_SOLID);
    auto place = [&](const Point& p) {
        DPoint d = gu.DeviceToLogical(p.x, p.y, false);
        return gu.SnapToPixel(DPoint(d.x * z + relative_x, d.y * z + relative_y));
    };
    const Point& first = myPoints.front();
    gu.MoveToLogical(place(first));
    for (size_t i = 1; i < myPoints.size(); ++i) {
        DPoint at = place(myPoints[i]);
        // The direction is measured from the first point, not the previous one. A point equal to
        // the first, as in a closed outline, gets the step to the right.
        DPoint step = GetGridStepInDirection(myPoints[i].x - first.x, myPoints[i].y - first.y, gu);
        gu.LineToLogical(DPoint(at.x + step.x, at.y + step.y));
    }
}

void LineDrawing::PolyText::display(double relative_x, double relative_y, GrafUtil& gu) const
{
    double z = gu.GetZoom();
    gu.SetPen(toColorRef(myColour), 1, gdi::PS_SOLID);
    DPoint d = gu.DeviceToLogical(myX, myY, false);
    gu.DrawText(DPoint(d.x * z + relative_x, d.y * z + relative_y), myText, myHeight * 0.25, 3, true, false);
}

// Same drawing in unzoomed pixels. The points (0,0), (10,0), (10,5) at x 100, y 50 give lines from
// (100,50) to (111,50) and on to (111,56): the first end is extended by (1,0), the second by
// (1,1).
void LineDrawing::PolyLine::DrawOnDC(int x, int y, QPainter& dc) const
{
    if (myPoints.empty())
        return;
    QPen pen(QColor(myColour.GetRed(), myColour.GetGreen(), myColour.GetBlue()));
    pen.setWidth(1);
    dc.setPen(pen);
    const Point& first = myPoints.front();
    QPoint from(first.x + x, first.y + y);
    for (size_t i = 1; i < myPoints.size(); ++i) {
        int sx, sy;
        GetPixelStepInDirection(myPoints[i].x - first.x, myPoints[i].y - first.y, sx, sy);
        QPoint to(myPoints[i].x + x + sx, myPoints[i].y + y + sy);
        dc.drawLine(from, to);
        // The next line starts at the extended end, so the segments join without a gap.
        from = to;
    }
}

void LineDrawing::PolyText::DrawOnDC(int x, int y, QPainter& dc) const
{
    dc.setPen(QColor(myColour.GetRed(), myColour.GetGreen(), myColour.GetBlue()));
    // The text is held in code page 1252 and has to be converted for Qt.
    dc.drawText(QPoint(x + myX, y + myY), vemo::fromCp1252(myText));
}

// The signs are taken while the values are still doubles: 0.4 passed on directly as an int would
// become 0 and lose its direction. With 0.5 units per pixel, (-3, 0) gives (-0.5, 0).
DPoint GetGridStepInDirection(double dx, double dy, const GrafUtil& gu)
{
    int sx, sy;
    GetPixelStepInDirection(sign(dx), sign(dy), sx, sy);
    DPoint units = gu.GetUnitsPerPixel();
    return DPoint(sx * units.x, sy * units.y);
}

void GetPixelStepInDirection(int dx, int dy, int& stepX, int& stepY)
{
    stepX = sign(dx);
    stepY = sign(dy);
    // Coinciding points still need a step, so that a line of no length gets an extent of one
    // pixel.
    if (stepX == 0 && stepY == 0)
        stepX = 1;
}
