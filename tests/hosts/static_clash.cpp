// A host linked with libqzfptz_ext.a and libqzfptz.a, each holding its own
// copy of the engine, that also happens to define a function with the name
// and signature of one inside them. Archives that left their internals
// global would fail to link ("multiple definition"), or let one definition
// replace another; here each keeps its own.
#include <cstdint>
#include <cstdio>

#include <qzfptz.h>
#include <qzfptz_ext.h>

// The library's own nearest-zoom search has this signature; the host's
// answers something no table holds.
int32_t fptz_nearest_zoom(const int32_t *, int32_t, int32_t) {
    return -777;
}

int main() {
    static const int32_t zooms[] = {10, 50, 200};
    static const int32_t block[6] = {10000, 10000, 640, 360, 0, 300};
    QZFPTZ_INIT_PARAM init{1280, 720, zooms, 3};
    static unsigned char memory[6500000];
    if (QZFPTZ_cal_mem_size(&init) > static_cast<int32_t>(sizeof memory)) return 1;
    if (QZFPTZ_init(memory, &init) <= 0) return 1;
    QZFPTZ_CONFIG cfg;
    QZFPTZ_get_config(memory, &cfg);
    cfg.custom_optics = 0;
    cfg.camera_kind = 3;
    cfg.lens_kind = 0;
    QZFPTZ_set_config(memory, &cfg);
    QZFPTZ_LOCATE_PARAM p{block, 24, 4096, 4096, 4096, 4096, 1280, 720};
    QZFPTZ_LOCATE_RESULT r{};
    if (QZFPTZ_Locate(memory, &p, &r) != QZFPTZ_OK) return 1;
    const int32_t host = fptz_nearest_zoom(zooms, 50, 3);
    // Any call into the extension brings its archive's engine in.
    int32_t model = 0;
    const unsigned char junk[8] = {0};
    if (QZFPTZ_EXT_CheckBlock(junk, 8, &model, nullptr) == QZFPTZ_EXT_OK) return 1;
    std::printf("library zoom %d, host's function %d\n", r.zoom, host);
    // The zoom from the tilt at 29.9 degrees is the table's 50.
    return (r.pan == 3600 && r.tilt == 299 && r.zoom == 50 && host == -777) ? 0 : 1;
}
