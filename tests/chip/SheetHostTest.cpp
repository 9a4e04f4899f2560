#include "ChipTestSupport.h"

#include "cam/Contact.h"
#include "wiring/CompoundWire.h"

#include <gtest/gtest.h>

using namespace vemo::test;

// The context-menu commands of a chip, a wire and a contact reach the installed host, and the
// stand-in refuses the same requests once the host is gone.
TEST_F(ChipFixture, MenuCommandsReachTheInstalledHost)
{
    chip* c = addChip();
    ASSERT_TRUE(c->OnContextMenuCommand(chip::kCmdSelectAll));

    ObstacleList obstacles;
    CompoundWire wire(nullptr, "", &obstacles);
    EXPECT_TRUE(wire.OnContextMenuCommand(CompoundWire::kCmdConnectWire));

    Contact contact(nullptr, 12.0, 34.0, 0.2);
    EXPECT_TRUE(contact.OnContextMenuCommand(Contact::kCmdConnectWire));
    EXPECT_TRUE(contact.OnContextMenuCommand(Contact::kCmdAttachProbe));
    EXPECT_TRUE(contact.OnContextMenuCommand(Contact::kCmdAttachGenerator));

    const std::vector<std::string> expected = {"select chip contents", "wire-menu", "wire 12 34",
                                               "drop 33048 12 34", "drop 33046 12 34"};
    EXPECT_EQ(host.requests, expected);

    vemo::setSheetHost(nullptr);
    EXPECT_FALSE(wire.OnContextMenuCommand(CompoundWire::kCmdConnectWire));
    EXPECT_FALSE(vemo::sheetHostInstalled());
    vemo::setSheetHost(&host);
}
