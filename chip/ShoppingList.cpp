/*
 * Keeps named resource counts as plain vectors searched from the front, matched by exact name.
 * Entries stay in the order they were added until the clock entries are moved forward.
 */
#include "chip/ShoppingList.h"

#include <algorithm>

// Both arguments of min are the parameters, so count 3 with initial -1 gives available -1.
ComponentType::ComponentType(const std::string& name, int count, int initial)
    : name(name), count(count), available(std::min(count, initial))
{
}

void ComponentType::SetAvailable(int v)
{
    available = std::min(count, v);
}

void ShoppingList::AddComponent(const std::string& componentName, int n)
{
    if (n <= 0)
        return;
    for (ComponentType& c : components) {
        if (c.name == componentName) {
            // Only count grows; available keeps its old value until SetAvailable is called.
            c.count += n;
            return;
        }
    }
    components.emplace_back(componentName, n, -1);
}

void ShoppingList::SortClocksFirst()
{
    std::stable_partition(components.begin(), components.end(),
                          [](const ComponentType& c) { return IsClockEntry(c); });
}

void ShoppingList::CopyFrom(const ShoppingList& other)
{
    name = other.name;
    components = other.components;
}

void ShoppingList::Clear()
{
    name.clear();
    components.clear();
}

bool ShoppingList::IsClockEntry(const ComponentType& entry)
{
    return entry.name.compare(0, 5, "clock") == 0;
}

const ComponentType* ShoppingList::Find(const std::string& componentName) const
{
    for (const ComponentType& c : components)
        if (c.name == componentName)
            return &c;
    // A found pointer refers into the vector, so a later AddComponent may invalidate it.
    return nullptr;
}

void ShoppingListArray::AppendAll(const ShoppingListArray& other)
{
    insert(end(), other.begin(), other.end());
}
