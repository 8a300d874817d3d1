#pragma once
// A name server that takes every query and never answers, and the ways a test points the system
// resolver at it: a resolv.conf naming it alone, which a child may be given in a mount namespace
// of its own, or which the test's own threads get in one.
#include <filesystem>
#include <string>

namespace kvb::test {

class SilentNameServer {
public:
    // Listens at port 53 of a loopback address no other silent server holds, when it may
    // (Listening()): tests running side by side each get their own.
    SilentNameServer();
    ~SilentNameServer();
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    bool Listening() const { return descriptor_ >= 0; }

    // Writes a resolv.conf that names this server alone and lets a lookup wait 30 s for it.
    void WriteResolvConf(const std::filesystem::path& conf) const;

private:
    int descriptor_ = -1;
    std::string address_;
};

// The calling thread, and every thread it starts from now on, move to a mount namespace of their
// own whose /etc/resolv.conf is `conf`; for the rest of the process (ctest runs each test in a
// process of its own). False when the rights for it are lacking.
bool ResolveThrough(const std::filesystem::path& conf);

}  // namespace kvb::test
