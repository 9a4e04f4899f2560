#pragma once
// The placement of a dialog window kept in a registry section as the integers "flags", "showCmd" and
// the normal rectangle "x1", "y1", "x2", "y2" (left, top, right, bottom), as the library browser and
// the check sheet keep theirs.
#include <string>

class QWidget;
class QRect;

namespace vemo {

// Show commands of a stored placement.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

struct StoredPlacement
{
    int flags = 0;
    int showCmd = kShowNormal;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The window's placement now: its normal outer rectangle and show state.
StoredPlacement currentPlacement(const QWidget& window);
// Writes the six values into the section.
void writePlacement(const std::string& section, const StoredPlacement& p);
// Reads the six values; false when any is absent.
bool readPlacement(const std::string& section, StoredPlacement& p);
// Keeps the top-left corner reachable: a left edge at or beyond the screen width minus an icon width
// comes back to it, and likewise the top edge with the screen height; the right and bottom stay.
void keepCornerOnScreen(StoredPlacement& p, int screenWidth, int screenHeight);
// Moves and sizes the window to the placement's outer rectangle; a maximized placement maximizes it.
void applyPlacement(QWidget& window, const StoredPlacement& p);
// The size of the primary screen; 640 x 480 without one.
void screenSize(int& width, int& height);

// The standard icon size the corner is kept inside the screen by.
constexpr int kIconWidth = 32;
constexpr int kIconHeight = 32;

// Dialog units of the templates' 8-point font in pixels.
inline int dluX(int v)
{
    return (v * 3 + 1) / 2;
}
inline int dluY(int v)
{
    return (v * 13 + 4) / 8;
}

} // namespace vemo
