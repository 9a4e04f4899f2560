#pragma once
// The C-code browser's frame with a title and its message window, drawn in the colours and fonts of the
// current display scheme.
#include <QWidget>
#include <string>

class McuGroupBox : public QWidget
{
    Q_OBJECT
public:
    explicit McuGroupBox(QWidget* parent = nullptr) : QWidget(parent) {}

    // The title.
    void SetWindowText(const std::string& text);
    const std::string& GetWindowText() const { return myText; }
    // The height of the title in display font 0.
    int GetTitleHeight() const;

    int GetDlgCtrlID() const { return myId; }
    void SetDlgCtrlID(int id) { myId = id; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string myText;
    int myId = 0;
};

// One line of text centred in the window, on display colour 0.
class McuStringView : public QWidget
{
public:
    explicit McuStringView(QWidget* parent = nullptr) : QWidget(parent) {}

    void SetWindowText(const std::string& text);
    const std::string& GetWindowText() const { return myText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string myText;
};
