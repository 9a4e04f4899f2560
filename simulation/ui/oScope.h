#pragma once
// The program's one oscilloscope: a modeless tool window "Oscilloscope" that shows the voltages the
// oscilloscope probes sample during a run as up to four colour traces on a black screen with a grid.
// Each channel has its own volts per division and vertical position; the channels share the time base
// and a start offset that scrolls through the run; a cursor reads out time and voltages. The traces
// and the measurement cursor are drawn in exclusive-or mode into the display image.
//
// Reached through Singleton<oScope>; its window is created hidden with the object and destroyed with
// the application object (the traces live on until the exit sequence).
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <array>
#include <memory>
#include <string>

#include "foundation/GrafUtilTypes.h"
#include "simulation/oScopeChannel.h"

class QDialog;
class QObject;

// Posted to the notify window when the window is closed (message 0x405): 1 "Close", 2 Esc.
class oScopeCloseEvent : public QEvent
{
public:
    static constexpr int kMessage = 0x405;
    static QEvent::Type eventType() { return QEvent::Type(QEvent::User + kMessage); }
    explicit oScopeCloseEvent(int how) : QEvent(eventType()), how(how) {}
    int how;
};

class oScope
{
public:
    static constexpr int kVoltsRows = 12, kTimeRows = 30;
    static constexpr unsigned kTemplateId = 4000, kHelpContext = 0x20000u + kTemplateId;
    static constexpr COLORREF kCursorColor = 0x0000FF, kGridColor = 0x666666;
    // The display's size before the window lays it out.
    static constexpr int kDefaultDisplayWidth = 400, kDefaultDisplayHeight = 240;

    oScope();
    virtual ~oScope();
    oScope(const oScope&) = delete;
    oScope& operator=(const oScope&) = delete;

    // The trace colour of a channel 1..4 (white for another).
    static COLORREF ChannelColor(int n);
    static const char* VoltsPerDivisionText(int index);
    static double VoltsPerDivision(int index);
    static const char* TimePerDivisionText(int index);
    static double TimePerDivision(int index); // milliseconds
    // milliseconds as "%8.3f µs", "%8.3f ms" or "%8.3f s" (the micro sign as one byte, 0xB5)
    static std::string FormatTime(double ms);

    // What the simulator and the probes feed.
    bool AddSample(int channel, double volts);
    // oScopeChannel::ReserveSamples of the channel's trace.
    void ReserveSamples(int channel, std::size_t samples);
    void ClearAllTraces();
    void SetSampleInterval(double seconds);

    // What the view does as probes come and go.
    void EnableChannel(int n);
    void ClearChannel(int n);
    void Refresh();
    // Shows the window restored and active, titled "Oscilloscope - " and the document's title.
    void Show(const std::string& documentTitle);
    void Hide();
    bool IsVisible() const;
    QDialog* GetWindow() const;
    // Where the close message goes instead of hiding the window; none in practice.
    void SetNotifyWindow(QObject* window) { myNotifyWindow = window; }
    // "Close" (1) and Esc (2).
    void Close(int how);

    oScopeChannel& GetChannel(int n) { return *myChannels[clampChannel(n)].trace; }
    bool IsChannelEnabled(int n) const { return validChannel(n) && myChannels[n].enabled; }
    bool IsChannelShown(int n) const { return validChannel(n) && myChannels[n].shown; }
    // A click on the channel's button: shows or hides its trace.
    void ToggleChannel(int n);

    // The controls, as the spin controls and the track bar set them.
    int GetVoltsPerDivisionIndex(int n) const { return validChannel(n) ? myChannels[n].voltsIndex : 0; }
    void SetVoltsPerDivisionIndex(int n, int index);
    int GetPosition(int n) const { return validChannel(n) ? myChannels[n].position : 0; }
    void SetPosition(int n, int position);
    int GetTimePerDivisionIndex() const { return myTimeIndex; }
    void SetTimePerDivisionIndex(int index);
    int GetStartOffset() const { return myStartOffset; }
    void SetStartOffset(int offset);
    // Track bar scroll codes of the start offset: 0 line left, 1 line right, 2 page left, 3 page right,
    // 5 thumb track (to thumb), 6 home, 7 end.
    void ScrollStartOffset(int code, int thumb = 0);
    int GetStartOffsetMaximum() const { return myStartOffsetMax; }
    int GetTimePerDivisionMaximum() const { return myTimeIndexMax; }
    void SetGridOn(bool on);
    bool IsGridOn() const { return myGridOn; }
    void SetCursorOn(bool on);
    bool IsCursorOn() const { return myCursorOn; }
    int GetCursorX() const { return myCursorX; }
    double GetStartTime() const { return myStartTime; }
    double GetMillisecondsPerPixel() const { return myMsPerPixel; }

    // The readouts.
    std::string GetVoltsPerDivisionText(int n) const;
    std::string GetPositionText(int n) const;
    std::string GetVoltageText(int n) const;
    std::string GetTimePerDivisionText() const { return TimePerDivisionText(myTimeIndex); }
    std::string GetTimeText() const { return myTimeText; }
    std::string GetStartText() const { return myStartText; }
    std::string GetEndText() const { return myEndText; }

    // The mouse in display coordinates.
    void OnDisplayMouseDown(int x, int y);
    void OnDisplayMouseMove(int x, int y, bool leftDown);
    void OnDisplayMouseUp();
    int GetDraggedChannel() const { return myDraggedChannel; }
    // 1014 while dragging or placing the cursor, 1015 over a trace, 0 for the arrow.
    int GetDisplayCursorId() const { return myCursorId; }

    // The display area.
    void ResizeDisplay(int width, int height);
    int GetDisplayWidth() const { return myDisplay.width(); }
    int GetDisplayHeight() const { return myDisplay.height(); }
    int GetHorizontalGridSpacing() const { return myHGrid; }
    int GetVerticalGridSpacing() const { return myVGrid; }
    const QImage& GetDisplayImage() const { return myDisplay; }
    // Fills the display black, draws the grid, the shown traces and the cursor.
    void Paint();
    // Whether the display is on the screen (the traces draw only then).
    bool IsDisplayVisible() const;

protected:
    virtual void displayChanged();

private:
    struct Channel
    {
        std::unique_ptr<oScopeChannel> trace;
        bool enabled = false;
        bool shown = false;
        int voltsIndex = 9;
        int position = 0;
        std::string voltageText;
    };
    class Window;
    friend class Window;

    static bool validChannel(int n) { return n >= 1 && n <= 4; }
    static int clampChannel(int n) { return n < 1 ? 1 : (n > 4 ? 4 : n); }
    void applyVerticalScale(int n);
    void applyTimeBase();
    void applyChannelState(int n);
    void UpdateCursorReadouts(int x, bool byMouse);
    void drawCursorLine();
    void eraseCursorLine();
    void xorCursorAt(int x);
    void layoutDisplay();
    void redrawTraces();
    void setCursorId(int id);
    void writeFields();
    static void destroyWindows();

    std::array<Channel, 5> myChannels;
    int myTimeIndex = 9;
    int myStartOffset = 0;
    int myStartOffsetMax = 0;
    int myTimeIndexMax = kTimeRows - 1;
    double myStartTime = 0.0;
    double myMsPerPixel = 0.0;
    bool myGridOn = true;
    bool myCursorOn = false;
    int myCursorX = 0;
    int myDrawnCursorX = -1;
    int myHGrid = 0, myVGrid = 0;
    double myCentreY = 0.0, myCentreX = 0.0;
    double myPixelsPerStep = 0.0;
    double myLastLongest = 0.0;
    int myLastTimeIndex = -1;
    int myDraggedChannel = 0;
    int myDragStartY = 0, myDragStartPosition = 0;
    int myCursorId = 0;
    std::string myTimeText, myStartText, myEndText;
    QImage myDisplay;
    bool myInitialised = false;
    QPointer<QObject> myNotifyWindow;
    // Made on first use (GetWindow, Show): a program that never shows the scope never builds it.
    Window* ensureWindow() const;
    std::unique_ptr<Window> myWindow;
};
