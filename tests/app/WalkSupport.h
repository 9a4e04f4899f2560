#pragma once
// Driving the real main window as a user does: the menu bar and its pop-ups clicked or opened by
// Alt+letter, modal windows answered by clicking their buttons while their own loops run.
#include "ViewFixture.h"
#include "foundation/ModalDialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <set>
#include <string>

namespace walk {

// A menu text without its mnemonic marks and accelerator column.
inline QString plainText(const QString& text)
{
    QString t = text.section('\t', 0, 0);
    t.remove('&');
    return t.trimmed();
}

inline QAction* actionNamed(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* a : actions)
        if (!a->isSeparator() && plainText(a->text()) == plainText(text))
            return a;
    return nullptr;
}

inline bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (done())
            return true;
        QTest::qWait(10);
    }
    return done();
}

// A button of a window by its text (mnemonics ignored), null when none.
inline QAbstractButton* buttonNamed(QWidget* window, const QString& text)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && plainText(b->text()) == plainText(text))
            return b;
    return nullptr;
}

// Types a text into a field as a user does: a click into it, everything selected, the new text.
inline void typeInto(QLineEdit* edit, const QString& text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// The windows the program opens, answered in the order they are expected. A window nobody expects
// is noted and cancelled so that no test hangs on it.
class Answers
{
public:
    using Match = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    Answers()
    {
        alive = std::make_shared<bool>(true);
        schedule();
    }
    ~Answers() { *alive = false; }

    void expect(const std::string& what, Match match, Act act)
    {
        pending.push_back({what, std::move(match), std::move(act)});
    }
    // A window of a class, answered by the action.
    template <class W> void expect(const std::string& what, std::function<void(W*)> act)
    {
        expect(
            what, [](QWidget* w) { return dynamic_cast<W*>(w) != nullptr; },
            [act](QWidget* w) { act(dynamic_cast<W*>(w)); });
    }
    // A file dialog answered with a path and its accept button.
    void expectFile(const std::string& what, const QString& path)
    {
        expect<QFileDialog>(what, [path](QFileDialog* d) {
            auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            auto* box = d->findChild<QDialogButtonBox*>("buttonBox");
            ASSERT_NE(box, nullptr);
            QPushButton* ok = box->button(
                d->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
            ASSERT_NE(ok, nullptr);
            QPointer<QFileDialog> dialog = d;
            auto closeCompletion = [edit] {
                // The name completion's list would take the next key or click.
                if (QCompleter* c = edit->completer(); c && c->popup() && c->popup()->isVisible())
                    QTest::keyClick(c->popup(), Qt::Key_Escape);
            };
            // The dialog shows the folder (as the "Look in" box would), then the name is typed in it.
            const QFileInfo file(path);
            d->setDirectory(file.absolutePath());
            QApplication::processEvents();
            typeInto(edit, file.fileName());
            closeCompletion();
            // The folders are read in the background; the button waits for them.
            waitUntil([&] { return ok->isEnabled(); }, 3000);
            QTest::mouseClick(ok, Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_TRUE(!dialog || !dialog->isVisible()) << "the file dialog stays open";
        });
    }
    // A window whose button with the text is clicked.
    void expectButton(const std::string& what, const QString& button)
    {
        expect(
            what, [](QWidget*) { return true; },
            [button, what](QWidget* w) {
                QAbstractButton* b = buttonNamed(w, button);
                ASSERT_NE(b, nullptr) << what << ": no button " << button.toStdString();
                QTest::mouseClick(b, Qt::LeftButton);
            });
    }

    // A window that may come at any point; it is answered whenever it does.
    void tolerate(Match match, Act act)
    {
        optional.push_back({"optional", std::move(match), std::move(act)});
    }

    // Waits until every expected window came and was answered.
    bool settle(int ms = 8000)
    {
        return waitUntil([this] { return pending.empty() && running == 0; }, ms);
    }
    bool empty() const { return pending.empty(); }
    // Forgets the windows still expected (after a step that failed).
    void clear() { pending.clear(); }
    std::string next() const { return pending.empty() ? std::string() : pending.front().what; }
    // Windows that came without being expected (their titles).
    std::vector<std::string> unexpected;

private:
    struct Answer
    {
        std::string what;
        Match match;
        Act act;
    };

    void schedule()
    {
        std::weak_ptr<bool> life = alive;
        QTimer::singleShot(20, [this, life] {
            if (life.expired() || !*life.lock())
                return;
            schedule(); // a nested loop opened by an answer keeps being watched
            poll();
        });
    }

    static QWidget* openWindow()
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        // The library browser runs its own loop without being modal.
        // The oscilloscope, a tool window, stays open beside the sheet and asks nothing.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<QDialog*>(w) && w->isEnabled() && w->windowType() != Qt::Tool)
                return w;
        return nullptr;
    }

    void poll()
    {
        QWidget* w = openWindow();
        if (!w || answering.count(w)) {
            since = 0;
            return;
        }
        const Answer* chosen = nullptr;
        Answer taken;
        if (!pending.empty() && pending.front().match(w)) {
            taken = std::move(pending.front());
            pending.pop_front();
            chosen = &taken;
        } else {
            for (const Answer& o : optional)
                if (o.match(w))
                    chosen = &o;
        }
        if (chosen) {
            answering.insert(w);
            ++running;
            chosen->act(w);
            --running;
            answering.erase(w);
            since = 0;
            return;
        }
        // Something opened that the walk does not expect: after a while it is noted and closed.
        if (++since < 150)
            return;
        since = 0;
        std::string text;
        if (auto* box = qobject_cast<VMMsgBox*>(w); box && box->RichEdit())
            text = ": " + box->RichEdit()->toPlainText().toStdString();
        unexpected.push_back(w->windowTitle().toStdString() + text + " (waiting for: " + next() + ")");
        for (const char* b : {"Cancel", "No", "Close", "OK"})
            if (QAbstractButton* button = buttonNamed(w, b)) {
                button->click();
                return;
            }
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }

    std::deque<Answer> pending;
    std::vector<Answer> optional;
    std::set<QWidget*> answering;
    int running = 0;
    int since = 0;
    std::shared_ptr<bool> alive;
};

// A fixture whose dialogs run their real loops on the offscreen platform.
class RealWindowFixture : public viewtest::ViewFixture
{
protected:
    void SetUp() override
    {
        viewtest::ViewFixture::SetUp();
        // Message boxes are answered by clicking too.
        VMMsgBox::SetAutoAnswer(nullptr);
        previousBoxes = VMMsgBox::SetModalWithoutScreen(true);
        previousLoops = vemo::setModalLoopsWithoutScreen(true);
    }
    void TearDown() override
    {
        answers.reset();
        vemo::setModalLoopsWithoutScreen(previousLoops);
        VMMsgBox::SetModalWithoutScreen(previousBoxes);
        viewtest::ViewFixture::TearDown();
    }

    void startWindow(bool newDesign = true)
    {
        start(newDesign);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        answers = std::make_unique<Answers>();
    }

    QMenuBar* bar() const { return frame->menuBar(); }

    // Opens a pop-up of the menu bar by a click on its title.
    QMenu* openByMouse(const QString& title)
    {
        QAction* top = actionNamed(bar()->actions(), title);
        EXPECT_NE(top, nullptr) << title.toStdString();
        if (!top || !top->menu())
            return nullptr;
        QTest::mouseClick(bar(), Qt::LeftButton, {}, bar()->actionGeometry(top).center());
        EXPECT_TRUE(waitUntil([top] { return top->menu()->isVisible(); })) << title.toStdString();
        return top->menu();
    }
    // Opens a pop-up of the menu bar by Alt and its mnemonic letter.
    QMenu* openByKey(const QString& title, Qt::Key letter)
    {
        QAction* top = actionNamed(bar()->actions(), title);
        EXPECT_NE(top, nullptr) << title.toStdString();
        if (!top || !top->menu())
            return nullptr;
        QTest::keyClick(frame.get(), letter, Qt::AltModifier);
        EXPECT_TRUE(waitUntil([top] { return top->menu()->isVisible(); })) << title.toStdString();
        return top->menu();
    }
    // Clicks an item of an open pop-up; a sub-menu is opened by hovering and clicking its title.
    void clickItem(QMenu* menu, const QString& item)
    {
        ASSERT_NE(menu, nullptr);
        QAction* a = actionNamed(menu->actions(), item);
        ASSERT_NE(a, nullptr) << item.toStdString();
        QTest::mouseMove(menu, menu->actionGeometry(a).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    }
    // Chooses a command of the menu bar with the mouse: the title, then the items down the pop-ups.
    void choose(const QStringList& path)
    {
        QMenu* menu = openByMouse(path.front());
        for (int i = 1; menu && i < path.size(); ++i) {
            QAction* a = actionNamed(menu->actions(), path[i]);
            ASSERT_NE(a, nullptr) << path[i].toStdString();
            if (QMenu* sub = a->menu()) {
                clickItem(menu, path[i]);
                ASSERT_TRUE(waitUntil([sub] { return sub->isVisible(); })) << path[i].toStdString();
                menu = sub;
            } else {
                clickItem(menu, path[i]);
            }
        }
        QApplication::processEvents();
    }
    // Closes whatever pop-up of the bar is open.
    void closeMenus()
    {
        for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i)
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    }

    std::unique_ptr<Answers> answers;
    bool previousBoxes = false;
    bool previousLoops = false;
};

} // namespace walk
