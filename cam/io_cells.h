#pragma once
// An input/output cell: a CAM with object type code 11 at the edge of a chip. The cell's own
// operations (placement on the chip's edge, fixed contacts, sample rate) come with the chip edge
// support; until then it behaves as the CAM it derives from.
#include "cam/CAMg.h"

class io_cells : public CAMg
{
public:
    io_cells(const std::string& name, CVEMOView* view) : CAMg(name, view, DRAWABLE_IOCELLS) {}
    ~io_cells() override = default;
};
