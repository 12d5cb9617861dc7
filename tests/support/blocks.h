// Calibration blocks the tests share, so each is written once.
#ifndef QZFPTZ_TEST_BLOCKS_H
#define QZFPTZ_TEST_BLOCKS_H

#include "geometry/fptz_fisheye.h"
#include "geometry/fptz_fixed.h"

namespace qzfptz_test {

// The dome's frame is the master's: every ray keeps its angles.
inline constexpr FPTZ_FISHEYE_CALIB kFisheyeIdentity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// A rotation turned and tipped against the master, used as the scene a
// fisheye calibration has to recover.
inline constexpr FPTZ_FISHEYE_CALIB kFisheyeScene = {
    {0.8137976813493738, -0.4698463103929542, 0.3420201433256687, 0.5438381424823258,
     0.8231729201024054, -0.1631759723638307, -0.2048741233227117, 0.3187599380645227,
     0.9254165783983234}};

// A fixed camera with a focal length of 1000 reference pixels, centred in
// the 1280 x 720 frame, looking along pan 0 and 30 degrees down.
inline constexpr FPTZ_FIXED_CALIB kFixedTilted = {10000, 10000, 640, 360, 0, 300};

}  // namespace qzfptz_test

#endif
