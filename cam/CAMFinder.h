#pragma once
// Predicates with which callers search the CAM manager (and, for ChipFromCAM, the chips).
#include "cam/CAMManager.h"
#include "chip/ChipManager.h"
#include "foundation/core/DPoint.h"

class CAMg;
class Drawable;
class chip;

class CAMFinder
{
public:
    virtual ~CAMFinder() = default;
    virtual bool Test(CAMg* cam) = 0;
};

// The CAM that contains a window point.
class CAMFromPoint : public CAMFinder
{
public:
    explicit CAMFromPoint(const DPoint& point) : myPoint(point) {}
    bool Test(CAMg* cam) override;

private:
    DPoint myPoint;
};

// Collects every CAM owned by the chip or centred on it; never matches, so a search visits all CAMs.
class CAMSetFromChip : public CAMFinder
{
public:
    explicit CAMSetFromChip(chip* c) : myChip(c) {}
    bool Test(CAMg* cam) override;
    const CAMManager::CamSet& GetCAMSet() const { return myCams; }

private:
    chip* myChip;
    CAMManager::CamSet myCams;
};

// The chip on which the CAM's symbol is centred.
class ChipFromCAM : public ChipFinder
{
public:
    explicit ChipFromCAM(CAMg* cam) : myCam(cam) {}
    bool Test(chip* c) const override;

private:
    CAMg* myCam;
};
