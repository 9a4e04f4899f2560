#pragma once
// Small helpers shared by the test programs.
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>

namespace vemo::test {

inline std::string fixturePath(const std::string& name)
{
    return std::string(VEMO_FIXTURES_DIR) + "/" + name;
}

// A design of the fixtures, of the test definition CAM.
inline std::string designSample(const std::string& name)
{
    return std::string(VEMO_FIXTURES_DIR) + "/designs/" + name;
}

inline std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace vemo::test
