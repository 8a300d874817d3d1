#include "net/host_lookup.h"

#include <netdb.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace kvb {
namespace {

// getaddrinfo's status (0 on success) and its addresses, or its text in `found.error`.
int Resolve(const std::string& host, std::uint16_t port, int flags, HostAddresses& found) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | flags;
    addrinfo* list = nullptr;
    const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (status != 0) {
        found.error = gai_strerror(status);
        return status;
    }
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        SocketAddress address;
        address.length = a->ai_addrlen;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        found.addresses.push_back(address);
    }
    freeaddrinfo(list);
    return 0;
}

// What a lookup thread and its caller share; the last of the two to let go frees it, so a caller
// that gave up leaves nothing behind for the thread to write into.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<HostAddresses> answer;
};

// The answer, or none when it did not come by `deadline`.
std::optional<HostAddresses> AwaitAnswer(PendingLookup& pending, const Deadline& deadline) {
    std::unique_lock lock(pending.mutex);
    while (!pending.answer) {
        if (!deadline.Limited()) {
            pending.answered.wait(lock);
        } else if (deadline.Expired()) {
            return std::nullopt;
        } else {
            pending.answered.wait_for(lock, std::chrono::milliseconds(deadline.PollMilliseconds()));
        }
    }
    return std::move(pending.answer);
}

}  // namespace

HostAddresses SystemResolve(const std::string& host, std::uint16_t port) {
    HostAddresses found;
    Resolve(host, port, 0, found);
    return found;
}

HostAddresses LookUpHost(const std::string& host, std::uint16_t port, const Deadline& deadline,
                         const HostResolver& resolve) {
    HostAddresses numeric;
    if (Resolve(host, port, AI_NUMERICHOST, numeric) != EAI_NONAME) return numeric;
    auto pending = std::make_shared<PendingLookup>();
    try {
        std::thread([pending, resolve, host, port] {
            HostAddresses answer = resolve(host, port);
            const std::lock_guard lock(pending->mutex);
            pending->answer = std::move(answer);
            pending->answered.notify_one();
        }).detach();
    } catch (const std::system_error& e) {
        return {{}, e.what()};
    }
    std::optional<HostAddresses> answer = AwaitAnswer(*pending, deadline);
    if (!answer) return {{}, "Name lookup timed out"};
    return std::move(*answer);
}

}  // namespace kvb
