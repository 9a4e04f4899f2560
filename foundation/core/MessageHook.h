#pragma once
// The core has no user interface: texts that the program shows in a message box go through a hook
// that the user interface installs. Without a hook they go to standard error.
#include <functional>
#include <string>

namespace vemo {

enum class MessageKind { Information, Warning, Error };

// The design program's title: its main window's caption, and the caption of every box whose text
// names no other. It is also the product name of the program's version resource.
inline constexpr const char* kDesignProgramTitle = "QuorlexDesigner2";

// The title of the running program (the design program's unless the program names itself at start).
const std::string& programTitle();
void setProgramTitle(const std::string& title);

using MessageHook = std::function<void(MessageKind, const std::string& text, const std::string& caption)>;

// Installs the hook; returns the previous one so tests can restore it.
MessageHook setMessageHook(MessageHook hook);

// Shows a message through the installed hook, captioned with the program's title unless a caption
// is given.
void showMessage(MessageKind kind, const std::string& text, const std::string& caption = programTitle());

} // namespace vemo
