#pragma once
// The design file's C-code block: the C-code generation options and the browser's display flags between
// "BEGIN_MCUSAVE:" and "END_MCUSAVE:". Reached through Singleton<McuGlobalPersist>::Instance().
#include <string>
#include <vector>

class McuGlobalPersist
{
public:
    virtual ~McuGlobalPersist() = default;

    // Appends the block; only chips still in the design are written.
    void Save(std::vector<std::string>& lines) const;
    // Finds the block at or after position and applies it; position becomes the end line + 2. A missing
    // or unterminated block changes nothing.
    bool Load(const std::vector<std::string>& lines, int& position) const;
};
