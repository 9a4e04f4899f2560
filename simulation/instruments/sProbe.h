#pragma once
// A signal source on the design sheet: a small picture of its waveform beside the contact it feeds,
// single-ended on one contact or differential on a "pos"/"neg" pair. It owns its generator, is dragged
// onto undriven outside-chip input terminals, and is kept in the view block as "KP40_Saved_Sprobe".
#include "foundation/Drawable.h"
#include "simulation/instruments/sigGen.h"

#include <QImage>
#include <memory>
#include <string>
#include <vector>

class Contact;
class GenericVariableCollection;
class GrafUtil;

class sProbe : public Drawable
{
public:
    static constexpr unsigned kCmdSettings = 33109, kCmdToggleOutput = 36001;
    static constexpr int kMenuPosition = 4;

    explicit sProbe(GrafUtil* grafUtil);
    ~sProbe() override;

    // Drawable
    void Invalidate() override;
    int BuildContextMenu(BCMenu* menu) override;
    bool OnContextMenuCommand(unsigned int commandId) override;
    void Save(std::vector<std::string>& lines) override;
    void UpdateReferenceIds() override;
    std::string GetToolTipText() override;
    std::string GetName() override { return m_Name; }
    void SetName(std::string name) override { m_Name = std::move(name); }
    Drawable* HitTest(int x, int y) override { return ContainsPoint(x, y) ? this : nullptr; }
    bool ContainsPoint(int x, int y) override { return HitTestPicture(x, y); }
    void SetGrafUtil(GrafUtil* grafUtil) override { myGrafUtil = grafUtil; }

    // Draws the probe.
    virtual void UpdateBitmap();
    virtual void UpdateContextMenu(BCMenu* popup);

    // Attaching.
    bool AttachToContact(Contact* contact, bool noRedraw = false);
    bool AttachSingle(Contact* contact);
    bool AttachDifferential(Contact* contact);
    bool Detach();
    Contact* GetContact();
    Drawable* GetContactChip();
    static Contact* FindPolarityContact(Contact* contact, bool wantPositive);
    static bool IsUsableInputContact(Drawable* object);
    int GetContactId() const { return myContactId; }
    int GetPosContactId() const { return myPosContactId; }
    int GetNegContactId() const { return myNegContactId; }
    bool IsDifferential() const { return myDifferential; }

    double GetSourceVoltage(double t, const std::string& contactName) override;
    // The generator's side a contact of the name takes: its name ends in "pos", in any case.
    static bool IsPositiveSide(const std::string& contactName);

    // Restoring from a record or an automation command. Values a record must not give (a type outside
    // 1..6, a number that is not finite) are refused and named in problems; the rest is taken.
    void RestoreConnections(const GenericVariableCollection& vars, int fallbackType,
                            std::vector<std::string>* problems = nullptr);
    void RestoreGeneratorSettings(const GenericVariableCollection& vars, int fallbackType,
                                  std::vector<std::string>* problems = nullptr);
    void MapContactIds();
    // After a load: maps the stored contact ids and attaches the generator; false when its stored
    // connection names no contact (a generator never connected stays as it is).
    bool AttachRestored();
    // The design-file line of the record the generator was read from.
    void SetRecordLine(int line) { myRecordLine = line; }
    int GetRecordLine() const { return myRecordLine; }

    // Placing. At the contact, or as many whole pictures away from there as the last placing chose.
    void Reposition();
    // Placed where it covers none of the window rectangles taken: at its contact's place, else one
    // picture further out to the left as long as that stays on the sheet, then the same a row below or
    // above, and only then to the right. Placing happens when the generator is attached or changed;
    // drawing keeps the place.
    void PlaceClearOf(const std::vector<RECT>& taken);
    // Clear of the other generators attached on this sheet.
    void PlaceClearOfOthers();
    DPoint MoveTo(const DPoint& sheetPoint);
    void MoveByScreenOffset(POINT offset);
    void MoveToWindowPoint(POINT p);
    bool HitTestPicture(int x, int y) const;
    void SetHighlight(bool on) { myHighlight = on; }
    bool IsHighlighted() const { return myHighlight; }
    RECT GetPictureRect() const { return myPictureRect; }
    DPoint GetPictureOrigin() const { return myOrigin; }

    // Dragging.
    void BeginDragImage(int x, int y);
    void MoveDragImage(int x, int y);
    void CancelDragImage();
    Contact* TrackDragOver(int x, int y);
    void ToggleDifferentialWhileDragging(int x, int y);
    Contact* FindTargetContact(int x, int y, double maxDistance = 3.0);
    POINT GetDragHotSpot(int x, int y) const;
    bool IsDragging() const { return myDragging; }
    // The picture shown while dragging, the mouse point and the grab point inside the picture (its
    // top-left corner stands at the mouse point less the grab point).
    const QImage& GetDragImage() const { return myScaledPicture; }
    POINT GetDragImagePosition() const { return myDragPosition; }
    POINT GetDragOffset() const { return myDragOffset; }
    Contact* GetTrackedContact() const;

    // After a change of the generator: reattaches on a new output mode, renames on a new type.
    void RefreshFromGenerator();

    sigGen& GetGenerator() { return *myGenerator; }
    unsigned GetPictureId() const { return myPictureId; }
    static std::string NameForType(int type);

private:
    Drawable* LookupObject(int& id);
    void RescalePicture(bool force);
    QImage pictureImage() const;
    RECT placedRect(const DPoint& origin) const;
    void clearHighlights(Contact* contact);

    GrafUtil* myGrafUtil = nullptr;
    std::unique_ptr<sigGen> myGenerator;
    int myTypeCopy = 0;
    bool myDifferential = true;
    int myRecordLine = 0;
    int myContactId = 0;
    int myPosContactId = 0;
    int myNegContactId = 0;
    DPoint myOrigin;
    POINT myPlaceStep{}; // pictures to the right and down from the place at the contact
    RECT myPictureRect{};
    unsigned myPictureId = 0;
    QImage myScaledPicture;
    double myScaledZoom = 0.0;
    int myScaledWidth = 0, myScaledHeight = 0;
    bool myDragging = false;
    POINT myDragOffset{};
    POINT myDragPosition{};
    int myTrackedContactId = 0;
    bool myHighlight = false;
    bool myIdsMapped = false;
    // A record named a connection (any id but 0), whether or not that id can name one.
    bool myConnectionRestored = false;
    bool myKeepGrabPoint = false;
};
