#pragma once
// Answers the configuration-file dialogs of the view's command from a list of paths.
#include "app/ConfigOutputCommands.h"

#include <string>
#include <vector>

struct FileListUi : vemo::ConfigOutputUi
{
    std::vector<std::string> paths;
    size_t asked = 0;
    bool ChooseConfigFile(QWidget*, int&, const std::string&, std::string& path) override
    {
        if (asked >= paths.size())
            return false;
        path = paths[asked++];
        return true;
    }
    bool AskStartAddress(QWidget*, int, int& out) override
    {
        out = 0;
        return true;
    }
    bool ChooseApplicationFile(QWidget*, std::string&) override { return false; }
};
