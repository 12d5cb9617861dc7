// The three sets of cases and what each covers. Every plan draws from its
// own seeded stream, so a change to one leaves the others as they were.
#ifndef QZFPTZ_MAKE_VECTORS_PLANS_H
#define QZFPTZ_MAKE_VECTORS_PLANS_H

#include <vector>

#include "scene.h"

namespace make_vectors {

// Size queries for zoom counts from 1 to the largest an int32 size allows,
// and the refused ones (0, negative, too large).
void plan_memory_sizes(Host &host, std::vector<Case> &out);

// Locates with true blocks for both camera kinds, odd blocks, and the
// refused requests with their accepted neighbours.
void plan_locates(Host &host, std::vector<Case> &out);

// Calibrations (fits that pass and fits that are rejected, both camera
// kinds, seam-straddling pans, refused requests) into `calibrations`, and
// locates with the fitted blocks into `locates`.
void plan_calibrations(Host &host, std::vector<Case> &calibrations, std::vector<Case> &locates);

}  // namespace make_vectors

#endif
