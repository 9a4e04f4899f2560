/*
 * Reads a folder of HTML help pages with its contents list and context numbers, and shows the
 * pages in a window with contents, index and search tabs beside a text browser. HelpBook parses a
 * folder once and answers lookups from memory; the single HelpWindow fills its tabs from a book
 * and routes chosen entries through ShowPage and clicked links through Resolve to the browser's
 * source. InstallHelp stores the program name that selects the context section, then hooks F1,
 * What's This and the message boxes. The calls of the programs load a page first and present the
 * window after that, so a missing page raises nothing.
 */
#include "foundation/HelpWindow.h"

#include "foundation/VMMsgBox.h"
#include "platform/Folders.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <algorithm>
#include <memory>

namespace vemo {

namespace helpwindow_detail {

// Shared by reference: InstallHelp writes the name, and the context lookups read it. It is empty
// until then, and PageOfContext falls back to the first listed program when it finds no section of
// that name.
QString& helpProgram()
{
    static QString name;
    return name;
}

// Callers append file names straight to this string, so the folder has to end with a separator.
QString helpFolder()
{
    return QString::fromLocal8Bit(GetHelpFolder().c_str());
}

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Character references (decimal, hexadecimal) and named entities; an unknown name stays as written.
QString decodedEntities(const QString& text)
{
    // The closing semicolon is required, so a bare ampersand in running text is left alone. The
    // digit limits keep the number within an unsigned int.
    static const QRegularExpression entity("&(#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|[A-Za-z][A-Za-z0-9]{1,31});");
    QString out;
    // End of the last reference handled; the text between two references is copied from here
    // unchanged. Decoded output is not scanned again, so "&amp;lt;" yields "&lt;" and not a
    // bracket.
    qsizetype from = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        const QString name = m.captured(1);
        QString decoded;
        if (name.startsWith('#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            // Skips "#" or "#x" before reading the digits: "#x41" is read as 41 in base 16, which
            // is 65, the letter A.
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // Zero, surrogate halves and values above 0x10FFFF are no characters of their own;
            // they leave the result empty, and the reference is then written as it stood.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                decoded = QString::fromUcs4(&c, 1);
            }
        } else if (name == QLatin1String("nbsp")) {
            decoded = QStringLiteral(" ");
        } else {
            decoded = QTextDocumentFragment::fromHtml(m.captured(0)).toPlainText();
            // Text that comes back unchanged means Qt does not know the name; clearing it selects
            // the original spelling below.
            if (decoded == m.captured(0))
                decoded.clear();
        }
        out += decoded.isEmpty() ? m.captured(0) : decoded;
    }
    out += QStringView(text).mid(from);
    return out;
}

// Produces the text that Search counts in. Tags go before entities are decoded, so an escaped
// bracket in the prose is not taken for a tag. The result is lower case because Search lowers the
// wanted words.
QString plainOf(const QString& html)
{
    QString t = html;
    // Drops the head with its contents, so the title does not count as body text; Search weighs it
    // separately.
    t.remove(QRegularExpression("<head>.*</head>", QRegularExpression::DotMatchesEverythingOption));
    // A space takes the place of each tag, so the words of two neighbouring table cells do not run
    // together.
    t.replace(QRegularExpression("<[^>]*>"), " ");
    return decodedEntities(t).simplified().toLower();
}

const QRegularExpression& titlePattern()
{
    // The lazy group stops at the first closing tag, and the dot has to match line breaks for
    // titles that span lines.
    static const QRegularExpression p("<title>(.*?)</title>", QRegularExpression::DotMatchesEverythingOption);
    return p;
}

// Matches lower-case markup with the name attribute before the content attribute, both in double
// quotes.
const QRegularExpression& keywordPattern()
{
    static const QRegularExpression p("<meta\\s+name=\"keywords\"\\s+content=\"([^\"]*)\"");
    return p;
}

QString unescaped(const QString& s)
{
    return decodedEntities(s).simplified();
}

} // namespace helpwindow_detail

using namespace helpwindow_detail;

// Books stay in a static map for the life of the program, so the returned reference and the Page
// pointers from Search stay valid. Files changed after the first call are not read again, and an
// empty or missing folder is cached as an empty book.
const HelpBook& HelpBook::Load(const QString& folder)
{
    static std::map<QString, std::unique_ptr<HelpBook>> books;
    std::unique_ptr<HelpBook>& slot = books[folder];
    if (slot)
        return *slot;
    slot = std::make_unique<HelpBook>();
    HelpBook& b = *slot;
    b.folder = folder;
    for (const QString& line : readText(folder + "contents.txt").split('\n')) {
        const QString bare = line.trimmed();
        if (bare.isEmpty() || bare.startsWith('#'))
            continue;
        // The first bar separates title and page; a line without one is skipped.
        const int bar = bare.indexOf('|');
        if (bar < 0)
            continue;
        // The indent is measured on the untrimmed line, two characters to a level: four leading
        // spaces give level 2, three give level 1.
        const int indent = int(line.indexOf(QRegularExpression("\\S")));
        b.contents.push_back({indent / 2, bare.left(bar).trimmed(), bare.mid(bar + 1).trimmed()});
    }
    QString section;
    for (QString line : readText(folder + "contexts.txt").split('\n')) {
        // Cuts a trailing comment and reduces whitespace to single spaces, which the split below
        // relies on. A page named here therefore cannot carry an anchor.
        line = line.section('#', 0, 0).simplified();
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2);
            // The first section in the file becomes the fallback for programs that have none of
            // their own.
            if (b.firstProgram.isEmpty())
                b.firstProgram = section;
            continue;
        }
        const QStringList parts = line.split(' ');
        if (parts.size() < 2)
            continue;
        bool ok = false;
        // Base 0 accepts C prefixes: "0x10" is 16 and "010" is octal 8. A line whose first word is
        // no number is skipped, and a repeated number keeps its last page.
        const unsigned id = parts[0].toUInt(&ok, 0);
        if (ok)
            b.contexts[section][id] = parts[1];
    }
    // Sorted by name, which fixes the order of pages and so the order of equally ranked search
    // results.
    const QStringList files = QDir(folder).entryList({"*.html"}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString html = readText(folder + file);
        Page p;
        p.file = file;
        p.title = unescaped(titlePattern().match(html).captured(1));
        // Entities are decoded before the split because they end in a semicolon themselves:
        // "a&amp;b;c" has to give "a&b" and "c".
        for (const QString& k : unescaped(keywordPattern().match(html).captured(1)).split(';'))
            if (!k.trimmed().isEmpty())
                p.keywords << k.trimmed();
        p.text = plainOf(html);
        // Pages with these prefixes also supply the terms that TermFor finds by label. A row
        // counts when it has exactly two cells written without attributes, the label first and its
        // text second.
        if (file.startsWith("dlg_") || file.startsWith("filter_")) {
            static const QRegularExpression row("<tr><td>(.*?)</td><td>(.*?)</td></tr>",
                                                QRegularExpression::DotMatchesEverythingOption);
            static const QRegularExpression tag("<[^>]*>");
            for (auto m = row.globalMatch(html); m.hasNext();) {
                const auto r = m.next();
                // Inner tags are removed before entities are decoded, so escaped brackets in a
                // label survive.
                const QString label = unescaped(QString(r.captured(1)).remove(tag));
                const QString text = unescaped(QString(r.captured(2)).remove(tag));
                if (!label.isEmpty() && !text.isEmpty())
                    b.terms.push_back({label, text, p.title});
            }
        }
        b.pages.push_back(std::move(p));
    }
    return b;
}

// The fallback replaces a missing section, not a missing number: a program with its own section
// gets an empty string for a number that section lacks.
QString HelpBook::PageOfContext(unsigned context, const QString& program) const
{
    auto section = contexts.find(program);
    if (section == contexts.end())
        section = contexts.find(firstProgram);
    if (section == contexts.end())
        return QString();
    auto it = section->second.find(context);
    return it == section->second.end() ? QString() : it->second;
}

// Finds the text for a control's label. A page titled like the window wins; otherwise the text is
// used only when every match comes from pages of one title, because a label such as "Width" may
// mean different things in two dialogs.
QString HelpBook::TermFor(const QString& label, const QString& windowTitle) const
{
    auto bare = [](QString t) {
        t = t.trimmed();
        // Drops trailing colons and dots, so "Width:" and "Width..." both match "Width".
        while (t.endsWith(':') || t.endsWith('.'))
            t.chop(1);
        return t.trimmed();
    };
    const QString key = bare(label);
    if (key.isEmpty())
        return QString();
    std::vector<const Term*> found;
    for (const Term& t : terms)
        if (bare(t.label).compare(key, Qt::CaseInsensitive) == 0)
            found.push_back(&t);
    for (const Term* t : found)
        if (t->pageTitle.compare(windowTitle, Qt::CaseInsensitive) == 0)
            return t->text;
    if (!found.empty() && std::all_of(found.begin(), found.end(),
                                      [&](const Term* t) { return t->pageTitle == found.front()->pageTitle; }))
        return found.front()->text;
    return QString();
}

// A page has to contain each word, in its text or its title. Matches are substrings, so "pen" also
// counts inside "open".
std::vector<const HelpBook::Page*> HelpBook::Search(const QString& words) const
{
    const QStringList wanted = words.toLower().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    std::vector<std::pair<int, const Page*>> hits;
    // Without this return, a blank query would match each page with a count of 0.
    if (wanted.isEmpty())
        return {};
    for (const Page& p : pages) {
        int count = 0;
        bool all = true;
        for (const QString& w : wanted) {
            // A title match weighs four times a text match: a word found twice in the text and
            // once in the title scores 2 + 4 = 6.
            const int n = int(p.text.count(w)) + 4 * int(p.title.toLower().count(w));
            if (n == 0) {
                all = false;
                break;
            }
            count += n;
        }
        if (all)
            hits.push_back({count, &p});
    }
    // Highest score first; the stable sort leaves ties in file name order.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const Page*> out;
    for (const auto& h : hits)
        out.push_back(h.second);
    return out;
}

// ---- the window

namespace helpwindow_detail {

QPointer<HelpWindow>& theWindow()
{
    // The pointer clears itself when the window is destroyed, which may happen through a dialog
    // that owns it, so Instance can build a new one.
    static QPointer<HelpWindow> w;
    return w;
}

// Item data role under which the tree, the index and the search results keep the page to open.
constexpr int kPageRole = Qt::UserRole + 1;

} // namespace helpwindow_detail

HelpWindow* HelpWindow::Instance()
{
    QPointer<HelpWindow>& w = theWindow();
    // A changed help folder discards the window at once, since its tabs were filled from the old
    // book. Pointers from earlier calls are dead after that, so fetch the window anew for each
    // use.
    if (w && w->myBook.folder != helpFolder()) {
        delete w.data();
        w = nullptr;
    }
    if (!w)
        w = new HelpWindow(helpFolder());
    return w;
}

// Returns null when no window has been built; unlike Instance it never creates one.
HelpWindow* HelpWindow::Existing()
{
    return theWindow();
}

HelpWindow::HelpWindow(const QString& folder) : QWidget(nullptr, Qt::Window), myBook(HelpBook::Load(folder))
{
    setObjectName("helpWindow");
    // Closing merely hides the window, so the page and the browsing history are still there when
    // it is presented again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The program ends with its main window, whether the help is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    const QString program = QApplication::applicationName();
    setWindowTitle(program.isEmpty() ? QStringLiteral("Help") : program + " Help");
    resize(900, 640);

    auto* split = new QSplitter(this);
    myTabs = new QTabWidget(split);

    myContents = new QTreeWidget(myTabs);
    myContents->setHeaderHidden(true);
    myTabs->addTab(myContents, "Contents");

    auto* index = new QWidget(myTabs);
    auto* indexLayout = new QVBoxLayout(index);
    indexLayout->addWidget(new QLabel("Type the keyword to find:", index));
    myIndexEdit = new QLineEdit(index);
    indexLayout->addWidget(myIndexEdit);
    myIndexList = new QListWidget(index);
    indexLayout->addWidget(myIndexList);
    myTabs->addTab(index, "Index");

    auto* search = new QWidget(myTabs);
    auto* searchLayout = new QVBoxLayout(search);
    searchLayout->addWidget(new QLabel("Type the words to search for:", search));
    auto* row = new QHBoxLayout;
    mySearchEdit = new QLineEdit(search);
    row->addWidget(mySearchEdit);
    mySearchButton = new QPushButton("List Topics", search);
    row->addWidget(mySearchButton);
    searchLayout->addLayout(row);
    mySearchResults = new QListWidget(search);
    searchLayout->addWidget(mySearchResults);
    myTabs->addTab(search, "Search");

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    myBack = new QToolButton(right);
    myBack->setText("Back");
    myBack->setEnabled(false);
    myForward = new QToolButton(right);
    myForward->setText("Forward");
    myForward->setEnabled(false);
    auto* home = new QToolButton(right);
    home->setText("Contents");
    bar->addWidget(myBack);
    bar->addWidget(myForward);
    bar->addWidget(home);
    bar->addStretch();
    rightLayout->addLayout(bar);
    myBrowser = new QTextBrowser(right);
    // The browser must not follow links itself: OpenLink has to translate the cam and help schemes
    // and drop links without a target.
    myBrowser->setOpenLinks(false);
    rightLayout->addWidget(myBrowser);
    split->addWidget(myTabs);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split);

    connect(myBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& u) { OpenLink(u); });
    // Both buttons start disabled and from here on follow the browser's history.
    connect(myBrowser, &QTextBrowser::backwardAvailable, myBack, &QWidget::setEnabled);
    connect(myBrowser, &QTextBrowser::forwardAvailable, myForward, &QWidget::setEnabled);
    connect(myBack, &QToolButton::clicked, myBrowser, &QTextBrowser::backward);
    connect(myForward, &QToolButton::clicked, myBrowser, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, this, [this] { ShowPage("contents.html"); });
    connect(myBrowser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = myBrowser->documentTitle();
        const QString program = QApplication::applicationName();
        const QString base = program.isEmpty() ? QStringLiteral("Help") : program + " Help";
        // A page titled like the window base shows the base alone instead of repeating it.
        setWindowTitle(title.isEmpty() || title == base ? base : base + " - " + title);
    });
    // A single click opens a page in the tree, while in the lists it just selects and a double
    // click or activation opens.
    connect(myContents, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { ShowPage(item->data(0, kPageRole).toString()); });
    connect(myContents, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ShowPage(item->data(0, kPageRole).toString()); });
    connect(myIndexEdit, &QLineEdit::textChanged, this, [this](const QString& t) { filterIndex(t); });
    connect(myIndexEdit, &QLineEdit::returnPressed, this, [this] { openIndexItem(); });
    connect(myIndexList, &QListWidget::itemActivated, this, [this] { openIndexItem(); });
    connect(myIndexList, &QListWidget::itemDoubleClicked, this, [this] { openIndexItem(); });
    connect(mySearchButton, &QPushButton::clicked, this, [this] { runSearch(); });
    connect(mySearchEdit, &QLineEdit::returnPressed, this, [this] { runSearch(); });
    auto openResult = [this](QListWidgetItem* item) { ShowPage(item->data(kPageRole).toString()); };
    connect(mySearchResults, &QListWidget::itemActivated, this, openResult);
    connect(mySearchResults, &QListWidget::itemDoubleClicked, this, openResult);
    // Comes last because it fills widgets created above.
    fill();
}

void HelpWindow::fill()
{
    std::vector<QTreeWidgetItem*> parents;
    for (const HelpBook::Entry& e : myBook.contents) {
        // The parents vector holds the path from a top item to the last one added. Limiting the
        // level to its length mends skipped levels: after a first entry at level 0, an entry at
        // level 2 gets min(2, 1) = 1 and becomes its child.
        const int level = std::min<int>(e.level, int(parents.size()));
        // Cutting the path back to the level makes the last remaining item the parent; an empty
        // path means a top item.
        parents.resize(std::size_t(level));
        QTreeWidgetItem* item =
            parents.empty() ? new QTreeWidgetItem(myContents) : new QTreeWidgetItem(parents.back());
        item->setText(0, e.title);
        item->setData(0, kPageRole, e.page);
        parents.push_back(item);
    }
    myContents->expandToDepth(0);
    std::vector<std::pair<QString, QString>> keys;
    for (const HelpBook::Page& p : myBook.pages)
        for (const QString& k : p.keywords)
            keys.push_back({k, p.file});
    // Ordered by keyword without regard to case, then by file, so equal keywords stand together
    // and filterIndex lands on the first of them.
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.second < b.second;
    });
    for (const auto& entry : keys) {
        const QString& key = entry.first;
        const QString& file = entry.second;
        QString label = key;
        // A keyword that occurs more than once gets the page title behind it, so its entries can
        // be told apart. Each entry scans the full key list, so the cost grows with the square of
        // the number of keywords.
        for (const HelpBook::Page& p : myBook.pages)
            if (p.file == file && std::count_if(keys.begin(), keys.end(), [&](const auto& o) {
                                      return o.first.compare(key, Qt::CaseInsensitive) == 0;
                                  }) > 1)
                label = key + " (" + p.title + ")";
        auto* item = new QListWidgetItem(label, myIndexList);
        item->setData(kPageRole, file);
    }
}

// Hides nothing: it moves the selection to the first entry that starts with the text. With no
// match the selection stays where it was.
void HelpWindow::filterIndex(const QString& text)
{
    for (int i = 0; i < myIndexList->count(); ++i) {
        QListWidgetItem* item = myIndexList->item(i);
        if (item->text().startsWith(text, Qt::CaseInsensitive)) {
            myIndexList->setCurrentItem(item);
            myIndexList->scrollToItem(item, QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void HelpWindow::openIndexItem()
{
    // Return in the edit field opens the entry that filterIndex selected; without a current entry
    // nothing happens.
    if (QListWidgetItem* item = myIndexList->currentItem())
        ShowPage(item->data(kPageRole).toString());
}

void HelpWindow::runSearch()
{
    mySearchResults->clear();
    const auto found = myBook.Search(mySearchEdit->text());
    for (const HelpBook::Page* p : found) {
        auto* item = new QListWidgetItem(p->title.isEmpty() ? p->file : p->title, mySearchResults);
        item->setData(kPageRole, p->file);
    }
    // This entry carries no page, so activating it gives ShowPage an empty name, which it refuses.
    if (found.empty())
        new QListWidgetItem("No topics found.", mySearchResults);
    else
        mySearchResults->setCurrentRow(0);
}

// Turns a clicked link into a URL for the browser; an empty URL means the link is not followed.
// The fragment is carried over separately in the two special schemes because only the path becomes
// a file name.
QUrl HelpWindow::Resolve(const QUrl& base, const QUrl& link)
{
    if (link.scheme() == "cam") {
        // cam:<library>/<module id>: a CAM's documentation page in the library folder.
        QUrl u = QUrl::fromLocalFile(QString::fromLocal8Bit(GetLibrariesFolder().c_str()) + link.path() + ".html");
        u.setFragment(link.fragment());
        return u;
    }
    if (link.scheme() == "help") {
        // help:<page>: a page of the help folder (the links of the CAM pages back into the help).
        QUrl u = QUrl::fromLocalFile(helpFolder() + link.path());
        u.setFragment(link.fragment());
        return QFileInfo(u.toLocalFile()).isFile() ? u : QUrl();
    }
    // Other schemes, web addresses among them, are not opened here.
    if (!link.scheme().isEmpty() && link.scheme() != "file")
        return QUrl();
    // A relative link is resolved against the page on show, so a link of just "#top" stays on that
    // page.
    QUrl u = link.isRelative() ? base.resolved(link) : link;
    QUrl file = u;
    // The fragment is taken off a copy for the file test; the returned URL keeps it so that the
    // browser scrolls to the anchor.
    file.setFragment(QString());
    if (!QFileInfo(file.toLocalFile()).isFile())
        return QUrl();
    return u;
}

void HelpWindow::OpenLink(const QUrl& link)
{
    const QUrl target = Resolve(myBrowser->source(), link);
    // Leaves the current page in place when Resolve returned an empty URL.
    if (target.isValid())
        myBrowser->setSource(target);
}

// Takes a name in the help folder or an absolute path, either with an anchor: "pens.html#width"
// gives the file "pens.html" and the anchor "width". It loads the page without showing the window;
// Present does that.
bool HelpWindow::ShowPage(const QString& page)
{
    const QString file = page.section('#', 0, 0);
    const QString anchor = page.section('#', 1);
    const QString path = QFileInfo(file).isAbsolute() ? file : myBook.folder + file;
    // An empty name leaves just the folder path, which is no file, so contents entries without a
    // page do nothing when clicked.
    if (!QFileInfo(path).isFile())
        return false;
    QUrl u = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (!anchor.isEmpty())
        u.setFragment(anchor);
    myBrowser->setSource(u);
    return true;
}

QString HelpWindow::CurrentFile() const
{
    return myBrowser->source().toLocalFile();
}

void HelpWindow::Present()
{
    // A window of its own under a running modal dialog would not take the user's input: it joins the
    // dialog for as long as the dialog is up.
    QWidget* modal = QApplication::activeModalWidget();
    // The help window must not become its own parent.
    if (modal == this || (modal && modal->window() == window()))
        modal = nullptr;
    if (modal && parentWidget() != modal) {
        // The filter leaves the previous dialog before the next one is adopted, since a single
        // owner is tracked.
        if (myOwner)
            myOwner->removeEventFilter(this);
        // Geometry and visibility have to be read before setParent, which hides the window.
        const QRect g = geometry();
        const bool placed = isVisible();
        setParent(modal, Qt::Window);
        if (placed)
            setGeometry(g);
        myOwner = modal;
        // Reports when the dialog hides, so the window can be released before a deleted dialog
        // takes its child with it.
        modal->installEventFilter(this);
    }
    fitOnScreen(modal ? modal : QApplication::activeWindow());
    show();
    raise();
    activateWindow();
}

// Keeps the window with its frame inside the usable screen area. A hidden window is centred over
// the given one; a visible one stays put unless it sticks out.
void HelpWindow::fitOnScreen(QWidget* near)
{
    QScreen* screen = near ? near->screen() : this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window manager's frame: this window's own once shown, else that of the window it opens over.
    const QWidget* framed = isVisible() || !near ? this : near;
    const QRect outer = framed->frameGeometry(), inner = framed->geometry();
    // Width of the frame on each side: an outer left edge at 100 and an inner one at 108 give a
    // left margin of 8.
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // The area the inner geometry may fill so that the frame around it still fits.
    const QRect room = area.marginsRemoved(frame);
    QRect g(geometry().topLeft(), size().boundedTo(room.size()));
    if (!isVisible() && near)
        g.moveCenter(near->geometry().center());
    // The right edge of a QRect is its last pixel, hence the + 1: room from 0 to 999 and a width
    // of 900 allow left edges from 0 to 999 - 900 + 1 = 100. The size limit above keeps the upper
    // bound from falling below the lower one, as std::clamp requires.
    g.moveLeft(std::clamp(g.left(), room.left(), room.right() - g.width() + 1));
    g.moveTop(std::clamp(g.top(), room.top(), room.bottom() - g.height() + 1));
    if (g != geometry())
        setGeometry(g);
}

// Undoes the adoption made in Present: once the dialog hides, the window becomes free-standing
// again at the same place. The event itself is passed on.
bool HelpWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == myOwner && e->type() == QEvent::Hide) {
        myOwner->removeEventFilter(this);
        myOwner = nullptr;
        // Read before setParent hides the window, so that it is shown again only if it was open.
        const bool shown = isVisible();
        const QRect g = geometry();
        setParent(nullptr, Qt::Window);
        setGeometry(g);
        if (shown)
            show();
    }
    return QWidget::eventFilter(watched, e);
}

// ---- the calls of the programs

bool ShowHelpContext(unsigned context)
{
    // Looked up before the window is touched, so an unknown number builds no window and returns
    // false.
    const QString page = HelpBook::Load(helpFolder()).PageOfContext(context, helpProgram());
    if (page.isEmpty())
        return false;
    HelpWindow* w = HelpWindow::Instance();
    if (!w->ShowPage(page))
        return false;
    w->Present();
    return true;
}

bool ShowHelpTopics(const std::string& page)
{
    HelpWindow* w = HelpWindow::Instance();
    if (!w->ShowPage(QString::fromStdString(page)))
        return false;
    // Brings the contents tab forward, once the page has loaded.
    w->Tabs()->setCurrentIndex(0);
    w->Present();
    return true;
}

bool ShowHelpFile(const std::string& path)
{
    const QString file = QString::fromLocal8Bit(path.c_str());
    // Tested without the anchor and before Instance, so a wrong path builds no window.
    if (!QFileInfo(file.section('#', 0, 0)).isFile())
        return false;
    HelpWindow* w = HelpWindow::Instance();
    // Made absolute because ShowPage would look for a relative name in the help folder rather than
    // the working directory.
    if (!w->ShowPage(QFileInfo(file).absoluteFilePath()))
        return false;
    w->Present();
    return true;
}

// Gives the page name without opening a window; the string is empty when the number has no page.
std::string HelpPageOfContext(unsigned context)
{
    return HelpBook::Load(helpFolder()).PageOfContext(context, helpProgram()).toStdString();
}

// ---- F1 and What's This

namespace helpwindow_detail {

// Reduces a caption to its words: the part after a tab and the mnemonic marks go, so
// "&Open\tCtrl+O" becomes "Open".
QString plain(QString text)
{
    text = text.section('\t', 0, 0);
    text.remove('&');
    return text.simplified();
}

// The label standing before a field: its buddy label, else the nearest label to its left or above.
QString labelOf(QWidget* w)
{
    QWidget* top = w->window();
    QString best;
    int bestDistance = 1 << 30;
    // Field and labels are compared in the coordinates of their common window, as they may sit in
    // different containers.
    const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    for (QLabel* l : top->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty())
            continue;
        // A buddy is an explicit link and wins at once, whatever the distance.
        if (l->buddy() == w)
            return plain(l->text());
        const QRect lr(l->mapTo(top, QPoint(0, 0)), l->size());
        int d = 1 << 30;
        // A label to the left overlaps the field's height within 4 pixels and scores its gap. One
        // above scores twice its gap plus 40, so a label 5 pixels above scores 50 and loses to one
        // 30 pixels to the left.
        if (lr.right() <= r.left() + 2 && lr.bottom() >= r.top() - 4 && lr.top() <= r.bottom() + 4)
            d = r.left() - lr.right();
        else if (lr.bottom() <= r.top() + 2 && lr.left() < r.right() && lr.right() > r.left() - 8)
            d = 2 * (r.top() - lr.bottom()) + 40;
        if (d < bestDistance) {
            bestDistance = d;
            best = plain(l->text());
        }
    }
    // The limit of 400 keeps distant text from being taken for a label; above the field it is
    // reached at a gap of 180, as 2 * 180 + 40 = 400.
    return bestDistance < 400 ? best : QString();
}

// Walks outward to the nearest group box with a title and stops at the window.
QString groupOf(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto* g = qobject_cast<QGroupBox*>(p); g && !g->title().isEmpty())
            return plain(g->title());
    return QString();
}

QString quoted(const QString& s)
{
    return QString::fromUtf8("\u201c") + s + QString::fromUtf8("\u201d");
}

// A control's own short text; "" for a widget that is no control.
QString controlText(QWidget* w)
{
    // A tooltip takes precedence over the help pages and the generic sentences below.
    if (!w->toolTip().isEmpty())
        return w->toolTip();
    const QString group = groupOf(w);
    const QString in = group.isEmpty() ? QString() : " (" + quoted(group) + ")";
    // The dialog's page says what the control does, when it names it.
    QString own;
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        own = plain(b->text());
    else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
        own = labelOf(w);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        own = plain(g->title());
    if (!own.isEmpty()) {
        const QString term = HelpBook::Load(helpFolder()).TermFor(own, w->window()->windowTitle());
        if (!term.isEmpty())
            return own + ": " + term;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const QString t = plain(b->text());
        // Has to precede the plain checkable case, which would otherwise describe exclusive
        // choices as on/off options.
        if (b->isCheckable() && b->autoExclusive())
            return "Choice " + quoted(t) + in + ": click it to choose it over the other choices of its group.";
        if (b->isCheckable())
            return "Option " + quoted(t) + in + ": click it to turn it on or off.";
        if (t.compare("OK", Qt::CaseInsensitive) == 0)
            return "OK: takes the settings of this window and closes it.";
        if (t.compare("Cancel", Qt::CaseInsensitive) == 0)
            return "Cancel: closes this window and keeps the settings as they were.";
        if (t.compare("Help", Qt::CaseInsensitive) == 0)
            return "Help: opens the help page of this window (F1 does the same).";
        if (t.compare("Apply", Qt::CaseInsensitive) == 0)
            return "Apply: takes the settings without closing the window.";
        if (!t.isEmpty())
            return "Button " + quoted(t) + in + ": click it to run it.";
        // A button without text yields nothing, so controlAt goes on to its parent.
        return QString();
    }
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
        const QString l = labelOf(w);
        return (l.isEmpty() ? QStringLiteral("Field") : "Field " + quoted(l)) + in +
               ": type the value here; the window checks it when you leave the field or press OK.";
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        const QString l = labelOf(w);
        return (l.isEmpty() ? QStringLiteral("List") : "List " + quoted(l)) + in +
               ": open it and choose one entry" + (c->isEditable() ? " or type one." : ".");
    }
    if (qobject_cast<QAbstractSlider*>(w))
        return "Slider" + in + ": drag it to set the value.";
    // Text starting with a bracket is taken for markup and not quoted.
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && !l->text().startsWith('<'))
        return "Label " + quoted(plain(l->text())) + in + ": names the control beside it.";
    if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty())
        return "Group " + quoted(plain(g->title())) + ": the settings inside belong together.";
    return QString();
}

// Returns the nearest widget from this one outward that has a text, or null on reaching the
// window. The event filter compares the result with the widget itself to see whether the text is
// its own.
QWidget* controlAt(QWidget* w)
{
    // An item view's viewport or a spin box's editor stands for its control.
    for (QWidget* c = w; c && !c->isWindow(); c = c->parentWidget())
        if (!controlText(c).isEmpty() || !c->whatsThis().isEmpty())
            return c;
    return nullptr;
}

// A visible Help button in a dialog's button box comes first, then any visible, enabled button
// captioned "Help" apart from its mnemonic.
QAbstractButton* helpButtonOf(QWidget* window)
{
    if (auto* box = window->findChild<QDialogButtonBox*>(); box && box->button(QDialogButtonBox::Help) &&
                                                             box->button(QDialogButtonBox::Help)->isVisible())
        return box->button(QDialogButtonBox::Help);
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && plain(b->text()).compare("Help", Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

// Installed on the application, so it sees events before their receivers do; returning true
// consumes the key, returning false lets it go on.
class HelpKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w)
            return false;
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            QWidget* top = w->window();
            // Shift+F1 starts What's This mode in dialogs only, and not while the mode is already
            // on.
            if (k->key() == Qt::Key_F1 && k->modifiers() == Qt::ShiftModifier && !QWhatsThis::inWhatsThisMode() &&
                qobject_cast<QDialog*>(top)) {
                QWhatsThis::enterWhatsThisMode();
                return true;
            }
            if (k->key() != Qt::Key_F1 || k->modifiers() != Qt::NoModifier)
                return false;
            // The help window does not open help on itself.
            if (dynamic_cast<HelpWindow*>(top))
                return false;
            // A context number set on the window as a property goes before its Help button, and
            // the key is consumed even when the number has no page. With neither of them, F1 is
            // left to the program.
            const QVariant context = top->property("helpContext");
            if (context.isValid()) {
                ShowHelpContext(context.toUInt());
                return true;
            }
            if (QAbstractButton* help = helpButtonOf(top)) {
                help->click();
                return true;
            }
            return false;
        }
        // The text is filled in on first demand and then kept, so later changes to the caption or
        // label do not alter it.
        if (e->type() == QEvent::QueryWhatsThis || e->type() == QEvent::WhatsThis) {
            // A control without a text of its own gets its short text, which the control then shows.
            if (w->whatsThis().isEmpty() && !w->isWindow() && controlAt(w) == w)
                w->setWhatsThis(controlText(w));
        }
        return false;
    }
};

} // namespace helpwindow_detail

// Each call updates the program name, but the hooks are set once. Without an application object
// only the name is stored, and a later call can still install the rest.
void InstallHelp(const std::string& program)
{
    helpProgram() = QString::fromStdString(program);
    static QPointer<HelpKeys> keys;
    if (keys || !qApp)
        return;
    // Owned by the application and deleted with it; the static pointer then clears itself.
    keys = new HelpKeys(qApp);
    qApp->installEventFilter(keys);
    VMMsgBox::SetContextHelp([](int context) { return ShowHelpContext(unsigned(context)); });
    // The result is kept for the new opener to fall back on, so it has to be fetched before that
    // opener is set.
    VMMsgBox::HelpOpener previous = VMMsgBox::SetHelpOpener(nullptr);
    VMMsgBox::SetHelpOpener([previous](const std::string& file) {
        // An HTML page (by name in the help folder or by path) opens here; other files as before.
        const QString name = QString::fromLocal8Bit(file.c_str());
        // The second test catches names with an anchor, such as "pens.html#width", which do not
        // end in the extension.
        if (name.endsWith(".html", Qt::CaseInsensitive) || name.contains(".html#", Qt::CaseInsensitive)) {
            if (QFileInfo(name).isAbsolute())
                return ShowHelpFile(file);
            HelpWindow* w = HelpWindow::Instance();
            if (!w->ShowPage(name))
                return false;
            w->Present();
            return true;
        }
        // Without an earlier opener the answer for other files is false.
        return previous && previous(file);
    });
}

} // namespace vemo
