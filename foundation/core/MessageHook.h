#pragma once
// The core has no user interface: texts that the program shows in a message box go through a hook
// that the user interface installs. Without a hook they go to standard error.
#include <functional>
#include <string>

namespace vemo {

enum class MessageKind { Information, Warning, Error };

using MessageHook = std::function<void(MessageKind, const std::string& text, const std::string& caption)>;

// Installs the hook; returns the previous one so tests can restore it.
MessageHook setMessageHook(MessageHook hook);

// Shows a message through the installed hook.
void showMessage(MessageKind kind, const std::string& text, const std::string& caption = "VEMO");

} // namespace vemo
