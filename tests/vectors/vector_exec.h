// Plays one case through the eight exports the way a host would: size
// query, allocation, init, configuration, one request.
#ifndef QZFPTZ_VECTOR_EXEC_H
#define QZFPTZ_VECTOR_EXEC_H

#include <cstddef>
#include <string>
#include <vector>

#include "vector_case.h"

namespace qzfptz_vectors {

class Host {
public:
    // Fills `got` with what the library answered. `misalign` places the
    // instance that many bytes past a 16-byte boundary (answers must not
    // depend on it). Returns false with a reason when the library broke
    // its contract in a way no expected value records (a block pointer
    // outside the instance, [in] arrays changed, a failed configuration).
    bool run(const Case &c, size_t misalign, Outcome *got, std::string *problem);

private:
    unsigned char *instance(size_t size, size_t misalign);
    bool run_size(const Case &c, Outcome *got, std::string *problem);
    bool start(const Case &c, size_t misalign, void **memory, int32_t *size, std::string *problem);
    bool run_locate(const Case &c, size_t misalign, Outcome *got, std::string *problem);
    bool run_calibration(const Case &c, size_t misalign, Outcome *got, std::string *problem);

    std::vector<unsigned char> storage_;
};

}  // namespace qzfptz_vectors

#endif
