/*
 * Asks the kernel for a terminal's speeds through TCGETS2, returning zeros on failure.
 */
#include "LineRate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace vemo::test {

LineRates ReadLineRates(int fd)
{
    struct termios2 t
    {
    };
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return {};
    return {t.c_ispeed, t.c_ospeed};
}

} // namespace vemo::test
