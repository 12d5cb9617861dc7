/* A host's use of the library through the public header only: size,
 * allocate, initialise, configure, locate, release. The calibration blocks
 * here stand for blocks a host stored after an earlier calibration. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qzfptz.h"

static const int32_t zoom_table[] = {10, 20, 30, 40, 50, 60, 80, 100, 150, 200};

static void *new_instance(int32_t width, int32_t height) {
    QZFPTZ_INIT_PARAM init;
    int32_t size;
    void *memory;
    init.image_width = width;
    init.image_height = height;
    init.zoom_table = zoom_table;
    init.zoom_count = (int32_t)(sizeof zoom_table / sizeof zoom_table[0]);
    size = QZFPTZ_cal_mem_size(&init);
    if (size <= 0) return NULL;
    memory = malloc((size_t)size);
    if (memory == NULL) return NULL;
    if (QZFPTZ_init(memory, &init) <= 0) {
        free(memory);
        return NULL;
    }
    printf("instance: %ld bytes\n", (long)size);
    return memory;
}

static void locate(void *memory, const void *block, int32_t block_size, int16_t l, int16_t t,
                   int16_t r, int16_t b, int32_t width, int32_t height) {
    QZFPTZ_LOCATE_PARAM param;
    QZFPTZ_LOCATE_RESULT result;
    int32_t rc;
    param.block = block;
    param.block_size = block_size;
    param.left = l;
    param.top = t;
    param.right = r;
    param.bottom = b;
    param.image_width = width;
    param.image_height = height;
    rc = QZFPTZ_Locate(memory, &param, &result);
    printf("  target (%5d,%5d)-(%5d,%5d): rc %d  pan %4d  tilt %4d  zoom %d\n", l, t, r, b, (int)rc,
           (int)result.pan, (int)result.tilt, (int)result.zoom);
}

static int fisheye_demo(void) {
    /* The fisheye block turns master rays into dome rays; the identity
     * means a dome mounted at the fisheye's own orientation. */
    static const double block[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    QZFPTZ_CONFIG config;
    void *memory = new_instance(2048, 2048);
    if (memory == NULL) return 1;
    QZFPTZ_get_config(memory, &config);
    config.camera_kind = QZFPTZ_CAMERA_FISHEYE;
    config.image_width = 2048;
    config.image_height = 2048;
    config.fisheye_cx = 4096; /* norm units: the picture's centre */
    config.fisheye_cy = 4096;
    config.fisheye_radius = 4096;
    config.zoom_mode = 1; /* zoom from the target's extent */
    QZFPTZ_set_config(memory, &config);
    printf("fisheye master, identity block:\n");
    locate(memory, block, (int32_t)sizeof block, 4000, 1000, 4300, 1400, 2048, 2048);
    locate(memory, block, (int32_t)sizeof block, 6000, 4000, 6400, 4600, 2048, 2048);
    locate(memory, block, (int32_t)sizeof block, 3000, 6500, 3100, 6600, 2048, 2048);
    QZFPTZ_exit();
    free(memory);
    return 0;
}

static int fixed_demo(void) {
    /* focal 1000 px, principal point (640, 360), pan offset 0, tilted 30 degrees down. */
    static const int32_t block[6] = {10000, 10000, 640, 360, 0, 300};
    QZFPTZ_CONFIG config;
    void *memory = new_instance(1920, 1080);
    if (memory == NULL) return 1;
    QZFPTZ_get_config(memory, &config);
    config.camera_kind = 0; /* fixed master, 1920 x 1080 video preset */
    config.custom_optics = 0;
    config.lens_kind = 0; /* no lens correction */
    config.zoom_mode = 4; /* zoom from the tilt */
    QZFPTZ_set_config(memory, &config);
    printf("fixed master, focal 1000 px, tilted 30 degrees:\n");
    locate(memory, block, (int32_t)sizeof block, 3700, 3700, 4500, 4500, 1920, 1080);
    locate(memory, block, (int32_t)sizeof block, 7000, 6000, 8000, 8000, 1920, 1080);
    locate(memory, block, (int32_t)sizeof block, 100, 100, 900, 600, 1920, 1080);
    QZFPTZ_exit();
    free(memory);
    return 0;
}

int main(void) {
    printf("qzfptz version call: %d\n", (int)QZFPTZ_get_version());
    if (fisheye_demo() != 0 || fixed_demo() != 0) {
        fprintf(stderr, "could not set up an instance\n");
        return 1;
    }
    return 0;
}
