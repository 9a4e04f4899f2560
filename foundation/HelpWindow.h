#pragma once
// The program's help: HTML pages in the help folder shown in one help window with a contents tree,
// a keyword index, a text search, back and forward. The folder holds "contents.txt" (one line per
// entry, "title|page", two blanks of indent per level) and "contexts.txt" (a help context id and
// its page per line, in a section "[program]" per program); each page gives its title and its keywords (meta "keywords", ";" between).
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QToolButton;

namespace vemo {

// What the help folder says, read once per folder.
struct HelpBook
{
    struct Entry
    {
        int level = 0;
        QString title;
        QString page; // relative to the folder, may carry an anchor
    };
    struct Page
    {
        QString file; // relative to the folder
        QString title;
        QStringList keywords;
        QString text; // lower-case plain text
    };
    QString folder; // ends in "/"
    std::vector<Entry> contents;
    // By program name, then context id; the first section answers for a program without its own.
    std::map<QString, std::map<unsigned, QString>> contexts;
    QString firstProgram;
    std::vector<Page> pages;
    // The rows "control | what it does" of the dialogs' pages, for What's This.
    struct Term
    {
        QString label;
        QString text;
        QString pageTitle;
    };
    std::vector<Term> terms;

    static const HelpBook& Load(const QString& folder);
    // The page of a context of the program, "" when none.
    QString PageOfContext(unsigned context, const QString& program) const;
    // The text of a control's label on the dialog pages ("" when none): the row of the page titled
    // as the window, else the only page that names it.
    QString TermFor(const QString& label, const QString& windowTitle) const;
    // The pages whose text holds every word, most hits first.
    std::vector<const Page*> Search(const QString& words) const;
};

class HelpWindow : public QWidget
{
public:
    // The help window, created on first use over the help folder.
    static HelpWindow* Instance();
    // The window when it exists, else null.
    static HelpWindow* Existing();

    // Shows a page: a path relative to the help folder or an absolute file path, with an anchor.
    bool ShowPage(const QString& page);
    // Opens a link of a page, as a click on it does (relative, "cam:library/module", "help:page", file).
    void OpenLink(const QUrl& link);
    // The file of the page shown (absolute), "" for none.
    QString CurrentFile() const;
    // Where a link of the page leads (a local file URL); invalid when it cannot lead anywhere.
    static QUrl Resolve(const QUrl& base, const QUrl& link);

    QTextBrowser* Browser() const { return myBrowser; }
    QTabWidget* Tabs() const { return myTabs; }
    QTreeWidget* ContentsTree() const { return myContents; }
    QLineEdit* IndexEdit() const { return myIndexEdit; }
    QListWidget* IndexList() const { return myIndexList; }
    QLineEdit* SearchEdit() const { return mySearchEdit; }
    QPushButton* SearchButton() const { return mySearchButton; }
    QListWidget* SearchResults() const { return mySearchResults; }
    QToolButton* BackButton() const { return myBack; }
    QToolButton* ForwardButton() const { return myForward; }

    // Brings the window up above the window that asked (a modal dialog keeps it usable).
    void Present();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit HelpWindow(const QString& folder);
    void fill();
    void runSearch();
    void filterIndex(const QString& text);
    void openIndexItem();
    // Within the available area of the screen of the window it opens over, centred on that window when
    // it is not on the screen already.
    void fitOnScreen(QWidget* near);

    const HelpBook& myBook;
    QTextBrowser* myBrowser = nullptr;
    QTabWidget* myTabs = nullptr;
    QTreeWidget* myContents = nullptr;
    QLineEdit* myIndexEdit = nullptr;
    QListWidget* myIndexList = nullptr;
    QLineEdit* mySearchEdit = nullptr;
    QPushButton* mySearchButton = nullptr;
    QListWidget* mySearchResults = nullptr;
    QToolButton* myBack = nullptr;
    QToolButton* myForward = nullptr;
    QWidget* myOwner = nullptr;
};

// The help at a context id (a dialog's Help button, F1, a message box): false when the help has no
// page for it.
bool ShowHelpContext(unsigned context);
// Help Topics: the contents tab and the page (relative to the help folder).
bool ShowHelpTopics(const std::string& page = "contents.html");
// An HTML file anywhere (a CAM's documentation page); false when it is not a file.
bool ShowHelpFile(const std::string& path);
// The page of a context, relative to the help folder; "" when none.
std::string HelpPageOfContext(unsigned context);

// F1 in a window opens its help (the window's property "helpContext", else its Help button), What's
// This answers every control with its own short text, and message boxes open their help here.
// The program names the section of the context map it reads.
void InstallHelp(const std::string& program);

} // namespace vemo
