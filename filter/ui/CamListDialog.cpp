/*
 * Shows the CAM list in a window and prints it on request. The dialog itself never prints: its
 * print button only closes it as accepted, and RunCamListDialog then prints and opens a new dialog
 * until one is closed any other way. Window and printout both convert the text through
 * displayText, but tabs stop every ten columns in the window and every eight on paper.
 */
#include "filter/ui/CamListDialog.h"

#include "filter/ui/TazoView.h"
#include "platform/Cp1252.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

std::string CamListPrintText(const std::string& listText)
{
    return "\r\nQuorlexDesigner CAMs Required for this Filter\r\n" + listText;
}

namespace {

constexpr int kTabColumns = 10;

QString displayText(const std::string& text)
{
    // Lines are later split at \n, so a \r left in place would be drawn and counted as a column.
    QString s = vemo::fromCp1252(text);
    s.replace("\r\n", "\n");
    return s;
}

void printList(QWidget* parent, const std::string& listText)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName("QuorlexFilter CAM List");
    printer.setFromTo(1, 1);
    if (!TazoView::RunPrintDialog(printer, parent))
        return;
    // A cancelled print dialog or a printer that cannot be started ends the printing without a
    // message, and the list is shown again.
    QPainter p;
    if (!p.begin(&printer))
        return;
    // Isotropic 1000 x 1000 over half the page, as the list was laid out; the text at 40 units.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double scale = std::min(page.width() / 2.0, page.height() / 2.0) / 1000.0;
    // The offset comes before the scaling and so is in printer pixels, which is why the page
    // height below subtracts 250 / scale.
    p.translate(250, 250);
    p.scale(scale, scale);
    QFont font("Arial");
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(Qt::black);
    QStringList lines = displayText(CamListPrintText(listText)).split('\n');
    const int lineHeight = QFontMetrics(font).lineSpacing();
    // With a height of 6000 pixels, a scale of 2 and 46 units per line, 2875 / 46 gives 62, less
    // one is 61 lines. At least one line goes on each page.
    const int perPage = std::max(1, int((page.height() / scale - 250 / scale) / lineHeight) - 1);
    int y = 0, onPage = 0;
    for (const QString& line : lines) {
        // The page is changed only when another line is waiting, so a full last page is not
        // followed by an empty one.
        if (onPage == perPage) {
            printer.newPage();
            y = 0;
            onPage = 0;
        }
        QString expanded;
        for (QChar c : line) {
            if (c == '\t') {
                // A tab adds at least one space, so one at column 8 moves on to 16.
                do
                    expanded += ' ';
                while (expanded.size() % 8);
            } else {
                expanded += c;
            }
        }
        p.drawText(QRect(0, y, int(page.width() / scale), lineHeight), 0, expanded);
        y += lineHeight;
        ++onPage;
    }
    p.end();
}

} // namespace

CamListDlg::CamListDlg(QWidget* parent, const std::string& listText) : ModalDialog(parent)
{
    setObjectName("dialog133");
    setWindowTitle("QuorlexDesigner2 CAMs Required for this Filter");
    setProperty("helpContext", 0x20000u + 133u);
    auto* layout = new QVBoxLayout(this);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName("edit1021");
    edit_->setReadOnly(true);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setPlainText(displayText(listText));
    // Fixed pitch with a tab stop every ten characters: a module name spans two stops, as the header's
    // "Module" does, so every value sits under its heading; the window holds the widest line.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    edit_->setFont(fixed);
    const QFontMetrics metrics(fixed);
    edit_->setTabStopDistance(kTabColumns * metrics.horizontalAdvance(QLatin1Char('x')));
    int widest = 0;
    // Follows the same tab rule as the edit to find the widest line: a tab at column 13 leads to
    // 20.
    for (const QString& line : displayText(listText).split('\n')) {
        int column = 0;
        for (QChar c : line)
            column = c == '\t' ? (column / kTabColumns + 1) * kTabColumns : column + 1;
        widest = std::max(widest, column);
    }
    const int margins = 2 * edit_->frameWidth() + 2 * int(edit_->document()->documentMargin()) +
                        edit_->verticalScrollBar()->sizeHint().width() + 4;
    edit_->setMinimumSize(std::max(640, widest * metrics.horizontalAdvance(QLatin1Char('x')) + margins), 320);
    layout->addWidget(edit_);
    auto* buttons = new QHBoxLayout;
    print_ = new QPushButton("Print CAMs", this);
    print_->setObjectName("button1");
    close_ = new QPushButton("Close Window", this);
    close_->setObjectName("button2");
    buttons->addWidget(print_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    connect(print_, &QPushButton::clicked, this, &QDialog::accept);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

void RunCamListDialog(QWidget* parent, const std::string& listText)
{
    for (;;) {
        // Each round needs a new dialog, as the previous one has ended with its result.
        CamListDlg dialog(parent, listText);
        if (dialog.DoModal() != QDialog::Accepted)
            return;
        printList(parent, listText);
    }
}
