/* Builds against an installed qzfptz and qzfptz_ext through pkg-config
 * alone (pkg-config qzfptz_ext brings qzfptz). */
#include <stdio.h>
#include <stdlib.h>

#include <qzfptz.h>
#include <qzfptz_ext.h>

int main(void) {
    static const int32_t zooms[] = {10, 50, 200};
    static const int32_t block[6] = {10000, 10000, 640, 360, 0, 300};
    QZFPTZ_INIT_PARAM init = {1280, 720, zooms, 3};
    QZFPTZ_LOCATE_PARAM p = {block, 24, 4096, 4096, 4096, 4096, 1280, 720};
    QZFPTZ_LOCATE_RESULT r;
    QZFPTZ_CONFIG cfg;
    int32_t size = QZFPTZ_cal_mem_size(&init);
    void *mem = malloc((size_t)size);
    if (mem == NULL || QZFPTZ_init(mem, &init) <= 0) return 1;
    QZFPTZ_get_config(mem, &cfg);
    cfg.custom_optics = 0; /* presets: camera kind 3 is 1280 x 720 video */
    cfg.camera_kind = 3;
    cfg.lens_kind = 0; /* no lens correction */
    QZFPTZ_set_config(mem, &cfg);
    if (QZFPTZ_Locate(mem, &p, &r) != 1) return 1;
    printf("c consumer: pan %d tilt %d zoom %d\n", (int)r.pan, (int)r.tilt, (int)r.zoom);
    free(mem);
    /* The extension refuses a core block as not its own. */
    if (QZFPTZ_EXT_CheckBlock(block, 24, NULL, NULL) != QZFPTZ_EXT_ERR_BLOCK_FOREIGN) return 1;
    printf("c consumer: ext block format %d\n", (int)QZFPTZ_EXT_get_version());
    return (r.pan == 3600 && r.tilt == 299) ? 0 : 1;
}
