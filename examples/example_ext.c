/* A host that calibrates with the extension library: the same instance and
 * pairs as for QZFPTZ_Cali, a 224-byte block of the extension's own, and a
 * report that says which model was chosen and how well each pair fits. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qzfptz.h"
#include "qzfptz_ext.h"

static const int32_t zooms[] = {10, 20, 30, 40, 50, 60, 80, 100, 120, 150, 200};

/* A ceiling fisheye in a 2048 x 2048 picture and the dome's readings on
 * twelve floor points (master x, y in norm units; pan, tilt in decidegrees). */
static const int32_t xs[] = {4782, 1413, 4856, 3297, 3843, 7153,
                             3501, 2325, 6006, 4969, 4943, 3528};
static const int32_t ys[] = {3362, 4620, 1040, 4636, 5844, 3485,
                             3242, 4549, 6478, 4634, 2457, 6890};
static const int32_t pans[] = {221, 1565, 436, 1724, 2258, 3393, 917, 1580, 2761, 2993, 329, 2242};
static const int32_t tilts[] = {659, 240, 130, 678, 515, 178, 622, 459, 213, 696, 452, 252};

int main(void) {
    QZFPTZ_INIT_PARAM init = {2048, 2048, zooms, (int32_t)(sizeof zooms / sizeof zooms[0])};
    void *mem = malloc((size_t)QZFPTZ_cal_mem_size(&init));
    QZFPTZ_CONFIG cfg;
    QZFPTZ_EXT_CALI_PARAM cali;
    static QZFPTZ_EXT_BLOCK block;   /* what the host stores: block.size bytes */
    static QZFPTZ_EXT_REPORT report; /* about 2.5 kB: kept off the stack */
    QZFPTZ_EXT_LOCATE_PARAM target;
    QZFPTZ_LOCATE_RESULT aim;
    int32_t rc, i;

    if (mem == NULL || QZFPTZ_init(mem, &init) < 0) return 1;
    QZFPTZ_get_config(mem, &cfg);
    cfg.camera_kind = QZFPTZ_CAMERA_FISHEYE;
    cfg.custom_optics = 0;
    cfg.image_width = 2048;
    cfg.image_height = 2048;
    cfg.fisheye_cx = 4096; /* lens circle, norm units */
    cfg.fisheye_cy = 4096;
    cfg.fisheye_radius = 3900;
    cfg.zoom_mode = 1;
    QZFPTZ_set_config(mem, &cfg);

    /* Each record says how large it is: set the rest to 0, then the size. */
    memset(&cali, 0, sizeof cali);
    cali.size = (int32_t)sizeof cali;
    cali.count = (int32_t)(sizeof xs / sizeof xs[0]);
    cali.master_x = xs;
    cali.master_y = ys;
    cali.dome_pan = pans;
    cali.dome_tilt = tilts;
    cali.image_width = 2048;
    cali.image_height = 2048;
    cali.model = QZFPTZ_EXT_MODEL_AUTO;
    cali.flags = 0;
    cali.mount_height_m = 0; /* give it to learn the dome's offset in metres */
    report.size = (int32_t)sizeof report;
    rc = QZFPTZ_EXT_Calibrate(mem, &cali, &block, &report);
    if (rc != QZFPTZ_EXT_OK) {
        printf("calibration refused: %d\n", (int)rc);
        return 1;
    }
    printf("model %d, %d of %d pairs used, left out: %d\n", (int)report.model,
           (int)report.used_count, (int)report.count, (int)report.left_out);
    for (i = 0; i < report.count; ++i) {
        printf("  pair %2d: residual %.2f deg, leave-one-out %.2f deg\n", (int)i + 1,
               report.residual_deg[i], report.loo_deg[i]);
    }

    if (report.lens_kind != QZFPTZ_EXT_LENS_NONE) {
        printf("the pairs show a lens the configuration does not model; the block carries it\n");
    }

    memset(&target, 0, sizeof target);
    target.size = (int32_t)sizeof target;
    target.block = block.bytes;
    target.block_size = block.size;
    target.left = 3700;
    target.top = 3700;
    target.right = 4500;
    target.bottom = 4500;
    target.image_width = 2048;
    target.image_height = 2048;
    target.target_height_m = 0;
    rc = QZFPTZ_EXT_Locate(mem, &target, &aim);
    printf("locate: %d, pan %d, tilt %d, zoom %d\n", (int)rc, (int)aim.pan, (int)aim.tilt,
           (int)aim.zoom);

    free(mem);
    return rc == QZFPTZ_EXT_OK ? 0 : 1;
}
