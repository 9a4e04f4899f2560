/*
 * Two modal dialogs built in code, both run through RunModalLoop, which is given their fill-in
 * step, and both closed through done. The first edits debug settings kept as named variables on a
 * CAM: it reads them when it opens and writes the netlist and display flags back on OK, while the
 * trace file and the simulation trace are stored as soon as they are used. The second shows a text
 * and leaves a run or step choice in a flag, which showDisplayText returns to its caller.
 */
#include "simulation/ui/DebugDialogs.h"

#include "cam/CAMg.h"
#include "cam/DialogEquations.h"
#include "cam/Netlist.h"
#include "foundation/DialogLayout.h"
#include "foundation/ModalDialog.h"
#include "foundation/VMMsgBox.h"
#include "platform/Cp1252.h"

#include <QApplication>
#include <QCheckBox>
#include <QBoxLayout>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>

namespace {

// Dialog units of the program's font to pixels.
QRect dlu(int x, int y, int w, int h)
{
    return vemo::DialogUnitsToPixels(QApplication::font(), QRect(x, y, w, h));
}

// Holds the one chooser shared by all instances of the dialog. The default opens a file dialog and
// answers an empty string when it is cancelled; AnyFile also lets the user name a file that does
// not exist yet.
Ip_debug_dialog::FileChooser& traceChooser()
{
    static Ip_debug_dialog::FileChooser c = [](QWidget* parent) {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().front().toStdString();
    };
    return c;
}

int intVariable(const CAMg& cam, const std::string& name)
{
    // Starting at 0 makes a variable that GetIntVariable does not write read as unchecked.
    int v = 0;
    cam.GetIntVariable(name, v);
    return v;
}

} // namespace

// ---- Ip_debug_dialog ----

const std::array<int, Ip_debug_dialog::kCheckCount>& Ip_debug_dialog::CheckIds()
{
    static const std::array<int, kCheckCount> ids = [] {
        std::array<int, kCheckCount> a{};
        a[0] = 3078;
        a[1] = 3080;
        a[2] = 3082;
        a[3] = 3084;
        // The first four ids are two apart, the rest run on without gaps: index 4 gets 3085 and
        // index 6 gets 3087.
        for (int k = 4; k < kCheckCount; ++k)
            a[size_t(k)] = 3085 + (k - 4);
        return a;
    }();
    return ids;
}

// Creates the full set of check boxes hidden; OnInitDialog shows those that have a netlist. The
// CAM is kept as a plain pointer and used without a null test, so it must be valid for as long as
// the dialog is.
Ip_debug_dialog::Ip_debug_dialog(CAMg* cam, QWidget* parent) : ModalDialog(parent), myCam(cam)
{
    setWindowTitle("IP Debug Dialog");
    setFixedSize(dlu(0, 0, 533, 377).size());
    for (int k = 0; k < kCheckCount; ++k) {
        auto* box = new QCheckBox(QString("Netlist_%1_check").arg(k + 1), this);
        box->setObjectName(QString::number(CheckIds()[size_t(k)]));
        // Columns of 20 boxes, filled downwards: k = 23 falls in the second column, fourth row, at
        // x = 185 and y = 52 dialog units.
        box->setGeometry(dlu(15 + 170 * (k / 20), 10 + 14 * (k % 20), 160, 12));
        box->hide();
        myChecks[size_t(k)] = box;
    }
    auto* note =
        new QLabel("Choose which Netlists above Have sufficient resouces to be implemented on the KP40 "
                   "Chip (check = YES)",
                   this);
    note->setGeometry(dlu(15, 292, 500, 10));
    auto* trace = new QPushButton("Click To Trace Equation Traffic to File", this);
    trace->setGeometry(dlu(15, 310, 160, 14));
    // Without this a focused push button would become the default one, and Enter would press it
    // instead of OK.
    trace->setAutoDefault(false);
    connect(trace, &QPushButton::clicked, this, [this] { OnTraceFile(); });
    myTraceName = new QLabel(this);
    myTraceName->setGeometry(dlu(185, 312, 330, 10));
    myDisplayTraffic = new QCheckBox("Check to Display Dialog eq traffic", this);
    myDisplayTraffic->setGeometry(dlu(15, 332, 160, 12));
    mySimulationTrace = new QCheckBox("Simulation Trace On", this);
    mySimulationTrace->setGeometry(dlu(185, 332, 160, 12));
    // clicked fires for the user's action and not for setChecked, so filling the box in
    // OnInitDialog does not write the variable back.
    connect(mySimulationTrace, &QCheckBox::clicked, this, [this] { OnSimulationTrace(); });
    auto* ok = new QPushButton("OK", this);
    ok->setGeometry(dlu(420, 352, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setGeometry(dlu(475, 352, 50, 14));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

// Returns the replaced chooser so that the caller can put it back later. An empty chooser is
// allowed; OnTraceFile then acts as if the choice was cancelled.
Ip_debug_dialog::FileChooser Ip_debug_dialog::SetFileChooser(FileChooser chooser)
{
    FileChooser previous = std::move(traceChooser());
    traceChooser() = std::move(chooser);
    return previous;
}

int Ip_debug_dialog::DoModal()
{
    return RunModalLoop([this] { OnInitDialog(); });
}

// Qt's own ways to dismiss a dialog, such as Esc, come through reject and accept; both are routed
// to the button handlers so that they share the same storing and end check.
void Ip_debug_dialog::reject()
{
    OnCancel();
}

void Ip_debug_dialog::accept()
{
    OnOK();
}

void Ip_debug_dialog::OnInitDialog()
{
    const auto& netlists = myCam->GetNetlists();
    // Box k stands for netlist k. With 3 netlists, boxes 0 to 2 are shown and the rest are hidden
    // and disabled; netlists past kCheckCount get no box.
    for (int k = 0; k < kCheckCount; ++k) {
        QCheckBox* box = myChecks[size_t(k)];
        const bool used = k < int(netlists.size());
        box->setVisible(used);
        box->setEnabled(used);
        myShown[size_t(k)] = used;
        if (!used)
            continue;
        const std::string& name = netlists[size_t(k)]->GetName();
        box->setText(vemo::fromCp1252(name));
        box->setChecked(intVariable(*myCam, name + "_available") != 0);
    }
    std::string file;
    if (myCam->GetStringVariable("traffic_dump_file_name", file) && !file.empty())
        myTraceName->setText(vemo::fromCp1252(file));
    myDisplayTraffic->setChecked(intVariable(*myCam, "m_display_eq_traffic") != 0);
    mySimulationTrace->setChecked(intVariable(*myCam, "m_simulation_trace") != 0);
}

void Ip_debug_dialog::OnTraceFile()
{
    const std::string path = traceChooser() ? traceChooser()(this) : std::string();
    if (path.empty())
        return;
    // Both are stored at once: a later Cancel keeps them.
    myTraceName->setText(vemo::fromCp1252(path));
    SetEquationTrafficFile(*myCam, path);
    myCam->SetIntVariable("traffic_save_status", 1);
}

void Ip_debug_dialog::OnSimulationTrace()
{
    myCam->SetIntVariable("m_simulation_trace", mySimulationTrace->isChecked() ? 1 : 0);
}

void Ip_debug_dialog::OnOK()
{
    // done must not be called again once the dialog has ended, so a second OK neither stores nor
    // closes.
    if (IsEnded())
        return;
    const auto& netlists = myCam->GetNetlists();
    // Boxes are matched to netlists by index again, so the list must keep its order while the
    // dialog is open. Netlists without a box keep their variable untouched.
    for (int k = 0; k < kCheckCount && k < int(netlists.size()); ++k)
        myCam->SetIntVariable(netlists[size_t(k)]->GetName() + "_available",
                              myChecks[size_t(k)]->isChecked() ? 1 : 0);
    myCam->SetIntVariable("m_display_eq_traffic", myDisplayTraffic->isChecked() ? 1 : 0);
    done(IDOK);
}

void Ip_debug_dialog::OnCancel()
{
    if (!IsEnded())
        done(IDCANCEL);
}

// ---- DisplayText ----

DisplayText::DisplayText(QWidget* parent, const std::string& text) : ModalDialog(parent), myText(text)
{
    setWindowTitle("Text Display");
    resize(dlu(0, 0, 398, 252).size());
    // The edit fills the window above the two buttons; the layout keeps the buttons in view however
    // small the window is made.
    auto* layout = new QVBoxLayout(this);
    const QRect margin = dlu(0, 0, 7, 7);
    layout->setContentsMargins(margin.width(), margin.height(), margin.width(), margin.height());
    myEdit = new QPlainTextEdit(this);
    myEdit->setObjectName(QString::number(IDC_TEXT));
    myEdit->setReadOnly(true);
    myEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(myEdit, 1);
    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton("RUN", this);
    run->setObjectName(QString::number(IDC_RUN));
    run->setAutoDefault(false);
    connect(run, &QPushButton::clicked, this, [this] { OnRun(); });
    auto* step = new QPushButton("STEP", this);
    step->setObjectName(QString::number(IDC_STEP));
    step->setDefault(true);
    connect(step, &QPushButton::clicked, this, [this] { OnStep(); });
    const QSize button = dlu(0, 0, 60, 16).size();
    // One stretch before each button and one after the last spread the two evenly across the
    // width.
    for (QPushButton* b : {run, step}) {
        b->setMinimumSize(button);
        buttons->addStretch(1);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

// Ends each line with CR LF and keeps at most its first 4095 bytes, so a 5000-byte line loses its
// last 905. "a\nb" becomes "a\r\nb\r\n"; a final LF adds no extra line, and an empty text stays
// empty.
std::string DisplayText::FormatText(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        const size_t end = lf == std::string::npos ? text.size() : lf;
        out += text.substr(pos, std::min<size_t>(end - pos, 4095)) + "\r\n";
        pos = lf == std::string::npos ? text.size() : lf + 1;
    }
    return out;
}

int DisplayText::DoModal()
{
    return RunModalLoop([this] {
        OnInitDialog();
        // With no driver set on a headless platform nobody sees the window, so the text goes to
        // stderr as it was passed in, without the line cut.
        if (!CurrentDriver() && vemo::isHeadlessPlatform())
            std::fprintf(stderr, "Text Display:\n%s\n", myText.c_str());
    });
}

void DisplayText::OnInitDialog()
{
    // The edit shows each CR LF as one line break.
    QString shown = vemo::fromCp1252(FormatText(myText));
    shown.replace("\r\n", "\n");
    // FormatText also ends the last line with a break, which would show as an empty line at the
    // bottom.
    if (shown.endsWith('\n'))
        shown.chop(1);
    myEdit->setPlainText(shown);
}

// Closes with IDCANCEL and leaves the run flag as it was.
void DisplayText::reject()
{
    if (!IsEnded())
        done(IDCANCEL);
}

// Accepting the dialog, as Enter may do, counts as STEP, which is also the default button.
void DisplayText::accept()
{
    OnStep();
}

void DisplayText::OnRun()
{
    // RUN and STEP both end with IDOK, so only this flag tells them apart.
    myRun = 1;
    if (!IsEnded())
        done(IDOK);
}

void DisplayText::OnStep()
{
    myRun = 0;
    if (!IsEnded())
        done(IDOK);
}

namespace vemo {

// Blocks until the window is closed. The result of DoModal is dropped, so the caller cannot tell a
// dismissed window from a button press by the return value alone.
int showDisplayText(QWidget* parent, const std::string& text)
{
    DisplayText window(parent, text);
    window.DoModal();
    return window.GetRunFlag();
}

} // namespace vemo
