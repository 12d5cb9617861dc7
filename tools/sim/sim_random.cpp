/*
 * Spreads one 64-bit seed over four state words, steps them with integer operations alone, and
 * builds the floating-point draws on that step.
 */
#include "sim_random.h"

#include <cmath>

namespace fptz_sim {

namespace {

uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

uint64_t splitmix64(uint64_t *state) {
    uint64_t z = (*state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint64_t derive_seed(uint64_t master, uint64_t stream, uint64_t index) {
    uint64_t s = master;
    uint64_t a = splitmix64(&s);
    // The multipliers are odd and each mixing step is reversible, so with master and stream fixed,
    // two different indexes cannot give the same seed.
    s = a ^ (stream * 0xd1b54a32d192ed03ULL);
    uint64_t b = splitmix64(&s);
    s = b ^ (index * 0x8cb92ba72f3d8dd7ULL);
    return splitmix64(&s);
}

Rng::Rng(uint64_t seed) {
    uint64_t s = seed;
    for (uint64_t &word : s_) word = splitmix64(&s);
}

uint64_t Rng::next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

uint64_t Rng::fork_seed() const {
    uint64_t s = s_[0] ^ rotl(s_[1], 13) ^ rotl(s_[2], 29) ^ rotl(s_[3], 47) ^ 0x6c656e73ULL;
    return splitmix64(&s);
}

double Rng::uniform() {
    // The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and 1 is not
    // reached.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double Rng::gaussian() {
    // 1 - uniform() lies in (0, 1], so the logarithm is finite.
    const double u1 = 1.0 - uniform();
    // Drawn in its own statement after u1, which fixes the order of the two draws.
    const double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

}  // namespace fptz_sim
