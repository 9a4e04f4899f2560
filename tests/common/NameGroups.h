#pragma once
// Names joined into groups: each name finds its group's root, two names' groups are joined into one.
#include <map>
#include <string>
#include <vector>

class NameGroups
{
public:
    // The root of a name's group; a name not seen before is a group of its own.
    std::string find(const std::string& name)
    {
        std::string root = name;
        for (auto it = myParent.find(root); it != myParent.end() && it->second != root; it = myParent.find(root))
            root = it->second;
        myParent.emplace(name, name);
        for (std::string k = name; k != root;) {
            std::string& up = myParent[k];
            k = up;
            up = root;
        }
        return root;
    }
    void unite(const std::string& a, const std::string& b)
    {
        const std::string ra = find(a), rb = find(b);
        if (ra != rb)
            myParent[ra] = rb;
    }
    // Every name seen, in order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& [name, up] : myParent)
            out.push_back(name);
        return out;
    }

private:
    std::map<std::string, std::string> myParent;
};
