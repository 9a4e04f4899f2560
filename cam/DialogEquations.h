#pragma once
// Runs of a CAM's dialog equations (CAMg::runDialogEquations and its helpers, declared in cam/CAMg.h),
// and the rule for the traffic file those runs may write.
#include <functional>
#include <string>

class CAMg;

// File name of the equation error log in the program's log folder.
extern const char* const kEquationErrorFileName;
// File name of the traffic file in the log folder, used when no traffic file was chosen in this run.
extern const char* const kEquationTrafficFileName;

// Chooses the traffic file of a CAM in this run (the debug dialog, automation, tests): stores the path as
// the CAM's "traffic_dump_file_name" and allows runs to write there. A path that only came with a loaded
// design is never written; the traffic then goes to the log folder.
void SetEquationTrafficFile(CAMg& cam, const std::string& path);
// The file the traffic of the CAM's runs is appended to.
std::string GetEquationTrafficFile(const CAMg& cam);
// Forgets the paths chosen so far (tests).
void ResetEquationTrafficFiles();

// Shows the traffic text of a run when the CAM's "m_display_eq_traffic" is set. Tests install a display
// here; without one the text goes to the modal text window "Text Display".
using EquationTrafficDisplay = std::function<void(const std::string& text)>;
EquationTrafficDisplay SetEquationTrafficDisplay(EquationTrafficDisplay display);
