#pragma once
// Dialog 133: the CAMs a design needs, with printing of the list.
#include "foundation/ModalDialog.h"

#include <string>

class QPlainTextEdit;
class QPushButton;

// The list in a read-only edit; "Print CAMs" ends the dialog with OK, "Close Window" with Cancel.
class CamListDlg : public ModalDialog<CamListDlg>
{
    Q_OBJECT
public:
    CamListDlg(QWidget* parent, const std::string& listText);
    int DoModal() { return RunModalLoop(); }

    QPlainTextEdit* ListEdit() const { return edit_; }
    QPushButton* PrintButton() const { return print_; }
    QPushButton* CloseButton() const { return close_; }

private:
    QPlainTextEdit* edit_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Shows the list; each "Print CAMs" prints it (document "QuorlexFilter CAM List") and shows it again.
void RunCamListDialog(QWidget* parent, const std::string& listText);
// The printed text of the list.
std::string CamListPrintText(const std::string& listText);
