#pragma once
// The rates a terminal runs at, read through the kernel's termios2 interface; on the master side of a
// pseudo-terminal pair they are the slave's. Its header cannot sit beside <termios.h>, so the reading
// lives in a source file of its own.

namespace vemo::test {

struct LineRates
{
    unsigned long input = 0, output = 0;
};

// Zeros when the rates cannot be read.
LineRates ReadLineRates(int fd);

} // namespace vemo::test
