#pragma once
// One field-programmable analog array placed on the design sheet: its type, clocks, identification,
// labels, resource stock and panel, input/output cells and the router of its last routing.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "chip/ChipData.h"
#include "chip/ChipTypes.h"
#include "chip/ResourceMeter.h"
#include "chip/RouterHooks.h"
#include "foundation/Drawable.h"
#include "foundation/core/PointRect.h"
#include "foundation/core/RecordScan.h"

class GenericVariableCollection;

class CAMg;
class EditableText;
class GrafUtil;
class Router;
class cStdioFileArray;
class ip_parse;

struct ChopperDivisor
{
    int32_t divisor = 0;
    int32_t i = 0;
    int32_t j = 0;
    bool operator==(const ChopperDivisor& o) const { return divisor == o.divisor && i == o.i && j == o.j; }
};

class chip : public Drawable
{
public:
    static constexpr int kChopperTableSize = 65536;
    static constexpr int kChopperFilled = 17706;
    // Bitmaps and menu of the chip.
    static constexpr int kPictureNormal = 1076, kPictureHighlighted = 1077, kMenuId = 1123, kToolbarId = 1124,
                         kToolbarId2 = 1005;
    static constexpr unsigned kCmdSettings = 33027, kCmdHideName = 33087, kCmdInsertCam = 33022,
                              kCmdSignalGenerator = 33046, kCmdProbe = 33048, kCmdWireMode = 33030,
                              kCmdDeleteMode = 33033, kCmdPaste = 33114, kCmdDeleteChip = 33023,
                              kCmdSelectAll = 33119;

    chip(int type, double x, double y);
    chip(const std::vector<std::string>& lines, int* lineIndex, int end);
    ~chip() override;

    // Drawable
    void Invalidate() override;
    int BuildContextMenu(BCMenu* menu) override;
    bool OnContextMenuCommand(unsigned int commandId) override;
    void Save(std::vector<std::string>& lines) override;
    std::string GetClipboardText() override;

    // Record
    static chip* CreateFromStringArray(const std::vector<std::string>& lines, int* index);
    // The chip of a record the record scanner found with its BEGIN and END lines; null for any other.
    static chip* CreateFromRecord(const std::vector<std::string>& lines, const kw::RecordSpan& span);
    int LoadFromStringArray(cStdioFileArray& reader);

    // Identification
    std::string GetChipName() const;
    void SetChipName(const std::string& name);
    int GetChipType() const { return chipType; }
    // The type name written back: the table's name, or the unknown name a record gave.
    std::string GetChipTypeNameText() const;
    bool IsReconfigurable() const { return IsReconfigurableChipType(chipType); }
    int GetId1() const { return id1; }
    int GetId2() const { return id2; }
    int GetLoadOrder() const { return loadOrder; }
    void SetId1(int n);
    void SetId2(int n);
    void SetLoadOrder(int n);
    int FindUnusedId1() const;
    int FindUnusedId2() const;
    int GetNextLoadOrder() const;
    bool IsLoadOrderAvailable(int n) const;
    CAMg* FindCAM(const std::string& name);

    // Clocks
    double GetChopperClock() const { return chopperClock; }
    double GetSystemClockFrequency() const { return systemClock; }
    double GetClockDivisor(int i) const;
    void SetClockDivisor(int i, double d);
    double GetSystemDivisor() const { return systemDivisor; }
    double GetChopperDivisor() const { return chopperDivisor; }
    void SetSystemDivisor(int d) { systemDivisor = d; }
    void SetChopperDivisor(int d) { chopperDivisor = d; }
    int GetOutclk() const { return outclk; }
    void SetOutclk(int v) { outclk = v; }
    // The frequency of core clock i in kHz; 0 for a divisor of 0 or an index outside 0..3.
    double GetCoreClockFrequency(int i) const;
    static int DivisorToRegisterValue(int d) { return d / 2; }
    ChopperDivisor FindChopperDivisorCodes(int divisor) const;
    int FindChopperDivisorIndex(int divisor) const;
    ChopperDivisor GetDivisorTableEntry(int index) const;
    // The shared table of the 17706 filled records, built at its first use.
    static const std::vector<ChopperDivisor>& ChopperDivisorTable();

    void SetHighlight(int v) { highlighted = (v == 1); }
    bool IsHighlighted() const { return highlighted; }

    // Resources and routing
    ChipData& GetChipData() { return chipData; }
    const ChipData& GetChipData() const { return chipData; }
    ResourceMeter& GetResourceMeter() { return resourceMeter; }
    PowerData& GetPowerData() { return resourceMeter.GetPowerData(); }
    bool CanAccommodateCAM(CAMg* cam);
    Router* GetRouter() const { return router.get(); }
    // The chip's CAMs, cells and wires routed into a new router (vemo::RouterHooks): 1, or 0 without a
    // router.
    int RouteCircuit();
    // Where the last routing put the CAB of one sub-net list; empty without a router.
    std::string GetCabLocationReport(int subNetListId) const;
    // The pause before each CAM cell's sub-net list while routing (10 ms); benchmarks measure without
    // it. Returns the previous pause.
    static int SetRoutingPause(int milliseconds);
    static int GetRoutingPause();
    int RegisterSubNetOwner(CAMg* cam);
    const std::vector<int>& GetSubNetOwners() const { return subNetOwners; }
    const std::vector<std::string>& GetInterconnectionLines() const { return interconnectionLines; }
    void SetInterconnectionLines(std::vector<std::string> lines);
    static bool BuildInterconnectionLines(std::vector<std::string>& lines);
    static bool MergeSupplyNetLines(std::vector<std::string>& lines, const std::string& netName);

    // Input/output cells
    bool LoadIOCells();
    bool FindIOCellFiles();
    bool LoadOutputCells(std::string& messages);
    bool LoadInputCells(std::string& messages);
    const std::string& GetInputCellFile() const { return inputCellFile; }
    const std::string& GetOutputCellFile() const { return outputCellFile; }
    const std::string& GetInmuxCellFile() const { return inmuxCellFile; }

    // Labels
    EditableText* GetNameLabel() const { return nameLabel; }
    EditableText* GetId1Label() const { return id1Label; }
    EditableText* GetId2Label() const { return id2Label; }
    EditableText* GetLoadOrderLabel() const { return loadOrderLabel; }
    void setupChipIdsAndLoadOrderDisplayInfo();
    void CreateNameLabelPaths();
    void DeleteIdLabels();
    static bool OnId1LabelEdited(const std::string& text, int userData);
    static bool OnId2LabelEdited(const std::string& text, int userData);
    static bool OnLoadOrderLabelEdited(const std::string& text, int userData);
    static std::string GetId1Caption() { return "ID1:"; }
    static std::string GetId2Caption() { return "ID2:"; }
    static std::string GetLoadOrderCaption() { return "LOAD ORDER:"; }

    // Drawing and hit tests (window pixels)
    int Draw();
    void RefreshGeometry();
    RECT GetDeviceRect() const;
    // The chip's area that CAM positions are percentages of, in window pixels.
    RECT GetPositionRect() const;
    bool HitTestFrame(int x, int y, int mode) const;
    bool HitTestBorder(int x, int y) const;
    chip* HitTestNameLabel(int x, int y);
    int GetBorderWidth() const;
    double GetOutlineHeight() const { return nameLabelRect.bottom - nameLabelRect.top; }
    double GetFamilyTextExtent();
    RECT GetRedrawRect();
    void MoveBy(int dx, int dy);
    GrafUtil* GetGrafUtil() const { return grafUtil; }
    const RECT& GetTypeCaptionRect() const { return typeCaptionRect; }
    const DRect& GetNameLabelRect() const { return nameLabelRect; }

    // Public data read and written by the settings, the record, automation and the configuration writer.
    double masterClock = 0.0;
    double systemClock = 0.0;
    double chopperClock = 0.0;
    bool corrupted = false;
    // Why the record counts as corrupted, with the line; empty when it does not.
    std::string corruptedLine;
    bool lowPower = false;
    bool dinEnable = false;
    bool cfgflgActivateEnable = true;
    bool promSupport = false;

private:
    void InitDefaults();
    // Holds the values of a record's block (its lines from firstLine on) that no chip can have.
    void holdValues(GenericVariableCollection& vars, const std::vector<std::string>& block, int firstLine);
    void UpdateNameLabelRect();
    void LayoutIdLabels();
    void PositionIdLabels();
    void DrawBitmap();
    bool countsActive() const;
    COLORREF textColor() const;
    EditableText* makeNumberLabel(int value, int helpId, bool (*validator)(const std::string&, int));
    static void setLabelNumber(EditableText* label, int n);
    bool loadCells(int first, int last, std::string& messages);

    std::string inputCellFile;
    std::string outputCellFile;
    std::string inmuxCellFile;
    double systemDivisor = 1.0;
    double chopperDivisor = 64.0;
    int outclk = 0;
    int chipType = 0;
    std::string unknownTypeName_; // the type name a record gave when it names no known type
    ResourceMeter resourceMeter;
    ChipData chipData{"chipName", "chipFamily"};
    DRect nameLabelRect{};
    DRect id1LabelRect{};
    DRect id2LabelRect{};
    DRect loadOrderLabelRect{};
    EditableText* nameLabel = nullptr;
    EditableText* id1Label = nullptr;
    EditableText* id2Label = nullptr;
    EditableText* loadOrderLabel = nullptr;
    bool highlighted = false;
    RECT deviceRect{};
    // The scroll of the window when the box was last drawn.
    POINT deviceRectScroll{};
    RECT typeCaptionRect{}, id1CaptionRect{}, id2CaptionRect{}, loadOrderCaptionRect{};
    bool captionsLaidOut_ = false;
    GrafUtil* grafUtil = nullptr;
    std::array<double, 4> clockDivisor{4.0, 1.0, 8.0, 64.0};
    std::vector<int> subNetOwners;
    vemo::RouterPtr router{nullptr, nullptr};
    std::vector<std::string> interconnectionLines;
    int id1 = 1;
    int id2 = 255;
    int loadOrder = 1;
};

namespace vemo {
// The CAMs whose owner is the chip, in the registry's order.
std::vector<CAMg*> camsOfChip(const chip* c);
// Deletes every CAM whose centre lies on the chip or whose owner is the chip.
void deleteCamsOfChip(chip* c);
// The CAM's interconnection lines (one per net of the CAM) for the chip's router.
std::vector<std::string> camConnectionLines(CAMg* cam);
} // namespace vemo

// Forwarder of chip::CreateFromStringArray.
chip* LoadChipFromStringArray(const std::vector<std::string>& lines, int* index);
// The line number of the first line from the reader's current line whose first word has the keyword
// code, or -1 at the end of the reader.
int FindLineWithToken(cStdioFileArray& reader, int code);

// The drawable as a chip; null for any other object and for none.
inline chip* asChip(Drawable* d)
{
    return d && d->GetObjectType() == DRAWABLE_CHIP ? static_cast<chip*>(d) : nullptr;
}
