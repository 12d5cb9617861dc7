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
    // Sum of the results, so that no call can be left out. The calls are
    // independent of each other, so the processor overlaps as many as it
    // can: a bound locate cannot reach, since most of its calls wait for
    // the results of earlier ones.
    double run() const;
    // The same calls, each started only once the results it depends on in
    // locate are there (the points of one target stay independent of each
    // other, as in locate): the floor for calls made in locate's order.
    double run_chained() const;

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
