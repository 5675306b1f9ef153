/*
 * Runs a worker thread between two loopback sockets, so that traffic through them suffers a chosen
 * loss and delay. The constructor opens both sockets before it starts the thread, and from then on
 * other threads steer it only through two atomic flags. Each datagram is read, perhaps dropped,
 * queued under the time it falls due and sent on from the opposite socket. Reordering comes about
 * when a later datagram draws a shorter delay.
 */
#include "tests/net/lossy_relay.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "halvkit/core/random.h"

namespace tavro::net::fixture {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Port 0 lets the kernel pick a free port, so the number has to be read back with getsockname. On
// failure the result is -1 and `port` stays as it was.
int bound_socket(std::uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

struct Waiting {
    bool to_host = false;
    std::vector<std::uint8_t> bytes;
};

}  // namespace

LossyRelay::LossyRelay(std::uint16_t host_port, RelaySettings settings)
    : host_port_(host_port), settings_(settings) {
    std::uint16_t back_port = 0;
    front_ = bound_socket(port_);
    back_ = bound_socket(back_port);
    // One of the two may still have opened; the destructor closes it.
    if (front_ < 0 || back_ < 0) {
        port_ = 0;
        return;
    }
    thread_ = std::thread([this] { run(); });
}

LossyRelay::~LossyRelay() {
    // The thread uses both descriptors until it ends, so it is joined before they are closed.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (front_ >= 0) close(front_);
    if (back_ >= 0) close(back_);
}

void LossyRelay::run() {
    halvkit::core::Random random;
    random.seed(settings_.seed, 0x7E1A);
    std::multimap<Clock::time_point, Waiting> waiting;  // equal times keep their order
    sockaddr_in client{};
    bool client_known = false;
    const sockaddr_in host = loopback(host_port_);
    // Larger than any UDP payload, so no datagram is cut short.
    std::vector<std::uint8_t> buffer(65536);
    while (!stop_) {
        pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
        // The limit of 1 ms lets the loop notice `stop_` and send what has fallen due even when
        // nothing comes in.
        poll(fds, 2, 1);
        for (int i = 0; i < 2; ++i) {
            if ((fds[i].revents & POLLIN) == 0) continue;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = recvfrom(fds[i].fd, buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 0) continue;
            // The client's address is learnt before the loss draw, so even a dropped datagram
            // teaches it.
            if (i == 0) {
                client = from;
                client_known = true;
            }
            if (cut_ || random.below(100) < settings_.loss_percent) continue;
            // The + 1 makes the longest delay possible: a setting of 10 draws from 0 to 10 ms.
            const auto delay = std::chrono::milliseconds(random.below(settings_.most_delay_ms + 1));
            waiting.emplace(Clock::now() + delay,
                            Waiting{i == 0, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + got)});
        }
        const auto now = Clock::now();
        while (!waiting.empty() && waiting.begin()->first <= now) {
            const Waiting& next = waiting.begin()->second;
            // After a cut, datagrams still queued are erased unsent as they fall due.
            if (!cut_ && next.to_host) {
                sendto(back_, next.bytes.data(), next.bytes.size(), 0,
                       reinterpret_cast<const sockaddr*>(&host), sizeof host);
            } else if (!cut_ && client_known) {
                sendto(front_, next.bytes.data(), next.bytes.size(), 0,
                       reinterpret_cast<const sockaddr*>(&client), sizeof client);
            }
            waiting.erase(waiting.begin());
        }
    }
}

}  // namespace tavro::net::fixture
