#pragma once
// What the simulator's tests share: small maps written to a temporary directory, an independent
// libmodbus master, and a raw line for the frames libmodbus cannot send.
#include <fcntl.h>
#include <modbus.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "modbus/frame.h"
#include "regmap/map_file.h"
#include "serial/arbitrary_rate.h"
#include "tests/support/test_map.h"
#include "tests/support/temp_dir.h"

namespace kvb::test {

// A map with one group holding `registers`, written as `fileName` in `dir`.
inline std::filesystem::path WriteMap(const TempDir& dir, const std::vector<RegisterFields>& registers,
                                      const std::string& fileName = "test.dat") {
    RegisterMap map;
    RegisterNode& group = AddGroup(map, u"Pomiary");
    for (const RegisterFields& fields : registers) Add(map, &group, fields);
    const std::filesystem::path path = dir / fileName;
    std::ofstream out(path, std::ios::binary);
    SaveRegisterMap(out, map);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path;
}

// A libmodbus RTU master on the simulator's device.
class RtuClient {
public:
    explicit RtuClient(const std::string& device, int slave = 1, std::chrono::milliseconds timeout = std::chrono::seconds(2)) {
        context_ = modbus_new_rtu(device.c_str(), 19200, 'N', 8, 1);
        if (context_ == nullptr) throw std::runtime_error("modbus_new_rtu failed");
        modbus_set_slave(context_, slave);
        const auto ms = timeout.count();
        modbus_set_response_timeout(context_, static_cast<uint32_t>(ms / 1000), static_cast<uint32_t>(ms % 1000) * 1000);
        if (modbus_connect(context_) != 0) {
            modbus_free(context_);
            throw std::runtime_error("modbus_connect failed on " + device);
        }
    }
    ~RtuClient() {
        modbus_close(context_);
        modbus_free(context_);
    }
    RtuClient(const RtuClient&) = delete;
    RtuClient& operator=(const RtuClient&) = delete;

    modbus_t* Context() const { return context_; }

    // The registers, or an empty vector with errno telling why.
    std::vector<std::uint16_t> Read(int address, int count) const {
        std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
        if (modbus_read_registers(context_, address, count, values.data()) != count) return {};
        return values;
    }

private:
    modbus_t* context_ = nullptr;
};

inline std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> bytes) {
    const std::uint16_t crc = CrcModbus(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
    bytes.push_back(static_cast<std::uint8_t>(crc));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return bytes;
}

// The rate `--baud` gives in a simulator's options; 0 without one.
inline std::uint32_t BaudOption(const std::vector<std::string>& options) {
    const auto found = std::find(options.begin(), options.end(), "--baud");
    return found != options.end() && found + 1 != options.end() ? static_cast<std::uint32_t>(std::stoul(*(found + 1))) : 0;
}

// The device opened as a plain terminal: bytes out, bytes in.
class RawLine {
public:
    // At `baud` (a simulator with a rate answers only a port set to it); 0 keeps the port's rate.
    explicit RawLine(const std::string& device, std::uint32_t baud = 0) {
        fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("cannot open " + device);
        termios raw{};
        tcgetattr(fd_, &raw);
        cfmakeraw(&raw);
        tcsetattr(fd_, TCSANOW, &raw);
        if (baud != 0 && !SetArbitraryRate(fd_, baud)) throw std::runtime_error("cannot set the rate of " + device);
    }
    ~RawLine() { close(fd_); }
    RawLine(const RawLine&) = delete;
    RawLine& operator=(const RawLine&) = delete;

    void Send(const std::vector<std::uint8_t>& bytes) const {
        if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("short write");
    }

    // What arrives within `wait`, ending early 100 ms after the last byte.
    std::vector<std::uint8_t> Receive(std::chrono::milliseconds wait = std::chrono::milliseconds(1000)) const {
        std::vector<std::uint8_t> bytes;
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return bytes;
            pollfd watch{fd_, POLLIN, 0};
            if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
            std::uint8_t chunk[256];
            const ssize_t got = read(fd_, chunk, sizeof chunk);
            if (got <= 0) continue;
            bytes.insert(bytes.end(), chunk, chunk + got);
            deadline = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
        }
    }

    // Returns once `count` bytes are in, or with what came within `wait`.
    std::vector<std::uint8_t> ReceiveCount(std::size_t count, std::chrono::milliseconds wait = std::chrono::milliseconds(2000)) const {
        std::vector<std::uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (bytes.size() < count) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd watch{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) <= 0) break;
            std::uint8_t chunk[256];
            const ssize_t got = read(fd_, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (got > 0) bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }

    std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& request,
                                       std::chrono::milliseconds wait = std::chrono::milliseconds(1000)) const {
        Send(request);
        return Receive(wait);
    }

private:
    int fd_ = -1;
};

}  // namespace kvb::test
