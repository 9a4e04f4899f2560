#pragma once
// An input/output cell: a CAM with object type code 11 fixed at the edge of a chip. It takes no chip
// resources, sits on one edge at an offset along it, has pin-numbered terminal contacts, and draws its
// bitmap against the chip's outline.
#include "cam/CAMg.h"

class io_cells : public CAMg
{
public:
    static constexpr int kInputCell = 0, kOutputCell = 1;

    explicit io_cells(const std::string& name);
    ~io_cells() override;

    // Drawable
    bool SpareFlagA() override { return false; }
    bool SpareFlagB() override { return false; }

    // CAMg
    void Draw() override;
    void Save(std::vector<std::string>& lines) override;
    int SpareQuery() override { return 0; }
    int readloadDatafromFile(const std::string& path) override;
    bool TraceContactSources(const vemo::WireList* wires) override;
    DRect GetExtentRect() override;
    void CreateContacts() override;
    bool GetCellSubNetList(int cellNumber, std::vector<std::string>*& lines,
                           std::vector<int>*& loads) override;
    ShoppingList* GetCellShoppingList(int) override { return nullptr; }
    bool canChipAccomodateMe(Drawable*) override { return true; }
    bool PlaceMeInChip(Drawable*) override { return true; }
    bool IsPlacedInChip() override { return true; }
    void SetClockDivisor(int divisor) override { myClockDivisor = divisor; }
    void SaveExtraVariables(GenericVariableCollection& state, GenericVariableCollection& generic) override;
    void LoadExtraVariables(GenericVariableCollection& state, GenericVariableCollection& generic) override;
    std::string GetSimulationPrologueExtra() override { return " "; }
    void AppendSimulationDeclarations(std::string& prologue, double fastestSystemClock) override;
    void CreateSpecialContacts() override;
    bool UpdateDesignRuleStatus() override { return true; }
    void MakeClockCounters(vemo::CamRunState& run) const override;

    virtual bool AcceptText(const std::string&) { return true; }
    virtual std::string GetOrientation() const { return myOrientation; }

    void SetPlacement(double edgeOffset, const std::string& orientation);
    void SetPlacementInt(int edgeOffset, const std::string& orientation);
    double GetEdgeOffset() const { return myEdgeOffset; }
    int GetCellType() const { return myCellType; }
    void SetCellType(int type) { myCellType = type; }
    int GetClockDivisor() const { return myClockDivisor; }

    // The contact type a netlist contact line gets in a cell of that type (keyword token of the line).
    static int ContactTypeFor(int cellType, bool input, int keywordToken);
    // The top-left window point of a w x h bitmap (zoom applied) on the given edge of a chip rectangle.
    static POINT BitmapCorner(const RECT& chipRect, const std::string& orientation, double edgeOffset,
                              int scaledWidth, int scaledHeight);
    // The bitmap drawn for the cell: the first bitmap named by the current symbol names, or null.
    const anbitmap* FindCellBitmap() const;
    // Number of runtime-error boxes this cell has asked for (one per symbol without a valid bitmap).
    int GetBitmapErrorCount() const { return myBitmapErrorCount; }

    // The sample rate declared for the cell's simulation: fastest system clock (kHz) x 1000 / divisor.
    static double FastestSystemClock();

private:
    void noteMissingBitmap();
    // Stands on the owner chip's edge at the edge offset (place, centre, picture rectangle) as drawn
    // with the picture; false, nothing changed, while the chip has no outline or there is no picture.
    bool followChipEdge(const QImage& image);

    std::string myOrientation;
    double myEdgeOffset = 0.0;
    int32_t myCellType = kInputCell;
    int32_t myClockDivisor = 0;
    // The symbol names for which the missing-bitmap box was already asked for.
    std::string myBitmapErrorSymbols;
    bool myBitmapErrorShown = false;
    int myBitmapErrorCount = 0;
};
