#pragma once
// The design form: what the filter must do, the plot, the Poles/Chips boxes and the message line.
// It owns the design record; the document opens and saves it through the parameter file.
#include "filter/design/FilterDesign.h"

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class DesignerLink;
class GrafUtil;
class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QLabel;
class PlotView;

// What the form needs of the document and the frame.
class TazoDocument
{
public:
    virtual ~TazoDocument() = default;
    virtual void SetModifiedFlag(bool modified) = 0;
    virtual bool IsModified() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual std::string GetTitle() const = 0;
    virtual void SetStatusText(const std::string& text) = 0;
};

class TazoView : public QWidget
{
    Q_OBJECT
public:
    explicit TazoView(QWidget* parent = nullptr);
    ~TazoView() override;

    void SetDocument(TazoDocument* doc) { doc_ = doc; }

    // Document steps.
    void NewDesign();
    bool WriteParameterFile(const std::string& path);
    bool ReadParameterFile(const std::string& path);
    void TakeDocumentName(const std::string& path);
    void SaveAnalysisCsv();

    // Form steps.
    void ParseAndValidateInputs();
    void OnParameterChanged();
    void EnableFrequencyFields();
    void UpdateData(bool fromControls);

    // Drawing: the recompute, the frame and the curves into a drawing context over the plot.
    void RecomputeAndPlot(GrafUtil& graph, bool printing);
    // Printing of the two (or more) pages of the design.
    void PrintDesign(QPrinter& printer);
    int PrintPageCount(QPrinter& printer);
    void PrintPage(QPrinter& printer, class QPainter& painter, int page, int pageCount);
    std::string PrintParameterText() const;

    // Menu commands handled by the form.
    void SetDecades(int decades);
    void SetTargetChip(int chip) { TargetChip = chip; }
    void ToggleExistingDesignWarning() { ExistingDesignWarning = !ExistingDesignWarning; }
    void ToggleAutoResend() { AutoResend = !AutoResend; }
    void ListCams();
    void SendData();
    // The link Send Data talks to (none: nothing is sent).
    void SetDesignerLink(DesignerLink* link) { designerLink_ = link; }

    // Mouse over the plot, in plot pixels; buttons as Qt gives them.
    void ShowCursorReadout(QPoint plotPixel, Qt::MouseButtons buttons, bool insidePlot);
    void OnLeftButtonUp();

    PlotView* Plot() const { return plot_; }
    QLineEdit* Edit(int id) const;
    QLabel* MessageLine() const { return messageLine_; }
    QWidget* Control(int id) const;

    // Test seams: the screen width the pen rule sees (0: the real screen), the file dialog of the
    // analysis export, the print dialog (true to print).
    static void SetScreenWidthForPens(int width);
    using SaveDialog =
        std::function<QString(const QString& proposedName, const QString& filter, const QString& suffix)>;
    static SaveDialog SetSaveDialog(SaveDialog dialog);
    static const SaveDialog& CurrentSaveDialog();
    using PrintDialog = std::function<bool(QPrinter& printer, QWidget* parent)>;
    static PrintDialog SetPrintDialog(PrintDialog dialog);
    static bool RunPrintDialog(QPrinter& printer, QWidget* parent);

    // The design record (numbers as the computation sees them).
    FilterDesign design;
    std::string RippleText, GainText, AttenuationText, CornerLowText, StopLowText, CornerHighText,
        StopHighText, MasterClockText, CamClockText, MaxInputText;
    int ShowMagnitudeDb = 1, ShowMagnitudeVV = 0, ShowPhaseDeg = 0, ShowPhaseRad = 0, ShowGroupDelay = 0;
    int ShowStep = 0, ShowImpulse = 0, ShowPoleZero = 0;
    int MagnitudeInDb = 1;
    int TargetChip = 2;
    int ExistingDesignWarning = 1;
    int AutoResend = 0;
    int BandPassArrangement = 0;
    int ParameterConflict = 0;
    int ParameterError = 0;
    DesignerLink* designerLink_ = nullptr;
    std::vector<int> ErrorList;
    int RedrawnSinceChange = 0;
    int MouseDown = 0;
    int DragMode = 0;
    int FollowedTopDecade = -9999;
    double GridUnit = 0;
    double TemplateGainY = 0, TemplateRippleY = 0, TemplateStopY = 0;
    double TemplateStopLowX = 0, TemplateCornerLowX = 0, TemplateStopHighX = 0, TemplateCornerHighX = 0;
    std::string DocumentPath, DocumentTitle;
    bool CamParameterWarning = false;
    int ClockWarningsShown = 0;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetDefaults();
    void buildControls();
    void MarkParameterError(int id);
    void ClearParameterError(int id);
    void applyColours();
    void afterRecompute(const RecomputeResult& r);
    void onFilterType(int type);
    void onApproximation(int approx);
    void besselHandler();
    void SwapCornerAndStopTexts();
    void onPlotBox(int id);
    void onSmallSignal();
    void onMaxInputDone();
    void DragFrequencyMarker(Qt::MouseButtons buttons, double x, double yr, int k, QPoint plotPixel);
    std::pair<int, int> DrawPlotFrame(GrafUtil& g, bool printing, int phaseMax, int phaseMin, double gdPeak);
    void setText(int id, const std::string& text);
    std::string& textOf(int id);
    void markModified();

    TazoDocument* doc_ = nullptr;
    PlotView* plot_ = nullptr;
    QLabel* messageLine_ = nullptr;
    std::map<int, QLineEdit*> edits_;
    std::map<int, QWidget*> controls_;
    std::vector<QRadioButton*> typeButtons_, approxButtons_;
    std::map<int, QCheckBox*> checks_;
    QPushButton* sendButton_ = nullptr;
    QPushButton* listButton_ = nullptr;
    bool inValidation_ = false;
};
