/*
 * Connects the menus, toolbar and shortcuts to the single design held by the form, and keeps that
 * design's file path and modified flag. Commands are stored by numeric id in one map, which the
 * toolbar and the check-mark refresh look up, so an id must be registered before they use it.
 * Loading and saving go from the frame to the form, which does the file work, and the frame takes
 * the new path only on success. New, Open and closing the window first offer to save changes and
 * stop when that is cancelled or the save fails.
 */
#include "filter/ui/MainFrame.h"

#include "foundation/DialogLayout.h"
#include "foundation/HelpWindow.h"
#include "foundation/ModuleInfo.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/ChipTypeNames.h"
#include "foundation/core/StrFormat.h"
#include "platform/ToolBarStyle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace {

// These hooks are shared by the whole process. While one is empty, the matching Qt dialog is used.
MainFrame::FileDialog g_fileDialog;
MainFrame::PrintPreviewDialog g_printPreviewDialog;
MainFrame::PageSetupDialog g_pageSetupDialog;
constexpr const char* kFileFilter = "QuorlexFilter parameter file (*.tzo)";

} // namespace

// The swap hands back the previous hook, so a caller can install its own and later restore the old
// one. Passing an empty function brings the Qt dialog back.
MainFrame::FileDialog MainFrame::SetFileDialog(FileDialog dialog)
{
    std::swap(dialog, g_fileDialog);
    return dialog;
}

MainFrame::PrintPreviewDialog MainFrame::SetPrintPreviewDialog(PrintPreviewDialog dialog)
{
    std::swap(dialog, g_printPreviewDialog);
    return dialog;
}

MainFrame::PageSetupDialog MainFrame::SetPageSetupDialog(PageSetupDialog dialog)
{
    std::swap(dialog, g_pageSetupDialog);
    return dialog;
}

// The form has to exist before buildMenus, which reads its state for the check marks. The message
// pane comes later still, so SetStatusText tests for it.
MainFrame::MainFrame(AutoServerLink* link) : link_(link)
{
    setObjectName("mainFrame");
    form_ = new TazoView(this);
    form_->SetDocument(this);
    if (link_) {
        // The frame owns this adapter and the form only gets a bare pointer to it. Without a
        // server link neither is set up.
        designerLink_ = std::make_unique<AutoServerDesignerLink>(*link_);
        form_->SetDesignerLink(designerLink_.get());
    }
    setCentralWidget(form_);
    buildMenus();

    messagePane_ = new QLabel(this);
    messagePane_->setObjectName("pane0");
    statusBar()->setObjectName("statusBar101");
    statusBar()->addWidget(messagePane_, 1);
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* l = new QLabel(indicator, this);
        l->setObjectName(QString("indicator") + indicator);
        statusBar()->addPermanentWidget(l);
    }
    qApp->installEventFilter(this);
    vemo::InstallHelp("QuorlexFilter");
    SetModifiedFlag(false);
    updateTitle();
}

MainFrame::~MainFrame()
{
    qApp->removeEventFilter(this);
}

// An unknown id gives null and, unlike operator[], adds no empty entry to the map.
QAction* MainFrame::Action(int id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// Registers the action under its id, and a second call with the same id would replace the map
// entry. The text after a tab in the caption is only displayed; the shortcut works through key.
QAction* MainFrame::addCommand(QMenu* menu, int id, const QString& text, std::function<void()> handler,
                               const QKeySequence& key)
{
    auto* a = new QAction(text, this);
    a->setObjectName(QString("command%1").arg(id));
    if (!key.isEmpty())
        a->setShortcut(key);
    connect(a, &QAction::triggered, this, [handler] { handler(); });
    if (menu)
        menu->addAction(a);
    else
        addAction(a); // a command without a menu item
    actions_[id] = a;
    return a;
}

void MainFrame::buildMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    addCommand(
        file, 57600, "&New\tCtrl+N", [this] { OnNewDocument(); }, QKeySequence("Ctrl+N"));
    addCommand(
        file, 57601, "&Open...\tCtrl+O",
        [this] {
            // The question comes before the file dialog because OnOpenDocument does not ask and
            // would replace unsaved changes. Other callers of OnOpenDocument must make this check
            // themselves.
            if (!SaveModified())
                return;
            QString f = askFile(false, QString());
            if (!f.isEmpty())
                OnOpenDocument(f.toLocal8Bit().toStdString());
        },
        QKeySequence("Ctrl+O"));
    addCommand(
        file, 57603, "&Save\tCtrl+S", [this] { DoSave(false); }, QKeySequence("Ctrl+S"));
    addCommand(file, 57604, "Save &As...", [this] { DoSave(true); });
    addCommand(file, 32773, "Save Analysis File (csv)", [this] { form_->SaveAnalysisCsv(); });
    addCommand(
        file, 57607, "&Print...\tCtrl+P", [this] { print(); }, QKeySequence("Ctrl+P"));
    addCommand(file, 57609, "Print Pre&view", [this] { printPreview(); });
    addCommand(file, 57606, "P&rint Setup...", [this] { printSetup(); });
    file->addSeparator();
    addCommand(file, 57665, "E&xit", [this] { close(); });

    QMenu* view = menuBar()->addMenu("&View");
    // toolBar_ is still null here. The handler reads it only when the command runs, after the
    // toolbar has been created below.
    QAction* tools =
        addCommand(view, 59392, "&Toolbar", [this] { toolBar_->setVisible(!toolBar_->isVisible()); });
    tools->setCheckable(true);
    QAction* status = addCommand(view, 59393, "&Status Bar",
                                 [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    status->setCheckable(true);

    QMenu* prefs = menuBar()->addMenu("&Preferences");
    QAction* warning = addCommand(prefs, 32785, "Existing Design Warning ",
                                  [this] { form_->ToggleExistingDesignWarning(); });
    warning->setCheckable(true);
    QMenu* chips = prefs->addMenu("Select Target Chip ...");
    // The ids skip 139, so they are listed instead of computed. The position in the list is the
    // chip index passed to the form, and updateCommandStates repeats the same order.
    const int chipIds[kChipTypeCount] = {137, 138, 140, 141};
    for (int i = 0; i < kChipTypeCount; ++i) {
        if (i == 2)
            chips->addSeparator();
        QAction* a = addCommand(chips, chipIds[i], kChipTypeNames[size_t(i)],
                                [this, i] { form_->SetTargetChip(i); });
        a->setCheckable(true);
    }

    QMenu* range = menuBar()->addMenu("Frequency &Range");
    for (int n = 1; n <= 7; ++n) {
        QString text = n == 1 ? "1 Decade" : QString("%1 Decades").arg(n);
        // The id carries the number of decades: 1 to 7 become 32776 to 32782. updateCommandStates
        // uses the same sum.
        QAction* a = addCommand(range, 32775 + n, text, [this, n] { form_->SetDecades(n); });
        a->setCheckable(true);
    }

    QMenu* help = menuBar()->addMenu("&Help");
    addCommand(help, 57667, "&Help Topics", [this] { OnHelpTopics(); });
    addCommand(
        help, 57669, "What's This? (Context Help)", [this] { OnContextHelp(); }, QKeySequence("Shift+F1"));
    addCommand(help, 57664, "&About QuorlexFilter...", [this] { OnAbout(); });
    addCommand(
        nullptr, 57670, "Help", [this] { OnHelp(); }, QKeySequence("F1"));
    addCommand(nullptr, 32774, "Automatic resend", [this] { form_->ToggleAutoResend(); });

    // A click flips a checkable action by itself, even when the chosen chip or range stays the
    // same. Refreshing as a menu opens puts the marks back in line with the real state.
    for (QMenu* m : {file, view, prefs, chips, range, help})
        connect(m, &QMenu::aboutToShow, this, [this] { updateCommandStates(); });

    toolBar_ = addToolBar("Standard");
    toolBar_->setObjectName("toolBar128");
    toolBar_->setStyle(vemo::createToolBarStyle(toolBar_));
    toolBar_->setIconSize(QSize(16, 15));
    QStyle* st = style();
    // An id of 0 stands for a separator. The others must already be in actions_, because
    // operator[] would otherwise insert a null pointer that is then dereferenced.
    const std::pair<int, QStyle::StandardPixmap> buttons[] = {{57600, QStyle::SP_FileIcon},
                                                              {57601, QStyle::SP_DialogOpenButton},
                                                              {57603, QStyle::SP_DialogSaveButton},
                                                              {0, QStyle::SP_CustomBase},
                                                              {57607, QStyle::SP_FileDialogDetailedView},
                                                              {0, QStyle::SP_CustomBase},
                                                              {57664, QStyle::SP_MessageBoxInformation},
                                                              {57669, QStyle::SP_TitleBarContextHelpButton}};
    for (auto [id, icon] : buttons) {
        if (!id) {
            toolBar_->addSeparator();
            continue;
        }
        actions_[id]->setIcon(st->standardIcon(icon));
        toolBar_->addAction(actions_[id]);
    }
    // The frame is not shown yet, so the toolbar and status bar count as hidden here; their marks
    // become right when a menu opens.
    updateCommandStates();
}

// Takes the marks from the widgets and the form, not from the actions. It needs form_ and the
// complete set of commands from buildMenus.
void MainFrame::updateCommandStates()
{
    actions_[57603]->setEnabled(modified_);
    actions_[57604]->setEnabled(modified_);
    actions_[59392]->setChecked(toolBar_ && toolBar_->isVisible());
    actions_[59393]->setChecked(statusBar()->isVisible());
    actions_[32785]->setChecked(form_->ExistingDesignWarning);
    const int chipIds[4] = {137, 138, 140, 141};
    for (int i = 0; i < 4; ++i)
        actions_[chipIds[i]]->setChecked(form_->TargetChip == i);
    for (int n = 1; n <= 7; ++n)
        actions_[32775 + n]->setChecked(form_->design.Decades == n);
}

std::string MainFrame::GetTitle() const
{
    if (path_.empty())
        return "Untitled";
    // Only the last suffix is dropped, so "low.pass.tzo" gives the title "low.pass".
    return QFileInfo(QString::fromLocal8Bit(path_.c_str())).completeBaseName().toStdString();
}

void MainFrame::updateTitle()
{
    setWindowTitle(QString::fromStdString(GetTitle()) + " - QuorlexFilter");
}

void MainFrame::SetModifiedFlag(bool modified)
{
    modified_ = modified;
    // The form receives the frame as its document before the menus exist, so a call may find the
    // map empty.
    if (!actions_.empty()) {
        actions_[57603]->setEnabled(modified_);
        actions_[57604]->setEnabled(modified_);
    }
}

void MainFrame::SetStatusText(const std::string& text)
{
    if (messagePane_)
        messagePane_->setText(QString::fromStdString(text));
}

std::string MainFrame::StatusText() const
{
    return messagePane_ ? messagePane_->text().toStdString() : std::string();
}

// An empty result means cancelled, with the hook as well as with the Qt dialogs. The proposed name
// is used only for saving.
QString MainFrame::askFile(bool save, const QString& proposed)
{
    if (g_fileDialog)
        return g_fileDialog(save, proposed, kFileFilter);
    if (save) {
        QFileDialog d(this, QString(), proposed, kFileFilter);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix("tzo");
        return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
    }
    return QFileDialog::getOpenFileName(this, QString(), QString(), kFileFilter);
}

// True means the caller may discard the design: it was unmodified, was saved, or the user answered
// No. Cancel gives false, and so does a Yes whose save fails or whose file dialog is cancelled.
bool MainFrame::SaveModified()
{
    if (!modified_)
        return true;
    std::string text = "Save changes to " + GetTitle() + "?";
    int answer =
        VMMsgBox::Show(text.c_str(), this, "QuorlexFilter", MB_YESNOCANCEL | MB_ICONEXCLAMATION, false, "");
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES)
        return DoSave(false);
    return true;
}

bool MainFrame::OnNewDocument()
{
    if (!SaveModified())
        return false;
    path_.clear();
    form_->NewDesign();
    // Cleared after the form is reset, so that a change reported during the reset does not leave
    // the new design marked as modified.
    SetModifiedFlag(false);
    updateTitle();
    return true;
}

bool MainFrame::OnOpenDocument(const std::string& path)
{
    // The document takes the new name only once the file was read.
    if (!form_->ReadParameterFile(path))
        return false;
    path_ = path;
    SetModifiedFlag(false);
    updateTitle();
    return true;
}

// The modified flag is not touched here: WriteParameterFile clears it through its document pointer
// once the file is written.
bool MainFrame::OnSaveDocument(const std::string& path)
{
    if (!form_->WriteParameterFile(path))
        return false;
    path_ = path;
    updateTitle();
    return true;
}

// Save asks for a name only while the design has none; Save As asks each time. False covers both a
// cancelled dialog and a failed write.
bool MainFrame::DoSave(bool saveAs)
{
    std::string target = path_;
    if (saveAs || target.empty()) {
        QString f = askFile(true, QString::fromStdString(GetTitle()) + ".tzo");
        if (f.isEmpty())
            return false;
        // A name from the hook has not passed through the dialog's default suffix, so "lowpass"
        // becomes "lowpass.tzo" here.
        if (QFileInfo(f).suffix().isEmpty())
            f += ".tzo";
        target = f.toLocal8Bit().toStdString();
    }
    return OnSaveDocument(target);
}

// Ignoring the event keeps the window open, with the unsaved design still in it.
void MainFrame::closeEvent(QCloseEvent* e)
{
    if (SaveModified())
        e->accept();
    else
        e->ignore();
}

void MainFrame::print()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!TazoView::RunPrintDialog(printer, this))
        return;
    form_->PrintDesign(printer);
}

void MainFrame::printPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    if (g_printPreviewDialog) {
        // Hook and dialog both receive PrintDesign as their painting step, so the preview shows
        // the same pages as the printout.
        g_printPreviewDialog(printer, [this](QPrinter& p) { form_->PrintDesign(p); });
        return;
    }
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName("printPreview");
    // Qt emits this signal again when the preview's page settings change, so PrintDesign must be
    // able to run repeatedly on the same printer.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { form_->PrintDesign(*p); });
    preview.exec();
}

void MainFrame::printSetup()
{
    // Created on first use and then kept, so opening the setup again starts from the settings
    // chosen before.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (g_pageSetupDialog) {
        g_pageSetupDialog(*printer_);
        return;
    }
    QPageSetupDialog setup(printer_.get(), this);
    setup.exec();
}

FilterAboutDlg::FilterAboutDlg(QWidget* parent) : ModalDialog(parent)
{
    setObjectName("dialog100");
    setWindowTitle("About QuorlexFilter\u2122");
    setMinimumWidth(vemo::TitleWidthNeeded(this));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("QuorlexFilter", this));
    versionLabel_ =
        new QLabel(QString::fromStdString("Version " + ModuleVersion().GetValue("ProductVersion")), this);
    versionLabel_->setObjectName("label1066");
    layout->addWidget(versionLabel_);
    connect(AddButtonRow(layout, "OK", nullptr).accept, &QPushButton::clicked, this, &QDialog::accept);
}

void MainFrame::OnAbout()
{
    FilterAboutDlg(this).DoModal();
}

void MainFrame::OnHelpTopics()
{
    if (!vemo::ShowHelpTopics(kHelpTopicsPage))
        VMMsgBox::Show("Help is not available: the help pages were not found.", this, "QuorlexFilter",
                       MB_ICONEXCLAMATION, false, "");
}

void MainFrame::OnHelp()
{
    // The frame's own help topic: the page of the design form.
    if (!vemo::ShowHelpContext(kFrameHelpContext))
        OnHelpTopics();
}

void MainFrame::OnContextHelp()
{
    contextHelpMode_ = 1;
    QWhatsThis::enterWhatsThisMode();
    contextHelpMode_ = 0;
}

bool MainFrame::eventFilter(QObject* watched, QEvent* e)
{
    return QMainWindow::eventFilter(watched, e);
}
