#pragma once
// The oscilloscope window. It comes with the simulation work; until then there is no window to bind,
// hide or clear.
class QWidget;

class oScope
{
public:
    virtual ~oScope() = default;
    void SetView(QWidget* view) { (void)view; }
    void Hide() {}
    bool IsVisible() const { return false; }
    void ClearChannel(int channel) { (void)channel; }
};
