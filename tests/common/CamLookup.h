#pragma once
// A CAM of the open design by its instance name.
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "foundation/Singleton.h"

#include <string>

namespace camlookup {

inline CAMg* camNamed(const std::string& name)
{
    CAMManager& m = *Singleton<CAMManager>::Instance();
    for (auto it = m.Begin(); it != m.End(); ++it)
        if ((*it)->GetInstanceName() == name)
            return *it;
    return nullptr;
}

} // namespace camlookup
