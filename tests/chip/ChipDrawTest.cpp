// Drawing in both styles, hit-test bands on a rendered image, the context menu and moving.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "GrafTestSupport.h"

#include "ChipTestSupport.h"
#include "cam/CAMManager.h"
#include "cam/Contact.h"
#include "cam/anbitmap.h"
#include "cam/io_cells.h"
#include "foundation/EditableText.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "platform/BCMenu.h"

using namespace vemo::test;

namespace {

struct DrawFixture : ChipFixture
{
    TestWindow window;
    TestScroll scroll;
    std::unique_ptr<GrafUtil> gu;
    QImage image{2000, 1500, QImage::Format_RGB32};
    void SetUp() override
    {
        ChipFixture::SetUp();
        gu = std::make_unique<GrafUtil>(&window, &scroll);
        gu->SetZoom(1.0);
        host.gu = gu.get();
    }
    void TearDown() override
    {
        ChipFixture::TearDown();
        host.gu = nullptr;
        gu.reset();
    }
    void render(chip* c)
    {
        image.fill(qRgb(0, 0, 128));
        CDC dc(&image);
        gu->SetTargetDC(&dc);
        c->RefreshGeometry();
        gu->SetTargetDC(nullptr);
    }
    QRgb px(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
    static std::vector<io_cells*> cellsOf(chip* c)
    {
        std::vector<io_cells*> cells;
        CAMManager* m = Singleton<CAMManager>::Instance();
        for (auto it = m->Begin(); it != m->End(); ++it)
            if (auto* cell = dynamic_cast<io_cells*>(*it); cell && cell->GetOwnerId() == c->GetId())
                cells.push_back(cell);
        return cells;
    }
};

} // namespace

TEST_F(DrawFixture, OutlineStyleBandsOnTheImage)
{
    chip* c = addChip(0, 10, 10);
    render(c);
    const RECT d = c->GetDeviceRect();
    ASSERT_GT(d.right - d.left, 20);
    const int midY = (d.top + d.bottom) / 2, midX = (d.left + d.right) / 2;
    // The white frame on the left edge, the black fill inside, the background outside.
    EXPECT_EQ(px(d.left, midY), 0xFFFFFFu);
    EXPECT_EQ(px(midX, midY), 0x000000u);
    EXPECT_EQ(px(d.left - 3, midY), 0x000080u);
    EXPECT_EQ(c->GetBorderWidth(), 2);
    struct Case
    {
        int x, y, mode;
        bool hit;
    };
    const Case cases[] = {
        {d.left - 2, midY, 0, true},    {d.left - 2, midY, 1, true},  {d.left - 3, midY, 0, false},
        {d.left - 3, midY, 1, false},   {midX, midY, 0, true},        {midX, midY, 1, false},
        {d.left + 1, midY, 1, true},    {d.left + 2, midY, 1, false}, {d.right + 1, midY, 1, true},
        {d.right + 2, midY, 1, false},  {midX, d.top - 2, 1, true},   {midX, d.bottom + 1, 1, true},
        {midX, d.bottom + 2, 0, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c->HitTestFrame(k.x, k.y, k.mode), k.hit) << k.x << "," << k.y << " mode " << k.mode;
    // The captions stand above the body, the name label below it.
    EXPECT_LT(c->GetTypeCaptionRect().bottom, d.top + 1);
    const DRect& name = c->GetNameLabelRect();
    POINT nameTop = gu->LogicalToDevice(DPoint(name.left, name.top), true);
    EXPECT_GE(nameTop.y, d.bottom);
    POINT inside =
        gu->LogicalToDevice(DPoint((name.left + name.right) / 2, (name.top + name.bottom) / 2), true);
    EXPECT_EQ(c->HitTestNameLabel(inside.x, inside.y), c);
    EXPECT_EQ(c->HitTestNameLabel(midX, midY), nullptr);
    EXPECT_EQ(manager().FindChip(ChipFromPoint(DPoint(midX, midY), 0)), c);
    EXPECT_EQ(manager().FindChip(ChipFromPoint(DPoint(midX, midY), 1)), nullptr);
}

TEST_F(DrawFixture, PictureStyleBandsAreAFifteenth)
{
    host.displayMode = 0;
    chip* c = addChip(0, 10, 10);
    render(c);
    const RECT d = c->GetDeviceRect();
    const int w = d.right - d.left;
    EXPECT_EQ(c->GetBorderWidth(), w / 15);
    const int b = w / 15, midY = (d.top + d.bottom) / 2;
    EXPECT_TRUE(c->HitTestBorder(d.left + b - 1, midY));
    EXPECT_FALSE(c->HitTestBorder(d.left + b, midY));
    // The picture fills the body: not the background colour in the middle.
    EXPECT_NE(px((d.left + d.right) / 2, midY), 0x000080u);
}

TEST_F(DrawFixture, ContextMenuHidesAndShowsTheName)
{
    chip* c = addChip();
    c->GetNameLabel()->SetVisible(false);
    // A label's menu built first shares the menu resource and must not take the chip's part away.
    BCMenu labelMenu;
    EXPECT_EQ(c->GetId1Label()->BuildContextMenu(&labelMenu), 0);
    BCMenu menu;
    EXPECT_EQ(c->BuildContextMenu(&menu), 1);
    ASSERT_NE(menu.GetSubMenuAt(1), nullptr);
    EXPECT_TRUE(menu.IsItemChecked(chip::kCmdHideName));
    std::string text;
    EXPECT_TRUE(menu.GetItemText(chip::kCmdSelectAll, text, true));
    EXPECT_EQ(text, "Select &All In Chip");
    host.modified = 0;
    EXPECT_TRUE(c->OnContextMenuCommand(chip::kCmdHideName));
    EXPECT_TRUE(c->GetNameLabel()->IsVisible());
    EXPECT_EQ(host.modified, 1);
    EXPECT_FALSE(c->OnContextMenuCommand(chip::kCmdDeleteChip));
}

TEST_F(DrawFixture, MoveCarriesLabelAndPanel)
{
    chip* c = addChip(0, 10, 10);
    render(c);
    const DPoint before = c->GetNameLabel()->GetPosition();
    const RECT panel = c->GetResourceMeter().closedRect;
    const RECT d = c->GetDeviceRect();
    c->MoveBy(10, 0);
    const DPoint step = gu->DeviceToLogical(10, 0, false);
    EXPECT_DOUBLE_EQ(c->GetNameLabel()->GetPosition().x, before.x + step.x);
    EXPECT_EQ(c->GetResourceMeter().closedRect.left, panel.left + 10);
    render(c);
    EXPECT_EQ(c->GetDeviceRect().left, d.left + 10);
    const auto& paths = c->GetNameLabel()->GetTextPaths();
    ASSERT_EQ(paths.size(), 3u);
    const double below = c->GetOrigin().y + c->GetOffset().y + c->GetSize().y / 2 + 0.2;
    for (const auto& p : paths)
        EXPECT_DOUBLE_EQ(p->first.y, below);
    EXPECT_DOUBLE_EQ(paths[0]->first.x, c->GetOrigin().x + c->GetOffset().x);
}

// Every pin label of every cell, at zoom 1 and 2, on every chip type, as the sheet shows it: the chip and
// all its cells drawn (their bitmaps too), each label's box (its cyan pixels, drawn alone) grown by a pixel
// holds nothing but the label and the sheet; it meets no cell body, no other label and not the chip.
TEST_F(DrawFixture, MultiplexedCellPinLabelsDoNotOverlap)
{
    // A client area, or every bitmap would be left out as off-screen; the sheet black as the view's.
    gu->OnSize(0, image.width(), image.height());
    constexpr QRgb kSheet = 0x000000, kLabel = 0x00FFFF;
    auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        chip* c = addChip(type, 10, 10);
        const std::vector<io_cells*> cells = cellsOf(c);
        ASSERT_EQ(cells.size(), 6u);
        for (double zoom : {1.0, 2.0}) {
            SCOPED_TRACE(zoom);
            gu->SetZoom(zoom);
            render(c);
            {
                image.fill(kSheet);
                CDC dc(&image);
                gu->SetTargetDC(&dc);
                c->Draw();
                for (io_cells* cell : cells)
                    cell->Draw();
                gu->SetTargetDC(nullptr);
            }
            const QImage sheet = image.copy();
            const RECT d = c->GetDeviceRect();
            const QRect chipRect(QPoint(d.left, d.top), QPoint(d.right, d.bottom));
            std::vector<QRect> boxes, bodies;
            std::vector<std::string> names, bodyNames;
            std::vector<QImage> alone;
            for (io_cells* cell : cells) {
                const RECT b = cell->GetBoundingRect();
                const QRect body(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1));
                ASSERT_FALSE(body.isEmpty()) << cell->GetName();
                bodies.push_back(body);
                bodyNames.push_back(cell->GetName());
                for (const auto& k : cell->GetContacts()) {
                    if (!k->GetDisplayPinNumber())
                        continue;
                    image.fill(qRgb(0, 0, 0));
                    CDC dc(&image);
                    gu->SetTargetDC(&dc);
                    k->Draw();
                    gu->SetTargetDC(nullptr);
                    QRect box;
                    for (int y = 0; y < image.height(); ++y)
                        for (int x = 0; x < image.width(); ++x)
                            if ((image.pixel(x, y) & 0xFFFFFF) == kLabel)
                                box |= QRect(x, y, 1, 1);
                    const std::string name = cell->GetName() + "." + k->GetName();
                    ASSERT_FALSE(box.isEmpty()) << name;
                    EXPECT_GE(box.height(), 4) << name;
                    boxes.push_back(box);
                    names.push_back(name);
                    alone.push_back(image.copy());
                }
            }
            ASSERT_EQ(boxes.size(), 18u);
            for (size_t i = 0; i < boxes.size(); ++i) {
                // What the sheet shows around the label: its own pixels (and its own contact), else the sheet.
                const QRect around = boxes[i].adjusted(-1, -1, 1, 1);
                int foreign = 0;
                QPoint first;
                for (int y = around.top(); y <= around.bottom(); ++y)
                    for (int x = around.left(); x <= around.right(); ++x) {
                        const QRgb own = alone[i].pixel(x, y) & 0xFFFFFF;
                        const QRgb want = own ? own : kSheet;
                        if ((sheet.pixel(x, y) & 0xFFFFFF) != want && !foreign++)
                            first = QPoint(x, y);
                    }
                EXPECT_EQ(foreign, 0) << names[i] << " at " << text(boxes[i]) << ": first drawn over at "
                                      << first.x() << "," << first.y();
                EXPECT_FALSE(around.intersects(chipRect)) << names[i] << " at " << text(boxes[i]) << " on the chip";
                for (size_t j = 0; j < bodies.size(); ++j)
                    EXPECT_FALSE(around.intersects(bodies[j]))
                        << names[i] << " at " << text(boxes[i]) << " over " << bodyNames[j] << " at "
                        << text(bodies[j]);
                for (size_t j = i + 1; j < boxes.size(); ++j)
                    EXPECT_FALSE(around.intersects(boxes[j]))
                        << names[i] << " " << text(boxes[i]) << " / " << names[j] << " " << text(boxes[j]);
            }
            for (size_t i = 0; i < bodies.size(); ++i)
                for (size_t j = i + 1; j < bodies.size(); ++j)
                    EXPECT_FALSE(bodies[i].intersects(bodies[j]))
                        << bodyNames[i] << " " << text(bodies[i]) << " / " << bodyNames[j] << " "
                        << text(bodies[j]);
        }
    }
}

// Each cell is drawn once in a paint: drawn in exclusive-or onto black, its picture shows, where a
// second drawing would take it away again. At zoom 1 and 2, after a first paint at that zoom.
TEST_F(DrawFixture, EachCellIsDrawnOnce)
{
    gu->OnSize(0, image.width(), image.height());
    chip* c = addChip(0, 10, 10);
    const std::vector<io_cells*> cells = cellsOf(c);
    ASSERT_EQ(cells.size(), 6u);
    // As the view makes a chip: its cells' symbols made anew once it stands.
    for (io_cells* cell : cells)
        cell->BuildScaledSymbolBitmaps(true);
    auto paint = [&](int drawMode) {
        image.fill(qRgb(0, 0, 0));
        CDC dc(&image);
        gu->SetTargetDC(&dc);
        const int old = gu->SetDrawMode(drawMode);
        // As the view paints: the symbols scaled to the zoom first, then the chip, then its cells.
        for (io_cells* cell : cells)
            cell->BuildScaledSymbolBitmaps(false);
        c->Draw();
        for (io_cells* cell : cells)
            cell->Draw();
        gu->SetDrawMode(old);
        gu->SetTargetDC(nullptr);
    };
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        gu->SetZoom(zoom);
        paint(gdi::R2_COPYPEN);
        paint(gdi::R2_XORPEN);
        for (io_cells* cell : cells) {
            const RECT b = normalized(cell->GetBoundingRect());
            const QImage source = cell->GetCurrentBitmap()->ToImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_GT(b.right - b.left, 4) << cell->GetName();
            int same = 0, lit = 0;
            for (int y = b.top; y < b.bottom; ++y)
                for (int x = b.left; x < b.right; ++x) {
                    const QRgb want = source.pixel((x - b.left) * source.width() / (b.right - b.left),
                                                   (y - b.top) * source.height() / (b.bottom - b.top)) &
                                      0xFFFFFF;
                    same += px(x, y) == want;
                    lit += want != 0;
                }
            const int all = (b.right - b.left) * (b.bottom - b.top);
            EXPECT_GT(lit, all / 2) << cell->GetName() << ": the picture is mostly not black";
            EXPECT_GT(double(same) / all, 0.75) << cell->GetName();
        }
    }
}
