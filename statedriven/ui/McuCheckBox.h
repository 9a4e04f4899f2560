#pragma once
// The C-code browser's own check box: a square with three states (off, on, mixed) and a label, drawn in
// the colours and fonts of the current display scheme. No focus, no keys; owners read the state.
#include <QRect>
#include <QWidget>
#include <string>

// The label of a check box; it also says how large the square is.
class McuCheckBoxText : public QWidget
{
public:
    McuCheckBoxText() = default;
    // Sets up fonts and contents and sizes the window.
    virtual void Initialize() = 0;
    // Re-reads the display scheme and resizes.
    virtual void UpdateFonts() = 0;
    // The check box square, from the label's font.
    virtual QRect GetBoxRect() = 0;
    // The text check boxes are sorted by.
    virtual std::string GetText() = 0;
    // The size the label takes when asked for requested (by default the one asked for).
    virtual QSize AdjustSize(const QSize& requested) { return requested; }
    // Moves and sizes the label; it then adjusts its own size.
    void SetLabelGeometry(int x, int y, int width, int height);

    int GetDlgCtrlID() const { return myId; }
    void SetDlgCtrlID(int id) { myId = id; }

protected:
    // A press on the label is a press on the check box.
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int myId = 0;
};

// A label showing one text in display font 1.
class McuStringBox : public McuCheckBoxText
{
public:
    explicit McuStringBox(std::string text) : myText(std::move(text)) {}

    QSize GetTextSize() const;
    void Initialize() override;
    void UpdateFonts() override;
    // Left 0, top the font's internal leading, right the character height less the internal leading,
    // bottom the character height: a square standing on the bottom of the text line.
    QRect GetBoxRect() override;
    std::string GetText() override { return myText; }
    // Always exactly as large as its text.
    QSize AdjustSize(const QSize&) override { return GetTextSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string myText;
};

class McuCheckBox : public QWidget
{
public:
    static constexpr int kSpacing = 4;

    McuCheckBox() = default;

    // Makes the check box a visible child of parent at (x, y) with the label (which it then owns); both
    // take the next control ids. The label gets width - box right - 4 and sizes itself.
    void Create(McuCheckBoxText* label, int x, int y, int width, QWidget* parent, int& nextId);
    // Re-reads the fonts and moves to (x, y); the label gets the parent's client width.
    void Move(int x, int y);
    // Asks for a width; the check box takes 4 + box right + the label's resulting width.
    void SetWidth(int width);

    // 2 makes clicks cycle through the mixed state; any other value toggles between 0 and 1. Values
    // outside 0..2 are taken as 0.
    void SetState(int state);
    int GetState() const { return myState; }
    bool IsPressed() const { return myPressed; }
    bool IsThreeState() const { return myThreeState; }

    McuCheckBoxText* GetLabel() const { return myLabel; }
    // Right and bottom are x() + width() and y() + height().
    QRect GetBoxRect() const { return myBoxRect; }
    int GetDlgCtrlID() const { return myId; }

    // The button handling, also reached from the label.
    void OnLButtonDown(const QPoint& point);
    void OnMouseMove(const QPoint& point);
    void OnLButtonUp(const QPoint& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Keeps the size enclosing the square, the spacing and the label.
    void resizeEvent(QResizeEvent* event) override;

private:
    // Sizes the label for a requested width and returns the check box size that follows.
    QSize fitSize(int requestedWidth);

    McuCheckBoxText* myLabel = nullptr;
    QRect myBoxRect;
    int myState = 0;
    bool myPressed = false;
    bool myThreeState = false;
    bool myFitting = false;
    int myId = 0;
};
