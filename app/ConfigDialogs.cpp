/*
 * Collects the settings for a simulation run, the path and format of a configuration file, and a
 * hexadecimal start address, each through its own modal dialog. The simulation dialog copies its
 * fields into the controls when shown; Apply reads them back, checks the span and recomputes the
 * iteration count. The save dialog builds its filters from one format table, whose order ties a
 * chosen filter to its format code. The address dialog derives its limit from the same codes and
 * stays open until the text fits.
 */
#include "app/ConfigDialogs.h"

#include "config/ChipConfigData.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/StrFormat.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <cstdlib>

using vemo::strFormat;

namespace {

// Fifteen significant digits keep binary rounding noise out of the edits: 0.1 shows as 0.1, not
// 0.10000000000000001.
std::string formatDouble(double v)
{
    return strFormat("%.*g", 15, v);
}

// A whole-text number in the C locale's notation.
bool parseDouble(const QString& text, double& out)
{
    const std::string s = text.trimmed().toStdString();
    if (s.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The end pointer must reach the terminator, so "1.5x" is refused; the finite test turns away
    // "inf", "nan" and overflowing input such as "1e999". The output stays untouched on failure.
    if (!end || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// The description part of an MFC filter pair "desc|pattern|".
QString filterName(const std::string& filter)
{
    return QString::fromStdString(filter.substr(0, filter.find('|')));
}

} // namespace

const std::array<ExportFormat, 8>& ExportFormatTable()
{
    // The position matters: the save dialog's filters follow this order and entries are counted
    // from one. Position and format code differ, as entry 5 has format 1. Extensions repeat, so an
    // extension alone can't tell a reversed format from its plain one.
    static const std::array<ExportFormat, 8> table = {{
        {"QCF Files (*.qcf)|*.qcf|", "qcf", 0},
        {"Motorola S1 Files (*.ms1)|*.ms1|", "ms1", 2},
        {"Motorola S2 Files (*.ms2)|*.ms2|", "ms2", 4},
        {"Binary Files (*.bin)|*.bin|", "bin", 6},
        {"Reversed QCF Files (*.qcf)|*.qcf|", "qcf", 1},
        {"Reversed Motorola S1 Files (*.ms1)|*.ms1|", "ms1", 3},
        {"Reversed Motorola S2 Files (*.ms2)|*.ms2|", "ms2", 5},
        {"Reversed Binary Files (*.bin)|*.bin|", "bin", 7},
    }};
    return table;
}

// ---- SetupSimulation

SetupSimulation::SetupSimulation(double clockKHz, QWidget* parent) : ModalDialog(parent)
{
    // Half a clock period in seconds: 1 kHz gives 0.5 / 1000 = 0.0005, so the default span from 0
    // to 1 takes 2000 iterations.
    timeStep = 0.5 / (clockKHz * 1000.0);
    iterations = IterationsFor(0.0, 1.0, timeStep);
    setWindowTitle(QStringLiteral("Setup Simulation"));
    setProperty("helpContext", 0x20000u + kDialogId);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    endEdit = new QLineEdit(this);
    startEdit = new QLineEdit(this);
    stepEdit = new QLineEdit(this);
    stepEdit->setReadOnly(true);
    iterationsEdit = new QLineEdit(this);
    iterationsEdit->setReadOnly(true);
    form->addRow(QStringLiteral("End Time"), endEdit);
    form->addRow(QStringLiteral("Start Time"), startEdit);
    form->addRow(QStringLiteral("Time Step"), stepEdit);
    form->addRow(QStringLiteral("Iterations"), iterationsEdit);
    layout->addLayout(form);
    equationsBox = new QCheckBox(QStringLiteral("Display Equations During Simulation Run"), this);
    interpretedBox = new QCheckBox(
        QStringLiteral("Run Only Interpreted Sim equations (even if compiled are available)"), this);
    performanceBox = new QCheckBox(QStringLiteral("Display Simulation Performance Statistics"), this);
    layout->addWidget(equationsBox);
    layout->addWidget(interpretedBox);
    layout->addWidget(performanceBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    applyButton = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::ApplyRole);
    applyButton->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SetupSimulation::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SetupSimulation::reject);
    connect(applyButton, &QPushButton::clicked, this, [this] { Apply(); });
    // textEdited fires only for typing, not for setText, so filling the edits leaves Apply
    // disabled. The check boxes' toggled also fires on setChecked, which is why onChanged has to
    // test the loading flag.
    for (QLineEdit* e : {endEdit, startEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { onChanged(); });
    for (QCheckBox* b : {equationsBox, interpretedBox, performanceBox})
        connect(b, &QCheckBox::toggled, this, [this] { onChanged(); });
}

int SetupSimulation::IterationsFor(double start, double end, double step)
{
    const double r = std::round((end - start) / step);
    // Zero divided by zero gives NaN, which passes neither range test below. The limits are tested
    // before the cast because converting a double outside the int range is undefined.
    if (std::isnan(r))
        return 0;
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

void SetupSimulation::ShowFields()
{
    loading = true;
    endEdit->setText(QString::fromStdString(formatDouble(endTime)));
    startEdit->setText(QString::fromStdString(formatDouble(startTime)));
    stepEdit->setText(QString::fromStdString(formatDouble(timeStep)));
    iterationsEdit->setText(QString::number(iterations));
    equationsBox->setChecked(showEquations != 0);
    interpretedBox->setChecked(interpretedOnly != 0);
    performanceBox->setChecked(showPerformance != 0);
    loading = false;
}

void SetupSimulation::showEvent(QShowEvent* e)
{
    // The time fields are public and may have changed since the constructor computed the count, so
    // it is worked out again before the fields are shown.
    iterations = IterationsFor(startTime, endTime, timeStep);
    valid = true;
    ShowFields();
    QDialog::showEvent(e);
}

void SetupSimulation::onChanged()
{
    if (!loading)
        applyButton->setEnabled(true);
}

bool SetupSimulation::readBack()
{
    // Both numbers are parsed into locals first, so a bad entry in either edit leaves all the
    // fields as they were.
    double end = 0.0, start = 0.0;
    if (!parseDouble(endEdit->text(), end) || !parseDouble(startEdit->text(), start)) {
        VMMsgBox::Show("Please enter a number.", this, nullptr, MB_ICONEXCLAMATION, false, "");
        return false;
    }
    endTime = end;
    startTime = start;
    showEquations = equationsBox->isChecked() ? 1 : 0;
    interpretedOnly = interpretedBox->isChecked() ? 1 : 0;
    showPerformance = performanceBox->isChecked() ? 1 : 0;
    return true;
}

bool SetupSimulation::Apply()
{
    valid = readBack();
    if (!valid)
        return false;
    iterations = IterationsFor(startTime, endTime, timeStep);
    // A span shorter than one step is refused, which includes an end before the start. On success
    // ShowFields rewrites the edits in normal form and brings the read-only iteration count up to
    // date.
    if (!(endTime - startTime < timeStep)) {
        applied = true;
        applyButton->setEnabled(false);
        ShowFields();
    } else {
        const std::string text = strFormat("%s\n%s", "The length of the simulation must be greater than",
                                           "the simulation time step.");
        VMMsgBox::Show(text.c_str(), this, "Please correct", MB_OK, false, "");
        valid = false;
    }
    return valid;
}

void SetupSimulation::accept()
{
    if (Apply())
        done(IDOK);
}

void SetupSimulation::reject()
{
    done(applied ? IDOK : IDCANCEL);
}

int SetupSimulation::DoModal()
{
    return RunModalLoop();
}

// ---- CWriteConfigDataDlg

CWriteConfigDataDlg::CWriteConfigDataDlg(int formatCode, const std::string& fileName, QWidget* parent)
    : QFileDialog(parent, QStringLiteral("Write Configuration Data"))
{
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Drops the first character of the extension, so the lookup must return a non-empty string:
    // substr(1) on an empty one throws.
    setDefaultSuffix(QString::fromStdString(ChipConfigData::GetExtensionForFormat(formatCode).substr(1)));
    QStringList filters;
    for (const ExportFormat& f : ExportFormatTable())
        filters << filterName(f.filter);
    setNameFilters(filters);
    // The filters must already be set for the selection to find its entry. The entry is one-based,
    // so format 1 gives 5 and selects filters[4]; with 0 the dialog keeps its default filter.
    const int entry = InitialFilterFor(formatCode);
    if (entry > 0)
        selectNameFilter(filters[entry - 1]);
    selectFile(QString::fromStdString(fileName));
}

std::string CWriteConfigDataDlg::FilterText()
{
    std::string text;
    for (const ExportFormat& f : ExportFormatTable())
        text += f.filter;
    // Each filter already ends in a bar; this one adds the closing second bar.
    return text + "|";
}

int CWriteConfigDataDlg::InitialFilterFor(int formatCode)
{
    const auto& table = ExportFormatTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].format == formatCode)
            return int(i) + 1;
    return 0;
}

int CWriteConfigDataDlg::SelectedFormatFor(int filterEntry, const std::string& fileName)
{
    const auto& table = ExportFormatTable();
    // An entry outside the table is pulled to the nearest end, so 0 counts as the first.
    const ExportFormat& entry = table[size_t(std::clamp(filterEntry, 1, int(table.size())) - 1)];
    const std::string ext = QFileInfo(QString::fromStdString(fileName)).suffix().toStdString();
    // A matching extension keeps the chosen entry, so entry 5 with "a.qcf" stays format 1.
    // Otherwise a known extension beats the filter: entry 1 with "a.ms1" takes the format looked
    // up for "ms1". An unknown or missing extension falls back to the entry. The comparison is
    // case-sensitive, so "QCF" also goes through the lookup.
    if (ext != entry.extension) {
        const int fromExtension = ChipConfigData::GetFormatFromExtension(ext);
        if (fromExtension != ChipConfigData::kUnknownFormat)
            return fromExtension;
    }
    return entry.format;
}

int CWriteConfigDataDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

int CWriteConfigDataDlg::GetSelectedFormat() const
{
    // indexOf gives -1 for a filter not in the list, which becomes entry 0 and is then clamped to
    // the first.
    const int entry = int(nameFilters().indexOf(selectedNameFilter())) + 1;
    return SelectedFormatFor(entry, GetPathName());
}

std::string CWriteConfigDataDlg::GetPathName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? std::string() : files.front().toStdString();
}

// ---- StartAddressDlg

StartAddressDlg::StartAddressDlg(int formatCode, QWidget* parent) : ModalDialog(parent)
{
    // S1 records carry a two-byte address and S2 records three. Any other format gets 0, for which
    // IsAcceptable refuses every text, so OK can't close the dialog.
    addressBytes = (formatCode == 2 || formatCode == 3) ? 2 : (formatCode == 4 || formatCode == 5) ? 3 : 0;
    setWindowTitle(QStringLiteral("S-Record Start Address"));
    setProperty("helpContext", 0x20000u + kDialogId);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QFormLayout;
    edit = new QLineEdit(QString::fromStdString(addressText), this);
    // Six hex digits hold the widest address, the three bytes of S2.
    edit->setMaxLength(6);
    row->addRow(QStringLiteral("Start Address:  "), edit);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("(Hexadecimal)"), this));
    layout->addWidget(new QLabel(QStringLiteral("(This value is normally zero for Serial PROMs)"), this));
    layout->addWidget(new QLabel(QStringLiteral("For S1 records, the maximum address is FC17"), this));
    layout->addWidget(new QLabel(QStringLiteral("For S2 records, the maximum address is FFFC17"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &StartAddressDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &StartAddressDlg::reject);
}

bool StartAddressDlg::ParseAddress(const std::string& text, long& value)
{
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos)
        return false;
    const std::string digits = text.substr(b, e - b + 1);
    if (digits.size() > 8)
        return false;
    // Checking every character keeps out what strtol would accept, a sign or "0x", and also blanks
    // between digits. The cast is needed because isxdigit is undefined for negative char values.
    for (char ch : digits)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return false;
    value = std::strtol(digits.c_str(), nullptr, 16);
    return true;
}

bool StartAddressDlg::IsAcceptable(const std::string& text, int bytes)
{
    long value = 0;
    if (!ParseAddress(text, value) || bytes <= 0)
        return false;
    // Keeps 1000 addresses free below the end of the field. With two bytes, FC17 is 64535 and
    // 65535 < 65536 passes, while FC18 reaches 65536 and fails.
    return value + 1000 < (1L << (8 * bytes));
}

int StartAddressDlg::GetAddress() const
{
    long value = 0;
    // Text that does not parse counts as address 0; the size limit is not checked here.
    return ParseAddress(addressText, value) ? int(value) : 0;
}

void StartAddressDlg::accept()
{
    // The text is stored before the check, so addressText holds a refused entry too until the next
    // OK.
    addressText = edit->text().toStdString();
    if (IsAcceptable(addressText, addressBytes))
        done(IDOK);
    else
        QApplication::beep();
}

int StartAddressDlg::DoModal()
{
    // Reloads the edit, so an addressText set after construction is what the user sees.
    edit->setText(QString::fromStdString(addressText));
    return RunModalLoop();
}
