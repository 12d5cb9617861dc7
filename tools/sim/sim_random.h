// The simulator's random numbers: xoshiro256** seeded by splitmix64, with a
// Gaussian of its own, so a seed gives the same installations with every
// compiler and standard library.
#ifndef FPTZ_SIM_RANDOM_H
#define FPTZ_SIM_RANDOM_H

#include <cstdint>

namespace fptz_sim {

// One step of splitmix64: also the way seeds for sub-streams are mixed.
uint64_t splitmix64(uint64_t *state);

// A seed for item `index` of stream `stream` under a master seed.
uint64_t derive_seed(uint64_t master, uint64_t stream, uint64_t index);

class Rng {
public:
    explicit Rng(uint64_t seed);
    uint64_t next();
    // Uniform in [0, 1), 53 random bits.
    double uniform();
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Standard normal by the Box-Muller transform (no cached second value,
    // so the stream position depends only on the number of calls).
    double gaussian();
    // A seed for a stream of its own, made from the state without moving
    // it: what is drawn next is the same whether or not it is taken.
    uint64_t fork_seed() const;

private:
    uint64_t s_[4];
};

}  // namespace fptz_sim

#endif
