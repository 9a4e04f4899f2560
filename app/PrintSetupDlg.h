#pragma once
// The page set-up of printing: the printer, the paper and the orientation. Print and Print Preview
// start from the choice.
#include "foundation/ModalDialog.h"

#include <QDialog>
#include <QPageLayout>
#include <QString>

class QComboBox;
class QRadioButton;

class CPrintSetupDlg : public ModalDialog<CPrintSetupDlg>
{
    Q_OBJECT
public:
    CPrintSetupDlg(const QPageLayout& layout, const QString& printerName, QWidget* parent = nullptr);
    int DoModal();

    // The choice (valid after OK).
    QPageLayout GetPageLayout() const;
    QString GetPrinterName() const;

private:
    QPageLayout layout;
    QComboBox* printers = nullptr;
    QComboBox* paper = nullptr;
    QRadioButton* portrait = nullptr;
    QRadioButton* landscape = nullptr;
};
