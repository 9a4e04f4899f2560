/*
 * Declares the handler for CAM objects, which takes property writes in Put, method calls in Call
 * and property reads in get, working on the Object passed in.
 */
#pragma once
// The CAM object, which the IO-cell object extends.
#include "automation/model/Model.h"

namespace vemo::automation::model {

class AutoCam : public ModelObject
{
public:
    // A derived class passes its own kind.
    explicit AutoCam(AutomationModule& m, Kind k = Kind::Cam) : ModelObject(m, k) {}

    bool Put(Object& o, const QString& name, const QVariant& value, Failure& f) override;
    bool Call(Object& o, const QString& path, const QString& name, const QVariantList& args,
              QVariantList& out, Failure& f) override;

protected:
    bool get(Object& o, const QString& name, QVariant& out, Failure& f) override;
};

} // namespace vemo::automation::model
