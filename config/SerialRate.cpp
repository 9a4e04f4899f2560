/*
 * Sets and reads a terminal's baud rate as a plain number through the termios2 ioctls, starting
 * from the driver's current state.
 */
#include "config/SerialRate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace vemo::serial {

bool SetOtherRate(int fd, unsigned long rate)
{
    struct termios2 state
    {
    };
    if (::ioctl(fd, TCGETS2, &state) != 0)
        return false;
    // Input and output rate codes are both cleared first; BOTHER then makes the driver use the
    // numeric speeds.
    state.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT));
    state.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    state.c_ospeed = speed_t(rate);
    state.c_ispeed = speed_t(rate);
    return ::ioctl(fd, TCSETS2, &state) == 0;
}

unsigned long OutputRate(int fd)
{
    struct termios2 state
    {
    };
    if (::ioctl(fd, TCGETS2, &state) != 0)
        return 0;
    return state.c_ospeed;
}

} // namespace vemo::serial
