/*
 * Runs a fresh main frame for each test, on a registry file in the test's own temporary folder,
 * and offers helpers that find form widgets by object name, send them mouse and key events, and
 * read back texts and pixels. Message boxes go through a static hook that records their text and
 * caption. Because the hooks outlive a frame, SetUp installs the answer before building one and
 * TearDown resets them after destroying it. The helpers that type, click or trigger commands end
 * in settle(), so a test can read the outcome on its next line.
 */
#pragma once
// The main frame of QuorlexFilter shown offscreen, driven through its widgets with QTest events.
#include "filter/ui/CamListDialog.h"
#include "filter/ui/MainFrame.h"
#include "filter/ui/PlotView.h"
#include "filter/ui/TazoView.h"
#include "foundation/ModuleInfo.h"
#include "foundation/VMMsgBox.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class FilterUi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        vemo::setRegistryFile(path("registry.ini"));
        SetProgramProductName("QuorlexFilter");
        // The hook captures this fixture, so the answer it replaces is kept and put back in
        // TearDown. Trailing newlines are cut so that tests compare the wording alone.
        previousAnswer = VMMsgBox::SetAutoAnswer([this](VMMsgBox& box) {
            std::string t = box.RichEdit()->toPlainText().toStdString();
            while (!t.empty() && t.back() == '\n')
                t.pop_back();
            boxes.push_back(t);
            boxCaptions.push_back(box.windowTitle().toStdString());
        });
        frame = std::make_unique<MainFrame>();
        frame->resize(1100, 640);
        frame->show();
        QApplication::setActiveWindow(frame.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        form = frame->Form();
        settle();
        frame->SetModifiedFlag(false);
    }
    void TearDown() override
    {
        // The frame goes first, while the message box answer and the temporary registry file are
        // still in place for whatever its destruction sets off.
        frame.reset();
        VMMsgBox::SetAutoAnswer(previousAnswer);
        TazoView::SetSaveDialog({});
        TazoView::SetPrintDialog({});
        MainFrame::SetFileDialog({});
        MainFrame::SetPrintPreviewDialog({});
        MainFrame::SetPageSetupDialog({});
        FilterAboutDlg::SetDriver({});
        CamListDlg::SetDriver({});
        TazoView::SetScreenWidthForPens(0);
        vemo::setRegistryFile("");
    }

    std::string path(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // The id is part of the object name: edit(1019) looks for "edit1019". An id without a widget
    // gives null, which text() and type() would dereference.
    QLineEdit* edit(int id) const { return form->findChild<QLineEdit*>(QString("edit%1").arg(id)); }
    QRadioButton* radio(int id) const { return form->findChild<QRadioButton*>(QString("radio%1").arg(id)); }
    QCheckBox* check(int id) const { return form->findChild<QCheckBox*>(QString("check%1").arg(id)); }
    QPushButton* button(int id) const { return form->findChild<QPushButton*>(QString("button%1").arg(id)); }
    std::string text(int id) const { return edit(id)->text().toStdString(); }
    std::string messageLine() const { return form->MessageLine()->text().toStdString(); }

    // Types into an edit as a user does and confirms with Enter.
    void type(int id, const std::string& value)
    {
        QLineEdit* e = edit(id);
        QTest::mouseClick(e, Qt::LeftButton);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, QString::fromStdString(value));
        QTest::keyClick(e, Qt::Key_Return);
        settle();
    }
    void click(QWidget* w)
    {
        // Aims near the left edge, where a check box or radio button has its indicator, since its
        // empty right part may not react.
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->height() / 2));
        settle();
    }
    // The background of an edit as it is painted.
    QColor background(int id) const
    {
        QImage img = edit(id)->grab().toImage();
        return img.pixelColor(img.width() - 4, img.height() / 2);
    }
    // File > New on an unmodified document (no question to answer).
    void newDesign()
    {
        frame->SetModifiedFlag(false);
        trigger(57600);
    }
    void trigger(int id)
    {
        QAction* a = frame->Action(id);
        ASSERT_NE(a, nullptr) << id;
        a->trigger();
        settle();
    }

    QTemporaryDir dir;
    std::unique_ptr<MainFrame> frame;
    TazoView* form = nullptr;
    std::vector<std::string> boxes, boxCaptions;
    VMMsgBox::AutoAnswer previousAnswer;
};
