#pragma once
// Baud rates without a Bnnn constant go through the kernel's termios2 interface. Its header and
// <termios.h> define the same names, so that interface lives in a source file of its own and this
// header includes neither.

namespace vemo::serial {

// Sets input and output of an open terminal to rate baud, other settings as they are; false with errno
// set when the driver refuses it.
bool SetOtherRate(int fd, unsigned long rate);

// The output rate the driver runs the terminal at; 0 with errno set when it cannot be read.
unsigned long OutputRate(int fd);

} // namespace vemo::serial
