#pragma once
// The "Wires" page of the preferences sheet: routing method, wire colour, name labels of new nets
// and their font. The sheet hosts it and loads and saves it with the other pages.
#include "wiring/WirePreferences.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;

class CWirePage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 6006;

    explicit CWirePage(QWidget* parent = nullptr);
    ~CWirePage() override;

    QString Caption() const { return QStringLiteral("Wires"); }

    bool LoadSettings(const std::string& file);
    bool SaveSettings(const std::string& file, bool useDefaults);
    // Fields to controls (false) or controls to fields (true).
    void DoDataExchange(bool save);
    void SetSampleFont(const std::string& face, int size, int weight, bool italic);
    // 0 stands for the other colour.
    void UpdateColorSample(COLORREF colour);
    void OnSelectColor();
    void OnDefaultFont();
    void OnSettingChanged() { m_Modified = true; }
    bool OnApply();

    const WirePreferences& Preferences() const { return m_Prefs; }
    WirePreferences& Preferences() { return m_Prefs; }
    bool IsModified() const { return m_Modified; }
    QString FontDescription() const;
    const QImage& ColorSample() const { return m_Sample; }

    // Tests replace the colour and font dialogs.
    std::function<bool(COLORREF&)> colorChooser;
    std::function<bool(WirePreferences&)> fontChooser;

private:
    WirePreferences m_Prefs;
    bool m_Modified = false;
    QLabel* m_FontText = nullptr;        // 6413
    QLabel* m_ColorSample = nullptr;     // 6402
    QCheckBox* m_DisplayLabel = nullptr; // 6410
    QButtonGroup* m_Colors = nullptr;    // 6405, 6407, 6408, 6409
    QButtonGroup* m_Routes = nullptr;    // 6403, 6404, 6406
    QImage m_Sample;
};
