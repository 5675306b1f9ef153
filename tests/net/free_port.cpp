/*
 * Has the kernel pick an unused UDP port through a throwaway socket and reads the number back,
 * drawing again when it gets one of the two excluded ports. A failed socket call yields 0.
 */
#include "tests/net/free_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace tavro::net::fixture {

std::uint16_t free_udp_port() {
    for (;;) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                           getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        // Closed before the result is looked at, so the failure path leaves no descriptor open.
        close(fd);
        if (!bound) return 0;
        const std::uint16_t port = ntohs(address.sin_port);
        if (port != 17190 && port != 17191) return port;
    }
}

}  // namespace tavro::net::fixture
