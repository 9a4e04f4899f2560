/*
 * Sets up, places and tears down a single CAM and answers small questions about it. The
 * constructor makes the parser, line reader and empty parts; the Add methods then fill the lists
 * with shared, constant objects. The bounding box drives location, hit test and symbol centre,
 * while the origin is moved by MoveTo. A new drawing utility or dropped contacts are noted as
 * obstacle changes under the CAM's id. Free functions at the end append text to a file and wrap
 * it.
 */
#include "cam/CAMg.h"

#include "cam/CamRunState.h"
#include "cam/LineDrawing.h"
#include "cam/McuProgrammable.h"
#include "cam/Netlist.h"
#include "cam/anbitmap.h"
#include "chip/UniqueNames.h"
#include "chip/chip.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/core/NameNumber.h"
#include "foundation/core/StrFormat.h"
#include "platform/Folders.h"

#include <cstdio>

#ifndef VEMO_PROGRAM_VERSION
#define VEMO_PROGRAM_VERSION "2.2.7"
#endif

namespace {
std::string& programVersionOverride()
{
    static std::string v;
    return v;
}
} // namespace

// An empty override means none, so passing an empty string to the setter brings the built-in
// version back.
std::string GetCamProgramVersion()
{
    return programVersionOverride().empty() ? std::string(VEMO_PROGRAM_VERSION) : programVersionOverride();
}

void SetCamProgramVersionForTesting(const std::string& version)
{
    programVersionOverride() = version;
}

// ---- clock down-counter ----

CAMg::ipClockDownCounter::ipClockDownCounter(int reload, int clockToken, int used)
    : myReload(reload), myCount(reload), myClockToken(clockToken), myUsed(used)
{
}

// Expiry falls on the tick that takes the count from 1 to 0. With a reload of 3, Tick(2) leaves 1,
// and one more tick flips the phase and sets myExpired. The count is not reloaded here and
// myExpired is not cleared, so later calls go on returning 1 until something else resets it.
int CAMg::ipClockDownCounter::Tick(int n)
{
    for (int i = 0; i < n; ++i) {
        if (myCount == 1) {
            myPhase = myPhase ? 0 : 1;
            myExpired = 1;
        }
        --myCount;
    }
    return myExpired;
}

// ---- construction ----

CAMg::CAMg(const std::string& name, int typeCode) : myCurrentDialogItemList(this, kUnselectedDialogListName)
{
    myGrafUtil = vemo::sheetHost().GetGrafUtil(); // the view's drawing utility, none without a view
    m_Name = name;
    m_TypeCode = typeCode;

    myCommitDialogAtOnce = 0;
    m_LocationX = -1.0;
    m_LocationY = -1.0;
    // Made before myModuleType below, which asks it for a keyword's text.
    myParser = std::make_unique<ip_parse>(KeywordTable, " \t");
    myLineReader = std::make_unique<cStdioFileArray>();
    myContactsCreated = 0;
    myMcuProgrammable = std::make_unique<McuProgrammable>();
    myMcuCode = vemo::hostCodeHooks().MakeCode();
    myNotApprovedText = "This is NOT an Quorlex Approved CAM";
    myApprovalText = "Quorlex Approved CAM";
    myClaimedCabs = std::make_unique<std::vector<int>>();
    myClaimedShoppingLists = std::make_unique<ShoppingListArray>();
    myModuleType = myParser->GetKeywordText(kw::STANDARD);
    myDesignRuleStatus = 1;
    myBoundingRect = RECT{};
    myBitmapZoom = 1.0;
    m_Origin = DPoint(-10.0, -10.0);
}

CAMg::~CAMg()
{
    // A run of the CAM's own goes first: it refers to the CAM.
    myOwnRun.reset();
    // This call and the next run before the lists are cleared, so they can still use the netlists
    // and the rest.
    preDestroy();
    deallocateAllChipResourcesThatI_Use();
    myBitmaps.clear();
    myLineDrawings.clear();
    myNetlists.clear();
    myDialogItemLists.clear();
    myRevisionHistory.clear();
    myMcuCode.reset();
    myMcuProgrammable.reset();
    myNotes.clear();
    myScaledBitmap.reset();
    myScaledSelectedBitmap.reset();
    // Reports the CAM's id as well, which still works here because base classes are destroyed
    // after this body.
    DeleteContacts();
}

// ---- Drawable ----

void CAMg::SetOwner(Drawable* owner)
{
    Drawable::SetOwner(owner);
}

DPoint CAMg::GetLocation()
{
    const RECT& r = myBoundingRect;
    if (r.right <= r.left || r.bottom <= r.top)
        return DPoint(m_LocationX, m_LocationY);
    if (myGrafUtil)
        return myGrafUtil->DeviceToLogical((r.left + r.right) / 2, (r.top + r.bottom) / 2, true);
    return DPoint((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
}

// Shrinks the box by 1% a side, cut to whole units, with right and bottom excluded. A width of 250
// from 0 accepts x from 2 to 247; below 100 nothing is cut off.
bool CAMg::ContainsPoint(int x, int y)
{
    RECT r = myBoundingRect;
    int dx = static_cast<int>((r.right - r.left) * 0.01);
    int dy = static_cast<int>((r.bottom - r.top) * 0.01);
    r.left += dx;
    r.right -= dx;
    r.top += dy;
    r.bottom -= dy;
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// GetToolTipText and UpdateDesignRuleStatus: CAMgChecks.cpp
// Invalidate, HitTest, Draw, GetExtentRect, the contacts and the context menu: CAMgSymbol.cpp

// TraceContactSources and the other simulation hooks: CAMgSimulation.cpp

// The chip-resource claims and the sub-net lists: CAMgClaims.cpp

// ---- small operations ----

Drawable* CAMg::GetOwnerChip()
{
    if (Drawable* owner = GetOwner())
        return owner;
    return vemo::sheetHost().GetActiveChip(true);
}

void CAMg::AddBitmap(std::shared_ptr<const anbitmap> b)
{
    myBitmaps.push_back(std::move(b));
}
void CAMg::AddLineDrawing(std::shared_ptr<const LineDrawing> d)
{
    myLineDrawings.push_back(std::move(d));
}
void CAMg::AddNetlist(std::shared_ptr<const Netlist> n)
{
    myNetlists.push_back(std::move(n));
}
void CAMg::AddDialogItemList(std::shared_ptr<const DialogItemList> l)
{
    myDialogItemLists.push_back(std::move(l));
}
void CAMg::AddNote(std::shared_ptr<const ipNote> n)
{
    myNotes.push_back(std::move(n));
}

void CAMg::SetGrafUtil(GrafUtil* grafUtil)
{
    if (grafUtil == myGrafUtil)
        return;
    myGrafUtil = grafUtil;
    vemo::noteObstacleChange(GetId());
}

void CAMg::SetBoundingRect(const RECT& r)
{
    // Kept before the overwrite, so noteBoxChange gets the old box while the member holds the new
    // one.
    const RECT was = myBoundingRect;
    myBoundingRect = r;
    noteBoxChange(was);
}

void CAMg::DeleteContacts()
{
    myContacts.clear();
    myContactsCreated = 0;
    vemo::noteObstacleChange(GetId());
}

void CAMg::ResetLineReader()
{
    myLineReader = std::make_unique<cStdioFileArray>();
}

std::string CAMg::GetAndClearLoadErrors()
{
    std::string t;
    t.swap(myErrorText);
    return t;
}

std::string CAMg::WriteLoadErrorFile(const std::string& fileName)
{
    // No separator is put in, so the folder name has to end with one.
    std::string path = GetProgramLogFolder() + fileName;
    vemo::ensureFolderExists(GetProgramLogFolder());
    myLineReader->WriteErrorListing(path);
    return path;
}

std::string CAMg::GetApprovalText() const
{
    return ChecksumValidated != 0 ? myApprovalText : myNotApprovedText;
}

// True when the flag was clear, false when it was set. It is clear afterwards either way, so a set
// flag affects one call.
bool CAMg::TakeCommitDialogAtOnce()
{
    bool wasClear = myCommitDialogAtOnce == 0;
    myCommitDialogAtOnce = 0;
    return wasClear;
}

void CAMg::InvalidateCurrentSymbol()
{
    myCurrentBitmap.reset();
    myCombinedLineDrawing.reset();
    myCombinedSources.clear();
}

std::string CAMg::GetLibraryName()
{
    // Worked out once and kept: "/lib/Filters/gain.cam" gives "Filters", and "lib/gain.cam" gives
    // "lib". A path without a separator leaves the name empty, so the next call tries again.
    if (myLibraryName.empty()) {
        // The definition file's folder, with either separator.
        size_t last = myDefinitionPath.find_last_of("/\\");
        if (last != std::string::npos) {
            std::string folder = myDefinitionPath.substr(0, last);
            size_t prev = folder.find_last_of("/\\");
            myLibraryName = prev == std::string::npos ? folder : folder.substr(prev + 1);
        }
    }
    return myLibraryName;
}

std::string CAMg::GetLibraryQualifiedId(char separator)
{
    return GetLibraryName() + separator + myModuleId;
}

std::string CAMg::GetClockTokenName(int token)
{
    switch (token) {
    case kw::CLOCKA:
        return "CLOCKA";
    case kw::CLOCKB:
        return "CLOCKB";
    case kw::CLOCKC:
        return "CLOCKC";
    case kw::CLOCKD:
        return "CLOCKD";
    default:
        return "";
    }
}

void CAMg::EnsureUniqueName()
{
    if (m_TypeCode != DRAWABLE_CAMG)
        return;
    // The CAM's own id goes along so that its present name does not clash with itself.
    if (UserVisibleInstanceName.empty() || !IsCAMNameUnique(UserVisibleInstanceName, GetId()))
        UserVisibleInstanceName = MakeUniqueName(UserVisibleInstanceName, GetId(), IsCAMNameUnique);
}

void CAMg::SetNetlistAvailability()
{
    // canChipAccomodateMe is given just the chip, so each netlist is made the current one for its
    // test and the real name is put back after the loop. Without a chip a netlist counts as
    // available; one called "main" sets "main_available".
    std::string saved = myCurrentNetlistName;
    for (const auto& n : myNetlists) {
        myCurrentNetlistName = n->GetName();
        Drawable* chip = GetOwnerChip();
        int available = chip ? (canChipAccomodateMe(chip) ? 1 : 0) : 1;
        myGenericVariables.SetInt(n->GetName() + "_available", available);
    }
    myCurrentNetlistName = saved;
}

void CAMg::WriteDefaultSymbolBitmap(std::vector<std::string>& lines) const
{
    static const char* hex = "0123456789ABCDEF";
    auto hexOf = [](const std::vector<unsigned char>& bytes, size_t from, size_t n) {
        std::string s;
        for (size_t i = from; i < from + n && i < bytes.size(); ++i) {
            s += hex[bytes[i] >> 4];
            s += hex[bytes[i] & 15];
        }
        return s + "\n";
    };
    // The headers are fixed text, so another picture size or colour table size would need them
    // changed too.
    lines.push_back("BEGIN_BITMAP_FILE_HEADER:\n");
    lines.push_back("424D5E0E00000000000036040000\n");
    lines.push_back("END_BITMAP_FILE_HEADER:\n");
    lines.push_back(" \n");
    lines.push_back("BEGIN_BITMAPINFOHEADER:\n");
    lines.push_back("2800000032000000320000000100080000000000280A0000130B0000130B00000001000000010000\n");
    lines.push_back("END_BITMAPINFOHEADER:\n");
    lines.push_back("\n");
    lines.push_back("BEGIN_BITMAP_COLOR_MAP_TABLE:\n");
    // 256 entries of four bytes. The loops fill the first 216; the others stay zero.
    std::vector<unsigned char> table(1024, 0);
    static const unsigned char levels[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
    int e = 0;
    for (int g = 0; g < 6; ++g)
        for (int r = 0; r < 6; ++r)
            for (int b = 0; b < 6; ++b, ++e) {
                // Blue, green, red, as bitmap colour tables store them. With g 1, r 2 and b 3,
                // entry 51 starts at byte 204 and holds 99, 33, 66 in hex.
                table[e * 4] = levels[b];
                table[e * 4 + 1] = levels[g];
                table[e * 4 + 2] = levels[r];
            }
    // Fifty bytes a line: 20 full lines and a last one of 24, which hexOf cuts short at the end of
    // the table.
    for (size_t off = 0; off < table.size(); off += 50)
        lines.push_back(hexOf(table, off, 50));
    lines.push_back("END_BITMAP_COLOR_MAP_TABLE:\n");
    lines.push_back("BEGIN_BITMAP_DATA:\n");
    // Bitmap rows are padded to a multiple of four bytes, so 50 pixels take 52 and 50 rows take
    // 2600. The loop below fills just the two padding bytes.
    std::vector<unsigned char> pixels(2600, 0);
    for (int row = 0; row < 50; ++row)
        pixels[row * 52 + 50] = pixels[row * 52 + 51] = 0xD7;
    for (size_t off = 0; off < pixels.size(); off += 50)
        lines.push_back(hexOf(pixels, off, 50));
    lines.push_back("END_BITMAP_DATA:\n");
    lines.push_back(" \n");
    lines.push_back(" \n");
}

DPoint CAMg::MoveTo(const DPoint& p)
{
    DPoint previous = m_Origin;
    m_Origin = myGrafUtil ? myGrafUtil->SnapToPixel(p) : p;
    // Without a scaled bitmap or a drawing utility, only the origin moves and the contacts stay as
    // they were.
    if (myScaledBitmap && myGrafUtil) {
        DrawSymbolBitmap(myScaledBitmap.get(), m_Origin, DPoint(0.0, 0.0));
        CreateContacts();
    }
    return previous;
}

bool CAMg::GetSymbolCentre(DPoint& topLeft, DPoint& centre, double& height, double& width)
{
    const RECT& r = myBoundingRect;
    DRect s = myGrafUtil ? myGrafUtil->DeviceToLogicalRect(r.left, r.top, r.right, r.bottom, true)
                         : DRect(r.left, r.top, r.right, r.bottom);
    topLeft = DPoint(s.left, s.top);
    centre = DPoint((s.left + s.right) / 2.0, (s.top + s.bottom) / 2.0);
    height = s.bottom - s.top;
    width = s.right - s.left;
    return true;
}

// ---- error files ----

void AppendStringToFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "a+");
    if (!f)
        return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Breaks at the first blank after more than width characters, so lines can run longer than width
// and words stay whole. The blank is kept at the start of the new line: with width 5, "abcdef gh"
// becomes "abcdef" and " gh", while "abcde gh" is left alone.
std::string WrapText(const std::string& text, int width)
{
    std::string out;
    out.reserve(text.size() + text.size() / 40);
    int count = 0;
    for (char c : text) {
        if (c == '\n') {
            count = 0;
            out += c;
            continue;
        }
        if ((c == ' ' || c == '\t' || c == '\r') && count > width) {
            out += '\n';
            count = 0;
        }
        out += c;
        ++count;
    }
    return out;
}
