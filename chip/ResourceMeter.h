#pragma once
// The collapsible resource and power panel at a chip's right edge.
#include <memory>
#include <string>
#include <vector>

#include "chip/PowerData.h"
#include "chip/ShoppingList.h"
#include "foundation/Drawable.h"
#include "foundation/GrafUtilTypes.h"
#include "foundation/core/PointRect.h"

class chip;
class GrafUtil;

// What the estimate and the rows need of one CAM on the chip.
struct MeterCam
{
    Drawable* cam = nullptr;
    bool ordinary = true;           // object type 6; false for an input/output cell
    std::vector<int> claimedCabs;   // block of each claimed list
    ShoppingListArray currentLists; // the CAM's current shopping lists
    std::vector<int> chipClocks;    // chip clock (0..3) of each of the CAM's clocks A..D, -1 when none
    int direction = -1;             // cells: 0 input, 1 output
    std::vector<std::vector<std::string>> subNetTexts; // cells: the texts of each sub-netlist
};

class ResourceData
{
public:
    virtual ~ResourceData() = default;
    void SetUsage(const std::string& n, int cab, int cap, int u);
    void SetPower(const std::string& n, int cab, double p);
    // Composes the texts and, with drawing utilities, draws into the band; stores the covered area.
    void Draw(GrafUtil* gu, const RECT& band, bool selectedText, COLORREF textColor, COLORREF selectedColor);
    void ComposeTexts();
    bool OnClick(int x, int y);
    bool HasSelectedCam() const;
    bool AllCamsSelected() const;

    std::string name;
    int cabNumber = -1;
    int capacity = -1;
    int used = -1;
    double power = 0.0;
    RECT rect{};
    std::string valueText;
    std::string labelText;
    std::vector<Drawable*> cams;
    std::vector<int> counts;
    std::vector<int> clockSlots;
};

class ResourceMeter : public Drawable
{
public:
    ResourceMeter();
    ~ResourceMeter() override;

    void Invalidate() override;
    int BuildContextMenu(BCMenu* menu) override { return -1; }
    bool OnContextMenuCommand(unsigned int) override { return false; }
    void SetOwner(Drawable* owner) override;
    bool ContainsPoint(int x, int y) override;
    int GetObjectType() override { return DRAWABLE_RESOURCEMETER; }
    std::string GetToolTipText() override;
    virtual void Draw();

    void Open();
    void Close();
    bool IsOpen() const { return open; }
    void OnClick(int x, int y);
    void MoveBy(int dx, int dy);
    // Base rectangles given by the chip's layout.
    void SetBaseRects(const RECT& openR, const RECT& closedR);
    std::string GetToolTipTextAt(int x, int y);
    void UpdateCursorAndHelpText(int x, int y);
    void ResetHelpText();

    // The estimate and the rows; does nothing while closed, without a chip or without a view.
    void UpdateResources();
    // The same from a given list of the chip's CAMs (its caller collects them).
    void UpdateResourcesFrom(const std::vector<MeterCam>& cams);

    chip* GetChip() const;
    const std::vector<std::unique_ptr<ResourceData>>& GetRows() const { return rows; }
    PowerData& GetPowerData() { return powerData; }
    const PowerData& GetPowerData() const { return powerData; }

    bool open = false;
    std::vector<std::unique_ptr<ResourceData>> rows;
    PowerData powerData;
    RECT openRect{}, closedRect{}, titleRect{}, contentRect{}, toggleRect{};

private:
    bool chipCountsActive() const;
    int cursorShape_ = -1;
};

// Resource ids of the panel's images and cursor.
namespace meterres {
constexpr int kArrowActive = 10000, kCloseActive = 10001, kTitleActive = 10002, kCloseInactive = 10003,
              kArrowInactive = 10004, kTitleInactive = 10005, kCapUsed = 10007, kCapFree = 10008,
              kCapSelected = 10009, kOpampUsed = 10010, kOpampFree = 10011, kOpampSelected = 10012,
              kHandCursor = 1015;
// Registers the images (once).
void registerImages();
} // namespace meterres

namespace vemo {
// The CAMs on a chip as the panel needs them, in CAM-manager order.
std::vector<MeterCam> collectMeterCams(chip* c);
} // namespace vemo
