/*
 * Builds the print set-up dialog from an initial page layout and printer name and hands the user's
 * choice back. The constructor fills the controls, DoModal runs the dialog, and the two getters
 * read the controls directly, so they must be called while the dialog object still exists. The
 * initial layout is kept and serves as the base of the result.
 */
#include "app/PrintSetupDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPageSize>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QPageSize::PageSizeId kPapers[] = {QPageSize::A4,     QPageSize::Letter, QPageSize::Legal,
                                         QPageSize::A3,     QPageSize::A5,     QPageSize::Executive,
                                         QPageSize::Tabloid};

} // namespace

CPrintSetupDlg::CPrintSetupDlg(const QPageLayout& initial, const QString& printerName, QWidget* parent)
    : ModalDialog(parent), layout(initial)
{
    setWindowTitle("Print Setup");
    printers = new QComboBox(this);
    printers->setObjectName("printer");
    const QStringList names = QPrinterInfo::availablePrinterNames();
    // The disabled list doubles as the mark for "no printer": GetPrinterName tests it, so the
    // placeholder text is not returned as a name.
    if (names.isEmpty()) {
        printers->addItem("No printer installed");
        printers->setEnabled(false);
    } else {
        printers->addItems(names);
        const QString current = printerName.isEmpty() ? QPrinterInfo::defaultPrinterName() : printerName;
        // A remembered printer that is no longer installed leaves the first entry chosen.
        if (names.contains(current))
            printers->setCurrentText(current);
    }
    paper = new QComboBox(this);
    paper->setObjectName("paper");
    // The size id travels as item data; both findData below and GetPageLayout depend on it, not on
    // the shown name.
    for (QPageSize::PageSizeId id : kPapers)
        paper->addItem(QPageSize::name(id), int(id));
    // A paper outside kPapers is not found (-1) and falls back to the first entry, A4.
    const int at = paper->findData(int(layout.pageSize().id()));
    paper->setCurrentIndex(at >= 0 ? at : 0);

    auto* orientation = new QGroupBox("Orientation", this);
    portrait = new QRadioButton("P&ortrait", orientation);
    portrait->setObjectName("portrait");
    landscape = new QRadioButton("L&andscape", orientation);
    landscape->setObjectName("landscape");
    (layout.orientation() == QPageLayout::Landscape ? landscape : portrait)->setChecked(true);
    auto* radios = new QHBoxLayout(orientation);
    radios->addWidget(portrait);
    radios->addWidget(landscape);

    auto* form = new QFormLayout;
    form->addRow("&Printer:", printers);
    form->addRow("Pape&r size:", paper);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(orientation);
    top->addWidget(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
}

int CPrintSetupDlg::DoModal()
{
    return RunModalLoop();
}

QPageLayout CPrintSetupDlg::GetPageLayout() const
{
    // Starting from the initial layout keeps what the dialog does not offer, such as margins and
    // units.
    QPageLayout chosen = layout;
    chosen.setPageSize(QPageSize(QPageSize::PageSizeId(paper->currentData().toInt())));
    chosen.setOrientation(landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    return chosen;
}

QString CPrintSetupDlg::GetPrinterName() const
{
    // An empty name tells the caller that there was no printer to choose.
    return printers->isEnabled() ? printers->currentText() : QString();
}
