#pragma once
// QuorlexFilter's main frame: menu 128, tool bar, status bar and the single document around the form.
#include "filter/ui/DesignTransfer.h"
#include "filter/ui/TazoView.h"
#include "foundation/ModalDialog.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QToolBar;
class AutoServerLink;

// Dialog 100, the About box: the program's name, "Version " and its product version, and OK.
class FilterAboutDlg : public ModalDialog<FilterAboutDlg>
{
    Q_OBJECT
public:
    explicit FilterAboutDlg(QWidget* parent = nullptr);
    int DoModal() { return RunModalLoop(); }

    QLabel* VersionLabel() const { return versionLabel_; }

private:
    QLabel* versionLabel_ = nullptr;
};

class MainFrame : public QMainWindow, public TazoDocument
{
    Q_OBJECT
public:
    explicit MainFrame(AutoServerLink* link = nullptr);
    ~MainFrame() override;

    TazoView* Form() const { return form_; }
    QAction* Action(int id) const;

    // Document.
    bool OnNewDocument();
    bool OnOpenDocument(const std::string& path);
    bool OnSaveDocument(const std::string& path);
    bool DoSave(bool saveAs);
    bool SaveModified();
    void SetModifiedFlag(bool modified) override;
    bool IsModified() const override { return modified_; }
    std::string GetPathName() const override { return path_; }
    std::string GetTitle() const override;
    void SetStatusText(const std::string& text) override;
    std::string StatusText() const;

    // Test seam: the open and save-as dialogs (empty result cancels).
    using FileDialog = std::function<QString(bool save, const QString& proposed, const QString& filter)>;
    static FileDialog SetFileDialog(FileDialog dialog);
    // Test seams: Print Preview, given the printer and the paint of the design onto it, and Print Setup,
    // given the printer it sets up.
    using PrintPreviewDialog =
        std::function<void(QPrinter& printer, const std::function<void(QPrinter&)>& paint)>;
    static PrintPreviewDialog SetPrintPreviewDialog(PrintPreviewDialog dialog);
    using PageSetupDialog = std::function<void(QPrinter& printer)>;
    static PageSetupDialog SetPageSetupDialog(PageSetupDialog dialog);

    void OnAbout();
    // Help Topics: the filter designer's contents page; F1: the page of the form (the frame's own
    // help topic); What's This: each control's short text.
    static constexpr const char* kHelpTopicsPage = "filter.html";
    static constexpr unsigned kFrameHelpContext = 131200;
    void OnHelpTopics();
    void OnHelp();
    void OnContextHelp();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QAction* addCommand(QMenu* menu, int id, const QString& text, std::function<void()> handler,
                        const QKeySequence& key = QKeySequence());
    void buildMenus();
    void updateCommandStates();
    void updateTitle();
    void print();
    void printPreview();
    void printSetup();
    QString askFile(bool save, const QString& proposed);

    TazoView* form_ = nullptr;
    AutoServerLink* link_ = nullptr;
    std::unique_ptr<DesignerLink> designerLink_;
    std::map<int, QAction*> actions_;
    QToolBar* toolBar_ = nullptr;
    QLabel* messagePane_ = nullptr;
    std::string path_;
    bool modified_ = false;
    int contextHelpMode_ = 0;
    std::unique_ptr<class QPrinter> printer_;
};
