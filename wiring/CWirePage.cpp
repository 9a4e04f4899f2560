/*
 * A settings page for the routing, colour, label display and font of newly created wires. The
 * settings are held twice, in the controls and in m_Prefs, and DoDataExchange copies between them:
 * false fills the controls, true reads them back. OnApply does the reading, while an accepted
 * colour goes into m_Prefs at once, as does a font accepted in the dialog. SaveSettings writes
 * m_Prefs, not the controls.
 */
#include "wiring/CWirePage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>
#include <functional>

CWirePage::CWirePage(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(Caption());
    auto* layout = new QVBoxLayout(this);
    auto* routeBox = new QGroupBox(QStringLiteral("Routing"), this);
    auto* rl = new QVBoxLayout(routeBox);
    m_Routes = new QButtonGroup(this);
    const char* routes[] = {"Straight Line Routing", "Right Angle Routing - Vertical Start",
                            "Right Angle Routing - Horizontal Start"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(routes[i]), routeBox);
        // The button id is the value kept in routeMethod, so the order of the texts is part of the
        // stored setting: the vertical start is 1.
        m_Routes->addButton(b, i);
        rl->addWidget(b);
    }
    auto* colorBox = new QGroupBox(QStringLiteral("Color"), this);
    auto* cl = new QVBoxLayout(colorBox);
    m_Colors = new QButtonGroup(this);
    const char* colours[] = {"Yellow", "Green", "Blue", "Other"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(colours[i]), colorBox);
        // Ids work as for the routes; "Other" is 3, the value OnSelectColor stores.
        m_Colors->addButton(b, i);
        cl->addWidget(b);
    }
    auto* select = new QPushButton(QStringLiteral("Select Color"), colorBox);
    cl->addWidget(select);
    m_ColorSample = new QLabel(colorBox);
    cl->addWidget(m_ColorSample);
    m_DisplayLabel = new QCheckBox(QStringLiteral("Display label when new wire created"), this);
    m_FontText = new QLabel(QStringLiteral("Place Holder For Font Information"), this);
    auto* font = new QPushButton(QStringLiteral("Default Font"), this);
    layout->addWidget(routeBox);
    layout->addWidget(colorBox);
    layout->addWidget(m_DisplayLabel);
    layout->addWidget(m_FontText);
    layout->addWidget(font);
    layout->addWidget(
        new QLabel(QStringLiteral("NOTE: These settings only affect newly created wires."), this));

    // These signals come from clicks, not from setChecked, so filling the controls in
    // DoDataExchange(false) does not report a change.
    connect(m_Routes, &QButtonGroup::idClicked, this, [this](int) { OnSettingChanged(); });
    connect(m_Colors, &QButtonGroup::idClicked, this, [this](int) { OnSettingChanged(); });
    connect(m_DisplayLabel, &QCheckBox::clicked, this, [this] { OnSettingChanged(); });
    connect(select, &QPushButton::clicked, this, [this] { OnSelectColor(); });
    connect(font, &QPushButton::clicked, this, [this] { OnDefaultFont(); });

    SetSampleFont("default", 0, 0, false);
    // Zero asks for the stored colour, so this draws the sample from m_Prefs.
    UpdateColorSample(0);
    DoDataExchange(false);
}

CWirePage::~CWirePage() = default;

bool CWirePage::LoadSettings(const std::string& file)
{
    const bool r = m_Prefs.LoadSettings(file);
    // The sample, font text and controls are refreshed whatever the load returned, so the page
    // shows what m_Prefs now holds.
    UpdateColorSample(0);
    SetSampleFont("default", 0, 0, false);
    DoDataExchange(false);
    return r;
}

bool CWirePage::SaveSettings(const std::string& file, bool useDefaults)
{
    return m_Prefs.SaveSettings(file, useDefaults);
}

void CWirePage::DoDataExchange(bool save)
{
    if (save) {
        m_Prefs.displayLabel = m_DisplayLabel->isChecked() ? 1 : 0;
        // checkedId gives -1 when no button is checked; the maximum turns that into 0, the first
        // choice.
        m_Prefs.colorChoice = std::max(0, m_Colors->checkedId());
        m_Prefs.routeMethod = std::max(0, m_Routes->checkedId());
    } else {
        m_DisplayLabel->setChecked(m_Prefs.displayLabel != 0);
        // button() returns null for an id outside the group, such as 7, and the present selection
        // then stays.
        if (QAbstractButton* b = m_Colors->button(m_Prefs.colorChoice))
            b->setChecked(true);
        if (QAbstractButton* b = m_Routes->button(m_Prefs.routeMethod))
            b->setChecked(true);
    }
}

void CWirePage::SetSampleFont(const std::string& face, int size, int weight, bool italic)
{
    m_Prefs.SetSampleFont(face, size, weight, italic);
    // The text is built from m_Prefs after the call above, not from the arguments, so the label
    // shows what the preferences hold.
    if (m_FontText)
        m_FontText->setText(FontDescription());
}

QString CWirePage::FontDescription() const
{
    return QString::fromLatin1(m_Prefs.GetFontDescription().c_str());
}

void CWirePage::UpdateColorSample(COLORREF colour)
{
    // Zero means redraw with the stored colour; another value is drawn and becomes otherColor at
    // the end.
    if (colour == 0)
        colour = m_Prefs.otherColor;
    m_Sample = QImage(40, 16, QImage::Format_RGB32);
    m_Sample.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&m_Sample);
    // The 36 by 12 fill inside the 40 by 16 image leaves a grey border of 2 pixels on each side.
    p.fillRect(QRect(2, 2, 36, 12), gdi::toQColor(colour));
    // The painter has to finish before the image is turned into a pixmap.
    p.end();
    if (m_ColorSample)
        m_ColorSample->setPixmap(QPixmap::fromImage(m_Sample));
    m_Prefs.otherColor = colour;
}

void CWirePage::OnSelectColor()
{
    COLORREF chosen = m_Prefs.otherColor;
    bool ok;
    // A chooser that is set takes the place of the dialog, so the page can run without user input.
    if (colorChooser) {
        ok = colorChooser(chosen);
    } else {
        const QColor c = QColorDialog::getColor(gdi::toQColor(chosen), this);
        // A cancelled dialog returns an invalid colour; the method then leaves before anything is
        // changed.
        ok = c.isValid();
        if (ok)
            chosen = gdi::fromQColor(c);
    }
    if (!ok)
        return;
    UpdateColorSample(chosen);
    // Set before the exchange so that "Other" becomes checked. Checking it from code sends no
    // idClicked, hence the explicit OnSettingChanged below.
    m_Prefs.colorChoice = 3;
    DoDataExchange(false);
    OnSettingChanged();
}

void CWirePage::OnDefaultFont()
{
    bool ok;
    if (fontChooser) {
        ok = fontChooser(m_Prefs);
    } else {
        QFont f(QString::fromLatin1(m_Prefs.labelFont.faceName), m_Prefs.GetFontSize());
        f.setItalic(m_Prefs.labelFont.italic != 0);
        // Only two weights pass through the dialog: 700 and up opens as bold, a lower one such as
        // 600 as normal, and the answer is stored as 700 or 400.
        f.setWeight(m_Prefs.labelFont.weight >= 700 ? QFont::Bold : QFont::Normal);
        const QFont chosen = QFontDialog::getFont(&ok, f, this);
        if (ok)
            m_Prefs.SetSampleFont(chosen.family().toLatin1().toStdString(), chosen.pointSize(),
                                  chosen.bold() ? 700 : 400, chosen.italic());
    }
    if (!ok)
        return;
    SetSampleFont("default", 0, 0, false);
    OnSettingChanged();
}

bool CWirePage::OnApply()
{
    // The controls are read before the modified mark is cleared, so a cleared mark means m_Prefs
    // has their values.
    DoDataExchange(true);
    m_Modified = false;
    return true;
}
