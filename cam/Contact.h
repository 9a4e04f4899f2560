#pragma once
// A connection point on the design sheet: a pin of a placed CAM or of an input/output cell, or (through
// WireNode) a junction of wires. Drawn as a small filled square; wires attach to it.
#include "foundation/Drawable.h"
#include "foundation/core/DPoint.h"
#include "foundation/core/RgbColor.h"

#include <memory>
#include <memory_resource>
#include <string>
#include <unordered_set>
#include <vector>

namespace vemo {
class WireList;
}

class BCMenu;
class CAMg;
class ClockedVariableSet;
class CompoundWire;
class GenericVariableCollection;
class GrafUtil;

class Contact : public Drawable
{
public:
    // Context menu commands (menu resource 1123, pop-up 5).
    static constexpr unsigned kCmdConnectWire = 33134, kCmdAttachProbe = 33144, kCmdAttachGenerator = 33147;
    static constexpr int kMenuId = 1123, kToolbarId = 1124, kMenuPosition = 5;

    // The DC source that feeds an unconnected outside-chip input (type 18) during simulation.
    class SimulatorVoltageSource : public Drawable
    {
    public:
        explicit SimulatorVoltageSource(double volts);
        ~SimulatorVoltageSource() override;
        double GetVoltage() const { return myVoltage; }

    private:
        double myVoltage;
    };

    // What a CAM or a cell hands a new contact.
    struct CreationRecord
    {
        GrafUtil* grafUtil = nullptr;
        double x = 50.0, y = 50.0, size = 5.0;
        std::string name;
        CAMg* owner = nullptr;
    };

    explicit Contact(GrafUtil* grafUtil);
    Contact(GrafUtil* grafUtil, double x, double y, double size);
    explicit Contact(const CreationRecord& record);
    ~Contact() override;

    const char* GetRuntimeClass() const { return "Contact"; }

    // Drawable
    void Invalidate() override;
    int BuildContextMenu(BCMenu* menu) override;
    bool OnContextMenuCommand(unsigned int commandId) override;
    std::string GetName() override { return m_Name; }
    // The name GetName gives, without a copy.
    const std::string& GetNameRef() const { return m_Name; }
    void SetName(std::string name) override { m_Name = std::move(name); }
    Drawable* HitTest(int x, int y) override;
    bool ContainsPoint(int x, int y) override;
    void SetGrafUtil(GrafUtil* grafUtil) override { m_GrafUtil = grafUtil; }
    void Save(std::vector<std::string>& lines) override;
    std::string GetToolTipText() override;
    bool IsSignalReady() override;

    // The contact's own operations
    virtual void Draw();
    virtual void Load(const GenericVariableCollection& vars);
    virtual void SetSize(double size);
    virtual void SetGeometry(double x, double y, double size);
    virtual void SetPosition(double x, double y);
    virtual DRect GetRect() { return m_Rect; }
    // The attached routed wire, by id (one per contact). Attach answers the attachment code: nonzero
    // when attached.
    virtual bool DetachWireNode(int id);
    virtual int AttachWireNode(int id);
    virtual bool CanAttachWireNode(int id);

    void UpdateRect();

    // Accessors
    CAMg* GetOwnerCAM() const { return m_OwnerCAM; }
    void SetOwnerCAM(CAMg* cam) { m_OwnerCAM = cam; }
    Drawable* GetOwnerChip();
    // The id of the attached routed wire, 0 when none.
    int GetWireNode() const { return m_HasWireNode ? m_WireNodeId : 0; }
    bool HasWireNode() const { return m_HasWireNode; }
    int GetContactType() const { return m_ContactType; }
    void SetContactType(int type)
    {
        m_ContactType = type;
        m_UnknownTypeName.clear();
    }
    bool IsOutput() const;
    bool IsOutsideChipInput() const { return m_ContactType == 17 || m_ContactType == 18; }
    int GetPinNumber() const { return myPinNumber; }
    void SetPinNumber(int pin) { myPinNumber = pin; }
    int GetDisplayPinNumber() const { return DisplayPinNumber; }
    void SetDisplayPinNumber(int on) { DisplayPinNumber = on; }
    int GetDisplayHighlight() const { return DisplayhighLightColor; }
    void SetHighlight(bool on);
    double GetTextScale() const { return fTextScaleFactor; }
    void SetTextScale(double s) { fTextScaleFactor = s; }
    int GetPinDisplayPosition() const { return PinDisplayPosition; }
    void SetPinDisplayPosition(int p) { PinDisplayPosition = p; }
    void SetPinTextOffset(double dx, double dy);
    RgbColor GetNormalColor() const { return NormalColor; }
    void SetNormalColor(int r, int g, int b) { NormalColor = RgbColor(r, g, b); }
    RgbColor GetHighLightColor() const { return HighLightColor; }
    void SetHighLightColor(int r, int g, int b) { HighLightColor = RgbColor(r, g, b); }
    RgbColor GetOutLineColor() const { return OutLineColor; }
    void SetOutLineColor(int r, int g, int b) { OutLineColor = RgbColor(r, g, b); }
    RgbColor GetTextColor() const { return myTextColor; }
    void SetTextColor(int r, int g, int b) { myTextColor = RgbColor(r, g, b); }
    const std::string& GetOrientation() const { return m_Orientation; }
    std::string SetOrientation(const std::string& text);
    GrafUtil* GetGrafUtil() const { return m_GrafUtil; }
    DPoint GetPosition();
    double GetSize() const { return m_ContactSize; }
    int GetSerial() const { return m_Serial; }
    RECT GetDeviceRect() const;
    // Sizes of the window rectangle the sheet rectangle covers, in pixels and back in sheet units.
    int GetDeviceWidth() const;
    int GetDeviceHeight() const;
    double GetSheetWidth() const;
    double GetSheetHeight() const;
    // Puts the contact's window rectangle against an owner's edge at window coordinate v ("top",
    // "bottom", "left", "right"; any other side collapses it to its top-left corner) and takes the
    // result back as its sheet rectangle.
    void PlaceAgainstEdge(const std::string& orientation, int v);

    // Where the CAM's contact line put the contact: raw x, y (symbol pixels at zoom 1).
    void SetRawPlace(int x, int y)
    {
        m_RawX = x;
        m_RawY = y;
    }
    int GetRawX() const { return m_RawX; }
    int GetRawY() const { return m_RawY; }

    // The type's name as the record writes it: the table's, or for an unknown type (36) the name that
    // was read, so that the record goes back out unchanged.
    std::string GetContactTypeText() const;
    // The problem the last Load met (an unknown contact type), empty when none.
    std::string GetLoadProblem() const { return m_LoadProblem; }

    // Sets the text of the name label of the attached wire's net; false without a wire.
    bool SetWireMeshName(const std::string& name);

    // Signal generator attached to the contact (by id, 0 when none).
    void SetSignalGeneratorId(int id);
    // The contacts that name a signal generator, in no particular order.
    static const std::unordered_set<Contact*>& ContactsWithGenerator();
    Drawable* GetSignalGenerator() const;
    // Oscilloscope probe attached to the contact (by id, 0 when none).
    void SetOscilloscopeProbeId(int id) { m_OscilloscopeProbeId = id; }
    Drawable* GetOscilloscopeProbe() const;

    // Simulation sources. The driving object is kept by id; the DC source of a type-18 contact is owned.
    Drawable* GetDrivingObject() const;
    void SetDrivingObject(Drawable* d);
    std::string GetTraceText() const { return m_TraceText; }
    // Finds the one source among the objects joined through the wires; false, with the problem in the
    // trace text, for none or several.
    bool TraceSource(const vemo::WireList& wires);
    // The same over objects already collected (the wire walk's result).
    bool TraceSourceAmong(const std::vector<Drawable*>& objects);
    bool IsSourceReady();
    // The drawable as a contact when it is one (a contact or a wire node), else null.
    static Contact* FromDrawable(Drawable* d);
    ClockedVariableSet* GetSourceVariableSet();
    double GetCachedValue() const;
    double GetSourceValue(double t);
    // GetSourceValue(t), then GetSourceVariableSet() into set, with one lookup of the driving object.
    double GetSourceValueAndSet(double t, ClockedVariableSet*& set);
    // The value an output contact gives its loads, set from the owner's step answer.
    void SetSimulationOutputValue(double v) { m_CachedSourceValue = v; }
    // Where the value GetCachedValue gives is kept, for the run's plan that reads and writes it at every
    // step.
    double* CachedValuePlace() { return m_CachedSourceValue.Place(); }
    // The value kept at place from now on (a run's plan lays out what its steps use), taken there as it
    // is; KeepCachedValue takes it back where it was kept before.
    void PlaceCachedValue(double* place) { m_CachedSourceValue.Move(place); }
    void KeepCachedValue() { m_CachedSourceValue.MoveHome(); }
    bool HoldClockedValue(int clockToken);
    bool CreateSimulationVariables();
    bool ReleaseSimulationVariables();
    ClockedVariableSet* GetOutputVariableSet() const { return m_OutputSet.get(); }
    ClockedVariableSet* GetInputVariableSet() const { return m_InputSet.get(); }

    // The contacts joined to this one through the view's routed wires that have an owner CAM: the
    // outputs (types 8, 9, 10, 11, 24, 25) first, then the inputs (0, 1, 2, 3, 17, 18).
    std::vector<Contact*> CollectNetContacts(Contact** driver = nullptr);
    // The first net contact that is an output or has a signal generator; else the own generator, else
    // this contact when it is an output; null when none.
    Drawable* FindDrivingContact();
    bool HasDrivingContact() { return FindDrivingContact() != nullptr; }
    // The contact's pairs of (cell CAB entry, claimed CAB) from its owner: the single pair (0, 0) for an
    // input/output cell, for a CAM one per netlist cell that uses the contact's name. Answers the count.
    int GetCellPairs(std::vector<int>& cellCabs, std::vector<int>& claimedCabs);
    // The contact's connection text for the chip router: " %d %d " (claimed CAB, cell CAB) and the name
    // for every pair of every net contact; empty when the net reaches a CAM on another chip. driver
    // receives the net's driving output (null when none).
    void BuildConnectionText(std::string& text, Contact*& driver);

protected:
    // The cached source value: kept in the contact, or while its simulation variables are made in a
    // place of the run's memory that its owner was given (next to the contact's set); for a while it
    // may be kept elsewhere (Move), and taken back to that home (MoveHome).
    class CachedValue
    {
    public:
        CachedValue() = default;
        CachedValue(const CachedValue&) = delete;
        CachedValue& operator=(const CachedValue& other)
        {
            *myPlace = *other.myPlace;
            return *this;
        }
        double operator=(double v) { return *myPlace = v; }
        operator double() const { return *myPlace; }
        double* Place() { return myPlace; }
        // 0.0, kept in a place of memory (in the contact without).
        void Restart(std::pmr::memory_resource* memory);
        // The value kept in the contact again.
        void Leave();
        void Move(double* place)
        {
            *place = *myPlace;
            myPlace = place;
        }
        void MoveHome()
        {
            *myHome = *myPlace;
            myPlace = myHome;
        }

    private:
        double myOwn = 0.0;
        double* myPlace = &myOwn;
        double* myHome = &myOwn;
    };

    void Initialize();

    int m_Serial = 0;
    double m_ContactSize = 5.0;
    RgbColor NormalColor;
    RgbColor HighLightColor;
    RgbColor OutLineColor;
    RgbColor myTextColor;
    GrafUtil* m_GrafUtil = nullptr;
    std::string m_TraceText;
    int DisplayhighLightColor = 0;
    int DisplayPinNumber = 0;
    int m_ContactType = 0;
    int myPinNumber = 99;
    double fTextScaleFactor = 1.0;
    int PinDisplayPosition = 2;
    DPoint m_PinTextOffset;
    DRect m_Rect;
    std::string m_Orientation;
    CAMg* m_OwnerCAM = nullptr;
    int m_SignalGeneratorId = 0;
    // The routed wire attached to the contact (its id).
    bool m_HasWireNode = false;
    int m_WireNodeId = 0;
    int m_OscilloscopeProbeId = 0;
    int m_DrivingObjectId = 0;
    std::unique_ptr<ClockedVariableSet> m_OutputSet;
    std::unique_ptr<ClockedVariableSet> m_InputSet;
    std::unique_ptr<SimulatorVoltageSource, DrawableDeleter> m_VoltageSource;
    CachedValue m_CachedSourceValue;
    int m_RawX = 0;
    int m_RawY = 0;
    std::string m_UnknownTypeName;
    std::string m_LoadProblem;

private:
    // Notes the owner CAM's obstacle as changed (its rectangle follows the contacts).
    void noteOwnerObstacle() const;
    ClockedVariableSet* sourceVariableSetFrom(Drawable* d);
    double sourceValueFrom(Drawable* d, double t);
};
