/*
 * Lets the user pick a folder by double-clicking in a list or by typing its path, and can create a
 * missing one. The shown folder, myFolder, is changed only by navigate, which refreshes the list
 * and the field with it and keeps a trailing '/', so names can simply be appended. Keys in the
 * field pass through eventFilter first: Enter moves to the typed folder and leaves the dialog
 * open, while OnOpen moves there and then accepts. Other typing goes to onTextTyped, which either
 * moves into a folder or tries to complete its name.
 */
#include "statedriven/ui/McuFolderBrowser.h"

#include "foundation/ModalDialog.h"
#include "foundation/VMMsgBox.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cerrno>
#include <sys/stat.h>

namespace {

// An empty string becomes "/", and a path that already ends with '/' is left alone.
std::string withSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

using vemo::isFolder;

// Any failure of stat counts as missing, including a parent that may not be searched or a link
// whose target is gone.
bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Creates the folder with its missing parents; errno of the first failure, 0 on success.
int makeFolders(const std::string& path)
{
    std::string part;
    // Runs one step past the end so that the last component is created too. For "/a/b" the part is
    // empty at the first '/', "/a" at the second and "/a/b" at the end.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            // EEXIST is let through, since the folder may have appeared between the test and
            // mkdir. If a file holds the name instead, a later mkdir or the final isFolder test
            // reports the failure.
            if (!part.empty() && !isFolder(part) && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                return errno;
        }
        if (i < path.size())
            part += path[i];
    }
    return isFolder(path) ? 0 : ENOENT;
}

void message(QWidget* parent, const std::string& text)
{
    VMMsgBox::Show(text.c_str(), parent, nullptr, MB_OK, false, "");
}

} // namespace

McuFolderBrowser::McuFolderBrowser(const std::string& initialFolder, QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle("Select Folder");
    setModal(true);
    auto* grid = new QGridLayout(this);
    myList = new QListWidget;
    grid->addWidget(myList, 0, 0, 1, 4);
    grid->addWidget(new QLabel("Folder:"), 1, 0);
    myEdit = new QLineEdit;
    grid->addWidget(myEdit, 1, 1);
    myOpen = new QPushButton("Open");
    myOpen->setDefault(true);
    myCancel = new QPushButton("Cancel");
    myCancel->setAutoDefault(false);
    grid->addWidget(myOpen, 1, 2);
    grid->addWidget(myCancel, 1, 3);
    // The filter lets the dialog handle Enter, Tab and the deleting keys before the field or the
    // default button does.
    myEdit->installEventFilter(this);
    connect(myOpen, &QPushButton::clicked, this, [this] { OnOpen(); });
    connect(myCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(myList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { navigate(myFolder + item->text().toStdString()); });
    // textEdited is sent for the user's edits only, so the setText calls in navigate and complete
    // do not lead back into onTextTyped.
    connect(myEdit, &QLineEdit::textEdited, this, [this] { onTextTyped(false); });
    navigate(initialFolder.empty() ? QDir::currentPath().toStdString() : initialFolder);
}

int McuFolderBrowser::DoModal()
{
    return RunModalLoop();
}

// Anything that is not a folder leaves the list, the field and myFolder untouched. cleanPath
// resolves "." and ".." and drops the trailing '/', which is then put back: "/a/b/../c" becomes
// "/a/c/".
void McuFolderBrowser::navigate(const std::string& folder)
{
    if (!isFolder(folder))
        return;
    myFolder = withSeparator(QDir::cleanPath(QString::fromStdString(folder)).toStdString());
    myList->clear();
    const QStringList names =
        QDir(QString::fromStdString(myFolder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    myList->addItems(names);
    myEdit->setText(QString::fromStdString(myFolder));
    myEdit->setCursorPosition(myEdit->text().size());
}

// A refusal returns false without a further message. If creation fails halfway, the parents
// already made stay in place. afterEnter only selects the wording of the error.
bool McuFolderBrowser::offerCreation(const std::string& text, bool afterEnter)
{
    const std::string question = text + "\nThis folder does not exist.\n\nDo you want to create it?";
    if (VMMsgBox::Show(question.c_str(), this, nullptr, MB_YESNO | MB_ICONQUESTION, false, "") != IDYES)
        return false;
    const int error = makeFolders(text);
    if (error == 0)
        return true;
    if (error == EROFS)
        message(this, "You cannot create this folder.\nThe medium may be write-protected.");
    else if (afterEnter)
        message(this, "You do not have permission or\notherwise cannot create this folder.");
    else
        message(this, "You do not have permission\nto create this folder.");
    return false;
}

// With "/home/" shown, "src" gives "/home/src". An empty field stays empty so that the callers can
// treat it as the folder shown.
std::string McuFolderBrowser::typedText() const
{
    std::string text = myEdit->text().toStdString();
    if (!text.empty() && text[0] != '/')
        text = myFolder + text;
    return text;
}

void McuFolderBrowser::OnOpen()
{
    std::string text = typedText();
    if (text == "//") {
        message(this, text + "\nThis is not a valid folder.");
        myEdit->setFocus();
        return;
    }
    // An empty field takes the folder shown.
    if (text.empty())
        text = myFolder;
    // One trailing '/' is cut, but never the root itself, so "/new/" is checked and created as
    // "/new".
    std::string path = text;
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!exists(path)) {
        if (!offerCreation(path, false)) {
            myEdit->setFocus();
            return;
        }
    } else if (!isFolder(path)) {
        message(this, text + "\nThis is a file not a directory.");
        myEdit->setFocus();
        return;
    }
    // navigate has to come before accept, because GetFolder hands out the myFolder that it sets.
    navigate(path);
    accept();
}

bool McuFolderBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == myEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The key is consumed here; passed on, it would press the default Open button and close
        // the dialog.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            onEnter();
            return true;
        }
        if (key->key() == Qt::Key_Tab) {
            myOpen->setFocus();
            return true;
        }
        // Calling the field's event method directly bypasses this filter, which would otherwise
        // meet the same key again.
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            // The edit removes the characters first; completion never runs on a removal.
            myEdit->event(event);
            onTextTyped(true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void McuFolderBrowser::onEnter()
{
    std::string text = typedText();
    if (text.size() > 1 && text.back() == '/' && text != "//")
        text.pop_back();
    // An empty field and the root need no creation; a refused or failed one leaves the typed text
    // in place for correction.
    if (!text.empty() && text != "/" && !exists(text) && !offerCreation(text, true))
        return;
    if (!text.empty() && !isFolder(text)) {
        message(this, text + "\nThis is a file not a directory.");
        return;
    }
    // An empty field moves to the folder already shown, which lists it afresh and restores its
    // path in the field.
    navigate(text.empty() ? myFolder : text);
}

void McuFolderBrowser::onTextTyped(bool deleting)
{
    const std::string text = myEdit->text().toStdString();
    // Typing the closing '/' of an existing folder, as in "/usr/", moves into it at once.
    if (text == "/" || (!text.empty() && text.back() == '/' && isFolder(text))) {
        navigate(text);
        return;
    }
    // Completion appends to the text, so it makes sense only with the cursor at the end.
    if (!deleting && myEdit->cursorPosition() == myEdit->text().size())
        complete();
}

// Completes only when exactly one folder name extends the typed part. "/usr/lo" splits into
// "/usr/" and "lo"; if "local" is the single match, "cal" is added. A folder named exactly "lo"
// stops the completion, even if longer names exist.
void McuFolderBrowser::complete()
{
    const std::string text = myEdit->text().toStdString();
    const size_t slash = text.find_last_of('/');
    const std::string parent = slash == std::string::npos ? myFolder : text.substr(0, slash + 1);
    const std::string typed = slash == std::string::npos ? text : text.substr(slash + 1);
    if (typed.empty() || !isFolder(parent))
        return;
    // Case-sensitive as the file system is; the match keeps its own case.
    std::string match;
    int count = 0;
    for (const QString& name :
         QDir(QString::fromStdString(parent)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::string n = name.toStdString();
        if (n.compare(0, typed.size(), typed) == 0 && n.size() > typed.size()) {
            match = n;
            ++count;
        } else if (n == typed) {
            return;
        }
    }
    if (count != 1)
        return;
    const QString rest = QString::fromStdString(match.substr(typed.size()));
    // Measured in QString characters, which the selection uses, and not in the bytes of the
    // std::string. The added rest is selected so that the next typed character replaces it.
    const int at = myEdit->text().size();
    myEdit->setText(myEdit->text() + rest);
    myEdit->setSelection(at, rest.size());
}
