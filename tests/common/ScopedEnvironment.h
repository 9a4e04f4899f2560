/*
 * Each set call notes the variable's former value before changing it, and the destructor undoes
 * the calls last to first, so a name set twice still ends at its first value.
 */
#pragma once
// Environment variables set (or, with a null value, unset) for the life of the object.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScopedEnvironment
{
public:
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The old value is copied because setenv may overwrite getenv's buffer; nullopt marks a
        // variable to unset again.
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
