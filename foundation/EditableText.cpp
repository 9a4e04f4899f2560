/*
 * Keeps a text label on the sheet: its text, font and placement, its box in device pixels, its
 * dragging along paths and its editing in place. Setters that affect the size store the value and
 * call Remeasure, which measures at once, or puts the work off while measuring is held or the
 * label is hidden; GetRect catches up on a hidden label's measure. A drag runs through BeginDrag,
 * OnDrag and OnClick. CNameEdit, reached through Singleton, owns the labels it creates and lays
 * one line editor over the label being edited, from BeginEdit to EndEdit. The functions at the end
 * write a label to named variables and read it back.
 */
#include "foundation/EditableText.h"

#include "foundation/DesignObjectMenu.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "foundation/core/GenericVariable.h"
#include "platform/BCMenu.h"
#include "platform/Cp1252.h"

#include <QApplication>
#include <QFontDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstring>

namespace {

// Must stay above kNoGeometry: a path that cannot be measured then still beats the starting value
// in NearestPathPoint and passes on its anchor, while a path with a real distance beats both.
constexpr double kFarAway = 9.9e100;
constexpr double kNoGeometry = 9.9e99;

// Anchors 0 to 8 run down the columns of a 3 by 3 grid: 0 is left top, 4 the centre, 8 right
// bottom. Anchor 5 gives column 1 and row 2, the middle of the bottom edge.
int column(int anchor)
{
    return anchor / 3;
}
int row(int anchor)
{
    return anchor % 3;
}

// Returns a reference to the one chooser shared by all labels, so SetFontChooser can replace it.
// The default asks through Qt's font dialog, leaves the colour as it is, and on cancel returns
// false before it has changed the font.
EditableText::FontChooser& fontChooser()
{
    static EditableText::FontChooser chooser = [](LogFont& font, COLORREF&, double& pointSize) {
        QFont f(QString::fromLatin1(font.faceName));
        f.setItalic(font.italic != 0);
        f.setWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, f, nullptr, QString(), QFontDialog::DontUseNativeDialog);
        if (!ok)
            return false;
        std::string face = vemo::toCp1252(chosen.family());
        std::memset(font.faceName, 0, sizeof font.faceName);
        std::strncpy(font.faceName, face.c_str(), sizeof font.faceName - 1);
        font.italic = chosen.italic() ? 1 : 0;
        font.weight = chosen.bold() ? 700 : 400;
        pointSize = chosen.pointSizeF();
        return true;
    };
    return chooser;
}

// The label's context menu and the images of its toolbar, drawn here.
void registerMenuResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The whole resource of the design objects' menus; the label's is sub-menu 0.
    vemo::registerDesignObjectMenu();
    auto glyph = [](QChar c, bool italic) {
        // Captured by value, because the returned painter outlives this call and runs when the
        // toolbar image is wanted.
        return [c, italic] {
            QPixmap pm(16, 15);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            QFont f("Serif");
            f.setPixelSize(13);
            f.setBold(true);
            f.setItalic(italic);
            p.setFont(f);
            p.setPen(QColor(0, 0, 128));
            p.drawText(pm.rect(), Qt::AlignCenter, QString(c));
            return pm;
        };
    };
    auto eye = [] {
        QPixmap pm(16, 15);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.drawEllipse(QRectF(1.5, 4.5, 13, 6));
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(6, 5.5, 4, 4));
        p.setPen(QPen(Qt::red, 1.5));
        p.drawLine(2, 13, 14, 2);
        return pm;
    };
    BCMenu::RegisterToolbarResource(EditableText::kToolbarId,
                                    {{int(EditableText::kCmdHideText), eye},
                                     {int(EditableText::kCmdEditText), glyph('T', false)},
                                     {int(EditableText::kCmdFont), glyph('F', true)}});
}

} // namespace

// ---------------------------------------------------------------- TextPath

TextPath::TextPath(int anchor, const DPoint& point)
    : first(point), second(0.0, 0.0), segmentCode(3), anchorCode(anchor)
{
}

TextPath::TextPath(int anchor, const DPoint& a, const DPoint& b, int code)
    : first(a), second(b), segmentCode(code), anchorCode(anchor)
{
}

// Keeps the rectangle as two opposite corners, left top in first and right bottom in second.
TextPath::TextPath(int anchor, const DRect& r, int code)
    : first(r.left, r.top), second(r.right, r.bottom), segmentCode(code), anchorCode(anchor)
{
}

// Finds the point of the segment a-b nearest to p, puts it in candidate and returns its distance.
// The law of cosines gives t, the distance from a to the foot of the perpendicular. For a (0,0), b
// (10,0) and p (3,4), t is (25 - 65 + 100) / 20 = 3, so candidate is (3,0) and the result 4. A
// foot outside the segment is moved to the nearer end, and a segment of no length counts as the
// point a, which also avoids dividing by zero.
double TextPath::PointAlongLine(const DPoint& a, const DPoint& b, const DPoint& p, DPoint& candidate)
{
    const double d1 = std::hypot(b.x - a.x, b.y - a.y);
    const double dA = std::hypot(p.x - a.x, p.y - a.y);
    const double dB = std::hypot(p.x - b.x, p.y - b.y);
    if (d1 <= 0.0) {
        candidate = a;
        return dA;
    }
    const double t = (dA * dA - dB * dB + d1 * d1) / (2 * d1);
    if (t <= 0) {
        candidate = a;
        return dA;
    }
    if (t >= d1) {
        candidate = b;
        return dB;
    }
    const double dx = b.x - a.x, dy = b.y - a.y;
    double sx, sy;
    if (dx == 0.0) { // vertical: the slope is infinite
        sx = 0.0;
        sy = t;
    } else if (dy == 0.0) {
        sx = t;
        sy = 0.0;
    } else {
        // Splits t into its x and y parts from the slope. With dx 3, dy 4 and t 5 the parts are 3
        // and 4. Squaring loses the direction, so the signs of dx and dy are put back below.
        const double m = dy / dx;
        sx = std::sqrt(t * t / (m * m + 1));
        sy = std::sqrt(t * t / (1 / (m * m) + 1));
    }
    candidate = DPoint(a.x + (dx < 0 ? -sx : sx), a.y + (dy < 0 ? -sy : sy));
    return std::hypot(p.x - candidate.x, p.y - candidate.y);
}

// Code 3, or two equal points, is measured as a point and code 2 as a line. Other codes return
// kNoGeometry and leave candidate untouched, so the caller must have set it beforehand.
double TextPath::DistanceTo(const DPoint& p, DPoint& candidate) const
{
    if (segmentCode == 3 || first == second) {
        candidate = first;
        return std::hypot(p.x - first.x, p.y - first.y);
    }
    if (segmentCode == 2)
        return PointAlongLine(first, second, p, candidate);
    return kNoGeometry;
}

// ---------------------------------------------------------------- EditableText

EditableText::EditableText(GrafUtil* grafUtil) : grafUtil_(grafUtil)
{
    SetObjectType(DRAWABLE_EDITABLETEXT);
    // Twelve points in pixels of the view: at 96 pixels per inch, 12 * 96 / 72 = 16.
    font_.height = MulDiv(12, PixelsPerInchY(), 72);
    font_.weight = 400;
    font_.charSet = 1; // DEFAULT_CHARSET
    font_.quality = 4; // ANTIALIASED_QUALITY
    std::strncpy(font_.faceName, vemo::kLabelFace, sizeof font_.faceName - 1);
    backgroundBrush_ = LogBrush{gdi::BS_HOLLOW, backgroundColor_, 0};
}

EditableText::~EditableText()
{
    preDestroy();
    // The drag image is a child of the view widget and would otherwise stay on screen after the
    // label has gone.
    leaveDrag();
    paths_.clear();
}

// Computes a * b / c rounded to the nearest integer, halves away from zero, with the product held
// in 64 bits so it cannot overflow. 10 * 96 / 72 = 13.33 gives 13, and the same with -10 gives
// -13. A zero divisor returns -1.
int EditableText::MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    long long n = (long long)a * b;
    long long r = (n >= 0 ? n + std::llabs(c) / 2 : n - std::llabs(c) / 2) / c;
    return int(r);
}

QWidget* EditableText::viewWidget() const
{
    if (!grafUtil_ || !grafUtil_->GetWindow())
        return nullptr;
    return grafUtil_->GetWindow()->Widget();
}

int EditableText::PixelsPerInchY() const
{
    if (QWidget* w = viewWidget())
        return w->logicalDpiY();
    return 96;
}

void EditableText::Invalidate()
{
    if (!grafUtil_ || !grafUtil_->GetWindow())
        return;
    RECT r = GetRect();
    r.left -= 3;
    r.top -= 3;
    r.right += 3;
    r.bottom += 3;
    grafUtil_->GetWindow()->InvalidateRect(r);
}

int EditableText::BuildContextMenu(BCMenu* menu)
{
    if (!menu)
        return -1;
    registerMenuResources();
    menu->LoadMenuById(kMenuId);
    menu->LoadToolbarImages(kToolbarId);
    // A hidden label keeps its hide entry, now checked, because the same command toggles it back
    // into view. Editing and font choice wait until the label is visible.
    if (!visible_) {
        menu->CheckItem(kCmdHideText, true);
        menu->EnableItem(kCmdEditText, false);
        menu->EnableItem(kCmdFont, false);
    }
    if (textEditLocked_)
        menu->EnableItem(kCmdEditText, false);
    if (hideItemRemoved_)
        menu->RemoveItem(kCmdHideText, true);
    if (editItemRemoved_)
        menu->RemoveItem(kCmdEditText, true);
    if (fontItemRemoved_)
        menu->RemoveItem(kCmdFont, true);
    return 0;
}

bool EditableText::OnContextMenuCommand(unsigned int commandId)
{
    switch (commandId) {
    case kCmdHideText:
        visible_ = !visible_;
        Invalidate();
        return true;
    case kCmdEditText:
        Singleton<CNameEdit>::Instance()->BeginEdit(this);
        return true;
    case kCmdFont: {
        // The chooser works on copies, so a cancelled choice leaves the label as it was.
        LogFont f = font_;
        COLORREF colour = textColor_;
        double points = 0;
        if (fontChooser() && fontChooser()(f, colour, points)) {
            // Called before and after the change so that both the old and the new box are
            // repainted. The font is assigned directly because SetScale sets its height and
            // measures, which does the work once.
            Invalidate();
            font_ = f;
            textColor_ = colour;
            SetScale(points / 12.0);
            Invalidate();
        }
        return true;
    }
    default:
        return false;
    }
}

// The base class builds the clipboard text from this, so copying a label copies its text.
std::string EditableText::GetToolTipText()
{
    return text_;
}

void EditableText::SetGrafUtil(GrafUtil* grafUtil)
{
    // A measure put off is taken with the drawing utilities it was asked of.
    if (measureDeferred_ && grafUtil_ && grafUtil != grafUtil_)
        measureNow();
    grafUtil_ = grafUtil;
}

std::string EditableText::SetText(const std::string& text)
{
    std::string old = text_;
    // Kept so that ValidateEdit can go back to it; it reaches one change back.
    previousText_ = text_;
    text_ = text;
    Remeasure();
    textChanged(old);
    return old;
}

// Tells the observer about real changes only; setting the same text again stays silent. The
// observer gets the former text and can read the new one from the label.
void EditableText::textChanged(const std::string& previous)
{
    if (textObserver_ && previous != text_)
        textObserver_(previous);
}

DPoint EditableText::SetPosition(const DPoint& p)
{
    DPoint old = position_;
    position_ = p;
    Remeasure();
    return old;
}

int EditableText::SetAlignment(int code)
{
    int old = alignment_;
    alignment_ = code;
    Remeasure();
    return old;
}

LogFont EditableText::SetLogFont(const LogFont& font)
{
    LogFont old = font_;
    font_ = font;
    Remeasure();
    return old;
}

// Scale 1 stands for 12 points. The font height uses whole points: 1.3 gives 15.6, cut to 15,
// which is 20 pixels at 96 per inch. The measuring itself is handed the uncut scale_.
double EditableText::SetScale(double scale)
{
    double old = scale_;
    scale_ = scale;
    font_.height = MulDiv(int(std::trunc(scale * 12)), PixelsPerInchY(), 72);
    Remeasure();
    return old;
}

int EditableText::SetMaxLength(int n)
{
    return std::exchange(maxLength_, n);
}
COLORREF EditableText::SetTextColor(COLORREF c)
{
    return std::exchange(textColor_, c);
}
// Neither measures nor repaints, so the caller must call Invalidate for the change to show. A
// measure put off while the label was hidden is taken by the next GetRect.
bool EditableText::SetVisible(bool on)
{
    return std::exchange(visible_, on);
}
bool EditableText::SetEditable(bool on)
{
    return std::exchange(editable_, on);
}
bool EditableText::SetTextEditLocked(bool on)
{
    return std::exchange(textEditLocked_, on);
}
bool EditableText::SetTransparent(bool on)
{
    return std::exchange(transparent_, on);
}
bool EditableText::SetFreePlacement(bool on)
{
    return std::exchange(freePlacement_, on);
}
EditableText::Validator EditableText::SetValidator(Validator v)
{
    return std::exchange(validator_, std::move(v));
}
int EditableText::SetValidatorData(int data)
{
    return std::exchange(validatorData_, data);
}
int EditableText::SetHelpId(int id)
{
    return std::exchange(helpId_, id);
}

// Keeps the colour inside the brush in step with the background colour; SetBackgroundBrush does
// the same in the other direction.
COLORREF EditableText::SetBackgroundColor(COLORREF c)
{
    COLORREF old = backgroundColor_;
    backgroundColor_ = c;
    backgroundBrush_.color = c;
    return old;
}

LogBrush EditableText::SetBackgroundBrush(const LogBrush& brush)
{
    LogBrush old = backgroundBrush_;
    backgroundBrush_ = brush;
    backgroundColor_ = brush.color;
    return old;
}

void EditableText::SetMenuItemsRemoved(bool hide, bool edit, bool font)
{
    hideItemRemoved_ = hide;
    editItemRemoved_ = edit;
    fontItemRemoved_ = font;
}

// Takes ownership of the path and ignores null.
void EditableText::AddTextPath(TextPath* path)
{
    if (path)
        paths_.emplace_back(path);
}

// Hands ownership back to the caller, who must delete the path. Returns null when the label does
// not hold it.
TextPath* EditableText::RemoveTextPath(TextPath* path)
{
    TextPath* removed = nullptr;
    for (auto it = paths_.begin(); it != paths_.end();) {
        if (it->get() == path) {
            removed = it->release(); // handed back, not deleted
            it = paths_.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

void EditableText::ClearTextPaths()
{
    paths_.clear();
}

// Converts a device point to sheet coordinates and moves it to the closest path, reporting that
// path's anchor. With free placement or no paths the point stays where it is and the anchor is 4,
// the centre. Of two equally close paths the one added first wins.
DPoint EditableText::NearestPathPoint(int x, int y, int& anchorCode) const
{
    DPoint p = grafUtil_ ? grafUtil_->DeviceToLogical(x, y, true) : DPoint(double(x), double(y));
    if (freePlacement_ || paths_.empty()) {
        anchorCode = 4;
        return p;
    }
    double best = kFarAway;
    DPoint bestPoint = p;
    anchorCode = 4;
    DPoint candidate = p;
    for (const auto& path : paths_) {
        double d = path->DistanceTo(p, candidate);
        if (d < best) {
            best = d;
            bestPoint = candidate;
            anchorCode = path->anchorCode;
        }
    }
    return bestPoint;
}

// Turns position and alignment into a box in sheet coordinates; the caller must have selected the
// font. The origin is shifted to the middle of the left edge. For a text of 40 by 10 at (100,50),
// alignment 4 gives left 80, top 45, right 120, bottom 55, and alignment 8 gives 60, 40, 100, 50,
// with the position at the bottom right corner.
DRect EditableText::measureSheetBox(GrafUtil* gu)
{
    DPoint size = gu->GetTextSize(text_, scale_, 1, false);
    const double w = size.x, h = size.y;
    DPoint origin = position_;
    if (column(alignment_) == 1)
        origin.Offset(-w / 2, 0);
    else if (column(alignment_) == 2)
        origin.Offset(-w, 0);
    if (row(alignment_) == 0)
        origin.Offset(0, h / 2);
    else if (row(alignment_) == 2)
        origin.Offset(0, -h / 2);
    return DRect(origin.x, origin.y - h / 2, origin.x + w, origin.y + h / 2);
}

// Decides when to measure. While this label or all labels are held the request is noted in
// measurePending_, and rect_ keeps its old value meanwhile. A hidden label sets measureDeferred_
// and is measured when its box is asked for. Without drawing utilities nothing is done.
void EditableText::Remeasure()
{
    if (measureHeld_ > 0 || allHeld_ > 0) {
        measurePending_ = true;
        return;
    }
    measurePending_ = false;
    if (!grafUtil_)
        return;
    if (!visible_) {
        measureDeferred_ = true;
        return;
    }
    measureNow();
}

// With nested holds the outermost one does the catching up. The count drops first, because
// Remeasure would otherwise note the labels as pending again.
EditableText::MeasureAllOnce::~MeasureAllOnce()
{
    if (--allHeld_ == 0)
        Singleton<CNameEdit>::Instance()->MeasureHeldLabels();
}

// Returns a reference to the stored box, so a later measure changes what the caller holds; copy it
// to compare old with new.
const RECT& EditableText::GetRect() const
{
    // A put-off measure always has its drawing utilities: Remeasure and SetGrafUtil see to it.
    if (measureDeferred_ && grafUtil_)
        const_cast<EditableText*>(this)->measureNow();
    return rect_;
}

// Needs grafUtil_ to be set. The label's font must be selected before the text is measured, and
// the former font, brush and pen are put back afterwards, so other drawing is not affected.
void EditableText::measureNow()
{
    measureDeferred_ = false;
    LogPen pen = grafUtil_->SetPen(textColor_, 1);
    LogBrush brush = grafUtil_->SetLogBrush(LogBrush{gdi::BS_HOLLOW, 0, 0});
    LogFont font = grafUtil_->SetLogFont(font_);
    DRect box = measureSheetBox(grafUtil_);
    rect_ = grafUtil_->LogicalToDeviceRect(box, true);
    grafUtil_->SetLogFont(font);
    grafUtil_->SetLogBrush(brush);
    grafUtil_->SetLogPen(pen);
}

// Draws the label as well as returning its box: a visible label is painted through gu, or through
// its own drawing utilities when gu is null, in the selection colour if it is selected. A hidden
// label is not drawn and gives the stored box.
RECT EditableText::GetBoundingRect(GrafUtil* gu)
{
    if (!gu)
        gu = grafUtil_;
    if (!visible_ || !gu)
        return GetRect();
    COLORREF colour = textColor_;
    if (vemo::sheetHost().IsSelected(this))
        colour = vemo::sheetHost().GetSelectedItemColor();
    LogPen pen = gu->SetPen(colour, 1);
    LogBrush brush = gu->SetLogBrush(backgroundBrush_);
    LogFont font = gu->SetLogFont(font_);
    DRect box = measureSheetBox(gu);
    rect_ = gu->DrawText(DPoint(box.left, (box.top + box.bottom) / 2), text_, scale_, 1, transparent_, false);
    measureDeferred_ = false;
    gu->SetLogFont(font);
    gu->SetLogBrush(brush);
    gu->SetLogPen(pen);
    return rect_;
}

// Asks the validator about the current text and, when it refuses, restores the text from before
// the last change. The observer then hears of a second change, with the refused text as the former
// one. Without a validator every text passes.
bool EditableText::ValidateEdit()
{
    if (validator_ && !validator_(text_, validatorData_)) {
        const std::string refused = text_;
        text_ = previousText_;
        Remeasure();
        textChanged(refused);
        Invalidate();
        return false;
    }
    return true;
}

void EditableText::BeginDrag(int x, int y)
{
    dragStartX_ = x;
    dragStartY_ = y;
    dragging_ = false;
}

void EditableText::OnDrag(int x, int y)
{
    if (!editable_)
        return;
    if (dragging_) {
        MoveDragImage(x, y);
        return;
    }
    // The pointer must move more than 5 pixels along one axis, so a slightly shaky click still
    // opens the editor: from x 100, 105 does nothing and 106 starts the drag. If the image cannot
    // be shown, the next move tries again.
    if (std::abs(x - dragStartX_) > 5 || std::abs(y - dragStartY_) > 5) {
        if (StartDragImage(x, y))
            dragging_ = true;
    }
}

// Ends a drag if one is running and otherwise opens the editor. A locked label returns 1 without
// editing; 0 comes from BeginEdit when there is no view to hold the editor.
int EditableText::OnClick(int x, int y)
{
    if (dragging_) {
        FinishDrag(x, y);
        dragging_ = false;
        return 1;
    }
    if (textEditLocked_)
        return 1;
    return Singleton<CNameEdit>::Instance()->BeginEdit(this);
}

// Finds the spot of the image that sits on the path point, from dragAnchor_, which must be set
// first. A box of 40 by 10 with anchor 4 gives (20,5).
void EditableText::updateDragHotSpot()
{
    const RECT& box = GetRect();
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    const int c = column(dragAnchor_), r = row(dragAnchor_);
    hotSpotX_ = c == 0 ? 0 : c == 1 ? w / 2 : w;
    hotSpotY_ = r == 0 ? 0 : r == 1 ? h / 2 : h;
}

QPixmap EditableText::BuildDragImage()
{
    const RECT& box = GetRect();
    // At least one pixel each way, since a QImage of zero size is null and cannot be painted on.
    const int w = std::max(1, int(box.right - box.left));
    const int h = std::max(1, int(box.bottom - box.top));
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(gdi::toQColor(backgroundColor_));
    QPainter p(&img);
    QFont f(QString::fromLatin1(font_.faceName));
    f.setPixelSize(std::max(
        1, std::abs(grafUtil_ ? int(scale_ * grafUtil_->GetZoom() * std::abs(grafUtil_->GetBaseFontHeight()))
                              : std::abs(font_.height))));
    f.setItalic(font_.italic != 0);
    f.setBold(font_.weight >= 700);
    p.setFont(f);
    p.setPen(gdi::toQColor(textColor_));
    p.drawText(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignVCenter, vemo::fromCp1252(text_));
    p.end();
    QPixmap pm = QPixmap::fromImage(img);
    // Pixels of the background colour become see-through, leaving the letters.
    if (transparent_)
        pm.setMask(pm.createMaskFromColor(gdi::toQColor(backgroundColor_)));
    return pm;
}

bool EditableText::enterDrag(const DPoint& at)
{
    QWidget* w = viewWidget();
    if (!w || !grafUtil_)
        return false;
    POINT pt = grafUtil_->LogicalToDevice(at, true);
    dragImagePos_ = QPoint(pt.x, pt.y);
    if (!dragWidget_) {
        dragWidget_ = new QLabel(w);
        // Lets mouse events through to the view, which would otherwise lose the moves and the
        // click while the image is under the pointer.
        dragWidget_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    dragWidget_->setPixmap(dragImage_);
    dragWidget_->resize(dragImage_.size());
    dragWidget_->move(dragImagePos_ - QPoint(hotSpotX_, hotSpotY_));
    dragWidget_->show();
    return true;
}

void EditableText::leaveDrag()
{
    if (dragWidget_)
        delete dragWidget_.data();
}

int EditableText::StartDragImage(int x, int y)
{
    int anchor = 4;
    DPoint at = NearestPathPoint(x, y, anchor);
    dragAnchor_ = anchor;
    dragImage_ = BuildDragImage();
    updateDragHotSpot();
    if (!enterDrag(at)) {
        EndDragImage();
        return 0;
    }
    return 1;
}

void EditableText::MoveDragImage(int x, int y)
{
    int anchor = 4;
    DPoint at = NearestPathPoint(x, y, anchor);
    // The anchor differs between paths, so the hot spot is worked out again and enterDrag puts up
    // a fresh image widget with the same picture.
    if (anchor != dragAnchor_) {
        // The image jumps to show the new anchor.
        leaveDrag();
        dragAnchor_ = anchor;
        updateDragHotSpot();
    }
    enterDrag(at);
}

void EditableText::EndDragImage()
{
    leaveDrag();
}

void EditableText::FinishDrag(int x, int y)
{
    // Read before leaveDrag takes the image away. A drag that showed no image leaves the label
    // where it was.
    const bool shown = dragWidget_ != nullptr;
    leaveDrag();
    if (!shown)
        return;
    int anchor = 4;
    DPoint at = NearestPathPoint(x, y, anchor);
    Invalidate();
    // Assigned directly, because SetAlignment measures with the new position and anchor together.
    position_ = at;
    SetAlignment(anchor);
    Invalidate();
}

// Replaces the chooser for all labels and returns the former one, so it can be put back. An empty
// chooser makes the font command do nothing.
EditableText::FontChooser EditableText::SetFontChooser(FontChooser chooser)
{
    return std::exchange(fontChooser(), std::move(chooser));
}

// ---------------------------------------------------------------- CNameEdit

namespace {
// Watches the line editor for its owner: Enter and Escape go to OnKey and are swallowed, and
// losing the focus ends the edit.
class EditFilter : public QObject
{
public:
    explicit EditFilter(CNameEdit* owner) : owner_(owner) {}
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            // The window's shortcuts (Esc among them) would take the key before the editor sees it.
            e->accept();
            return true;
        }
        if (e->type() == QEvent::KeyPress) {
            int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                owner_->OnKey(key);
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            owner_->EndEdit();
        }
        return QObject::eventFilter(obj, e);
    }

private:
    CNameEdit* owner_;
};
} // namespace

CNameEdit::CNameEdit() = default;

CNameEdit::~CNameEdit()
{
    DestroyEditWindow();
    for (EditableText* l : labels_) {
        if (l) {
            l->preDestroy();
            delete l;
        }
    }
    labels_.clear();
}

EditableText* CNameEdit::CreateText(GrafUtil* grafUtil)
{
    auto* label = new EditableText(grafUtil);
    labels_.push_back(label);
    return label;
}

// Drops the label from the list before deleting it and returns how many remain. If it is being
// edited, the editor is closed first and the typed text is discarded.
int CNameEdit::DeleteText(EditableText* label)
{
    if (!label)
        return int(labels_.size());
    labels_.erase(std::remove(labels_.begin(), labels_.end(), label), labels_.end());
    if (label_ == label) {
        label_ = nullptr;
        DestroyEditWindow();
    }
    label->preDestroy();
    delete label;
    return int(labels_.size());
}

// Measures the labels that asked while measuring was held. A label still under its own hold is
// skipped and stays pending.
void CNameEdit::MeasureHeldLabels()
{
    for (EditableText* l : labels_)
        if (l->measurePending_ && l->measureHeld_ == 0)
            l->Remeasure();
}

// The right and bottom edges lie outside: a box from 10 to 20 is hit at 10 and at 19 but not at
// 20. Where labels overlap, the one created first is found.
EditableText* CNameEdit::FindTextAt(int x, int y) const
{
    for (EditableText* l : labels_) {
        if (!l->IsVisible())
            continue;
        const RECT& r = l->GetRect();
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return l;
    }
    return nullptr;
}

int CNameEdit::BeginEdit(EditableText* label)
{
    if (!label)
        return 0;
    QWidget* parent = label->viewWidget();
    if (!parent)
        return 0; // the edit control cannot be made: the label stays as it is
    accept_ = true;
    prevSelStart_ = prevSelEnd_ = selStart_ = selEnd_ = 0;
    label_ = label;
    DestroyEditWindow();

    GrafUtil* gu = label->grafUtil_;
    const RECT& r = label->GetRect();
    const int extra = int(std::lround(0.1 * gu->GetScale().y));
    edit_ = new QLineEdit(parent);
    edit_->setObjectName(QString::number(kControlId));
    edit_->setFrame(false);
    edit_->setGeometry(r.left, r.top, std::max(1, int(r.right - r.left)),
                       std::max(1, int(r.bottom - r.top + extra)));
    const int col = label->alignment_ / 3;
    edit_->setAlignment(col == 0 ? Qt::AlignLeft : col == 1 ? Qt::AlignHCenter : Qt::AlignRight);
    QFont f(QString::fromLatin1(label->font_.faceName));
    f.setPixelSize(std::max(1, int(gu->GetZoom() * label->scale_ * std::abs(gu->GetBaseFontHeight()))));
    f.setItalic(label->font_.italic != 0);
    f.setBold(label->font_.weight >= 700);
    edit_->setFont(f);
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Text, gdi::toQColor(label->textColor_));
    pal.setColor(QPalette::Base,
                 label->transparent_ ? QColor(Qt::transparent) : gdi::toQColor(label->backgroundColor_));
    edit_->setPalette(pal);
    edit_->setTextMargins(0, 0, 0, 0);

    // The label is hidden while the editor stands in its place; EndEdit shows it again. Its box
    // was read above, before the repaint request.
    label->visible_ = false;
    label->Invalidate();
    // Set before the text, so a text longer than the limit is cut in the editor. A negative limit
    // counts as 0.
    edit_->setMaxLength(std::max(0, label->maxLength_));
    edit_->setText(vemo::fromCp1252(label->text_));
    edit_->selectAll();
    delete filter_;
    filter_ = new EditFilter(this);
    edit_->installEventFilter(filter_);
    // Connected after the text is filled in, so the first filling does not resize the editor.
    // Using the editor as context ends the connection with it.
    QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this] { OnUpdate(); });
    QObject::connect(edit_, &QLineEdit::selectionChanged, edit_, [this] {
        if (!edit_)
            return;
        prevSelStart_ = selStart_;
        prevSelEnd_ = selEnd_;
        selStart_ = edit_->selectionStart();
        selEnd_ = selStart_ + int(edit_->selectedText().size());
        // A shrinking selection uncovers background behind the control.
        if (edit_->parentWidget() && (selStart_ > prevSelStart_ || selEnd_ < prevSelEnd_))
            edit_->parentWidget()->update(edit_->geometry());
    });
    edit_->show();
    edit_->setFocus(Qt::OtherFocusReason);
    return 1;
}

// Fits the editor's width to the text while holding the aligned edge: left, centre or right. A
// centred editor at left 100 and width 40 has its centre at 120, so a width of 50 moves the left
// to 95.
void CNameEdit::OnUpdate()
{
    if (!edit_ || !label_)
        return;
    QFontMetrics fm(edit_->font());
    int w = fm.horizontalAdvance(edit_->text());
    w += w & 1; // even, so the centre stays put
    QRect g = edit_->geometry();
    const int col = label_->alignment_ / 3;
    if (col == 0)
        g.setWidth(w);
    else if (col == 1) {
        const int centre = g.left() + g.width() / 2;
        g.setLeft(centre - w / 2);
        // Needed after setLeft, which moves the left edge alone and so changes the width.
        g.setWidth(w);
    } else {
        const int right = g.left() + g.width();
        g.setLeft(right - w);
        g.setWidth(w);
    }
    edit_->setGeometry(g);
}

void CNameEdit::OnKey(int key)
{
    if (!edit_)
        return;
    if (key == Qt::Key_Escape)
        accept_ = false;
    // Moving the focus away already ends the edit through the filter; the call below covers an
    // editor that did not have the focus, and otherwise returns because the editor is hidden.
    if (QWidget* p = edit_->parentWidget())
        p->setFocus(Qt::OtherFocusReason);
    EndEdit();
}

// Takes the typed text over unless Escape was pressed or the field is empty, in which case the old
// text stays. ending_ is set before hide, because hiding moves the focus and would come back here
// through the filter.
void CNameEdit::EndEdit()
{
    if (!edit_ || !label_ || ending_ || edit_->isHidden())
        return;
    ending_ = true;
    edit_->hide();
    EditableText* label = label_;
    std::string typed = vemo::toCp1252(edit_->text());
    if (accept_ && !typed.empty()) {
        label->previousText_ = label->text_;
        label->text_ = typed;
        // The label is still hidden here, so unless measuring is held this is put off and taken by
        // the Invalidate below, which then repaints the new box.
        label->Remeasure();
        label->textChanged(label->previousText_);
    }
    label->visible_ = true;
    label->Invalidate();
    if (QWidget* view = label->viewWidget())
        QCoreApplication::postEvent(view, new LabelEditEndedEvent(label->GetId()));
    ending_ = false;
}

void CNameEdit::DestroyEditWindow()
{
    if (edit_) {
        QLineEdit* e = edit_.data();
        // Cleared, and the filter removed, before hide: the focus loss would otherwise run EndEdit
        // and commit the text. The control is deleted later because this can run inside one of its
        // own events.
        edit_ = nullptr;
        e->removeEventFilter(filter_);
        e->hide();
        e->deleteLater();
    }
    delete filter_;
    filter_ = nullptr;
}

// ---------------------------------------------------------------- label record

namespace vemo {

// Stores the label under prefix and under names made from it, such as prefix_x. Colours, brush and
// length limit are not part of the record.
void writeLabelRecord(const EditableText& label, const std::string& prefix, GenericVariableCollection& vars)
{
    const LogFont& f = label.GetLogFont();
    vars.SetString(prefix, label.GetText());
    vars.SetDouble(prefix + "_x", label.GetPosition().x);
    vars.SetDouble(prefix + "_y", label.GetPosition().y);
    vars.SetString(prefix + "_font", std::string(f.faceName, strnlen(f.faceName, sizeof f.faceName)));
    vars.SetInt(prefix + "_italic", f.italic);
    vars.SetLong(prefix + "_weight", f.weight);
    vars.SetInt(prefix + "_align", label.GetAlignment());
    vars.SetDouble(prefix + "_scale", label.GetScale());
    vars.SetInt(prefix + "_visible", label.IsVisible() ? 1 : 0);
}

// Keeps a stored alignment within the nine anchors, so column and row stay between 0 and 2: -1
// becomes 0 and 12 becomes 8.
int heldLabelAlignment(int stored)
{
    return std::clamp(stored, 0, 8);
}

// Refuses NaN, infinity, zero, negative values and 1000 or more, because SetScale turns the scale
// into an integer font height.
bool usableLabelScale(double stored)
{
    return std::isfinite(stored) && stored > 0 && stored < 1000;
}

// Applies the values it finds; a missing one leaves the label's own setting. It goes through the
// setters, so a changed text reaches the observer, and several of them measure again unless
// measuring is held.
void readLabelRecord(EditableText& label, const std::string& prefix, const GenericVariableCollection& vars)
{
    std::string s;
    if (vars.GetString(prefix, s))
        label.SetText(s);
    double x = 0, y = 0;
    // A position is taken only when both coordinates are present.
    if (vars.GetDouble(prefix + "_x", x) && vars.GetDouble(prefix + "_y", y))
        label.SetPosition(DPoint(x, y));
    LogFont f = label.GetLogFont();
    bool fontChanged = false;
    if (vars.GetString(prefix + "_font", s)) {
        // The face name holds at most 31 characters and its terminator.
        std::memset(f.faceName, 0, sizeof f.faceName);
        std::strncpy(f.faceName, s.c_str(), sizeof f.faceName - 1);
        fontChanged = true;
    }
    int32_t v = 0;
    if (vars.GetInt(prefix + "_italic", v)) {
        f.italic = v ? 1 : 0;
        fontChanged = true;
    }
    if (vars.GetLong(prefix + "_weight", v)) {
        f.weight = v;
        fontChanged = true;
    }
    // Face, italic and weight are gathered and set in one go, before the scale, whose setter then
    // works out the font height.
    if (fontChanged)
        label.SetLogFont(f);
    if (vars.GetInt(prefix + "_align", v))
        label.SetAlignment(heldLabelAlignment(v));
    double scale = 0;
    if (vars.GetDouble(prefix + "_scale", scale) && usableLabelScale(scale))
        label.SetScale(scale);
    if (vars.GetInt(prefix + "_visible", v))
        label.SetVisible(v != 0);
}

} // namespace vemo
