// QuorlexFilter as the walk starts it from VEMO's Tools menu: the program's own application object,
// driven through its window by QTest events. It types a 5th-order Chebyshev low-pass into the form,
// sends it, writes what the plot shows beside the walk ($FILTER_WALK_DIR/round0.txt), waits for
// "go", sends the design again with G = +6 dB (round6.txt), waits for "go2", sends an elliptic
// band-stop (roundbs.txt) and ends. Every box is answered by a click.
#include "filter/ui/FilterApp.h"
#include "filter/ui/MainFrame.h"
#include "filter/ui/TazoView.h"
#include "foundation/ModalDialog.h"
#include "foundation/VMMsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <clocale>
#include <cmath>
#include <string>

namespace {

QString folder;
QStringList boxes;

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void type(TazoView* form, int id, const QString& value)
{
    QLineEdit* e = form->Edit(id);
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, value);
    QTest::keyClick(e, Qt::Key_Return);
    settle();
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->height() / 2));
    settle();
}

// A box on the screen is noted and its OK button clicked (OK goes on with the transfer).
void answerBoxes()
{
    auto* box = qobject_cast<VMMsgBox*>(QApplication::activeModalWidget());
    if (!box)
        return;
    boxes << box->windowTitle() + ": " + box->RichEdit()->toPlainText().simplified();
    for (int p = 0; p < 4; ++p)
        if (QAbstractButton* b = box->Button(p); b && b->isVisible() && b->text().remove('&') == "OK") {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
}

// The plotted magnitude at a frequency of the grid (Hz).
double plotted(const FilterDesign& d, double hz)
{
    const FrequencyResponse& r = d.Response;
    for (int i = 0; i <= r.PointCount; ++i)
        if (std::fabs(r.Frequency[i] - hz) < 1e-6 * hz)
            return r.MagnitudeDb[i];
    return std::nan("");
}

void report(const QString& name, TazoView* form)
{
    const FilterDesign& d = form->design;
    QString text = QString("poles %1\nhalf %2\nstop2 %3\nas %4\ngain %5\ncorner %6\nstop %7\n")
                       .arg(form->Edit(1027)->text())
                       .arg(plotted(d, d.CornerLow * 500), 0, 'g', 10)
                       .arg(plotted(d, d.StopLow * 2000), 0, 'g', 10)
                       .arg(d.StopbandAttenuation)
                       .arg(d.PassbandGain)
                       .arg(d.CornerLow)
                       .arg(d.StopLow);
    text += QString("high %1\ncornerhigh %2\nstophigh %3\n")
                .arg(plotted(d, d.CornerHigh * 1500), 0, 'g', 10)
                .arg(d.CornerHigh)
                .arg(d.StopHigh);
    for (const QString& b : boxes)
        text += "box " + b + "\n";
    boxes.clear();
    QFile f(folder + "/" + name + ".tmp");
    if (f.open(QIODevice::WriteOnly)) {
        f.write(text.toUtf8());
        f.close();
        QFile::rename(f.fileName(), folder + "/" + name + ".txt");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("QuorlexFilter");
    folder = qEnvironmentVariable("FILTER_WALK_DIR");
    VMMsgBox::SetModalWithoutScreen(true);
    vemo::setModalLoopsWithoutScreen(true);
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, &answerBoxes);
    answerer.start(50);
    FilterApp filterApp;
    if (!filterApp.InitInstance({}))
        return 1;
    QTimer::singleShot(200, [&] {
        MainFrame* frame = filterApp.Frame();
        TazoView* form = frame->Form();
        QApplication::setActiveWindow(frame);
        // Low-pass, Chebyshev: ripple 1 dB, 40 dB from 2 kHz, corner 1 kHz.
        click(form->findChild<QRadioButton*>("radio1000"));
        click(form->findChild<QRadioButton*>("radio1005"));
        type(form, 1016, "1");
        type(form, 1021, "40");
        type(form, 1038, "1");
        type(form, 1036, "2");
        auto* send = form->findChild<QPushButton*>("button1048");
        click(send);
        report("round0", form);
        for (int waited = 0; waited < 240000 && !QFile::exists(folder + "/go"); waited += 100)
            QTest::qWait(100);
        type(form, 1019, "6");
        click(send);
        report("round6", form);
        for (int waited = 0; waited < 240000 && !QFile::exists(folder + "/go2"); waited += 100)
            QTest::qWait(100);
        // Band-stop, elliptic: 0.5 dB within 0.9 and 1.1 kHz, 40 dB from 0.98 to 1.02 kHz.
        click(form->findChild<QRadioButton*>("radio1003"));
        click(form->findChild<QRadioButton*>("radio1007"));
        type(form, 1019, "0");
        type(form, 1016, "0.5");
        type(form, 1021, "40");
        type(form, 1038, "0.9");
        type(form, 1036, "0.98");
        type(form, 1032, "1.02");
        type(form, 1040, "1.1");
        click(send);
        report("roundbs", form);
        frame->SetModifiedFlag(false);
        QCoreApplication::quit();
    });
    const int rc = app.exec();
    filterApp.ExitInstance();
    return rc;
}
