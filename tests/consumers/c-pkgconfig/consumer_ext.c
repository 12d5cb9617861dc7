/* Builds against an installed qzfptz_ext (and the core it brings) through
 * pkg-config alone: pairs read off a known fixed camera by the core, a fit
 * by the extension, and the extension aiming where the core does. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <qzfptz.h>
#include <qzfptz_ext.h>

/* One instance, in memory the caller allocates, serves both libraries: core locates fill the pair
   arrays, the extension fits a block to them, and both then aim at one point for comparison. The
   configuration is set before the first locate so that readings, fit and final aims share it. The
   exit status is 0 when the two aims agree, 1 otherwise or when a checked call fails. */
int main(void) {
    static const int32_t zooms[] = {10, 50, 200};
    static const int32_t camera[6] = {10000, 10000, 640, 360, 0, 300};
    QZFPTZ_INIT_PARAM init = {1280, 720, zooms, 3};
    QZFPTZ_CONFIG cfg;
    int32_t x[9], y[9], pan[9], tilt[9];
    QZFPTZ_EXT_CALI_PARAM cali;
    QZFPTZ_EXT_BLOCK block;
    QZFPTZ_EXT_REPORT *report = malloc(sizeof *report);
    QZFPTZ_EXT_LOCATE_PARAM aim;
    QZFPTZ_LOCATE_RESULT r;
    int i;
    void *mem = malloc((size_t)QZFPTZ_cal_mem_size(&init));
    /* The || chain tests both allocations before init may touch the memory. */
    if (mem == NULL || report == NULL || QZFPTZ_init(mem, &init) <= 0) return 1;
    /* Reading the record first keeps init's values in the fields not replaced below. */
    QZFPTZ_get_config(mem, &cfg);
    cfg.custom_optics = 0;
    cfg.camera_kind = 3;
    cfg.lens_kind = 0;
    QZFPTZ_set_config(mem, &cfg);
    for (i = 0; i < 9; ++i) {
        QZFPTZ_LOCATE_PARAM p = {camera, 24, 0, 0, 0, 0, 1280, 720};
        /* Equal edges shrink the rectangle to a point on a 3 x 3 grid: i = 5 gives left 6700, top
           4100. */
        p.left = p.right = (int16_t)(1500 + 2600 * (i % 3));
        p.top = p.bottom = (int16_t)(1500 + 2600 * (i / 3));
        if (QZFPTZ_Locate(mem, &p, &r) != QZFPTZ_OK) return 1;
        x[i] = p.left;
        y[i] = p.top;
        pan[i] = r.pan;
        tilt[i] = r.tilt;
    }
    memset(&cali, 0, sizeof cali);
    cali.size = (int32_t)sizeof cali;
    cali.count = 9;
    cali.master_x = x;
    cali.master_y = y;
    cali.dome_pan = pan;
    cali.dome_tilt = tilt;
    cali.image_width = 1280;
    cali.image_height = 720;
    cali.model = QZFPTZ_EXT_MODEL_ROTATION;
    cali.flags = QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS;
    cali.mount_height_m = 0.0;
    report->size = (int32_t)sizeof *report;
    if (QZFPTZ_EXT_Calibrate(mem, &cali, &block, report) != QZFPTZ_EXT_OK) return 1;
    memset(&aim, 0, sizeof aim);
    aim.size = (int32_t)sizeof aim;
    aim.block = block.bytes;
    aim.block_size = block.size;
    /* This point lies between grid points, so the fit is tried away from its own pairs. */
    aim.left = aim.right = 2000;
    aim.top = aim.bottom = 3000;
    aim.image_width = 1280;
    aim.image_height = 720;
    aim.target_height_m = 0.0;
    if (QZFPTZ_EXT_Locate(mem, &aim, &r) != QZFPTZ_EXT_OK) return 1;
    printf("c ext consumer: %d-byte block, pan %d tilt %d\n", (int)block.size, (int)r.pan,
           (int)r.tilt);
    {
        QZFPTZ_LOCATE_PARAM p = {camera, 24, 2000, 3000, 2000, 3000, 1280, 720};
        QZFPTZ_LOCATE_RESULT core;
        if (QZFPTZ_Locate(mem, &p, &core) != QZFPTZ_OK) return 1;
        /* Both results are held by value, so the instance can go before they are compared. */
        free(mem);
        free(report);
        /* The rotation fit of a pinhole's own readings aims within a degree. */
        return (abs(r.pan - core.pan) <= 10 && abs(r.tilt - core.tilt) <= 10) ? 0 : 1;
    }
}
