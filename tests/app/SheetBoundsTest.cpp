// Chips stay wholly on the sheet however they are placed, so a saved design never loses one at load.
#include "ViewFixture.h"

#include "app/ObjectPlacement.h"

using namespace viewtest;

namespace {

// The chip's position rectangle in sheet units, as the load check reads it.
DRect positionRect(chip* c)
{
    const DPoint size = c->GetSize();
    const DPoint centre = c->GetOrigin() + c->GetOffset();
    return DRect(centre.x - size.x * 0.5, centre.y - size.y * 0.5, centre.x + size.x * 0.5,
                 centre.y + size.y * 0.5);
}

void expectOnSheet(chip* c)
{
    DRect r = positionRect(c);
    EXPECT_GE(r.left, 0.0) << c->GetChipName();
    EXPECT_GE(r.top, 0.0) << c->GetChipName();
    EXPECT_LE(r.right, 100.0) << c->GetChipName();
    EXPECT_LE(r.bottom, 100.0) << c->GetChipName();
}

class SheetBounds : public ViewFixture
{
};

} // namespace

TEST_F(SheetBounds, NewDesignKeepsItsPlacedChipThroughSaveAndOpen)
{
    start();
    ASSERT_EQ(chips().size(), 1u);
    expectOnSheet(chips()[0]);
    const std::string name = chips()[0]->GetChipName();
    const std::string path = root + "program/Circuits/placed.vmo";
    ASSERT_TRUE(view->Model().SaveCircuit(path));
    ASSERT_TRUE(frame->FileNew(frame->GetDocument()));
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), path));
    QApplication::processEvents();
    ASSERT_EQ(chips().size(), 1u);
    EXPECT_EQ(chips()[0]->GetChipName(), name);
    for (const std::string& m : messages)
        EXPECT_EQ(m.find("lay off the sheet"), std::string::npos) << m;
}
