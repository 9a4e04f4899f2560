#pragma once
// A push button split into a face, which sends one fixed command when pressed, and a 16-pixel arrow
// area at the right edge, which opens a pop-up menu of further commands below the button. Commands
// reach the parent through the command signal; the release over the button also gives clicked() as
// for any push button.
#include <QPushButton>
#include <memory>
#include <string>

class BCMenu;

class MenuButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int kArrowWidth = 16;

    explicit MenuButton(QWidget* parent = nullptr);
    ~MenuButton() override;

    // Appends an item to the pop-up menu; the arrow area reacts to the mouse once an append succeeded.
    bool AddMenuItem(int commandId, std::string text, unsigned flags = 0);
    void SetButtonCommand(int commandId);

    BCMenu* PopupMenu() const { return menu_.get(); }
    bool IsFacePressed() const { return facePressed_; }
    bool IsMenuOpen() const { return menuOpen_; }

signals:
    // The command the parent receives (the face command, or the chosen menu item).
    void command(int commandId);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool inArrowArea(const QPoint& clientPoint) const;

    std::unique_ptr<BCMenu> menu_;
    bool facePressed_ = false;
    bool menuOpen_ = false;
    bool hasItems_ = false;
    bool captureReleased_ = false;
    int faceCommand_ = 0;
};
