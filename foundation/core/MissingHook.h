#pragma once
// A call that only an installed hook answers reached its stand-in: the library that installs the hook
// is not linked into the program, and the call would do nothing without a word. Where missing hooks are
// fatal (builds with assertions, and the test programs, which turn it on), missingHook ends the program
// with a message that names the hook; elsewhere it returns and the stand-in's answer stands.
namespace vemo {

void missingHook(const char* hook);
// A call that was given nothing to work on (a drawing call with nowhere to draw): ended or passed over
// as a missing hook is, with a message that names the call and what it lacked.
void missingTarget(const char* call, const char* lacking);
void setMissingHooksFatal(bool fatal);
bool missingHooksFatal();

} // namespace vemo
