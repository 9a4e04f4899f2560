#pragma once
// Dialog 133: the CAMs a design needs, with printing of the list.
#include <string>

class QWidget;

// Shows the list; each "Print CAMs" prints it (document "QuorlexFilter CAM List") and shows it again.
void RunCamListDialog(QWidget* parent, const std::string& listText);
// The printed text of the list.
std::string CamListPrintText(const std::string& listText);
