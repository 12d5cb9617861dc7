// Every export, on valid and on refused input, with the heap functions of
// this program counting every call: the library must make none. Where the
// kernel offers seccomp, the same calls run once more in a child process
// that any system call other than exit kills. And the calibrations run on
// instance memory prefilled two ways (zeros, then 0xA5 bytes) must give the
// same bytes: nothing the library reads before writing it reaches a result.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#define QZFPTZ_TEST_SECCOMP 1
#endif

#include "qzfptz.h"

#if defined(__GLIBC__)
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);
#define QZFPTZ_TEST_INTERPOSE 1
#endif

namespace {

volatile bool g_armed = false;
volatile long g_calls = 0;

void note() {
    if (g_armed) g_calls = g_calls + 1;
}

}  // namespace

#if defined(QZFPTZ_TEST_INTERPOSE)
extern "C" void *malloc(size_t n) {
    note();
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t size) {
    note();
    return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t n) {
    note();
    return __libc_realloc(p, n);
}
extern "C" void free(void *p) {
    if (p != nullptr) note();
    __libc_free(p);
}
#endif

void *operator new(size_t n) {
    note();
    void *p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void *operator new[](size_t n) {
    return operator new(n);
}
void operator delete(void *p) noexcept {
    if (p != nullptr) note();
    std::free(p);
}
void operator delete[](void *p) noexcept {
    operator delete(p);
}
void operator delete(void *p, size_t) noexcept {
    operator delete(p);
}
void operator delete[](void *p, size_t) noexcept {
    operator delete(p);
}

namespace {

const int32_t kZoom[] = {10, 20, 40, 80, 160};

struct Calls {
    unsigned char *memory;
    int32_t results[64];
    unsigned char blocks[2][72];
};

// Pairs in norm units, rewritten by each calibration, so set afresh.
struct PairSet {
    int32_t x[20], y[20], pan[20], tilt[20];
    void fill() {
        for (int i = 0; i < 20; ++i) {
            x[i] = 1500 + 300 * (i % 5) + 7 * i;
            y[i] = 1800 + 900 * (i / 5);
            pan[i] = 150 + 37 * (i % 5) + i;
            tilt[i] = 220 + 60 * (i / 5);
        }
    }
};

void configure(void *memory, int32_t camera_kind) {
    QZFPTZ_CONFIG c;
    std::memset(&c, 0, sizeof c);
    QZFPTZ_get_config(memory, &c);
    c.camera_kind = camera_kind;
    c.custom_optics = 0;
    c.lens_kind = camera_kind == QZFPTZ_CAMERA_FISHEYE ? 0 : 3;
    c.zoom_mode = 1;
    c.fisheye_cx = 4096;
    c.fisheye_cy = 4096;
    c.fisheye_radius = 4000;
    QZFPTZ_set_config(memory, &c);
}

// Every export on valid and refused input; results recorded in order.
void run_all(Calls *k) {
    int r = 0;
    QZFPTZ_INIT_PARAM init{1280, 720, kZoom, 5};
    k->results[r++] = QZFPTZ_cal_mem_size(&init);
    k->results[r++] = QZFPTZ_cal_mem_size(nullptr);
    k->results[r++] = QZFPTZ_init(k->memory, &init);
    k->results[r++] = QZFPTZ_init(nullptr, &init);
    k->results[r++] = QZFPTZ_get_version();
    QZFPTZ_CONFIG bad;
    k->results[r++] = QZFPTZ_get_config(nullptr, &bad);
    k->results[r++] = QZFPTZ_set_config(k->memory, nullptr);
    const int32_t kinds[2] = {QZFPTZ_CAMERA_FISHEYE, 3};
    for (int kind = 0; kind < 2; ++kind) {
        configure(k->memory, kinds[kind]);
        PairSet p;
        p.fill();
        QZFPTZ_CALI_PARAM cp{20, p.x, p.y, p.pan, p.tilt, 1280, 720};
        QZFPTZ_CALI_RESULT cr{};
        k->results[r++] = QZFPTZ_Cali(k->memory, &cp, &cr);
        k->results[r++] = cr.block_size;
        if (cr.block != nullptr && cr.block_size > 0) {
            std::memcpy(k->blocks[kind], cr.block, static_cast<size_t>(cr.block_size));
        }
        cp.count = 101;
        k->results[r++] = QZFPTZ_Cali(k->memory, &cp, &cr);
        k->results[r++] = QZFPTZ_Cali(k->memory, nullptr, &cr);

        QZFPTZ_LOCATE_PARAM lp{};
        lp.block = k->blocks[kind];
        lp.block_size = kind == 0 ? 72 : 24;
        lp.left = 3000;
        lp.top = 3000;
        lp.right = 4200;
        lp.bottom = 4500;
        lp.image_width = 1280;
        lp.image_height = 720;
        QZFPTZ_LOCATE_RESULT lr{};
        k->results[r++] = QZFPTZ_Locate(k->memory, &lp, &lr);
        k->results[r++] = lr.pan;
        k->results[r++] = lr.tilt;
        k->results[r++] = lr.zoom;
        lp.block_size = 7;
        k->results[r++] = QZFPTZ_Locate(k->memory, &lp, &lr);
        k->results[r++] = QZFPTZ_Locate(nullptr, &lp, &lr);
    }
    k->results[r++] = QZFPTZ_exit();
}

int failures = 0;

void expect(bool ok, const char *what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

#if defined(QZFPTZ_TEST_SECCOMP)
// In a child: a filter that lets exit through and kills on anything else.
// A child that ends with status 0 made no other system call.
bool runs_without_system_calls(Calls *k) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        };
        sock_fprog prog{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(3);
        if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &prog) != 0) _exit(3);
        run_all(k);
        syscall(SYS_exit, 0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
        std::printf("seccomp unavailable here; system calls not checked\n");
        return true;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

}  // namespace

int main(int argc, char **argv) {
    // Under valgrind the filter would stop valgrind itself.
    // Under valgrind: no seccomp child (valgrind makes system calls of its
    // own), and no heap counting, since valgrind puts its own heap functions
    // in place of this program's; that run looks for reads of bytes never
    // written.
    const bool under_valgrind = argc > 1 && std::strcmp(argv[1], "--under-valgrind") == 0;
    const bool use_seccomp = !under_valgrind;
    QZFPTZ_INIT_PARAM init{1280, 720, kZoom, 5};
    const size_t size = static_cast<size_t>(QZFPTZ_cal_mem_size(&init));

    // Three instances in memory the library has never seen: one zero-filled,
    // one filled with 0xA5, one left as malloc gave it (undefined to
    // valgrind, which then reports any use of a byte not written first).
    std::vector<Calls> runs(3);
    unsigned char *memory[3];
    for (int i = 0; i < 3; ++i) {
        memory[i] = static_cast<unsigned char *>(std::malloc(size));
        if (i < 2) std::memset(memory[i], i == 0 ? 0x00 : 0xA5, size);
        std::memset(&runs[i], 0, sizeof runs[i]);
        runs[i].memory = memory[i];
    }

    g_calls = 0;
    g_armed = true;
    for (Calls &run : runs) run_all(&run);
    g_armed = false;
#if defined(QZFPTZ_TEST_INTERPOSE)
    if (!under_valgrind) {
        expect(g_calls == 0, "no heap calls from the exports");
        // The counter does count: an allocation here is seen. It goes through a
        // volatile pointer, since an optimiser may drop a malloc whose block is
        // only freed.
        void *(*volatile allocate)(size_t) = std::malloc;
        g_armed = true;
        void *probe = allocate(16);
        g_armed = false;
        expect(g_calls == 1, "the interposed malloc counts");
        std::free(probe);
    }
#else
    (void)under_valgrind;
#endif
    for (int i = 1; i < 3; ++i) {
        expect(std::memcmp(runs[0].results, runs[i].results, sizeof runs[0].results) == 0,
               "the same results whatever the instance memory held");
        expect(std::memcmp(runs[0].blocks, runs[i].blocks, sizeof runs[0].blocks) == 0,
               "the same blocks whatever the instance memory held");
    }
    expect(runs[0].results[7] == QZFPTZ_OK && runs[0].results[8] == 72, "fisheye calibration ran");

#if defined(QZFPTZ_TEST_SECCOMP)
    if (use_seccomp) {
        Calls child{};
        child.memory = memory[0];
        expect(runs_without_system_calls(&child), "no system calls from the exports");
    }
#else
    (void)use_seccomp;
#endif
    for (unsigned char *m : memory) std::free(m);
    std::printf("%s\n", failures == 0 ? "ok" : "failed");
    return failures == 0 ? 0 : 1;
}
