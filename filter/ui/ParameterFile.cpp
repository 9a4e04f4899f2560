// The parameter file (.tzo) and the analysis export (.csv) of the design form.
#include "filter/ui/TazoView.h"

#include "foundation/VMMsgBox.h"
#include "foundation/core/StrFormat.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include "platform/WholeFile.h"

#include <cmath>
#include <cstdio>

using vemo::strFormat;

namespace {

// The first five characters are the version tag that ReadParameterFile checks, so a new tag must
// be added to its list as well.
constexpr const char* kHeader = "V200 Quorlex Filter Designer Parameters";

void errorBox(QWidget* parent, const std::string& text, const char* caption = "ERROR ")
{
    VMMsgBox::Show(text.c_str(), parent, caption, MB_ICONERROR, false, "");
}

// Writes the whole text beside the target and renames it over; false (the old file intact) on failure.
bool saveWhole(QWidget* parent, const std::string& path, const std::string& text)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so leaving
    // early discards the new data.
    QSaveFile file(QString::fromLocal8Bit(path.c_str()));
    std::string reason;
    if (!vemo::OpenWholeFile(file, reason)) {
        errorBox(parent, "Unable to open file for writing");
        return false;
    }
    // The data that cannot reach the disk is what a close would have failed to write.
    if (!vemo::WriteWholeFile(file, text.data(), text.size(), reason) || !vemo::CommitWholeFile(file, reason)) {
        errorBox(parent, "The file was not closed", "ERROR");
        return false;
    }
    return true;
}

} // namespace

// The document's path and title once an open or save succeeded: what the title bar then shows.
void TazoView::TakeDocumentName(const std::string& path)
{
    DocumentPath = path;
    DocumentTitle = QFileInfo(QString::fromLocal8Bit(path.c_str())).completeBaseName().toStdString();
}

// Writes the header and then 22 values, one per line: eight reals, eleven integers, the CAM clock,
// its override flag and the input voltage limit. The lines carry no names, so the order must match
// the slot table in ReadParameterFile.
bool TazoView::WriteParameterFile(const std::string& path)
{
    const FilterDesign& d = design;
    // The edges as entered: the estimation moves band edges in the record, and high-pass values are held
    // exchanged between the slots.
    auto entered = [](const std::string& text, double held) {
        float f = 0;
        // A field whose text does not begin with a number falls back to the value held in the
        // design.
        return std::sscanf(text.c_str(), "%f", &f) == 1 ? double(f) : held;
    };
    // The fallback values are exchanged back only for a high pass without an input error;
    // otherwise each comes from the slot of the same name.
    bool hp = d.FilterType == HighPass && !ParameterError;
    double cornerLow = entered(CornerLowText, hp ? d.CornerHigh : d.CornerLow);
    double cornerHigh = entered(CornerHighText, hp ? d.CornerLow : d.CornerHigh);
    double stopLow = entered(StopLowText, hp ? d.StopHigh : d.StopLow);
    double stopHigh = entered(StopHighText, hp ? d.StopLow : d.StopHigh);
    std::string t = std::string(kHeader) + "\n";
    // The stop edges come before the corner edges. The master clock is converted from Hz to KHz,
    // so 4000000 is written as 4000, the unit its text field takes on reading.
    for (double v : {d.PassbandRipple, stopLow, stopHigh, cornerLow, cornerHigh, d.PassbandGain,
                     d.MasterClock * 0.001, d.StopbandAttenuation})
        t += strFormat("%g\n", v);
    for (int v : {d.Approximation, d.FilterType, ShowMagnitudeDb, ShowMagnitudeVV, ShowGroupDelay,
                  ShowImpulse, ShowPhaseDeg, ShowPhaseRad, ShowPoleZero, ShowStep, d.SmallSignal})
        t += strFormat("%10u\n", unsigned(v));
    t += strFormat("%g\n", d.CamClock);
    t += strFormat("%10u\n", unsigned(d.OverrideCamClock));
    t += strFormat("%g\n", d.MaxInputVoltage);
    // The document name and the modified flag change only after the file is safely in place, so a
    // failed save leaves the design marked as unsaved.
    if (!saveWhole(this, path, t))
        return false;
    TakeDocumentName(path);
    if (doc_)
        doc_->SetModifiedFlag(false);
    return true;
}

bool TazoView::ReadParameterFile(const std::string& path)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        errorBox(this, "Unable to open file for reading");
        return false;
    }
    // A final newline leaves an empty last piece, which is dropped. An empty file splits into one
    // empty piece, so the list is empty after that step. Carriage returns disappear later, when
    // each line is trimmed.
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        errorBox(this, "Save File is Empty");
        return false;
    }
    std::string header = lines[0].left(99).toStdString();
    const char* versions[3] = {"V100 ", "V014 ", "V200 "};
    // Each of the first five characters must equal the one at the same place in a listed tag, and
    // a shorter header fails.
    for (int i = 0; i < 5; ++i) {
        bool match = false;
        for (const char* v : versions)
            if (i < int(header.size()) && header[i] == v[i])
                match = true;
        if (!match) {
            errorBox(this, "Bad save file\nI can't handle this version");
            return false;
        }
    }

    // Every value is read and checked before the form changes.
    enum Kind { Real, Integer };
    struct Slot
    {
        Kind kind;
        // Used for Integer slots only; the 0 given with Real slots is not checked.
        unsigned limit; // largest integer accepted
        double real = 0;
        unsigned integer = 0;
        bool present = false;
    };
    // Slots follow the order of WriteParameterFile: 0 to 7 are reals, 8 the approximation (up to
    // 4), 9 the filter type (up to 3), 10 to 18 flags, 19 the CAM clock, 20 its override flag and
    // 21 the input voltage limit.
    std::vector<Slot> values = {{Real, 0},    {Real, 0},    {Real, 0},    {Real, 0},    {Real, 0},
                                {Real, 0},    {Real, 0},    {Real, 0},    {Integer, 4}, {Integer, 3},
                                {Integer, 1}, {Integer, 1}, {Integer, 1}, {Integer, 1}, {Integer, 1},
                                {Integer, 1}, {Integer, 1}, {Integer, 1}, {Integer, 1}, {Real, 0},
                                {Integer, 1}, {Real, 0}};
    // Every value is required: a file cut short is as bad as a damaged line.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i + 1 >= std::size_t(lines.size())) {
            errorBox(this, strFormat("Bad save file\n%s line %d", path.c_str(), int(i) + 2));
            return false;
        }
        std::string text = lines[int(i) + 1].trimmed().toStdString();
        Slot& s = values[i];
        bool ok;
        if (s.kind == Real) {
            float f = 0;
            // sscanf also accepts "inf" and "nan", so the value must be tested for being finite.
            ok = std::sscanf(text.c_str(), "%g", &f) == 1 && std::isfinite(f);
            s.real = f;
        } else {
            unsigned u = 0;
            char extra = 0;
            // The extra character catches trailing text: "3x" converts two items and fails. The
            // sign is tested separately because %u accepts "-1" and wraps it to a large number.
            ok = std::sscanf(text.c_str(), "%u%c", &u, &extra) == 1 && text[0] != '-' && u <= s.limit;
            s.integer = u;
        }
        if (!ok) {
            errorBox(this, strFormat("Bad save file\n%s line %d", path.c_str(), int(i) + 2));
            return false;
        }
        s.present = true;
    }

    auto realText = [&](int i, std::string& text) {
        if (values[i].present)
            text = strFormat("%g", values[i].real);
    };
    // Reals go into the text fields, as if typed, and reach the design through
    // ParseAndValidateInputs below.
    realText(0, RippleText);
    realText(1, StopLowText);
    realText(2, StopHighText);
    realText(3, CornerLowText);
    realText(4, CornerHighText);
    realText(5, GainText);
    realText(6, MasterClockText);
    realText(7, AttenuationText);
    // Entry i - 8 belongs to slot i. The null at index 11 stands for slot 19, the CAM clock, which
    // is a real and is handled after the loop.
    int* ints[13] = {&design.Approximation,   &design.FilterType, &ShowMagnitudeDb,    &ShowMagnitudeVV,
                     &ShowGroupDelay,         &ShowImpulse,       &ShowPhaseDeg,       &ShowPhaseRad,
                     &ShowPoleZero,           &ShowStep,          &design.SmallSignal, nullptr,
                     &design.OverrideCamClock};
    for (int i = 8; i <= 20; ++i)
        if (values[i].present && ints[i - 8])
            *ints[i - 8] = int(values[i].integer);
    if (values[19].present)
        CamClockText = strFormat("%g", values[19].real);
    if (values[21].present)
        MaxInputText = strFormat("%g", values[21].real);

    BandPassArrangement = design.FilterType == BandPass ? 1 : 0;
    // Only one magnitude scale may be shown. If a file sets both, decibels win, because the V/V
    // flag is cleared before its own test; below, degrees win over radians in the same way.
    if (ShowMagnitudeDb) {
        MagnitudeInDb = 1;
        ShowMagnitudeVV = 0;
    }
    if (ShowMagnitudeVV) {
        MagnitudeInDb = 0;
        ShowMagnitudeDb = 0;
    }
    if (ShowPhaseDeg)
        ShowPhaseRad = 0;
    UpdateData(false);
    EnableFrequencyFields();
    ParseAndValidateInputs();
    TakeDocumentName(path);
    // Cleared last, so that filling and validating the form does not leave a freshly loaded design
    // marked as modified.
    if (doc_)
        doc_->SetModifiedFlag(false);
    return true;
}

// Does nothing while an input is in error. The export leaves the document's name and modified flag
// alone, since it is not a save of the design.
void TazoView::SaveAnalysisCsv()
{
    if (ParameterError)
        return;
    const QString filter = "Microsoft Excel CSV File (*.csv);;All Files (*.*)";
    QString suffix = DocumentPath.empty() ? "csv" : "tza";
    QString proposed = DocumentPath.empty() ? "Untitled" : QString::fromStdString(DocumentTitle);
    QString chosen;
    if (CurrentSaveDialog())
        chosen = CurrentSaveDialog()(proposed, filter, suffix);
    else {
        QFileDialog dialog(this, QString(), proposed, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix);
        dialog.selectFile(proposed);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (chosen.isEmpty())
        return;
    // A name from the replacement dialog has not had the default suffix applied, so it is added
    // here if missing.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += "." + suffix;

    const FrequencyResponse& r = design.Response;
    // Rows only for the points the response holds (the Bessel loop leaves the last one out).
    int points = design.Approximation == Bessel ? r.PointCount : r.PointCount + 1;
    // With a PointCount of 300 this gives 301 rows, or 300 for Bessel; 400 is cut to 345.
    int rows = std::min(points, 345);
    std::string t = "Frequency KHz, Magnitude dB, Magnitude V/V, Phase Degrees, Group Delay ms\n";
    for (int k = 0; k < rows; ++k) {
        // Frequencies are held in Hz, so 1500 is written as 1.500 KHz.
        t += strFormat("%6.3f,%6.3f,%6.3f,%6.3f,", r.Frequency[k] * 0.001, r.MagnitudeDb[k], r.MagnitudeVV[k],
                       r.Phase[k]);
        // The first row gets a fixed zero delay instead of GroupDelay[0].
        t += k == 0 ? std::string(" 0.0\n") : strFormat("%6.3f\n", r.GroupDelay[k]);
    }
    saveWhole(this, chosen.toLocal8Bit().toStdString(), t);
}
