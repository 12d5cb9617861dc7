// Limits the standing-target locate shares between its box readings.
#ifndef QZFPTZ_EXT_LOCATE_LIMITS_H
#define QZFPTZ_EXT_LOCATE_LIMITS_H

namespace fptz_ext {

// Below this a ray runs along the horizon (cosine to the ground's normal):
// it meets the ground too far off to place a point there.
constexpr double kHorizon = 1e-9;
// A detector draws its box a few pixels outside the target: so many
// pixels of each side are taken for margin.
constexpr double kBoxMarginPx = 3;

}  // namespace fptz_ext

#endif
