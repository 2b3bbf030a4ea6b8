// Non-standard line speeds need the termios2 interface, whose kernel header cannot share a
// translation unit with <termios.h>; this file holds that one call.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace kestrix::detail {

bool SetArbitrarySpeed(int fd, int speed) {
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_cflag &= ~(CBAUD << IBSHIFT);
    tio.c_cflag |= BOTHER << IBSHIFT;
    tio.c_ispeed = static_cast<speed_t>(speed);
    tio.c_ospeed = static_cast<speed_t>(speed);
    return ::ioctl(fd, TCSETS2, &tio) == 0;
}

} // namespace kestrix::detail
