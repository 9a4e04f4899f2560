#pragma once
// The crash handler. The crash dialog, recovery save and report come with the crash-handling work;
// until then nothing is installed and an exception that escapes a handler is shown and passed on,
// as with "nocrashhandler".
namespace vemo {
inline bool installCrashHandler()
{
    return false;
}
} // namespace vemo
