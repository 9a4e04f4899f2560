#pragma once
// Whether a CAM parameter dialog runs its modal loop: the view then copies its last picture instead of
// drawing the sheet.
namespace vemo {
bool camDialogOpen();
void setCamDialogOpen(bool open);
} // namespace vemo
