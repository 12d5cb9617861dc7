/*
 * Counts the pages a request touches by closing the memory, then letting a SIGSEGV handler reopen
 * each page on its first access. The range and the counter are globals, so only one measurement
 * can run at a time.
 */
#include "pages_touched.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace bench {

namespace {

// The fault handler can only reach plain globals.
uintptr_t g_start = 0;
uintptr_t g_end = 0;
uintptr_t g_page = 4096;
volatile size_t g_touched = 0;
struct sigaction g_previous;

void on_fault(int sig, siginfo_t *info, void *context) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    if (at < g_start || at >= g_end) {
        // Not ours: hand it to whoever was there before.
        sigaction(SIGSEGV, &g_previous, nullptr);
        (void)context;
        // SIGSEGV is blocked while its handler runs, so this one is delivered after the return, to
        // the restored handler.
        raise(sig);
        return;
    }
    // Opened for reading and writing at once, so a page read and later written counts once.
    const uintptr_t page = at & ~(g_page - 1);
    mprotect(reinterpret_cast<void *>(page), g_page, PROT_READ | PROT_WRITE);
    g_touched = g_touched + 1;
}

}  // namespace

PageCount pages_touched(void *memory, size_t size, const std::function<void()> &request) {
    g_page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    g_start = reinterpret_cast<uintptr_t>(memory);
    if (g_start % g_page != 0) throw std::runtime_error("pages_touched needs page-aligned memory");
    // Rounded up: 10000 bytes on 4096-byte pages make 3.
    const size_t total = (size + g_page - 1) / g_page;
    g_end = g_start + total * g_page;
    g_touched = 0;

    struct sigaction sa {};
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    // The handler must be in place before the pages close.
    sigaction(SIGSEGV, &sa, &g_previous);
    mprotect(memory, total * g_page, PROT_NONE);
    request();
    mprotect(memory, total * g_page, PROT_READ | PROT_WRITE);
    sigaction(SIGSEGV, &g_previous, nullptr);
    return PageCount{g_touched, total};
}

}  // namespace bench
