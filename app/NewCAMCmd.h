#pragma once
// The command that inserts a CAM: it loads the CAM's definition file (or takes a CAM the library
// browser read), shows the parameter dialog, and hands the CAM to the mouse of the edit mode until it
// is dropped into a chip. The edit mode reports the end of that placement with message 0x465.
#include "app/CommandManager.h"

#include <string>

class CAMg;
class CVEMOView;

class NewCAMCmd : public Command
{
public:
    NewCAMCmd();
    ~NewCAMCmd() override;

    // The CAM file, whether the user places it with the mouse, and whether failures are thrown (as
    // std::string) instead of shown.
    void SetCamSource(const std::string& path, bool interactive, bool throwErrors);
    // A CAM already read and named by the library browser; the command owns it from now on.
    void SetLoadedCam(CAMg* cam);
    // Execute, then the manager takes the command; a throw deletes it and passes on.
    bool Run();

    int Execute() override;
    void Discard(bool undone) override;
    void Undo() override {}
    void Redo() override {}
    std::string GetName() override { return "New CAM"; }
    void Finish(bool completed, int data) override;

    CAMg* GetCam() const { return cam; }
    bool IsPlaced() const { return placed; }

    // Loads the CAM: version check, definition, errors, unique name, dialog, CAM manager, mouse.
    void LoadCAM();
    // False when the file is unreadable or needs a newer program (reported).
    bool CheckCAMVersion(CAMg* c);
    void ReportError(const std::string& plain, const std::string& rich);

private:
    void finishLoad();
    void StartPlacementWatch();

    CVEMOView* view = nullptr;
    std::string path;
    CAMg* cam = nullptr;
    bool ownsCam = false;
    bool preloaded = false;
    bool placed = false;
    bool interactive = true;
    bool throwErrors = false;
};
