// The generator's random numbers: splitmix64 with integer-only helpers, so
// that a given seed yields the same installations with any standard
// library (std::uniform_*_distribution differs between them).
#ifndef QZFPTZ_MAKE_VECTORS_PRNG_H
#define QZFPTZ_MAKE_VECTORS_PRNG_H

#include <cstddef>
#include <cstdint>

namespace make_vectors {

class Prng {
public:
    explicit Prng(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += UINT64_C(0x9E3779B97F4A7C15));
        z = (z ^ (z >> 30)) * UINT64_C(0xBF58476D1CE4E5B9);
        z = (z ^ (z >> 27)) * UINT64_C(0x94D049BB133111EB);
        return z ^ (z >> 31);
    }

    // lo..hi inclusive (the modulo bias is of no concern here).
    int32_t range(int64_t lo, int64_t hi) {
        const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
        return static_cast<int32_t>(lo + static_cast<int64_t>(next() % span));
    }

    bool percent(int p) { return range(0, 99) < p; }

    // [0, 1) with 53 random bits.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

    // Any int32, with the extremes and small values more likely than chance.
    int32_t any_int32() {
        switch (range(0, 7)) {
            case 0:
                return INT32_MIN;
            case 1:
                return INT32_MAX;
            case 2:
                return range(-10, 10);
            default:
                return static_cast<int32_t>(static_cast<uint32_t>(next()));
        }
    }

    template <typename T, size_t N>
    const T &pick(const T (&items)[N]) {
        return items[range(0, static_cast<int64_t>(N) - 1)];
    }

private:
    uint64_t state_;
};

}  // namespace make_vectors

#endif
