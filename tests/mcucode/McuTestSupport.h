#pragma once
// Shared set-up of the generator tests: the C-code options at chosen values and a fresh registry.
#include "foundation/Singleton.h"
#include "mcucode/McuFileCodeOptions.h"
#include "mcucode/McuNameChecker.h"

#include <gtest/gtest.h>
#include <string>

namespace mcutest {

inline McuFileCodeOptions& options()
{
    return *Singleton<McuFileCodeOptions>::Instance();
}

inline McuNameChecker& names()
{
    return *Singleton<McuNameChecker>::Instance();
}

// Sets prefix and length limit (-1: truncation off) and resets the registry from them.
inline void resetNames(const std::string& prefix = "kp_", int truncate = 31)
{
    options().SetPrefix(prefix);
    options().SetTruncate(truncate != -1);
    if (truncate != -1)
        options().SetTruncateCount(truncate);
    names().Reset();
}

class McuFixture : public ::testing::Test
{
protected:
    void SetUp() override { resetNames(); }
    void TearDown() override
    {
        options().SetDefaults();
        names().Reset();
    }
};

} // namespace mcutest
