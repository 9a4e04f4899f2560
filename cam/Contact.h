#pragma once
// A connection point on the design sheet: a pin of a placed CAM or of an input/output cell, or (through
// WireNode) a junction of wires. Drawn as a small filled square; wires attach to it.
#include "foundation/Drawable.h"
#include "foundation/core/DPoint.h"
#include "foundation/core/RgbColor.h"

#include <string>
#include <vector>

class CAMg;
class GenericVariableCollection;
class GrafUtil;

class Contact : public Drawable
{
public:
    explicit Contact(GrafUtil* grafUtil);
    Contact(GrafUtil* grafUtil, double x, double y, double size);
    ~Contact() override;

    const char* GetRuntimeClass() const { return "Contact"; }

    // Drawable
    void Invalidate() override;
    std::string GetName() override { return m_Name; }
    void SetName(std::string name) override { m_Name = std::move(name); }
    Drawable* HitTest(int x, int y) override;
    bool ContainsPoint(int x, int y) override;
    void SetGrafUtil(GrafUtil* grafUtil) override { m_GrafUtil = grafUtil; }
    void Save(std::vector<std::string>& lines) override;
    std::string GetToolTipText() override;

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
    void SetContactType(int type) { m_ContactType = type; }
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
    std::string GetOrientation() const { return m_Orientation; }
    std::string SetOrientation(const std::string& text);
    GrafUtil* GetGrafUtil() const { return m_GrafUtil; }
    DPoint GetPosition();
    double GetSize() const { return m_ContactSize; }
    int GetSerial() const { return m_Serial; }
    RECT GetDeviceRect() const;

    // Sets the text of the name label of the attached wire's net; false without a wire.
    bool SetWireMeshName(const std::string& name);

    // Signal generator attached to the contact (by id, 0 when none).
    void SetSignalGeneratorId(int id) { m_SignalGeneratorId = id; }
    Drawable* GetSignalGenerator() const;

    // The contacts joined to this one through the view's routed wires that have an owner CAM: the
    // outputs (types 8, 9, 10, 11, 24, 25) first, then the inputs (0, 1, 2, 3, 17, 18).
    std::vector<Contact*> CollectNetContacts(Contact** driver = nullptr);
    // The first net contact that is an output or has a signal generator; else the own generator, else
    // this contact when it is an output; null when none.
    Drawable* FindDrivingContact();
    bool HasDrivingContact() { return FindDrivingContact() != nullptr; }

protected:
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
};
