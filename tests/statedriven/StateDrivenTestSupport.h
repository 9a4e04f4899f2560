#pragma once
// Shared pieces of the state-driven tests: a circuit whose load result and image the test sets, files
// written in the test, and the manager emptied around each test.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "TestFolders.h"
#include "foundation/Singleton.h"
#include "foundation/core/StrFormat.h"
#include "statedriven/Circuit.h"
#include "statedriven/CircuitManager.h"

namespace sdtest {

// Load copies the set fields in, as a real source would read them.
class FakeCircuit : public Circuit
{
public:
    FakeCircuit(std::string name, int device, int type = 0, ConfigurationImage image = {})
        : name(std::move(name)), device(device), type(type), image(image)
    {
    }
    bool SetIdentifier(const std::string& id) override
    {
        name = id;
        return true;
    }
    bool Load() override
    {
        if (!loads) {
            errorText = error;
            return false;
        }
        deviceId = uint8_t(device);
        chipType = type;
        config = image;
        return true;
    }
    std::string GetIdentifier() const override { return name; }
    std::string GetSourceType() const override { return "Fake"; }
    std::string GetName() const override { return name; }

    std::string name;
    int device;
    int type;
    ConfigurationImage image;
    bool loads = true;
    std::string error = "Could not open file.";
};

inline CircuitManager& manager()
{
    return *Singleton<CircuitManager>::Instance();
}

// Adds a fake already loaded (its device known), as a validation leaves it.
inline FakeCircuit* addLoaded(const std::string& name, int device, int type = 0,
                              ConfigurationImage image = {})
{
    auto* c = new FakeCircuit(name, device, type, image);
    c->Load();
    manager().AddCircuit(c);
    return c;
}

inline ConfigurationImage imageWith(std::initializer_list<std::pair<int, int>> bytes, int fill = 0)
{
    ConfigurationImage image;
    image.fill(uint8_t(fill));
    for (auto [at, value] : bytes)
        image[size_t(at)] = uint8_t(value);
    return image;
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline constexpr auto& readText = vemo::test::readFileBytes;

// One "%02X" line per byte.
inline std::string hexLines(const std::vector<int>& bytes)
{
    std::string s;
    for (int b : bytes)
        s += vemo::strFormat("%02X\n", b);
    return s;
}

struct ManagerEmptied
{
    ManagerEmptied() { manager().RemoveAll(); }
    ~ManagerEmptied() { manager().RemoveAll(); }
};

} // namespace sdtest
