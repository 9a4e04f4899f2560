#pragma once
// The automation object model on the session bus: the module (names, holds, the lock count and the
// shutdown rule), the objects under /QuorlexDesigner2 and the registration of the activatable name.
#include <string>

class QDBusMessage;

namespace vemo::automation {

inline constexpr const char* kModelRoot = "/QuorlexDesigner2";
inline constexpr const char* kApplicationName = "QuorlexDesigner2.Application";
inline constexpr const char* kRunningObjectName = "QuorlexDesigner2.RunningObject";

// The introspection data compiled into the program.
std::string ModelIntrospectionXml();

// Module start and stop (the application object and its contained objects).
void StartObjectModel();
void StopObjectModel();
// Serves the model on the session bus; automated also owns the activatable name (single use).
bool RegisterModelObjects(bool automated);
// The external lock while the main window shows.
void LockModelApplication(bool shown);
// The service file and the interface data under $XDG_DATA_HOME/dbus-1; false with the reason.
bool RegisterModelServer(bool registerServer, const std::string& programPath, std::string& error);

// The lock count: held objects and the visible window's lock.
int ModelLockCount();
// The entries of the model's object table looked at by its walks since the model started (0 without
// a model): the work of keeping the objects with the design.
unsigned long long ModelObjectsVisited();

// The model's answer to a call made inside the program (no bus, no holds); an error answer
// without a model.
QDBusMessage AnswerModelCall(const QDBusMessage& call);

} // namespace vemo::automation
