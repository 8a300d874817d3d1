// An exchange allocates nothing. Counts the allocations of the calling thread by replacing the
// global allocation functions of this test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>

#include "serial/serial_link.h"
#include "tests/support/pty_pair.h"

namespace {
// Being thread_local, the counter sees only this thread's allocations, not those of the peer
// thread or other threads.
thread_local std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    // A size of 0 asks malloc for 1 byte, because malloc(0) may return null and would then throw
    // bad_alloc wrongly.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// Every delete form frees with std::free to match the malloc in operator new, sized forms
// included.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace kvb {
namespace {

// The watch reports the reply whole once 7 bytes are in, the length of the reply the peer writes.
struct WholeReply : ReadWatch {
    std::size_t ExpectedLength() const override { return 7; }
    Step Look(const std::uint8_t*, std::size_t count) override { return count >= 7 ? Step::Whole : Step::More; }
};

TEST(ExchangeAllocation, WriteAndReadAllocateNothing) {
    test::PtyPair pair;
    SerialLink serial;
    Link& link = serial;
    ASSERT_TRUE(serial.Open(pair.SlavePath(), "19200,n,8,1"));
    ASSERT_TRUE(serial.SetTimeouts({30, 0, 40, 0, 30}));
    const test::Bytes reply{0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33};
    // For each of the three rounds the peer waits up to 2 s for the 8-byte request, then answers.
    std::thread peer([&] {
        for (int round = 0; round < 3; ++round) {
            pair.Read(8, std::chrono::seconds(2));
            pair.Write(reply);
        }
    });

    const std::uint8_t request[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    WholeReply watch;
    // The baseline is taken after the port, peer thread and watch exist, so their setup
    // allocations fall outside the count.
    const std::size_t before = allocations;
    for (int round = 0; round < 3; ++round) {
        // The serial calls, then the same through the interface the engine uses.
        if (round == 0) {
            serial.Write(request, sizeof request);
            serial.Read();
        } else {
            link.Send(request);
            link.Receive(watch);
        }
    }
    // Measured before join and Close, so teardown allocations are not counted.
    const std::size_t during = allocations - before;
    // BytesRead must equal the 7 reply bytes. This shows the last receive really read the reply
    // and did not time out empty.
    const std::uint32_t lastRead = serial.Com().BytesRead;

    peer.join();
    serial.Close();
    EXPECT_EQ(during, 0u);
    EXPECT_EQ(lastRead, reply.size());
}

}  // namespace
}  // namespace kvb
