#pragma once
// The view's configuration-output and development-board commands: configuration files in the eight
// formats, the serial download of the chips, the flash regions, application images and the board's
// information, and the simulation set-up that shares their dialogs.
#include <array>
#include <functional>
#include <string>
#include <vector>

class CVEMOView;
class QWidget;
class chip;

namespace vemo {

class SheetHost;

// What the commands need of the view.
struct ConfigCommandContext
{
    std::string documentTitle;
    std::string port;     // the serial page's applied port
    std::string baudRate; // and baud rate
    SheetHost* host = nullptr;
    QWidget* parent = nullptr;
    // Whether a chip is selected; unset asks the host.
    std::function<bool(chip*)> isSelected;
    // Takes a warning where no box is shown (automation); unset shows the box.
    std::function<void(const std::string&)> warn;
};
ConfigCommandContext MakeConfigCommandContext(CVEMOView& view);

// The questions the commands ask; the default shows the dialogs, tests answer them.
class ConfigOutputUi
{
public:
    virtual ~ConfigOutputUi();
    // The configuration-file dialog: false when cancelled; format may change.
    virtual bool ChooseConfigFile(QWidget* parent, int& format, const std::string& defaultName,
                                  std::string& path);
    // The start-address dialog for an S-record format: false when cancelled.
    virtual bool AskStartAddress(QWidget* parent, int format, int& address);
    // The application file to send: false when cancelled.
    virtual bool ChooseApplicationFile(QWidget* parent, std::string& path);
};
// Installs the questions (null for the dialogs); returns the previous ones.
ConfigOutputUi* SetConfigOutputUi(ConfigOutputUi* ui);

// The command hook of the view: true when the command is one of these.
bool OnConfigOutputCommand(CVEMOView& view, unsigned id);

// The format code of a file command, -1 for any other command.
int ConfigFileFormatForCommand(unsigned id);
// The document title without ".vmo" (any case), " - ", the chip's name, without / \ : * ? " < > |.
std::string DefaultConfigFileName(const std::string& title, const std::string& chipName);
// The chips in ascending load order.
std::vector<chip*> ChipsInLoadOrder();

void WriteConfigurationFiles(const ConfigCommandContext& ctx, int format);
bool WriteChipConfigurationFile(const ConfigCommandContext& ctx, chip& c, int& format);
// The status of the first failing chip, 0 when every chip went.
int DownloadConfigurationToSerialPort(const ConfigCommandContext& ctx, bool selectedOnly);
void WriteConfigurationToFlash(const ConfigCommandContext& ctx, int region);
std::vector<std::string> ReadBoardChipList(const ConfigCommandContext& ctx);
using BoardChipTypeTable = std::array<int, 256>;
const BoardChipTypeTable& MapBoardChipTypes(const ConfigCommandContext& ctx);
// The text of the board-information box, from the version text and the chip list.
std::string BoardInformationText(const std::string& version, const std::vector<std::string>& chips);
void ShowBoardInformation(const ConfigCommandContext& ctx);
// The status of the send, or -1 when nothing was sent.
int DownloadApplicationToFlash(const ConfigCommandContext& ctx, int flash);
// Why an application image cannot go in a frame, empty when it can.
std::string CheckApplicationImage(const std::string& path, const std::string& bytes);

// Command 33049: the simulation set-up with the highest chip clock.
void OnSetupSimulation(CVEMOView& view);

} // namespace vemo
