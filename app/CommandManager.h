#pragma once
// The edit command stack: finished commands are kept, newest first, with at most one command pending
// until the user completes it with the mouse. Undo and redo are never offered; kept commands are only
// discarded.
#include <deque>
#include <string>

class Command
{
public:
    enum Result { kDone = 0, kNothingDone = 1, kPending = 2 };

    virtual ~Command() = default;
    // 0 done, 1 nothing done, 2 pending.
    virtual int Execute()
    {
        Redo();
        return kDone;
    }
    // Before a kept command is deleted.
    virtual void Discard(bool undone) {}
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual std::string GetName() = 0;
    // A pending command ends.
    virtual void Finish(bool completed, int data) {}

    // Hands the command to the manager by the result of Execute: kept, deleted or pending. False when
    // it was deleted.
    static bool CompleteExecution(Command* command, int result);
};

class CommandManager
{
public:
    CommandManager() = default;
    virtual ~CommandManager();
    CommandManager(const CommandManager&) = delete;
    CommandManager& operator=(const CommandManager&) = delete;

    void Push(Command* command);
    // Discards and deletes every kept command, front to back.
    void Clear();
    // A pending command that is already there is given up (not completed) first.
    void SetPendingCommand(Command* command);
    bool HasPendingCommand() const { return pending != nullptr; }
    Command* GetPendingCommand() const { return pending; }
    // Message 0x465: the pending command finishes, then is kept when completed, else deleted.
    void OnPendingComplete(bool completed, long data);

    int GetCount() const { return int(commands.size()); }
    Command* GetFront() const { return commands.empty() ? nullptr : commands.front(); }

private:
    std::deque<Command*> commands;
    // Always the front of the queue.
    std::size_t cursor = 0;
    Command* pending = nullptr;
};
