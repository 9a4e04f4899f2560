// The enumerator a collection's _NewEnum hands out: its element paths and its position.
#include "automation/model/AutomationModule.h"

#include <QDBusObjectPath>

#include <algorithm>

namespace vemo::automation::model {

namespace {

// The state lies in the object, not in this class, so one instance serves all enumerators. The
// position stays between 0 and the number of items.
class AutoEnumerator : public ModelObject
{
public:
    explicit AutoEnumerator(AutomationModule& m) : ModelObject(m, Kind::Enum) {}

    bool Call(Object& o, const QString& p, const QString& name, const QVariantList& args, QVariantList& out,
              Failure& f) override
    {
        if (name == QLatin1String("Next") && args.size() == 1) {
            // The second result is 0 when the full number was delivered and 1 when the items ran
            // out. With 5 items at position 3, Next(4) returns two paths and 1.
            const size_t want = args[0].toUInt();
            QList<QDBusObjectPath> got;
            while (size_t(got.size()) < want && o.position < o.items.size())
                got.push_back(module.Hand(o.items[o.position++]));
            out << QVariant::fromValue(got) << int(size_t(got.size()) == want ? 0 : 1);
            return true;
        }
        if (name == QLatin1String("Skip") && args.size() == 1) {
            const size_t want = args[0].toUInt();
            // Comparing with what is left, rather than adding first, keeps a huge count from
            // overflowing the position. Skipping too far stops at the end and gives 1.
            const size_t left = o.items.size() - o.position;
            o.position += std::min(want, left);
            out << int(want <= left ? 0 : 1);
            return true;
        }
        if (name == QLatin1String("Reset") && args.isEmpty()) {
            o.position = 0;
            return true;
        }
        if (name == QLatin1String("Clone") && args.isEmpty()) {
            const Object copy = o; // the new entry may move this one
            // The clone starts at the current position and then moves on its own.
            out << QVariant::fromValue(module.Hand(module.NewEnum(copy.items, copy.position)));
            return true;
        }
        return ModelObject::Call(o, p, name, args, out, f);
    }
};

} // namespace

void AddEnumeratorKind(AutomationModule& m, std::map<Kind, std::unique_ptr<ModelObject>>& kinds)
{
    kinds[Kind::Enum] = std::make_unique<AutoEnumerator>(m);
}

} // namespace vemo::automation::model
