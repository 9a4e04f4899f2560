#pragma once
// A picture button that toggles a sticky checked state and changes its picture while the mouse is
// over it. Its four pictures are named after its caption with "U" (plain), "D" (selected), "F"
// (focus) and "X" (disabled): look 0 checked under the mouse "D", 1 checked "F", 2 unchecked under
// the mouse "U", 3 unchecked "X".
#include <QAbstractButton>
#include <QPixmap>
#include <array>
#include <string>

class CHoverButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CHoverButton(QWidget* parent = nullptr);
    ~CHoverButton() override;

    // Loads the four pictures named by the caption and sizes the button to them; false when one is
    // missing.
    bool LoadBitmaps(const std::string& caption);
    std::string GetCaption() const { return myCaption; }

    void SetChecked(bool checked);
    bool IsChecked() const { return myChecked; }
    bool IsMouseOver() const { return myMouseOver; }
    void UpdateLook();
    int GetLook() const { return myLook; }
    // The picture of a look.
    const QPixmap& PictureOf(int look) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onClicked();

    std::string myCaption;
    // In look order: "D", "F", "U", "X".
    std::array<QPixmap, 4> myPictures;
    bool myChecked = false;
    bool myMouseOver = false;
    int myLook = 3;
    int myPreviousLook = -1;
};

namespace vemo {
// The hover-button pictures drawn for the program: the waveform buttons ("SINE", "SQUARE", "TRIANGLE",
// "SAWTOOTH", "PULSE", "DATAFILE") and the oscilloscope channels ("CH1" .. "CH4"), each with the
// suffix "U", "D", "F" or "X". Null for any other name.
QPixmap hoverButtonPicture(const std::string& name);
} // namespace vemo
