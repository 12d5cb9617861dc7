// A progress bar on standard error, drawn only when it is a terminal.
#ifndef FPTZ_TOOL_PROGRESS_BAR_H
#define FPTZ_TOOL_PROGRESS_BAR_H

#include <mutex>
#include <string>

namespace fptz_tool {

class ProgressBar {
public:
    explicit ProgressBar(std::string label);
    ~ProgressBar();
    bool shown() const { return shown_; }
    // Safe to call from several threads.
    void update(long done, long total);

private:
    std::string label_;
    bool shown_ = false;
    std::mutex lock_;
    int last_permille_ = -1;
};

}  // namespace fptz_tool

#endif
