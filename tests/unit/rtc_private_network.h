#pragma once
// Network tests of the real-time layer run in a network namespace of their
// own that has only `lo`, so nothing they send can leave the machine.
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace rtc_test {

// Puts the process in a network namespace of its own with only `lo` up;
// false when that is not allowed.
inline bool enterPrivateNetwork() {
    static bool entered = false;
    if (entered) return true;
    if (unshare(CLONE_NEWNET) != 0) return false;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &ifr) == 0 && ((ifr.ifr_flags |= IFF_UP), true) &&
              ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    if (fd >= 0) close(fd);
    entered = up;
    return up;
}

}  // namespace rtc_test
