#pragma once
// Text labels on the design sheet (the names of chips and meshes, a chip's ID numbers and load order):
// drawn through the view's drawing utilities, dragged along the paths their owner allows, edited in
// place by the one CNameEdit, which also owns every label.
#include "foundation/Drawable.h"
#include "foundation/GrafUtilTypes.h"
#include "foundation/core/DPoint.h"

#include <QEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GenericVariableCollection;
class GrafUtil;
class QLabel;
class QLineEdit;
class QWidget;

// An allowed position of a label: a segment (code 2) or a point (code 3); codes 0 and 1 have no
// geometry and serve as a fallback at the pointer. The anchor code is 3 x column + row.
class TextPath
{
public:
    TextPath(int anchor, const DPoint& point);
    TextPath(int anchor, const DPoint& first, const DPoint& second, int segmentCode);
    TextPath(int anchor, const DRect& rect, int segmentCode);
    TextPath(const TextPath& other) = default;
    virtual ~TextPath() = default;

    // The distance from p; candidate gets the nearest allowed point (unchanged for codes 0 and 1).
    double DistanceTo(const DPoint& p, DPoint& candidate) const;
    // The nearest point of the segment a-b to p and its distance.
    static double PointAlongLine(const DPoint& a, const DPoint& b, const DPoint& p, DPoint& candidate);

    DPoint first;
    DPoint second;
    int segmentCode = 3;
    int anchorCode = 4;
};

class EditableText : public Drawable
{
public:
    using Validator = std::function<bool(const std::string& text, int userData)>;
    // Told the text before a change, whenever the text changes: a setter, an in-place edit, a refused one.
    using TextObserver = std::function<void(const std::string& previous)>;

    // Context-menu resource and its commands.
    static constexpr int kMenuId = 1123;
    static constexpr int kToolbarId = 1124;
    static constexpr unsigned kCmdHideText = 33074;
    static constexpr unsigned kCmdEditText = 33075;
    static constexpr unsigned kCmdFont = 33077;

    explicit EditableText(GrafUtil* grafUtil);
    ~EditableText() override;

    // Drawable
    void Invalidate() override;
    int BuildContextMenu(BCMenu* menu) override;
    bool OnContextMenuCommand(unsigned int commandId) override;
    std::string GetToolTipText() override;
    void SetGrafUtil(GrafUtil* grafUtil) override;

    // Pointer handling in window pixels.
    virtual void BeginDrag(int x, int y);
    virtual void OnDrag(int x, int y);
    virtual int OnClick(int x, int y);

    const std::string& GetText() const { return text_; }
    const std::string& GetPreviousText() const { return previousText_; }
    DPoint GetPosition() const { return position_; }
    int GetAlignment() const { return alignment_; }
    double GetScale() const { return scale_; }
    const LogFont& GetLogFont() const { return font_; }
    bool IsVisible() const { return visible_; }
    bool IsEditable() const { return editable_; }
    bool IsTextEditLocked() const { return textEditLocked_; }
    bool IsTransparent() const { return transparent_; }
    bool IsFreePlacement() const { return freePlacement_; }
    bool IsDragging() const { return dragging_; }
    int GetDragAnchor() const { return dragAnchor_; }
    COLORREF GetTextColor() const { return textColor_; }
    COLORREF GetBackgroundColor() const { return backgroundColor_; }
    int GetMaxLength() const { return maxLength_; }
    int GetHelpId() const { return helpId_; }
    // The window box; a hidden label whose measure was put off is measured now.
    const RECT& GetRect() const;
    GrafUtil* GetGrafUtil() const { return grafUtil_; }
    const std::vector<std::unique_ptr<TextPath>>& GetTextPaths() const { return paths_; }
    QPoint GetHotSpot() const { return QPoint(hotSpotX_, hotSpotY_); }
    // Where the drag image stands (window pixels, its hot spot), while dragging.
    QPoint GetDragImagePosition() const { return dragImagePos_; }

    // Setters return the previous value.
    std::string SetText(const std::string& text);
    DPoint SetPosition(const DPoint& p);
    int SetAlignment(int code);
    LogFont SetLogFont(const LogFont& font);
    double SetScale(double scale);
    int SetMaxLength(int n);
    COLORREF SetTextColor(COLORREF c);
    bool SetVisible(bool on);
    bool SetEditable(bool on);
    bool SetTextEditLocked(bool on);
    bool SetTransparent(bool on);
    bool SetFreePlacement(bool on);
    Validator SetValidator(Validator v);
    int SetValidatorData(int data);
    void SetTextObserver(TextObserver observer) { textObserver_ = std::move(observer); }
    COLORREF SetBackgroundColor(COLORREF c);
    LogBrush SetBackgroundBrush(const LogBrush& brush);
    int SetHelpId(int id);
    void SetMenuItemsRemoved(bool hide, bool edit, bool font);

    void AddTextPath(TextPath* path);
    TextPath* RemoveTextPath(TextPath* path);
    void ClearTextPaths();

    // The nearest allowed point to a window point and its anchor code.
    DPoint NearestPathPoint(int x, int y, int& anchorCode) const;

    // Draws the label (when visible) and returns its window box.
    RECT GetBoundingRect(GrafUtil* grafUtil = nullptr);
    // Computes the box without drawing; a hidden label's is computed when its box is first asked for,
    // so that its font is not loaded before it is needed.
    void Remeasure();
    // The setters called while one lives measure the label once, when it ends: a label set up in
    // several steps is measured in its final state only.
    class MeasureOnce
    {
    public:
        explicit MeasureOnce(EditableText& label) : myLabel(label) { ++myLabel.measureHeld_; }
        ~MeasureOnce()
        {
            if (--myLabel.measureHeld_ == 0 && myLabel.measurePending_)
                myLabel.Remeasure();
        }
        MeasureOnce(const MeasureOnce&) = delete;
        MeasureOnce& operator=(const MeasureOnce&) = delete;

    private:
        EditableText& myLabel;
    };
    // While one lives, every label's measure waits for its end, where each label asked for is measured
    // once, in its final state (a hidden one when its box is next asked for).
    class MeasureAllOnce
    {
    public:
        MeasureAllOnce() { ++allHeld_; }
        ~MeasureAllOnce();
        MeasureAllOnce(const MeasureAllOnce&) = delete;
        MeasureAllOnce& operator=(const MeasureAllOnce&) = delete;
    };
    // After an in-place edit: false (text restored) when the validator refuses the text.
    bool ValidateEdit();

    int StartDragImage(int x, int y);
    void MoveDragImage(int x, int y);
    void EndDragImage();
    void FinishDrag(int x, int y);

    // The font dialog; tests replace it. Gets the font and the point size chosen; false on cancel.
    using FontChooser = std::function<bool(LogFont& font, COLORREF& colour, double& pointSize)>;
    static FontChooser SetFontChooser(FontChooser chooser);

    // The default font's height: 12 points at the view window's vertical resolution.
    static int MulDiv(int a, int b, int c);
    int PixelsPerInchY() const;

private:
    friend class CNameEdit;
    DRect measureSheetBox(GrafUtil* gu);
    void measureNow();
    void textChanged(const std::string& previous);
    void updateDragHotSpot();
    QPixmap BuildDragImage();
    QWidget* viewWidget() const;
    bool enterDrag(const DPoint& at);
    void leaveDrag();

    bool hideItemRemoved_ = false;
    bool editItemRemoved_ = false;
    bool fontItemRemoved_ = false;
    int alignment_ = 1;
    DPoint position_;
    int maxLength_ = 20;
    double scale_ = 1.0;
    std::string text_ = "no name";
    std::string previousText_;
    RECT rect_{};
    static inline int allHeld_ = 0; // open MeasureAllOnce scopes
    int measureHeld_ = 0;         // open MeasureOnce scopes
    bool measurePending_ = false; // a setter asked for a measure inside one
    mutable bool measureDeferred_ = false; // hidden when measured: rect_ is computed at its next use
    COLORREF backgroundColor_ = 0;
    COLORREF textColor_ = 255;
    bool transparent_ = true;
    bool visible_ = true;
    bool textEditLocked_ = false;
    LogFont font_;
    LogBrush backgroundBrush_{gdi::BS_HOLLOW, 0, 0};
    int helpId_ = -1;
    GrafUtil* grafUtil_ = nullptr;
    Validator validator_;
    int validatorData_ = -1;
    TextObserver textObserver_;
    bool editable_ = true;
    bool freePlacement_ = false;
    std::vector<std::unique_ptr<TextPath>> paths_;
    QPixmap dragImage_;
    QPointer<QLabel> dragWidget_;
    QPoint dragImagePos_;
    int hotSpotX_ = 0, hotSpotY_ = 0;
    int dragAnchor_ = 4;
    int dragStartX_ = 0, dragStartY_ = 0;
    bool dragging_ = false;
};

// Posted to the view when an in-place edit ended (message 0x406, the event type); carries the label's
// id, which the view resolves (the label may be gone by then).
class LabelEditEndedEvent : public QEvent
{
public:
    static constexpr int kMessage = 0x406;
    static QEvent::Type eventType() { return QEvent::Type(kMessage); }
    explicit LabelEditEndedEvent(int labelId) : QEvent(eventType()), labelId(labelId) {}
    int labelId;
};

// The one in-place editor of labels; owns every label. Reached through Singleton<CNameEdit>.
class CNameEdit
{
public:
    static constexpr int kControlId = 1412;

    CNameEdit();
    virtual ~CNameEdit();

    EditableText* CreateText(GrafUtil* grafUtil);
    // Removes every entry equal to the label, deletes it and returns the remaining count.
    int DeleteText(EditableText* label);
    // The first visible label in list order whose box holds the window point.
    EditableText* FindTextAt(int x, int y) const;
    int GetCount() const { return int(labels_.size()); }
    // Measures every label whose measure was held.
    void MeasureHeldLabels();

    // Starts the in-place edit; 0 when the edit control cannot be made.
    int BeginEdit(EditableText* label);
    // Ends the edit as losing the focus does.
    void EndEdit();
    // The view destroys the edit window after the 0x406 message.
    void DestroyEditWindow();
    QLineEdit* EditWindow() const { return edit_; }
    EditableText* EditedLabel() const { return label_; }
    bool IsAccepting() const { return accept_; }

    // Key handling of the edit control (Enter accepts, Escape cancels).
    void OnKey(int key);
    void OnUpdate();

private:
    EditableText* label_ = nullptr;
    QPointer<QLineEdit> edit_;
    std::vector<EditableText*> labels_;
    int prevSelStart_ = 0, prevSelEnd_ = 0, selStart_ = 0, selEnd_ = 0;
    bool accept_ = true;
    bool ending_ = false;
    QObject* filter_ = nullptr;
};

namespace vemo {
// The label record in an owner's variables: the text under the prefix, then "_x", "_y", "_font",
// "_italic", "_weight", "_align", "_scale" and "_visible".
void writeLabelRecord(const EditableText& label, const std::string& prefix, GenericVariableCollection& vars);
// The stored alignment and scale as a label reader takes them: the alignment held to 0..8, a scale
// used only when finite and between 0 and 1000 (both exclusive).
int heldLabelAlignment(int stored);
bool usableLabelScale(double stored);
// Applies the variables present through the label's setters, in the record's order.
void readLabelRecord(EditableText& label, const std::string& prefix, const GenericVariableCollection& vars);
} // namespace vemo
