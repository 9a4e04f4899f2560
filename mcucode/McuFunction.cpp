#include "mcucode/McuFunction.h"

McuFunction::McuFunction(const McuMethod& method, const std::string& description, const std::string& body,
                         const std::string& camKey)
    : myMethod(method), myDescription(description), myBody(body), myCamKey(camKey),
      myUniqueName(method.GetName())
{
}
