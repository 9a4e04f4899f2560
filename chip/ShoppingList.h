#pragma once
// Resource vocabulary shared by the CAM netlists and the chip stock: one named resource with a count,
// the needs of one CAM netlist, and the ordered set of those needs for one CAM.
#include <string>
#include <vector>

class ComponentType
{
public:
    ComponentType() = default;
    ComponentType(const std::string& name, int count, int initial);
    virtual ~ComponentType() = default;

    // available = min(count, v); no lower bound.
    void SetAvailable(int v);

    std::string name = "Type";
    int count = 0;
    int available = 0;
};

class ShoppingList
{
public:
    ShoppingList() = default;
    explicit ShoppingList(const std::string& name) : name(name) {}
    virtual ~ShoppingList() = default;

    // n <= 0 is ignored; an existing entry of that name grows by n, else (name, n, -1) is appended.
    void AddComponent(const std::string& componentName, int n);
    // Clock entries first, each group keeping its relative order.
    void SortClocksFirst();
    void CopyFrom(const ShoppingList& other);
    void Clear();
    static bool IsClockEntry(const ComponentType& entry);

    // Entry of that name, or null.
    const ComponentType* Find(const std::string& componentName) const;

    std::string name = "Shopping List";
    std::vector<ComponentType> components;
};

// A CAM's lists, numbered from 1 in this order.
class ShoppingListArray : public std::vector<ShoppingList>
{
public:
    void AppendAll(const ShoppingListArray& other);
};
