/*
 * Estimates how large the design's text is without serialising it at each insert, and compares
 * text and object count with the limits of a design file. A measured size is stored with the
 * running total at that moment; what was let in later is added on top. Accepted inserts raise the
 * total, refused ones leave it alone.
 */
#include "app/DesignCeiling.h"

#include "foundation/SheetHost.h"
#include "foundation/core/StrFormat.h"
#include "foundation/id_table.h"

#include <algorithm>

namespace vemo {

namespace {

// The text measured, the mark it was measured at, and what was let in since the program started.
struct TextWatch
{
    DesignTextCount measured;
    DesignTextMark at, letIn;
};

TextWatch& watch()
{
    static TextWatch w;
    return w;
}

// The design's text now, as far as it is known: the measure and what came in since.
DesignTextCount estimated()
{
    // With 1000 bytes measured at mark 300 and 450 let in by now, the estimate is 1150 bytes.
    const TextWatch& w = watch();
    DesignTextCount now = w.measured;
    now.bytes += w.letIn.bytes - w.at.bytes;
    now.lines += w.letIn.lines - w.at.lines;
    return now;
}

// Whether a part is at least 90 % of the whole.
bool near(size_t part, size_t whole)
{
    // Dividing first cannot overflow, but rounds down: for a whole of 1005 the threshold is 900.
    return part >= whole / 10 * 9;
}

} // namespace

bool objectsPastLimit()
{
    return id_table::Global()->HoldsIdsPastLimit();
}

DesignTextMark designTextMark()
{
    return watch().letIn;
}

// The mark must be the one taken when the measuring began, not the present one, or text let in
// meanwhile would drop out of the estimate.
void noteDesignText(const DesignTextCount& count, const DesignTextMark& at)
{
    watch().measured = count;
    watch().at = at;
}

void noteEmptyDesignText()
{
    noteDesignText(DesignTextCount(), designTextMark());
}

std::string designTextRefusal(const std::vector<std::string>& added, const std::string& outcome)
{
    DesignTextCount more;
    for (const std::string& l : added)
        more.Add(l);
    DesignTextCount sum = estimated();
    sum.bytes += more.bytes;
    sum.lines += more.Lines();
    // The last added line may lack its newline, so its open run counts as a line length too.
    sum.longest = std::max(sum.longest, std::max(more.longest, more.run));
    std::string refusal = sum.Over(DesignTextLimits(), outcome);
    if (refusal.empty()) {
        watch().letIn.bytes += more.bytes;
        watch().letIn.lines += more.Lines();
    }
    return refusal;
}

std::string designNearCeilingText()
{
    const id_table& ids = *id_table::Global();
    const size_t objects = size_t(ids.GetLiveObjectCount());
    // Ids run from kFirstId to the limit inclusive, hence the + 1.
    const size_t most = size_t(ids.GetIdLimit() - id_table::kFirstId + 1);
    if (near(objects, most))
        return strFormat("The design holds %zu of the %zu objects a design may hold.", objects, most);
    const DesignTextCount text = estimated();
    if (near(text.bytes, kMaxInflatedDesignBytes))
        return strFormat("The design's text is %zu MB of the %zu MB a design file may hold.", text.bytes >> 20,
                         kMaxInflatedDesignBytes >> 20);
    if (near(text.Lines(), kMaxDesignLines))
        return strFormat("The design's text is %zu lines of the %zu lines a design file may hold.", text.Lines(),
                         kMaxDesignLines);
    return std::string();
}

void tellDesignNearCeiling()
{
    if (const std::string text = designNearCeilingText(); !text.empty())
        sheetHost().SetStatusBarText(text);
}

} // namespace vemo
