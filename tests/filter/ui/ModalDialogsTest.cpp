// Every dialog class of the filter designer runs through the one modal base (the table's rule is in
// ModalDialogTable.h).
#include "FilterUiFixture.h"
#include "ModalDialogTable.h"

#include "filter/ui/CamListDialog.h"

using vemo::test::modalRow;

TEST_F(FilterUi, EachDialogClassIsCancelledWithoutAnAnswerAndAcceptedByItsButton)
{
    QWidget* parent = frame.get();
    vemo::test::runModalDialogTable({
        modalRow<FilterAboutDlg>(
            "About", [parent] { return FilterAboutDlg(parent).DoModal(); },
            [](FilterAboutDlg& d) { return d.OkButton(); }, QDialog::Rejected),
        // Print CAMs ends the list with OK.
        modalRow<CamListDlg>(
            "List CAMs", [parent] { return CamListDlg(parent, "Chip:\tFILTER0 \r\n").DoModal(); },
            [](CamListDlg& d) { return d.PrintButton(); }, QDialog::Rejected),
    });
}
