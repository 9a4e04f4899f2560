/*
 * Offers the reconfigurable chips that no circuit holds yet and hands back the ones picked.
 * DoModal rebuilds the rows from the chip and circuit managers on each call and empties the result
 * before the modal loop starts; OnOk then collects the selected rows and accepts. Each row carries
 * its chip's address as item data, so the result is a list of plain chip pointers, read through
 * GetChosenChips once the loop has ended.
 */
#include "statedriven/ui/LoadChipsDlg.h"

#include "chip/ChipManager.h"
#include "chip/ChipTypes.h"
#include "chip/chip.h"
#include "foundation/CListCtrlEx.h"
#include "foundation/ModalDialog.h"
#include "foundation/Singleton.h"
#include "statedriven/Circuit.h"
#include "statedriven/CircuitManager.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The list's image 0: a small chip.
QIcon chipIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(QColor(64, 64, 64));
    p.drawRect(4, 3, 8, 10);
    // Three pins per side, at y = 4, 7 and 10; the next step, 13, ends the loop.
    for (int y = 4; y < 13; y += 3) {
        p.drawLine(1, y, 3, y);
        p.drawLine(12, y, 14, y);
    }
    return QIcon(pixmap);
}

// A linear search over the circuits. The cast passes over those that are not chip circuits, and
// chips are compared by address, not by name or id.
bool takenAsCircuit(const chip* c)
{
    for (Circuit* circuit : Singleton<CircuitManager>::Instance()->GetAllCircuits())
        if (auto* cc = dynamic_cast<ChipCircuit*>(circuit); cc && cc->GetChip() == c)
            return true;
    return false;
}

} // namespace

LoadChipsDlg::LoadChipsDlg(QWidget* parent) : ModalDialog(parent)
{
    setWindowTitle("Add Chips");
    setModal(true);
    resize(420, 300);
    auto* layout = new QVBoxLayout(this);
    myList = new CListCtrlEx;
    myList->SetEmptyText("No reconfigurable chips to show.");
    myList->InsertColumn(0, "Chip", 148);
    myList->InsertColumn(1, "DeviceID", 70);
    myList->InsertColumn(2, "Type", 70);
    myList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    myList->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(myList);
    const vemo::DialogButtonRow& row = AddButtonRow(layout, "OK", "Cancel", [] { return kHelpContext; });
    connect(row.accept, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(row.reject, &QPushButton::clicked, this, [this] { reject(); });
}

void LoadChipsDlg::fillRows()
{
    myList->DeleteAllItems();
    std::vector<chip*> chips;
    for (chip* c : Singleton<ChipManager>::Instance()->GetChips())
        if (c->IsReconfigurable() && !takenAsCircuit(c))
            chips.push_back(c);
    // Id first, chip name as tie-break; chips equal in both keep the manager's order because the
    // sort is stable.
    std::stable_sort(chips.begin(), chips.end(), [](const chip* a, const chip* b) {
        if (a->GetId1() != b->GetId1())
            return a->GetId1() < b->GetId1();
        return a->GetChipName() < b->GetChipName();
    });
    const QIcon icon = chipIcon();
    for (chip* c : chips) {
        const int row = myList->InsertItem(myList->GetItemCount(), "   " + c->GetChipName());
        myList->topLevelItem(row)->setIcon(0, icon);
        myList->SetItemData(row, reinterpret_cast<std::intptr_t>(c));
        myList->SetItemText(row, 1, std::to_string(c->GetId1()));
        myList->SetItemText(row, 2, GetChipTypeName(c->GetChipType()));
    }
}

int LoadChipsDlg::DoModal()
{
    fillRows();
    // Emptied before the loop so that cancelling leaves no choice from an earlier run behind.
    myChosen.clear();
    return RunModalLoop();
}

void LoadChipsDlg::OnOk()
{
    // OK with nothing selected still accepts, with an empty result.
    myChosen.clear();
    for (int row = 0; row < myList->GetItemCount(); ++row)
        if (myList->topLevelItem(row)->isSelected())
            myChosen.push_back(reinterpret_cast<chip*>(myList->GetItemData(row)));
    accept();
}
