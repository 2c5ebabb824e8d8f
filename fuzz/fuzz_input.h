#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

// The fuzzers build with clang's libFuzzer, their replays with any compiler, so
// they share this small reader of the input instead of libFuzzer's own.
namespace compass::fuzz {

// Takes values off the front of a fuzz input; an exhausted input gives zeros.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    bool empty() const { return at_ >= bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - at_; }

    std::uint8_t byte() { return empty() ? 0 : bytes_[at_++]; }

    // A value in [low, high], from as few bytes as the range needs.
    int intIn(int low, int high) {
        const unsigned span = static_cast<unsigned>(high - low);
        unsigned value = 0;
        for (unsigned reach = 0; reach < span && !empty(); reach = (reach << 8) | 0xFF) {
            value = (value << 8) | byte();
        }
        return low + static_cast<int>(value % (span + 1));
    }

    std::vector<std::uint8_t> bytes(std::size_t count) {
        count = std::min(count, remaining());
        std::vector<std::uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                                      bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
        at_ += count;
        return out;
    }

    std::vector<std::uint8_t> rest() { return bytes(remaining()); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// An invariant of the code under test; a broken one aborts, which the fuzzer
// and the replay both report with the input that broke it.
[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
    std::abort();
}

} // namespace compass::fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::compass::fuzz::fail(#condition, __FILE__, __LINE__);                                 \
        }                                                                                          \
    } while (false)
