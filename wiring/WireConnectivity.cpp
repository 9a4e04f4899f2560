/*
 * Decides whether a set of contacts may form one net and, if not, gives a single message saying
 * why. CheckConnection runs three tests in order: chip boundaries, number of drivers, then the
 * table rules over the contact types; the first complaint ends the check. A rule describes one
 * kind of permitted net, so the types pass as soon as one rule of the current set accepts them.
 * The constructor fills rule set 0 and makes the current set a copy of it, and the rule check
 * reads that copy.
 */
#include "wiring/WireConnectivity.h"

#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "wiring/ContactTypes.h"

namespace {

using Rule = ConnectivityRule;
const char* const kMore = WireConnectivity::kMoreThanOneOutput;

// Both ends of the range are inclusive. A later call overwrites an earlier one, so a single
// exception, such as the driver's own slot, must be set after the range that covers it.
void setRange(Rule& r, int from, int to, int limit, std::optional<std::string> msg)
{
    for (int i = from; i <= to; ++i) {
        r.limits[size_t(i)] = limit;
        r.messages[size_t(i)] = msg;
    }
}

// Nets driven by an analog output (8) or an input cell's in-chip output (9).
Rule inChipOutputRule(int driver)
{
    Rule r;
    setRange(r, 0, 7, -1, std::nullopt);
    setRange(r, 8, 16, 0, kMore);
    setRange(r, 17, 23, 0, std::nullopt);
    setRange(r, 24, 29, 0, kMore);
    setRange(r, 30, 35, 0, std::nullopt);
    // A limit of -1 means no bound and 0 forbids the type. The driver lies in a range that was
    // just set to 0, so this line has to follow the ranges.
    r.limits[size_t(driver)] = 1;
    return r;
}

Rule dcSourceRule()
{
    Rule r;
    setRange(r, 0, 0, -1, std::nullopt);
    setRange(r, 1, 1, 0, "Cannot connect a DC voltage source to a \"COMP1 INPUT\" contact.");
    setRange(r, 2, 2, 0, "Cannot connect a DC voltage source to an \"OUTPUT CELL INPUT\" contact.");
    setRange(r, 3, 3, 0, "Cannot connect a DC voltage source to an \"INPUT CELL INPUT\" contact.");
    setRange(r, 4, 7, 0, std::nullopt);
    setRange(r, 8, 16, 0, kMore);
    r.limits[10] = 1;
    setRange(r, 17, 23, 0, std::nullopt);
    setRange(r, 24, 29, 0, kMore);
    setRange(r, 30, 35, 0, std::nullopt);
    return r;
}

Rule digitalOutputRule()
{
    Rule r;
    // The total counts the whole net: one contact of type 11 with one of type 2 makes 2 and
    // passes, while a third contact of whatever type makes 3 and fails.
    r.totalLimit = 2;
    setRange(r, 0, 0, 0, "Cannot connect a \"Digital Output\" contact to a CAM \"INPUT\" contact.");
    setRange(r, 1, 1, 0, "Cannot connect an \"Digital Output\" contact to a \"COMP1 INPUT\" contact.");
    setRange(
        r, 2, 2, 1,
        "Can only connect a single \"Digital Output\" contact to a single \"OUTPUT CELL INPUT\" contact.");
    setRange(r, 3, 3, 0, "Cannot connect a \"Digital Output\" contact to a \"INPUT CELL INPUT\" contact.");
    setRange(r, 4, 7, 0, std::nullopt);
    setRange(r, 8, 16, 0, kMore);
    r.limits[11] = 1;
    setRange(r, 17, 23, 0, std::nullopt);
    setRange(r, 24, 29, 0, kMore);
    setRange(r, 30, 35, 0, std::nullopt);
    return r;
}

// Nets outside the chips driven by an output cell's outside contact (24) or 25.
Rule outsideOutputRule(int driver)
{
    Rule r;
    setRange(r, 0, 7, 0, std::nullopt);
    setRange(r, 8, 16, 0, kMore);
    setRange(r, 17, 23, -1, std::nullopt);
    setRange(r, 24, 29, 0, kMore);
    setRange(r, 30, 35, 0, std::nullopt);
    r.limits[size_t(driver)] = 1;
    return r;
}

} // namespace

WireConnectivity::WireConnectivity()
{
    auto set0 = std::make_unique<std::vector<Rule>>();
    set0->push_back(inChipOutputRule(8));
    set0->push_back(inChipOutputRule(9));
    set0->push_back(dcSourceRule());
    set0->push_back(digitalOutputRule());
    set0->push_back(outsideOutputRule(24));
    set0->push_back(outsideOutputRule(25));
    m_RuleSets.push_back(std::move(set0));
    m_Current = std::make_unique<std::vector<Rule>>(*m_RuleSets[0]);
}

bool WireConnectivity::SelectRuleSet(int index)
{
    if (index < 0 || index >= int(m_RuleSets.size()))
        return false;
    // A copy, so the stored set and the current one stay independent of each other.
    m_Current = std::make_unique<std::vector<Rule>>(*m_RuleSets[size_t(index)]);
    return true;
}

// Stores a snapshot of the current rules without selecting it. With just set 0 present, the
// returned index is 1.
int WireConnectivity::AppendRuleSet()
{
    m_RuleSets.push_back(std::make_unique<std::vector<Rule>>(*m_Current));
    return int(m_RuleSets.size()) - 1;
}

std::string WireConnectivity::CheckRule(const std::vector<int>& types, const ConnectivityRule& rule)
{
    std::array<int, 36> count{};
    const int n = int(types.size());
    for (int t : types)
        if (t >= 0 && t < kContactTypeCount) // an unknown type (36) counts toward the total only
            ++count[size_t(t)];
    std::string result;
    bool driverSeen = false;
    for (int i = 0; i < kContactTypeCount; ++i) {
        const int limit = rule.limits[size_t(i)];
        if (limit == -1)
            continue;
        // When several types exceed their limits, the message of the highest type number stands,
        // because later turns overwrite the result. An output type with a bounded limit that it
        // keeps to marks the rule as fitting this net.
        if (count[size_t(i)] > limit)
            result = rule.messages[size_t(i)].value_or(kInvalid);
        else if (count[size_t(i)] > 0 && IsOutputContactType(unsigned(i)))
            driverSeen = true;
    }
    // With no permitted driver in the net the rule is about another kind of net, so its specific
    // message gives way to the generic one.
    if (!driverSeen && !result.empty())
        result = kInvalid;
    // A specific message outranks the total limit; an empty or generic result does not.
    if ((result.empty() || result == kInvalid) && rule.totalLimit != -1 && n > rule.totalLimit)
        result = rule.totalMessage.value_or(kInvalid);
    return result;
}

// One accepting rule is enough. Otherwise the last specific message wins, and the generic text
// remains when no rule had a better one.
std::string WireConnectivity::CheckRules(const std::vector<int>& types) const
{
    std::string result;
    for (const Rule& r : *m_Current) {
        const std::string b = CheckRule(types, r);
        if (b.empty())
            return std::string();
        if (b != kInvalid || result.empty())
            result = b;
    }
    return result;
}

// A contact is outside when its type says so or its CAM has no chip. A net must lie wholly inside
// one chip or wholly outside; outside, the contacts must also have outside types. The test passes
// at once when the first contact is null or has no CAM, and later contacts of that sort are
// skipped.
std::string WireConnectivity::CheckChipBoundaries(const std::vector<Contact*>& contacts) const
{
    if (contacts.empty() || !contacts[0] || !contacts[0]->GetOwnerCAM())
        return std::string();
    Drawable* chip0 = contacts[0]->GetOwnerCAM()->GetOwner();
    bool sameChip = true, allOutside = true, allInside = true, allOutsideTypes = true;
    for (Contact* c : contacts) {
        CAMg* cam = c ? c->GetOwnerCAM() : nullptr;
        if (!cam)
            continue;
        Drawable* owner = cam->GetOwner();
        if (owner != chip0)
            sameChip = false;
        const bool outsideType = IsOutsideChipContactType(unsigned(c->GetContactType()));
        const bool outside = outsideType || owner == nullptr;
        if (outside)
            allInside = false;
        else
            allOutside = false;
        if (!outsideType)
            allOutsideTypes = false;
    }
    if (!allInside && !allOutside)
        return "Cannot wire across chip boundaries.";
    if (allInside)
        return sameChip ? std::string() : std::string("Cannot wire across chip boundaries.");
    return allOutsideTypes ? std::string() : std::string("Cannot connect CAMs outside of chip boundaries.");
}

std::string WireConnectivity::CheckSingleDriver(const std::vector<Contact*>& contacts) const
{
    int drivers = 0;
    for (Contact* q : contacts) {
        if (!q)
            continue;
        // A contact counts as a driver when it is its own driving contact, or when what drives it
        // is a DRAWABLE_SPROBE object.
        Drawable* d = q->FindDrivingContact();
        if (d == q || (d && d->GetObjectType() == DRAWABLE_SPROBE))
            ++drivers;
    }
    return drivers > 1 ? std::string(kMoreThanOneOutput) : std::string();
}

std::string WireConnectivity::CheckConnection(const std::vector<Contact*>& contacts) const
{
    std::string r = CheckChipBoundaries(contacts);
    if (!r.empty())
        return r;
    r = CheckSingleDriver(contacts);
    if (!r.empty())
        return r;
    std::vector<int> types;
    for (Contact* c : contacts)
        if (c)
            types.push_back(c->GetContactType());
    return CheckRules(types);
}
