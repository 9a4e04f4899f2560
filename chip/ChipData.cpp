/*
 * Keeps account of the analog resources a chip offers: component counts at chip level and in each
 * block, and the clocks of each block. ReadConfigFile fills the stock from a text file; after
 * that, claims lower the available counts and releases raise them again, up to the total. A claim
 * checks the whole request before it changes a count. Claiming or releasing at chip level also
 * removes the entries it handled from the shopping list, leaving those the chip level does not
 * stock. ComponentMap holds the component entries and fixes the order in which they are walked.
 */
#include "chip/ChipData.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/core/MessageHook.h"
#include "foundation/core/StrFormat.h"
#include "platform/Folders.h"

namespace {

int addCounts(int a, int b)
{
    // Added in 64 bits and then clamped, since overflow of a signed int is undefined; INT_MAX plus
    // 1 stays INT_MAX.
    long long t = (long long)a + b;
    return int(std::clamp<long long>(t, INT_MIN, INT_MAX));
}

// "%s" of scanf: the next run of non-blank bytes; false when there is none.
bool scanWord(const char*& p, std::string& word)
{
    // isspace takes the byte as unsigned char, because a negative value other than EOF is
    // undefined there.
    while (*p && std::isspace((unsigned char)*p))
        ++p;
    const char* start = p;
    while (*p && !std::isspace((unsigned char)*p))
        ++p;
    word.assign(start, p);
    return !word.empty();
}

// "%d" of scanf, without its overflow; false when no number can be read.
bool scanInt(const char*& p, int& value)
{
    while (*p && std::isspace((unsigned char)*p))
        ++p;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    // Moved on success alone: "12abc" gives 12 and leaves p at "abc", while a failure leaves p at
    // the text that could not be read.
    p = end;
    value = int(v);
    return true;
}

} // namespace

// ComponentMap

unsigned ComponentMap::BucketOf(const std::string& name)
{
    std::uint32_t h = 0;
    // The cast to signed char gives bytes above 127 the same bucket on every platform, as plain
    // char may be unsigned. "AB" gives 65 * 33 + 66 = 2211, which is bucket 7.
    for (char c : name)
        h = h * 33u + std::uint32_t(int(static_cast<signed char>(c)));
    return h % kBuckets;
}

// The pointer leads into entries_, so it must not be kept across a Set that adds a name, a Clear
// or an assignment to the map.
ComponentType* ComponentMap::Find(const std::string& name)
{
    for (Slot& s : entries_)
        if (s.entry.name == name)
            return &s.entry;
    return nullptr;
}

const ComponentType* ComponentMap::Find(const std::string& name) const
{
    for (const Slot& s : entries_)
        if (s.entry.name == name)
            return &s.entry;
    return nullptr;
}

void ComponentMap::Set(const ComponentType& entry)
{
    // A replaced entry keeps its serial and with it its place in the iteration order.
    if (ComponentType* e = Find(entry.name)) {
        *e = entry;
        return;
    }
    entries_.push_back({entry, nextSerial_++});
}

// Sorts pointers and leaves entries_ as it is; the results live only as long as those of Find.
std::vector<ComponentType*> ComponentMap::Ordered()
{
    std::vector<Slot*> slotCounts;
    for (Slot& s : entries_)
        slotCounts.push_back(&s);
    std::stable_sort(slotCounts.begin(), slotCounts.end(), [](const Slot* a, const Slot* b) {
        unsigned ba = BucketOf(a->entry.name), bb = BucketOf(b->entry.name);
        if (ba != bb)
            return ba < bb;
        // A higher serial was added later, so it comes first within its bucket.
        return a->serial > b->serial;
    });
    std::vector<ComponentType*> out;
    for (Slot* s : slotCounts)
        out.push_back(&s->entry);
    return out;
}

std::vector<const ComponentType*> ComponentMap::Ordered() const
{
    std::vector<ComponentType*> o = const_cast<ComponentMap*>(this)->Ordered();
    return std::vector<const ComponentType*>(o.begin(), o.end());
}

ComponentMap& ComponentMap::operator=(const ComponentMap& other)
{
    if (this == &other)
        return *this;
    std::vector<ComponentType> copies;
    // Re-adding in iteration order turns each bucket round: X then Y added to one bucket are
    // walked Y, X, but in the copy X, Y. Copying the vector directly would change the order
    // callers see.
    for (const ComponentType* e : other.Ordered())
        copies.push_back(*e);
    entries_.clear();
    nextSerial_ = 0;
    for (const ComponentType& e : copies)
        Set(e);
    return *this;
}

// ClockList

ClockList& ClockList::operator=(const ClockList& other)
{
    if (this == &other)
        return *this;
    clockCount = other.clockCount;
    maxClocksInUse = other.maxClocksInUse;
    clocksInUse = other.clocksInUse;
    // At most clockCount slots are copied, and no more than exist: a count of 4 with six slots
    // copies four, and a negative count copies none.
    size_t n = size_t(std::max(0, std::min<int>(clockCount, int(other.slotCounts.size()))));
    slotCounts.assign(other.slotCounts.begin(), other.slotCounts.begin() + long(n));
    return *this;
}

void ClockList::SetClocks(int n, int limit)
{
    clockCount = n;
    maxClocksInUse = limit;
    for (int i = 0; i < n; ++i)
        slotCounts.push_back(0);
}

bool ClockList::CanAssign(const std::vector<int>& clocks) const
{
    // Counts the clocks that would be in use afterwards. A clock already claimed can be shared and
    // adds nothing, while a free one adds one: with slots {1, 0, 0, 0} and a limit of 2, the
    // request {1, 2} reaches 2 and fits.
    int u = clocksInUse;
    for (int k : clocks) {
        if (k < 1 || k > clockCount || k > int(slotCounts.size()))
            return false;
        int v = slotCounts[size_t(k - 1)];
        // Closed by Claim because the limit was reached.
        if (v == -1)
            return false;
        if (v == 0)
            ++u;
    }
    return u <= maxClocksInUse;
}

void ClockList::recount()
{
    // Free and closed slots are not counted, and a clock with several claims counts once.
    clocksInUse = int(std::count_if(slotCounts.begin(), slotCounts.end(), [](int v) { return v > 0; }));
}

bool ClockList::Claim(const std::vector<int>& clocks)
{
    if (!CanAssign(clocks))
        return false;
    for (int k : clocks)
        ++slotCounts[size_t(k - 1)];
    recount();
    // At the limit the free slots are closed: limit 2 turns {1, 1, 0, 0} into {1, 1, -1, -1}.
    // Clocks already in use can still be claimed again.
    if (clocksInUse == maxClocksInUse)
        for (int& v : slotCounts)
            if (v == 0)
                v = -1;
    return true;
}

bool ClockList::Release(const std::vector<int>& clocks)
{
    for (int k : clocks) {
        if (k < 1 || k > int(slotCounts.size()) || slotCounts[size_t(k - 1)] <= 0)
            return false;
        --slotCounts[size_t(k - 1)];
    }
    recount();
    // Below the limit the closed slots open again: releasing clock 2 from {1, 1, -1, -1} gives {1,
    // 0, -1, -1} and then {1, 0, 0, 0}.
    if (clocksInUse < maxClocksInUse)
        for (int& v : slotCounts)
            if (v == -1)
                v = 0;
    return true;
}

// ComponentList

void ComponentList::AddComponent(const std::string& n, int count)
{
    if (count <= 0)
        return;
    int total = count;
    if (const ComponentType* e = components.Find(n))
        total = addCounts(e->count, count);
    components.Set(ComponentType(n, total, total));
}

bool ComponentList::CanFit(const ShoppingList& list) const
{
    for (const ComponentType& want : list.components) {
        const ComponentType* have = components.Find(want.name);
        // A name the block does not stock fails here, whereas CanFitGlobal lets such a name pass.
        if (!have || have->available < want.count)
            return false;
    }
    return true;
}

bool ComponentList::Claim(const ShoppingList& list)
{
    // With the whole list checked beforehand, a refused claim leaves the counts as they were.
    if (!CanFit(list))
        return false;
    for (const ComponentType& want : list.components) {
        ComponentType* have = components.Find(want.name);
        have->SetAvailable(have->available - want.count);
    }
    return true;
}

bool ComponentList::Release(const ShoppingList& list)
{
    for (const ComponentType& give : list.components) {
        ComponentType* have = components.Find(give.name);
        // A name this list does not stock has nothing to give back and is passed over.
        if (!have)
            continue;
        long long t = (long long)have->available + give.count;
        // More available than the total would mean a release without a matching claim.
        if (t > have->count)
            return false;
        have->available = int(t);
    }
    return true;
}

// ChipData

void ChipData::Assign(const ChipData& other)
{
    // Copies the names and the stock. Load errors are left out, so they stay with the object that
    // read the file.
    if (this == &other)
        return;
    chipName = other.chipName;
    chipTypeName = other.chipTypeName;
    cabs = other.cabs;
    globalComponents = other.globalComponents;
}

void ChipData::AddGlobalComponent(const std::string& n, int count)
{
    if (count <= 0)
        return;
    int total = count;
    if (const ComponentType* e = globalComponents.Find(n))
        total = addCounts(e->count, count);
    globalComponents.Set(ComponentType(n, total, total));
}

bool ChipData::CanFitGlobal(const ShoppingList& list) const
{
    for (const ComponentType& want : list.components) {
        const ComponentType* have = globalComponents.Find(want.name);
        // Names unknown at chip level pass, as ClaimGlobal leaves them in the list for the caller.
        if (have && have->available < want.count)
            return false;
    }
    return true;
}

bool ChipData::ClaimGlobal(ShoppingList& list)
{
    if (!CanFitGlobal(list))
        return false;
    for (auto it = list.components.begin(); it != list.components.end();) {
        if (ComponentType* have = globalComponents.Find(it->name)) {
            have->SetAvailable(have->available - it->count);
            // erase returns the next entry, so the iterator advances by itself only in the other
            // branch. If the chip level stocks A but not B, the list {A, B} comes back as {B}.
            it = list.components.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

bool ChipData::ReleaseGlobal(ShoppingList& list)
{
    for (auto it = list.components.begin(); it != list.components.end();) {
        if (ComponentType* have = globalComponents.Find(it->name)) {
            long long t = (long long)have->available + it->count;
            if (t > have->count)
                return false;
            have->available = int(t);
            // Returned entries leave the list as in ClaimGlobal, so what remains was not
            // chip-level stock.
            it = list.components.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

bool ChipData::LoadConfigFile(const std::string& name, const std::string& typeName)
{
    chipName = name;
    chipTypeName = typeName;
    // The parts are joined without a separator, so the data folder must already end in one.
    ReadConfigFile(GetDataFolder() + typeName + ".cfg");
    return true;
}

void ChipData::ReadConfigFile(const std::string& path)
{
    // Emptied before the file is opened, so a failed open leaves no stock from an earlier file.
    loadErrors_.clear();
    cabs.clear();
    globalComponents.Clear();
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        vemo::showMessage(vemo::MessageKind::Error, "Cannot open file:  " + path, "File open error");
        return;
    }
    enum class Section { None, Chip, Block } section = Section::None;
    // The block being read is held in a local and stored when the next "CAB:" line or the end of
    // the file is reached; this flag tells whether there is one.
    bool haveBlock = false;
    CAB block;
    char buffer[256];
    int lineNo = 0;
    bool atLineStart = true;
    auto report = [&](const char* what) {
        loadErrors_ += vemo::strFormat("%s(%d): %s\n", path.c_str(), lineNo, what);
    };
    while (std::fgets(buffer, sizeof buffer, f)) {
        // fgets returns a line longer than the buffer in pieces; counting just the first piece
        // keeps reported numbers in step with the file.
        if (atLineStart)
            ++lineNo;
        size_t len = std::strlen(buffer);
        atLineStart = len > 0 && buffer[len - 1] == '\n';
        const char* p = buffer;
        while (*p && std::isspace((unsigned char)*p))
            ++p;
        if (!*p || std::strncmp(p, "//", 2) == 0)
            continue;
        if (std::strncmp(p, "CHIP:", 5) == 0) {
            section = Section::Chip;
            continue;
        }
        if (std::strncmp(p, "CAB:", 4) == 0) {
            if (haveBlock)
                cabs.push_back(block);
            if (int(cabs.size()) >= kMaxBlocksPerChip) {
                report(vemo::strFormat("a chip holds at most %d blocks; the rest of the file is skipped",
                                       kMaxBlocksPerChip)
                           .c_str());
                // The last block was stored just above, so without this it would be added a second
                // time after the loop.
                haveBlock = false;
                break;
            }
            std::string keyword, label;
            // Steps over the keyword itself. "CAB: 1" names the block "CAB1"; "CAB:1" is one word,
            // so the label is reported as absent and the block is named "CAB".
            scanWord(p, keyword);
            if (!scanWord(p, label))
                report("a \"CAB:\" line without a block label");
            block = CAB("CAB" + label);
            haveBlock = true;
            section = Section::Block;
            continue;
        }
        // Text before the first "CHIP:" or "CAB:" line is ignored without a report.
        if (section == Section::None)
            continue;
        std::string word;
        scanWord(p, word);
        int n = 0;
        // Compares six characters, so longer words beginning with "clocks" match too. "clocks 4 2"
        // gives the block four clocks, of which two may be in use at once.
        if (section == Section::Block && word.compare(0, 6, "clocks") == 0) {
            int limit = 0;
            if (!scanInt(p, n) || !scanInt(p, limit)) {
                report("a \"clocks\" line needs the number of clocks and the most in use; line skipped");
                continue;
            }
            if (n > kMaxClocksPerBlock || limit > kMaxClocksPerBlock) {
                report(vemo::strFormat("a block holds at most %d clocks; line skipped", kMaxClocksPerBlock)
                           .c_str());
                continue;
            }
            block.SetClocks(std::max(n, 0), limit);
            continue;
        }
        // A count of zero or less passes this test and is then ignored by the add methods.
        if (!scanInt(p, n)) {
            report("a resource line needs a name and a count; line skipped");
            continue;
        }
        if (n > kMaxResourceCount) {
            report(vemo::strFormat("a chip holds at most %d of a resource; line skipped", kMaxResourceCount)
                       .c_str());
            continue;
        }
        if (section == Section::Chip)
            AddGlobalComponent(word, n);
        else
            block.AddComponent(word, n);
    }
    std::fclose(f);
    if (haveBlock)
        cabs.push_back(block);
    // Problems with single lines are gathered and shown in one message, after the good lines have
    // been taken in.
    if (!loadErrors_.empty())
        vemo::showMessage(vemo::MessageKind::Warning, loadErrors_, "Chip resource file");
}
