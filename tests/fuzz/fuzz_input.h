// The fuzzer's bytes read as a stream of small decisions and values. Reads
// past the end give zeros, so every input, even an empty one, decodes to
// something: short inputs simply take the first choice everywhere. The
// decoders never take two values inside one expression whose evaluation
// order the language leaves open, so every compiler reads the bytes in the
// same order (the replay programs may be built by gcc, the fuzzers are
// built by clang).
#ifndef QZFPTZ_FUZZ_INPUT_H
#define QZFPTZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qzfptz_fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool exhausted() const { return at_ >= size_; }

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    // One of n choices (n >= 1) from a single byte.
    uint32_t pick(uint32_t n) { return byte() % n; }

    // True with a chance of about one in n.
    bool one_in(uint32_t n) { return pick(n) == 0; }

    uint16_t u16() {
        uint16_t v = byte();
        return static_cast<uint16_t>(v | (byte() << 8));
    }

    int16_t i16() { return static_cast<int16_t>(u16()); }

    int32_t i32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }

    double f64() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(byte()) << (8 * i);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // A value that is often on a boundary the library must survive: zero,
    // signs, the int32 limits, the norm range, or raw bits.
    int32_t edgy_i32() {
        static const int32_t kEdges[] = {
            0,     1,      -1,      2,         4,         10,        100,           1800,
            3600,  8192,   -8192,   4096,      INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1,
            65536, -65536, 1 << 30, -(1 << 30)};
        const uint32_t n = sizeof kEdges / sizeof kEdges[0];
        const uint32_t k = pick(n + 2);
        if (k < n) return kEdges[k];
        return i32();
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace qzfptz_fuzz

#endif
