#include "app/DesignCeiling.h"

#include "foundation/SheetHost.h"
#include "foundation/core/StrFormat.h"
#include "foundation/id_table.h"

#include <optional>

namespace vemo {

namespace {

std::optional<DesignTextCount>& measured()
{
    static std::optional<DesignTextCount> count;
    return count;
}

// Whether a part is at least 90 % of the whole.
bool near(size_t part, size_t whole)
{
    return part >= whole / 10 * 9;
}

} // namespace

bool objectsPastLimit()
{
    return id_table::Global()->HoldsIdsPastLimit();
}

void noteDesignText(const DesignTextCount& count)
{
    measured() = count;
}

void forgetDesignText()
{
    measured().reset();
}

std::string designTextRefusal(const std::vector<std::string>& added, const std::string& outcome)
{
    if (!measured())
        return std::string();
    DesignTextCount more;
    for (const std::string& l : added)
        more.Add(l);
    DesignTextCount sum = *measured();
    sum.bytes += more.bytes;
    sum.lines += more.Lines();
    sum.longest = std::max(sum.longest, std::max(more.longest, more.run));
    return sum.Over(DesignTextLimits(), outcome);
}

std::string designNearCeilingText()
{
    const id_table& ids = *id_table::Global();
    const size_t objects = size_t(ids.GetLiveObjectCount());
    const size_t most = size_t(ids.GetIdLimit() - id_table::kFirstId + 1);
    if (near(objects, most))
        return strFormat("The design holds %zu of the %zu objects a design may hold.", objects, most);
    if (const std::optional<DesignTextCount>& text = measured()) {
        if (near(text->bytes, kMaxInflatedDesignBytes))
            return strFormat("The design's text is %zu MB of the %zu MB a design file may hold.", text->bytes >> 20,
                             kMaxInflatedDesignBytes >> 20);
        if (near(text->Lines(), kMaxDesignLines))
            return strFormat("The design's text is %zu lines of the %zu lines a design file may hold.",
                             text->Lines(), kMaxDesignLines);
    }
    return std::string();
}

void tellDesignNearCeiling()
{
    if (const std::string text = designNearCeilingText(); !text.empty())
        sheetHost().SetStatusBarText(text);
}

} // namespace vemo
