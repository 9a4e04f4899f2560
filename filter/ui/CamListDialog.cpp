#include "filter/ui/CamListDialog.h"

#include "filter/ui/TazoView.h"
#include "platform/Cp1252.h"

#include <QDialog>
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
    QPainter p;
    if (!p.begin(&printer))
        return;
    // Isotropic 1000 x 1000 over half the page, as the list was laid out; the text at 40 units.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double scale = std::min(page.width() / 2.0, page.height() / 2.0) / 1000.0;
    p.translate(250, 250);
    p.scale(scale, scale);
    QFont font("Arial");
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(Qt::black);
    QStringList lines = displayText(CamListPrintText(listText)).split('\n');
    const int lineHeight = QFontMetrics(font).lineSpacing();
    const int perPage = std::max(1, int((page.height() / scale - 250 / scale) / lineHeight) - 1);
    int y = 0, onPage = 0;
    for (const QString& line : lines) {
        if (onPage == perPage) {
            printer.newPage();
            y = 0;
            onPage = 0;
        }
        QString expanded;
        for (QChar c : line) {
            if (c == '\t') {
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

void RunCamListDialog(QWidget* parent, const std::string& listText)
{
    for (;;) {
        QDialog dialog(parent);
        dialog.setObjectName("dialog133");
        dialog.setWindowTitle("QuorlexDesigner2 CAMs Required for this Filter");
        dialog.setProperty("helpContext", 0x20000u + 133u);
        auto* layout = new QVBoxLayout(&dialog);
        auto* edit = new QPlainTextEdit(&dialog);
        edit->setObjectName("edit1021");
        edit->setReadOnly(true);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setPlainText(displayText(listText));
        // Fixed pitch with a tab stop every ten characters: a module name spans two stops, as the header's
        // "Module" does, so every value sits under its heading; the window holds the widest line.
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        edit->setFont(fixed);
        const QFontMetrics metrics(fixed);
        edit->setTabStopDistance(kTabColumns * metrics.horizontalAdvance(QLatin1Char('x')));
        int widest = 0;
        for (const QString& line : displayText(listText).split('\n')) {
            int column = 0;
            for (QChar c : line)
                column = c == '\t' ? (column / kTabColumns + 1) * kTabColumns : column + 1;
            widest = std::max(widest, column);
        }
        const int margins = 2 * edit->frameWidth() + 2 * int(edit->document()->documentMargin()) +
                            edit->verticalScrollBar()->sizeHint().width() + 4;
        edit->setMinimumSize(std::max(640, widest * metrics.horizontalAdvance(QLatin1Char('x')) + margins),
                             320);
        layout->addWidget(edit);
        auto* buttons = new QHBoxLayout;
        auto* print = new QPushButton("Print CAMs", &dialog);
        print->setObjectName("button1");
        auto* close = new QPushButton("Close Window", &dialog);
        close->setObjectName("button2");
        buttons->addWidget(print);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        QObject::connect(print, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
        if (dialog.exec() != QDialog::Accepted)
            return;
        printList(parent, listText);
    }
}
