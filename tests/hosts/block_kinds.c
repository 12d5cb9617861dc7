/* A host that hands each kind of block to each kind of instance, each block
 * in a heap allocation of exactly its own size, so that valgrind or a
 * sanitizer sees any read past it. Only the matching pairs may answer. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qzfptz.h"

static const int32_t zooms[] = {10, 20, 30, 40, 50, 60, 80, 100, 150, 200};

/* Returns an initialised instance that the caller frees, or NULL when allocation or initialisation
   fails. The lens circle is set for both camera kinds, so the cases differ only in camera_kind. */
static void *make_instance(int32_t camera_kind) {
    QZFPTZ_INIT_PARAM init = {1920, 1080, zooms, 10};
    void *mem = malloc((size_t)QZFPTZ_cal_mem_size(&init));
    QZFPTZ_CONFIG cfg;
    if (mem == NULL || QZFPTZ_init(mem, &init) < 0) return NULL;
    QZFPTZ_get_config(mem, &cfg);
    cfg.camera_kind = camera_kind;
    cfg.custom_optics = 0;
    cfg.image_width = 1920;
    cfg.image_height = 1080;
    cfg.fisheye_cx = 4096; /* lens circle in norm units */
    cfg.fisheye_cy = 4096;
    cfg.fisheye_radius = 4096;
    QZFPTZ_set_config(mem, &cfg);
    return mem;
}

/* The copy has no slack: reading a 24-byte pinhole block as the 72 bytes of a rotation leaves the
   allocation at byte 24. */
static void *heap_copy(const void *bytes, size_t size) {
    void *p = malloc(size);
    if (p != NULL) memcpy(p, bytes, size);
    return p;
}

int main(void) {
    static const double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    static const int32_t pinhole[6] = {10000, 10000, 640, 360, 0, 300};
    /* The sizes are those of the arrays above: nine doubles make 72 bytes, six int32_t make 24. */
    struct {
        const char *name;
        int32_t camera_kind;
        const void *bytes;
        int32_t size;
        int32_t expect;
    } cases[] = {
        {"fisheye block, fisheye instance", QZFPTZ_CAMERA_FISHEYE, rotation, 72, 1},
        {"fixed block, fisheye instance", QZFPTZ_CAMERA_FISHEYE, pinhole, 24, QZFPTZ_ERR_PARAM},
        {"fixed block, fixed instance", 0, pinhole, 24, 1},
        {"fisheye block, fixed instance", 0, rotation, 72, QZFPTZ_ERR_PARAM},
    };
    int failures = 0;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        void *mem = make_instance(cases[i].camera_kind);
        void *block = heap_copy(cases[i].bytes, (size_t)cases[i].size);
        QZFPTZ_LOCATE_PARAM p = {block, cases[i].size, 3700, 3700, 4500, 4500, 1920, 1080};
        /* Filled with 7s so that a refusal has to write its own answer (pan 0, tilt 0, zoom -1); a
           result left untouched fails the check. */
        QZFPTZ_LOCATE_RESULT r = {7, 7, 7};
        /* If setup failed, rc is -1 and r keeps its 7s, so the case counts as a failure even where
           the expected code is negative. */
        const int32_t rc = mem && block ? QZFPTZ_Locate(mem, &p, &r) : -1;
        const int refused_cleanly = rc != 1 && r.pan == 0 && r.tilt == 0 && r.zoom == -1;
        if (rc != cases[i].expect || (rc != 1 && !refused_cleanly)) {
            printf("FAIL %s: rc %d, pan %d, tilt %d, zoom %d\n", cases[i].name, (int)rc, (int)r.pan,
                   (int)r.tilt, (int)r.zoom);
            ++failures;
        }
        free(block);
        free(mem);
    }
    printf("%d passed, %d failed\n", (int)(sizeof cases / sizeof cases[0]) - failures, failures);
    return failures == 0 ? 0 : 1;
}
