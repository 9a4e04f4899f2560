#pragma once
// The oscilloscope probe: a small picture on the design sheet that hangs at one contact and belongs to
// one of the four channels of the oscilloscope. The simulator samples the contact through it; the view
// creates, drags, saves and deletes it.
#include <QImage>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Drawable.h"

class BCMenu;
class Contact;
class GenericVariableCollection;
class GrafUtil;
class QLabel;
class oScope;

class oProbe : public Drawable
{
public:
    static constexpr const char* kRecordName = "KP40_Saved_Oprobe";
    // Context menu commands of sub-menu 3 of menu 1123.
    static constexpr unsigned kCmdOscilloscope = 33108, kCmdDeleteProbe = 33023;
    static constexpr int kMenuPosition = 3;
    // Bitmap size in pixels at 100 % zoom.
    static constexpr int kBitmapSize = 32;

    // The view is the drawing utility's window; the scope is the one the samples go to.
    oProbe(GrafUtil* util, int channel, oScope* scope);
    ~oProbe() override;

    // Drawable
    void Invalidate() override;
    int BuildContextMenu(BCMenu* menu) override;
    bool OnContextMenuCommand(unsigned int commandId) override;
    void Save(std::vector<std::string>& lines) override;
    void UpdateReferenceIds() override;
    std::string GetName() override { return m_Name; }

    int AttachToContact(Contact* contact);
    int Detach();
    Contact* GetContact();
    Contact* FindContact();
    bool IsUnconnected();
    int SendSample(double value);
    std::string GetPathText();

    int DrawBitmap(int mode);
    void SetHighlight(bool on);
    bool IsHighlighted() const { return myHighlighted; }
    // Whether the window point lies in the bitmap rectangle (Drawable::HitTest is the object search).
    bool HitTestBitmap(int x, int y) const;

    void BeginDragImage(int x, int y);
    void MoveDragImage(int x, int y);
    void EndDragImage();
    Contact* TrackDragOver(int x, int y);
    bool IsDragging() const { return myDragging; }
    POINT GetHotSpot() const { return myHotSpot; }

    // Reads the record's contact id and channel; 1 when the channel was found.
    int RestoreFromRecord(const GenericVariableCollection& record);

    int GetChannel() const { return myChannel; }
    int GetContactId() const { return myContactId; }
    void SetContactId(int id) { myContactId = id; }
    int GetActiveFlag() const { return myActive; }
    void SetActiveFlag(int on) { myActive = on; }
    unsigned GetBitmapId() const { return myBitmapId; }
    const RECT& GetBitmapRect() const { return myBitmapRect; }
    oScope* GetScope() const { return myScope; }
    Contact* GetHighlightedContact() const { return myDragContact; }

    // The bitmap ids of a channel 1..4 (0 for another channel).
    static unsigned NormalBitmapId(int channel);
    static unsigned HighlightBitmapId(int channel);
    // The picture of a bitmap id: the compiled-in resource, else the probe drawn in its channel colour.
    static QImage LoadBitmap(unsigned id);
    // Draws every channel's pictures now, on any thread (the start draws them while the window is built).
    static void DrawPictures();
    // The scaled bitmap for dragging, made again when the zoom or the bitmap changed (or when forced).
    const QImage& GetScaledBitmap(bool force = false);

    // Where a contact for the probe's tip is looked for, in sheet units.
    static constexpr double kTargetDistance = 3.0;
    // The contact at a sheet point a dragged probe may take, null for none.
    Contact* FindTargetContact(const DPoint& tip) const;

private:
    QWidget* viewWidget() const;
    void redrawBitmap();

    GrafUtil* myGrafUtil = nullptr;
    oScope* myScope = nullptr;
    int myChannel = 0;
    int myContactId = 0;
    int myPreviousContactId = 0;
    int myActive = 1;
    unsigned myBitmapId = 0;
    unsigned myNormalBitmapId = 0;
    bool myHighlighted = false;
    QImage myScaledBitmap;
    double myScaledZoom = 0.0;
    unsigned myScaledId = 0;
    int myBitmapWidth = kBitmapSize, myBitmapHeight = kBitmapSize;
    RECT myBitmapRect{};
    POINT myCorner{};
    // The drag image: shown over the view's window while dragging.
    bool myDragging = false;
    QPointer<QLabel> myDragLabel;
    POINT myHotSpot{};
    Contact* myDragContact = nullptr;
    bool myIdsMapped = false;
};
