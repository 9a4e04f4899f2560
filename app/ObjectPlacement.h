#pragma once
// Automatic placement: finds a free position for a chip or a CAM and moves it there. The freedom test
// is the selection's placement validation. Failures are thrown as their message text (std::string).
#include "foundation/core/DPoint.h"

class CAMg;
class chip;

class ObjectPlacement
{
public:
    virtual ~ObjectPlacement() = default;

    // A square spiral around the start point (clamped into the area): left, up, two right, two down,
    // three left, ...; throws "Not enough space." when it has passed the area on every side.
    virtual DPoint FindNearestFreePosition(double x, double y);
    // The first free position of a raster scan of the area, rows from the top.
    virtual DPoint FindFreePosition();
    virtual void PlaceAt(double x, double y, bool allowSearch) = 0;
    virtual DRect GetPlacementArea() = 0;
    virtual bool IsPositionFree(double x, double y, bool throwOnFailure) = 0;

    double GetSearchStep() const { return searchStep; }

protected:
    double searchStep = 1.0;
};

class CamPlacement : public ObjectPlacement
{
public:
    // Into the chip, or onto the free workspace when the chip is null.
    CamPlacement(CAMg* cam, chip* c);
    DPoint FindNearestFreePosition(double x, double y) override;
    DPoint FindFreePosition() override;
    void PlaceAt(double x, double y, bool allowSearch) override;
    DRect GetPlacementArea() override { return area; }
    bool IsPositionFree(double x, double y, bool throwOnFailure) override;

private:
    CAMg* myCam;
    chip* myChip;
    DRect area;
};

class ChipPlacement : public ObjectPlacement
{
public:
    explicit ChipPlacement(chip* c) : myChip(c) {}
    DPoint FindNearestFreePosition(double x, double y) override;
    DPoint FindFreePosition() override;
    void PlaceAt(double x, double y, bool allowSearch) override;
    DRect GetPlacementArea() override { return DRect(0.0, 0.0, 100.0, 100.0); }
    bool IsPositionFree(double x, double y, bool throwOnFailure) override;

private:
    chip* myChip;
};
