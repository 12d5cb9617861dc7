#pragma once

#include <cstdint>

namespace fptz_ext {

// The searches that refit once per pair and step (a wrong pair looked for
// afresh, the pair that hides a lens, off-ground pairs freed one at a
// time) run on at most this many pairs. They exist for small sets, where
// one pair drags every fit; among more pairs one pair drags the fit too
// little to hide, and the searches' cost (a refit per pair per step) would
// grow to seconds.
constexpr int32_t kMostSearchedPairs = 24;

}  // namespace fptz_ext
