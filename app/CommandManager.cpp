/*
 * Takes ownership of executed commands and decides their fate by result: finished ones go to the
 * front of the queue, an unfinished one waits in the single pending slot, others are deleted.
 * Completing the pending command moves it into the queue, so callers must not delete commands
 * handed over.
 */
#include "app/CommandManager.h"

#include "foundation/Singleton.h"

bool Command::CompleteExecution(Command* command, int result)
{
    CommandManager& manager = *Singleton<CommandManager>::Instance();
    switch (result) {
    case kDone:
        manager.Push(command);
        return true;
    case kPending:
        manager.SetPendingCommand(command);
        return true;
    default:
        delete command;
        return false;
    }
}

CommandManager::~CommandManager()
{
    Clear();
    delete pending;
}

void CommandManager::Push(Command* command)
{
    if (!command)
        return;
    commands.push_front(command);
    cursor = 0;
}

void CommandManager::Clear()
{
    std::deque<Command*> kept;
    kept.swap(commands);
    for (Command* c : kept) {
        c->Discard(false);
        delete c;
    }
    cursor = 0;
}

void CommandManager::SetPendingCommand(Command* command)
{
    if (pending && pending != command)
        OnPendingComplete(false, 0);
    pending = command;
}

void CommandManager::OnPendingComplete(bool completed, long data)
{
    Command* c = pending;
    // The slot is emptied before Finish, so code run from there sees no pending command.
    pending = nullptr;
    if (!c)
        return;
    c->Finish(completed, int(data));
    if (completed)
        Push(c);
    else
        delete c;
}
