#pragma once
// Shared helpers of the router tests: messages caught, components and node trees found by name.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "config/Router.h"
#include "foundation/core/MessageHook.h"

namespace vemo::test {

// Netlist or table lines.
using Lines = std::vector<std::string>;

// A router with its CABs placed.
struct PlacedRouter : Router
{
    PlacedRouter() { PlaceCabs(); }
};

// Catches the messages shown while it lives.
struct RouterMessages
{
    std::vector<std::string> texts;
    MessageHook previous;
    RouterMessages()
    {
        previous = setMessageHook(
            [this](MessageKind, const std::string& t, const std::string&) { texts.push_back(t); });
    }
    ~RouterMessages() { setMessageHook(previous); }
};

inline vtComponent* findComponent(Router& r, int origin, int cab, const std::string& name)
{
    for (auto& c : *r.GetCabComponents(origin, cab))
        if (c->myInstanceId == name)
            return c.get();
    return nullptr;
}

inline vtNodeTree* findTree(Router& r, int origin, int cab, const std::string& node, int id)
{
    for (auto& t : *r.GetCabNodeTrees(origin, cab))
        if (t->myNodeId == node && t->mySubNetListId == id)
            return t.get();
    return nullptr;
}

// The chip component a CAM component was paired with, "" when it stayed free.
inline std::string assignedTo(Router& r, int cab, const std::string& camName)
{
    vtComponent* c = findComponent(r, kOriginCam, cab, camName);
    return c ? c->myAssociatedInstanceId : "(missing)";
}

inline std::vector<std::string> branchTriples(const vtNodeTree& t)
{
    std::vector<std::string> out;
    for (size_t i = 0; i + 2 < t.myBranches.size(); i += 3)
        out.push_back(t.myBranches[i] + " " + t.myBranches[i + 1] + " " + t.myBranches[i + 2]);
    return out;
}

} // namespace vemo::test
