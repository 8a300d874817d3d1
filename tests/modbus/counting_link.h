/*
 * Wraps another link and passes every call on to it unchanged, counting the Send calls so tests
 * can compare how many requests a read used; ResetCount clears the tally between reads.
 */
#pragma once
// A link that passes everything to another and counts the requests that went out through it.
#include "link/link.h"

namespace kvb::test {

class CountingLink final : public Link {
public:
    explicit CountingLink(Link& inner) : inner_(inner) {}

    int Requests() const { return requests_; }
    void ResetCount() { requests_ = 0; }

    bool Opened() const override { return inner_.Opened(); }
    const LinkError& Error() const override { return inner_.Error(); }
    // Each Send counts once, whatever the inner link does with it.
    std::size_t Send(std::span<const std::uint8_t> request) override {
        ++requests_;
        return inner_.Send(request);
    }
    std::span<const std::uint8_t> Receive(ReadWatch& watch) override { return inner_.Receive(watch); }
    void AfterFailedExchange(std::size_t expected) override { inner_.AfterFailedExchange(expected); }
    std::size_t ReceiveCapacity() const override { return inner_.ReceiveCapacity(); }
    LocalEcho Echo() const override { return inner_.Echo(); }
    void SetEcho(LocalEcho echo) override { inner_.SetEcho(echo); }
    bool SetReplyTimeout(std::uint16_t ms) override { return inner_.SetReplyTimeout(ms); }
    void Close() override { inner_.Close(); }
    bool Lost() const override { return inner_.Lost(); }
    bool CheckLost() override { return inner_.CheckLost(); }

private:
    // Held by reference, so the wrapped link must outlive this one.
    Link& inner_;
    int requests_ = 0;
};

}  // namespace kvb::test
