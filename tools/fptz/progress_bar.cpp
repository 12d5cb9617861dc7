/*
 * Draws one line on standard error that rewrites itself with a carriage return. The constructor
 * decides once whether to draw at all, update() redraws when the permille changes, and the
 * destructor ends the line if one was drawn.
 */
#include "progress_bar.h"

#include <cstdio>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#define FPTZ_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define FPTZ_ISATTY(fd) isatty(fd)
#endif

namespace fptz_tool {

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)), shown_(FPTZ_ISATTY(2) != 0) {}

ProgressBar::~ProgressBar() {
    if (shown_ && last_permille_ >= 0) std::fputs("\n", stderr);
}

void ProgressBar::update(long done, long total) {
    if (!shown_ || total <= 0) return;
    const int permille = static_cast<int>(done * 1000 / total);
    // Guards last_permille_ and keeps lines from interleaving; shown_ is fixed at construction, so
    // it is read unlocked.
    std::lock_guard<std::mutex> hold(lock_);
    if (permille == last_permille_) return;
    last_permille_ = permille;
    constexpr int kWidth = 40;
    const int filled = permille * kWidth / 1000;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '.');
    std::fprintf(stderr, "\r%s [%s] %3d%% %ld/%ld", label_.c_str(), bar.c_str(), permille / 10,
                 done, total);
    std::fflush(stderr);
}

}  // namespace fptz_tool
