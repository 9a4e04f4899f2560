#pragma once
// The start-up picture: a borderless window showing bitmap 7002, shown before the main window exists
// and hidden once the main window is shown. One window for the whole process.
#include "foundation/MfcBitmap.h"

#include <QColor>
#include <QWidget>
#include <vector>

class QTimer;

class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPictureId = 7002;

    // Creates, shows, centres and paints the window the first time; nothing afterwards.
    static void ShowSplash();
    // Hides the window (it stays alive); then brings the main window, when given, to the front.
    static void HideSplash(QWidget* mainWindow);
    // The one window, or null before the first ShowSplash.
    static SplashScreen* Instance();

    // Loads a bitmap resource with its colour table; false when there is no such resource.
    static bool LoadBitmapAndPalette(int resourceId, MfcBitmap& bitmap, std::vector<QRgb>& palette);
    // The start-up picture, drawn by code: 800 x 600, 8 bits per pixel with 256 colours.
    static QImage StartupPicture();

    const MfcBitmap& Picture() const { return picture_; }
    const std::vector<QRgb>& Palette() const { return palette_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    SplashScreen();
    void OnInitDialog();
    // Paints the picture once the window system shows the window.
    void paintWhenShown();

    MfcBitmap picture_;
    std::vector<QRgb> palette_;
    QTimer* timer_ = nullptr;
};
