#pragma once
// Shared set-up of the chip tests: folders in a temporary place, messages caught, a chip host.
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "RecordingSheetHost.h"
#include "TestFolders.h"
#include "foundation/SheetHost.h"
#include "foundation/core/MessageHook.h"
#include "platform/Folders.h"

namespace vemo::test {

struct CaughtMessage
{
    MessageKind kind;
    std::string text, caption;
};

// Catches the messages shown while it lives.
struct MessageCatcher
{
    std::vector<CaughtMessage> messages;
    MessageHook previous;
    MessageCatcher()
    {
        previous = setMessageHook([this](MessageKind k, const std::string& t, const std::string& c) {
            messages.push_back({k, t, c});
        });
    }
    ~MessageCatcher() { setMessageHook(previous); }
};

// A program folder in a temporary place; copyShippedData copies the authored VMdata files into it.
struct TempProgramFolder
{
    QTemporaryDir dir;
    std::unique_ptr<ScopedProgramFolder> scope;
    TempProgramFolder() { scope = std::make_unique<ScopedProgramFolder>(path()); }
    std::string path() const { return dir.path().toStdString(); }
    std::string dataFolder() const { return path() + "/VMdata/"; }
    void copyShippedData()
    {
        std::filesystem::create_directories(dataFolder());
        for (const auto& e : std::filesystem::directory_iterator(std::string(VEMO_DATA_DIR) + "/VMdata"))
            std::filesystem::copy(e.path(), dataFolder() + e.path().filename().string(),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
#ifdef VEMO_BIN_DIR
        // The input/output cells of a new chip run their dialog equations through the component.
        const std::string component = std::string(VEMO_BIN_DIR) + "/libzuzuririda.so";
        if (std::filesystem::exists(component))
            std::filesystem::copy(component, path() + "/libzuzuririda.so",
                                  std::filesystem::copy_options::overwrite_existing);
#endif
    }
    void writeData(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(dataFolder());
        writeFileBytes(dataFolder() + name, text);
    }
};

} // namespace vemo::test

#include "chip/ChipManager.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"

#include "chip/chip.h"
#include "foundation/Drawable.h"
#include <QTextEdit>

namespace vemo::test {

using TestChipHost = RecordingSheetHost; // the chip tests name it so

// Installs a host, keeps the shipped data in a temporary program folder and deletes the chips after.
struct ChipFixture : ::testing::Test
{
    TempProgramFolder folder;
    TestChipHost host;
    SheetHost* previousHost = nullptr;
    std::unique_ptr<MessageCatcher> caught;
    std::vector<std::string> boxes;
    VMMsgBox::AutoAnswer previousAnswer;
    void SetUp() override
    {
        folder.copyShippedData();
        previousHost = setSheetHost(&host);
        caught = std::make_unique<MessageCatcher>();
        // Boxes shown directly (the equation runs' error box) are recorded and closed at once.
        previousAnswer = VMMsgBox::SetAutoAnswer(
            [this](VMMsgBox& box) { boxes.push_back(box.RichEdit()->toPlainText().toStdString()); });
    }
    void TearDown() override
    {
        Singleton<ChipManager>::Instance()->DeleteAllChips();
        VMMsgBox::SetAutoAnswer(previousAnswer);
        caught.reset();
        setSheetHost(previousHost);
    }
    chip* addChip(int type = 0, double x = 10, double y = 10)
    {
        chip* c = new chip(type, x, y);
        Singleton<ChipManager>::Instance()->AddChip(c);
        return c;
    }
    ChipManager& manager() { return *Singleton<ChipManager>::Instance(); }
};

} // namespace vemo::test
