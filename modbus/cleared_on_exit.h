#pragma once
// A flag that holds for a scope: cleared when the scope ends, exceptions included.
namespace kvb {

class ClearedOnExit {
public:
    explicit ClearedOnExit(bool& flag) : flag_(flag) {}
    ~ClearedOnExit() { flag_ = false; }
    ClearedOnExit(const ClearedOnExit&) = delete;
    ClearedOnExit& operator=(const ClearedOnExit&) = delete;

private:
    bool& flag_;
};

}  // namespace kvb
