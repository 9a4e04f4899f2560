#include "foundation/core/ObstacleList.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>
#include <string>

namespace {

// The rectangles in list order, as "id left top right bottom" (a coordinate that is no number too).
std::vector<std::string> flat(const ObstacleList& list)
{
    std::vector<std::string> out;
    for (const AvoidanceObject& o : list)
        out.push_back(std::to_string(o.id) + " " + std::to_string(o.rect.left) + " " + std::to_string(o.rect.top) +
                      " " + std::to_string(o.rect.right) + " " + std::to_string(o.rect.bottom));
    return out;
}

bool meets(const DRect& r, const DRect& box)
{
    const double l = std::min(r.left, r.right), rt = std::max(r.left, r.right);
    const double t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
    return l <= box.right && rt >= box.left && t <= box.bottom && b >= box.top;
}

bool isNumber(const DRect& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

// A sheet of runs of one to five rectangles: small ones (wire corners, CAM bodies), some the size of
// a chip's band, one far larger than the grid takes, one with a coordinate that is no number.
struct Sheet
{
    std::mt19937 random{7};
    std::vector<AvoidanceList> runs;

    DRect rectangle(double most)
    {
        std::uniform_real_distribution<double> at(-20.0, 400.0), size(0.0, most);
        const double x = at(random), y = at(random);
        // Some are given right to left or bottom to top.
        return random() % 5 ? DRect(x, y, x + size(random), y + size(random))
                            : DRect(x + size(random), y + size(random), x, y);
    }
    AvoidanceList run(int id)
    {
        AvoidanceList entries;
        const int n = 1 + int(random() % 5);
        const double most = random() % 10 ? 3.0 : 120.0;
        for (int k = 0; k < n; ++k)
            entries.push_back({rectangle(most), id});
        return entries;
    }
    Sheet()
    {
        for (int id = 2; id < 400; ++id)
            runs.push_back(run(id));
        runs.push_back({{DRect(-1.0e5, -1.0e5, 1.0e5, 1.0e5), 400}});
        runs.push_back({{DRect(std::numeric_limits<double>::quiet_NaN(), 5.0, 6.0, 7.0), 401}});
    }
    void fill(ObstacleList& list) const
    {
        list.clear();
        for (const AvoidanceList& r : runs)
            list.insert(list.end(), r.begin(), r.end());
    }
    // The runs that meet the box, by brute force.
    std::set<int> near(const DRect& box) const
    {
        std::set<int> out;
        for (size_t i = 0; i < runs.size(); ++i)
            for (const AvoidanceObject& o : runs[i])
                if (!isNumber(o.rect) || meets(o.rect, box))
                    out.insert(int(i));
        return out;
    }
};

void expectNearRuns(const ObstacleList& list, const Sheet& sheet, std::mt19937& random)
{
    std::uniform_real_distribution<double> at(-30.0, 420.0), size(0.0, 40.0);
    std::vector<int> found;
    for (int q = 0; q < 300; ++q) {
        const double x = at(random), y = at(random);
        // Segments along an axis, as the routers ask, and boxes.
        const DRect box = q % 3 == 0 ? DRect(x, y, x + size(random), y)
                          : q % 3 == 1 ? DRect(x, y, x, y + size(random))
                                       : DRect(x, y, x + size(random), y + size(random));
        list.RunsNear(box, found);
        const std::set<int> answered(found.begin(), found.end());
        EXPECT_EQ(answered.size(), found.size()) << "each run once";
        for (int run : sheet.near(box))
            EXPECT_TRUE(answered.count(run)) << "run " << run << " meets the box at " << x << "," << y;
    }
}

} // namespace

// Every run that meets a box is among those the grid gives, before and after runs are replaced,
// emptied and filled again, and the list reads as one built afresh from the same runs.
TEST(ObstacleList, TheRunsNearABoxAreThoseThatMeetIt)
{
    Sheet sheet;
    ObstacleList list;
    sheet.fill(list);
    std::mt19937 random(11);
    expectNearRuns(list, sheet, random);

    for (int k = 0; k < 200; ++k) {
        const size_t run = random() % (sheet.runs.size() - 2);
        const int id = int(run) + 2;
        sheet.runs[run] = k % 4 == 0 ? AvoidanceList() : sheet.run(id);
        ASSERT_TRUE(list.ReplaceRun(id, sheet.runs[run]));
    }
    EXPECT_FALSE(list.ReplaceRun(1000, {}));
    expectNearRuns(list, sheet, random);

    ObstacleList fresh;
    sheet.fill(fresh);
    EXPECT_EQ(flat(list), flat(fresh));
    EXPECT_EQ(list.size(), fresh.size());
}
