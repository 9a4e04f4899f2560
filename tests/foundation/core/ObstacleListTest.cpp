#include "foundation/core/ObstacleList.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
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

// The list reads as one built afresh from the sheet's runs, and its grid gives every run near a box.
void expectAsFresh(const ObstacleList& list, const Sheet& sheet, std::mt19937& random)
{
    ObstacleList fresh;
    sheet.fill(fresh);
    EXPECT_EQ(flat(list), flat(fresh));
    EXPECT_EQ(list.size(), fresh.size());
    EXPECT_EQ(list.RunCount(), fresh.RunCount());
    expectNearRuns(list, sheet, random);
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

// A list given anew reads as one built afresh from the same rectangles, and its grid gives every run
// that meets a box: with runs changed, dropped, added and moved, with an id given twice, with nothing,
// and with runs replaced between the assignments.
TEST(ObstacleList, AListGivenAnewReadsAsOneBuiltAfresh)
{
    Sheet sheet;
    ObstacleList list;
    std::mt19937 random(23);
    const auto flatten = [](const std::vector<AvoidanceList>& runs) {
        AvoidanceList all;
        for (const AvoidanceList& r : runs)
            all.insert(all.end(), r.begin(), r.end());
        return all;
    };
    const auto assign = [&](const char* step) {
        SCOPED_TRACE(step);
        list.Assign(flatten(sheet.runs));
        // The grid is kept from the first question on.
        expectAsFresh(list, sheet, random);
    };
    assign("first");
    assign("the same");
    for (int k = 0; k < 40; ++k) {
        const size_t run = random() % (sheet.runs.size() - 2);
        sheet.runs[run] = sheet.run(sheet.runs[run].front().id);
    }
    assign("runs changed");
    sheet.runs.erase(sheet.runs.begin() + 10, sheet.runs.begin() + 30);
    assign("runs dropped");
    for (int id = 1000; id < 1030; ++id)
        sheet.runs.insert(sheet.runs.begin() + 50 + (id - 1000) * 3, sheet.run(id));
    sheet.runs.push_back(sheet.run(2000));
    assign("runs added");
    std::shuffle(sheet.runs.begin(), sheet.runs.begin() + 100, random);
    assign("runs moved");
    for (int k = 0; k < 30; ++k) {
        const size_t run = random() % sheet.runs.size();
        const AvoidanceList entries = k % 3 == 0 ? AvoidanceList() : sheet.run(sheet.runs[run].front().id);
        ASSERT_TRUE(list.ReplaceRun(sheet.runs[run].front().id, entries));
        if (!entries.empty())
            sheet.runs[run] = entries;
    }
    assign("after replacements");
    sheet.runs.push_back(sheet.run(sheet.runs[5].front().id));
    assign("an id at two places");
    assign("the same again");
    sheet.runs.pop_back();
    assign("the id once more");
    sheet.runs.clear();
    assign("nothing");
}

// A keyed list kept run by run reads as one built afresh from its runs in the order of their keys, and
// its grid gives every run that meets a box: runs changed, added between others and at both ends,
// emptied, moved to another key and taken away by their ids.
TEST(ObstacleList, AKeyedListKeptRunByRunReadsAsOneBuiltAfresh)
{
    Sheet sheet;
    ObstacleList list;
    std::mt19937 random(31);
    std::map<uint64_t, AvoidanceList> runs;
    AvoidanceList all;
    std::vector<uint64_t> keys;
    for (size_t i = 0; i < sheet.runs.size(); ++i) {
        runs[100 * (i + 1)] = sheet.runs[i];
        for (const AvoidanceObject& o : sheet.runs[i]) {
            all.push_back(o);
            keys.push_back(100 * (i + 1));
        }
    }
    EXPECT_FALSE(list.SetRun(1, 5000, sheet.run(5000))) << "not keyed";
    list.Assign(all, &keys);
    ASSERT_TRUE(list.IsKeyed());
    const auto expectAsBuilt = [&](const char* step) {
        SCOPED_TRACE(step);
        sheet.runs.clear();
        for (const auto& [key, entries] : runs)
            sheet.runs.push_back(entries);
        expectAsFresh(list, sheet, random);
    };
    expectAsBuilt("assigned");
    int nextId = 3000;
    for (int k = 0; k < 300; ++k) {
        auto it = std::next(runs.begin(), long(random() % runs.size()));
        switch (k % 5) {
        case 0: // changed in place
            it->second = sheet.run(it->second.front().id);
            ASSERT_TRUE(list.SetRun(it->first, it->second.front().id, it->second));
            break;
        case 1: { // a new run between two others, or past the ends
            const uint64_t key = k % 3 == 0 ? it->first + 1 : k % 3 == 1 ? 50 : 1000000 + uint64_t(k);
            if (runs.count(key))
                break;
            runs[key] = sheet.run(nextId++);
            ASSERT_TRUE(list.SetRun(key, runs[key].front().id, runs[key]));
            break;
        }
        case 2: { // emptied: the run goes
            const int id = it->second.front().id;
            ASSERT_TRUE(list.SetRun(it->first, id, {}));
            runs.erase(it);
            break;
        }
        case 3: { // the id moves to another key
            const int id = it->second.front().id;
            const uint64_t key = it->first + 7;
            if (runs.count(key))
                break;
            AvoidanceList entries = sheet.run(id);
            runs.erase(it);
            runs[key] = entries;
            ASSERT_TRUE(list.SetRun(key, id, entries));
            break;
        }
        default: // taken away by its id
            list.EraseRun(it->second.front().id);
            runs.erase(it);
            break;
        }
        if (k % 60 == 59)
            expectAsBuilt("kept");
    }
    list.EraseRun(999999);
    expectAsBuilt("at the end");
    list.clear();
    EXPECT_FALSE(list.IsKeyed());
}
