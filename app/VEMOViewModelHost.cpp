// The answers of the view model to the design objects that need the sheet or the view's window.
#include "app/PreferenceSheet.h"
#include "app/VEMODoc.h"
#include "app/VEMOViewModel.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

void VEMOViewModel::SetModified()
{
    modified = true;
    if (myDocument)
        myDocument->SetModifiedFlag(true);
}

void VEMOViewModel::CollectBodyObstacles(AvoidanceList& list)
{
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        list.push_back(AvoidanceObject{(*it)->GetExtentRect(), (*it)->GetId()});
    if (!grafUtil)
        return;
    const DPoint unit = grafUtil->GetUnitsPerPixel();
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    for (auto it = chips.Begin(); it != chips.End(); ++it) {
        chip* c = *it;
        RECT d = c->GetDeviceRect();
        DRect s = grafUtil->DeviceToLogicalRect(d.left, d.top, d.right, d.bottom, true);
        const double L = s.left, T = s.top, R = s.right, B = s.bottom;
        const double bx = c->GetBorderWidth() * unit.x, by = c->GetBorderWidth() * unit.y;
        const double ft = c->GetFamilyTextExtent() + 0.45, oh = c->GetOutlineHeight() + 0.45;
        const int id = c->GetId();
        list.push_back(AvoidanceObject{DRect(L, T - ft, R, T + by), id});
        list.push_back(AvoidanceObject{DRect(L - 0.75, T, L + bx, B), id});
        list.push_back(AvoidanceObject{DRect(R - bx, T, R + 0.75, B), id});
        list.push_back(AvoidanceObject{DRect(L, B - by, R, B + oh), id});
    }
}

bool VEMOViewModel::GetChipRoutingLimits(Drawable* d, double& upper, double& lower)
{
    if (!grafUtil || !d || d->GetObjectType() != DRAWABLE_CHIP)
        return false;
    auto* c = static_cast<chip*>(d);
    RECT r = c->GetDeviceRect();
    DRect s = grafUtil->DeviceToLogicalRect(r.left, r.top, r.right, r.bottom, true);
    s.NormalizeRect();
    upper = s.top - c->GetFamilyTextExtent() - 0.9;
    lower = s.bottom + c->GetOutlineHeight() + 0.9;
    return true;
}

Drawable* VEMOViewModel::FindChipAt(int x, int y)
{
    return Singleton<ChipManager>::Instance()->FindChip(ChipFromPoint(DPoint(double(x), double(y)), 0));
}

chip* VEMOViewModel::GetChipAtCursor()
{
    if (myWindow)
        if (chip* c = myWindow->ChipUnderCursor())
            return c;
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    return chips.IsEmpty() ? nullptr : *chips.Begin();
}

double VEMOViewModel::GetDefaultFrequency()
{
    return preferenceSheet ? preferenceSheet->chipPage.defaultFrequency : 16000.0;
}

int VEMOViewModel::GetChipDisplayMode()
{
    return preferenceSheet ? preferenceSheet->displayPage.chipDisplayMode : 1;
}

bool VEMOViewModel::GetActiveChipColors()
{
    return preferenceSheet ? preferenceSheet->displayPage.activeChipColors != 0 : true;
}

COLORREF VEMOViewModel::GetSchemeColor(const std::string& name)
{
    if (!preferenceSheet)
        return SheetHost::GetSchemeColor(name);
    for (int i = 0; i < CDisplayPage::kColourCount; ++i)
        if (name == CDisplayPage::kColourNames[i])
            return preferenceSheet->displayPage.colours[std::size_t(i)];
    return SheetHost::GetSchemeColor(name);
}

COLORREF VEMOViewModel::GetSelectedItemColor()
{
    return preferenceSheet ? preferenceSheet->displayPage.colours[9] : selectedItemColor;
}

void VEMOViewModel::UpdateMainWindow()
{
    if (myWindow)
        myWindow->UpdateMainWindow();
}

void VEMOViewModel::SetStatusBarText(const std::string& text)
{
    if (myWindow)
        myWindow->ShowStatusText(text);
}

std::string VEMOViewModel::FindSoundFile(const std::string& name)
{
    // The name is relative to the program folder; each part matches without regard to case.
    QString path = QString::fromStdString(GetProgramFolder());
    const QStringList parts =
        QString::fromStdString(name).split(QRegularExpression("[\\\\/]"), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QDir dir(path);
        QString found;
        for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                found = entry;
                if (entry == part)
                    break;
            }
        if (found.isEmpty())
            return std::string();
        path = dir.filePath(found);
    }
    return QFileInfo(path).isFile() ? path.toStdString() : std::string();
}

void VEMOViewModel::PlaySoundFile(const std::string& name)
{
    if (preferenceSheet && !preferenceSheet->displayPage.enableSound)
        return;
    if (!myWindow)
        return;
    std::string path = FindSoundFile(name);
    if (path.empty() || !myWindow->PlaySoundPath(path))
        myWindow->Beep();
}
