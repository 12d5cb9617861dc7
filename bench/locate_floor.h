// The floor under QZFPTZ_Locate: the math-library calls one locate makes
// (square roots, arc tangents, sines and cosines), on the arguments that
// locate hands them, and nothing else. The arguments are worked out once
// by a copy of the geometry; the floor then only replays the calls.
#ifndef QZFPTZ_BENCH_LOCATE_FLOOR_H
#define QZFPTZ_BENCH_LOCATE_FLOOR_H

#include <vector>

#include "scenes.h"

namespace bench {

class LocateFloor {
public:
    LocateFloor(const Setup &setup, const std::vector<unsigned char> &block,
                const QZFPTZ_LOCATE_PARAM &target);
    // Sum of the results, so that no call can be left out.
    double run() const;

private:
    Setup setup_;
    // Per point of the target (centre first, then the corners when the
    // zoom follows the extent): the arguments of that point's calls.
    std::vector<std::vector<double>> points_;
    std::vector<double> lens_;  // square roots of the lens correction
    std::vector<double> tilt_;  // cosines of the zoom-from-tilt rule
};

}  // namespace bench

#endif
