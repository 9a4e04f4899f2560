#pragma once
// The About box: the program's name, its version text and copyright, and OK.
#include "foundation/ModalDialog.h"

#include <QDialog>

class QLabel;

class CAboutDlg : public ModalDialog<CAboutDlg>
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    int DoModal();

    QLabel* NameLabel() const { return nameLabel; }
    QLabel* VersionLabel() const { return versionLabel; }

private:
    QLabel* nameLabel = nullptr;
    QLabel* versionLabel = nullptr;
};
