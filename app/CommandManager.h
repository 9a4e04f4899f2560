#pragma once
// The edit command stack. Its commands come with the edit-command work; until then there is nothing
// to keep, so clearing and the end of a pending command have nothing to do.
class CommandManager
{
public:
    virtual ~CommandManager() = default;
    void Clear() {}
    void OnPendingComplete(bool completed, long data)
    {
        (void)completed;
        (void)data;
    }
};
