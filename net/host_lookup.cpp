#include "net/host_lookup.h"

#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <resolv.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "serial/wait_interrupt.h"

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

// The system resolver on this thread asks each name server once and waits for it no longer than
// the time left plus a second (its own default: 5 s, twice, whatever the caller's deadline).
void LimitResolverWait(const Deadline& deadline) {
    if (!deadline.Limited() || res_init() != 0) return;
    _res.retrans = (deadline.PollMilliseconds() + 999) / 1000 + 1;
    _res.retry = 1;
}

// What a lookup thread and its caller share; the last of the two to let go frees it, so a caller
// that gave up leaves nothing behind for the thread to write into.
struct PendingLookup {
    PendingLookup() : answered(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~PendingLookup() {
        if (answered >= 0) close(answered);
    }
    PendingLookup(const PendingLookup&) = delete;
    PendingLookup& operator=(const PendingLookup&) = delete;

    void Answer(HostAddresses found) {
        {
            const std::lock_guard lock(mutex);
            answer = std::move(found);
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(answered, &one, sizeof one);
    }

    std::optional<HostAddresses> Taken() {
        const std::lock_guard lock(mutex);
        return std::move(answer);
    }

    // Readable once the answer is in: the caller waits on it beside its wait interrupt.
    const int answered;
    std::mutex mutex;
    std::optional<HostAddresses> answer;
};

// The answer, or none when it did not come by `deadline` or this thread's waits were interrupted.
std::optional<HostAddresses> AwaitAnswer(PendingLookup& pending, const Deadline& deadline) {
    pollfd watch{pending.answered, POLLIN, 0};
    for (;;) {
        bool interrupted = false;
        const int ready = PollInterruptibly(watch, deadline.PollMilliseconds(), interrupted);
        if (ready > 0) return pending.Taken();
        if (interrupted || ready == 0 || errno != EINTR) return std::nullopt;
    }
}

void RunLookup(const std::shared_ptr<PendingLookup>& pending, const HostResolver& resolve, const std::string& host,
               std::uint16_t port, const Deadline& deadline) {
    pthread_setname_np(pthread_self(), kLookupThreadName);
    LimitResolverWait(deadline);
    pending->Answer(resolve(host, port));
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
    if (pending->answered < 0) return {{}, std::strerror(errno)};
    try {
        std::thread([pending, resolve, host, port, deadline] { RunLookup(pending, resolve, host, port, deadline); })
            .detach();
    } catch (const std::system_error& e) {
        return {{}, e.what()};
    }
    std::optional<HostAddresses> answer = AwaitAnswer(*pending, deadline);
    if (!answer) return {{}, "Name lookup timed out"};
    return std::move(*answer);
}

}  // namespace kvb
