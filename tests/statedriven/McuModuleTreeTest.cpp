// The browser tree: the items of each grouping scheme, its message states, the selection that writes
// panels back, and the group arrays that must outlive every item built from them.
#include "McuBrowserFixture.h"

using browsertest::BrowserFixture;

namespace {

class McuModuleTreeTest : public BrowserFixture
{
};

} // namespace

TEST_F(McuModuleTreeTest, DumpsOfEveryScheme)
{
    buildDesign();
    makeTree();
    addStandardSchemes();
    for (bool only : {true, false}) {
        display().OnlyShowProgrammable = only;
        for (const char* scheme : {"Instance Name", "CAM Type", "Chip Name"}) {
            tree->ShowScheme(scheme);
            std::printf("=== %s only=%d\n%s", scheme, int(only), tree->Dump().c_str());
        }
    }
}
