/*
 * qzfptz: steer a PTZ dome to a target seen by a wide-view master camera
 * (a fisheye or an ordinary fixed camera).
 *
 * The host clicks a few scene points in the master picture and reads the
 * dome's pan and tilt on each; QZFPTZ_Cali turns those pairs into a small
 * calibration block, which the host stores. Later, for each target
 * rectangle found in the master picture, QZFPTZ_Locate turns the rectangle
 * and the stored block into the dome's pan, tilt and zoom.
 *
 * Calling order of one instance
 *   1. n = QZFPTZ_cal_mem_size(&init)      bytes the instance needs
 *   2. memory = malloc(n)                   any alignment; the library aligns
 *   3. QZFPTZ_init(memory, &init)           lays out the instance in place,
 *                                           writes the defaults (all but two
 *                                           spare words, below) and
 *                                           copies the zoom table
 *   4. QZFPTZ_get_config(memory, &config)   read the defaults, change what
 *      QZFPTZ_set_config(memory, &config)   the installation needs, write
 *                                           back (at any later time too)
 *   5. QZFPTZ_Cali / QZFPTZ_Locate          any number, any order
 *   6. QZFPTZ_exit(); free(memory)
 * QZFPTZ_get_config may be called at any time after QZFPTZ_init;
 * QZFPTZ_get_version at any time.
 *
 * The library never allocates, keeps no global state, starts no threads and
 * touches no files. All state lives in the host's block. Calls on one
 * instance must not overlap; different instances may be used from different
 * threads at once.
 *
 * Units
 *   norm unit    master-picture position, 0..8192 across the picture's width
 *                (x) or height (y); converted to pixels as v * size / 8192,
 *                truncated toward zero, with the size given in the call.
 *   pixel        master-picture pixel of the configured image size.
 *   decidegree   0.1 degree.
 *   zoom value   tenths of the dome's magnification (10 = widest view);
 *                the host's zoom table lists the values its dome accepts.
 *
 * Results
 *   Every function returns a 32-bit signed integer: QZFPTZ_OK (1) for
 *   success, a byte count for QZFPTZ_cal_mem_size and QZFPTZ_init, or one of
 *   the two negative error codes below. Error values are stable and may be
 *   stored.
 *
 * Angles
 *   Pan and tilt, in the pairs and in the results, are the dome's own
 *   readings in decidegrees. Measured with the library:
 *
 *              fisheye master (camera_kind 4)   fixed master (other kinds)
 *   pan 0      where the dome reads 0: the      the same
 *              calibration learns it
 *   pan sense  either: the 3x3 matrix takes a   must grow toward the left of
 *              dome that counts either way      the picture (counter-clockwise
 *                                               seen from above, camera
 *                                               upright); a dome that counts
 *                                               the other way fails the fit
 *   tilt       either sign; the dome's          0 horizontal, growing below
 *              readings come back               the horizon, 900 straight
 *                                               down; a dome that counts up
 *                                               fails the fit
 *   results    pan 0..3600, tilt -900..900      pan 0..3600, tilt -20..900
 *   pan 3600   only for a pan a hair below 0    where the computed pan
 *              (closer than about 1e-13         truncates to 0, and 0 where it
 *              decidegree), which a full turn   truncates to a full turn: both
 *              lifts to 3600; otherwise the     occur (the picture's centre
 *              pans are 0..3599                 gives 3600 with pan_offset 0,
 *                                               0 with pan_offset 3600)
 *   Treat a pan of 3600 as 0. With the identity matrix as its block a
 *   fisheye master gives, round the lens centre as the picture is shown,
 *   pan 0 at the top, 900 at the left, 1800 at the bottom, 2700 at the right
 *   (counter-clockwise), and tilt 900 at the centre, falling toward 0 at the
 *   rim with the default lens coefficients. For a dome that counts pan
 *   clockwise (seen from above) over a fixed master, give 3600 - pan in the
 *   pairs and use 3600 - pan of the results.
 *
 * Where the dome stands
 *   Both kinds of block describe how the dome is turned relative to the
 *   master camera, not where it stands: they assume the dome is mounted at
 *   the master camera. A dome mounted apart sees each target from another
 *   place, and the error grows with the offset and as targets come closer.
 *   Measured on simulated installations (master 5 m up, 8 pairs clicked to
 *   2 pixels): with the dome 1 m from a fisheye master the median error is
 *   about 1.7 degrees and the 95th percentile 6.7 degrees, against about
 *   0.15 and 0.39 degrees with the dome at the master; with a fixed master
 *   at that offset the fit was refused (QZFPTZ_ERR_CALIBRATION) about three
 *   times in four, and more often the more pairs are given.
 *   Mount the dome as close to the master as the site allows, or use the
 *   extension library qzfptz_ext (include/qzfptz_ext.h): from the same
 *   pairs and the same instance it fits a model that carries the offset
 *   (about 0.14 degrees median for a fisheye and 0.08 for a fixed master
 *   at any offset up to 2 m, same conditions), in a block of its own.
 *
 * Zoom (QZFPTZ_Locate)
 *   1. A target smaller than 4 square pixels takes its zoom from the tilt,
 *      whatever zoom_mode says. The area is (right - left) * (bottom - top)
 *      in master pixels for a fisheye, in the fixed model's reference frame
 *      (1280 pixels wide, 1280 * video_height / video_width high) for a
 *      fixed master; a rectangle with one pair of sides reversed has a
 *      negative area and counts as small.
 *   2. Otherwise zoom_mode decides: 1 from the target's extent, 4 from the
 *      tilt, any other value chooses no zoom (-1).
 *   From the extent: the target's largest pan and tilt differences between
 *   its corners, as the dome sees them; the wanted zoom is the one at which
 *   the target fills the dome's view, taken as 60 x 33.7 degrees at zoom
 *   10: 10 * min(60 / pan extent, 33.7 / tilt extent), in degrees, an extent
 *   of 0 not counting. The result is the table entry nearest to it at any
 *   distance; an entry below 10 is reported as 10. A target without any
 *   extent (both 0) takes its zoom from the tilt.
 *   From the tilt: the wanted zoom is ref_zoom * sin(ref_tilt) / sin(tilt),
 *   both tilts in whole degrees (truncated) limited to 1..88, the result
 *   limited to 10..200; the result is the table entry nearest to it if one
 *   lies within 1023, otherwise -1. With the defaults: zoom 50 at a tilt
 *   of 28 degrees, more zoom toward the horizon, less looking down.
 *   The zoom table need not be sorted: it is searched in full for the
 *   nearest value, and of entries equally near the first in the table wins.
 *
 * Calibration blocks
 *   QZFPTZ_Cali returns a pointer into the instance's memory. Copy the
 *   block_size bytes out at once and store them with the configuration
 *   they were made with; hand the copy to QZFPTZ_Locate later (in this or a
 *   later run) on an instance configured the same way. Both layouts are in
 *   the host's native byte order:
 *   fisheye, 72 bytes   nine doubles, a row-major 3x3 matrix that turns the
 *                       lens ray of a picture point into the dome's ray
 *   fixed, 24 bytes     six int32: focal_x, focal_y (0.1 reference pixel),
 *                       centre_x, centre_y (reference pixels), pan_offset
 *                       (decidegrees, in the model's mirrored pan sense),
 *                       tilt_offset (decidegrees below the horizon). A fit
 *                       keeps both focal lengths at 2000 (200 pixels) or
 *                       more.
 *   A stored block locates to the same result on every platform tried.
 *   Calibrating the same pairs may give slightly different blocks on
 *   different platforms (a fisheye matrix in the last bits of a double, a
 *   fixed block by one unit in a word), because math libraries' sin and cos
 *   differ in the last bit; each is a valid calibration.
 */
#ifndef QZFPTZ_H
#define QZFPTZ_H

#include <stdint.h>

/* QZFPTZ_API marks the exports; QZFPTZ_CALL pins the calling convention
 * to cdecl on Windows, whatever default the host's compiler is set to. */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(QZFPTZ_BUILDING)
#define QZFPTZ_API __declspec(dllexport)
#elif defined(QZFPTZ_STATIC)
#define QZFPTZ_API
#else
#define QZFPTZ_API __declspec(dllimport)
#endif
#define QZFPTZ_CALL __cdecl
#else
#if defined(__GNUC__)
#define QZFPTZ_API __attribute__((visibility("default")))
#else
#define QZFPTZ_API
#endif
#define QZFPTZ_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version ------------------------------------------------------------
 * The release of this header and of the library it ships with: major.minor.
 * patch, the major number also in the shared library's SONAME. They tell
 * what the host was compiled against; the library reports no release at run
 * time. QZFPTZ_get_version reports something else, the interface revision. */
#define QZFPTZ_VERSION_MAJOR 1
#define QZFPTZ_VERSION_MINOR 1
#define QZFPTZ_VERSION_PATCH 0
#define QZFPTZ_VERSION_STRING "1.1.0"

/* ---- Return codes -------------------------------------------------------- */

/** Success. */
#define QZFPTZ_OK 1
/** QZFPTZ_Cali only: the fixed-camera fit failed its residual test (its
 *  summed residual is above its bound): the pairs do not fit one fixed
 *  camera at the configured settings. Check the settings first (image size,
 *  camera_kind, lens correction, video size), then the dome's pan and tilt
 *  sense (see Angles), then single pairs. No block was produced. A fisheye
 *  calibration never returns it. */
#define QZFPTZ_ERR_CALIBRATION (-10282)
/** The call has no meaningful answer and did nothing: every host value is
 *  as it was, except the result record, which holds its failure values
 *  (QZFPTZ_Cali: null block of size 0; QZFPTZ_Locate: pan 0, tilt 0,
 *  zoom -1). Returned for
 *  - a null pointer: memory, a record, the zoom table, a point array, the
 *    block;
 *  - a zoom_count below 1, or so large that the instance size does not fit
 *    an int32 (above 535,248,432);
 *  - a pair count outside 1..100;
 *  - a per-call image_width or image_height below 1 (QZFPTZ_Cali,
 *    QZFPTZ_Locate);
 *  - a block_size other than the instance's kind of block: 72 for a fisheye
 *    master, 24 for a fixed master;
 *  - a block no calibration makes: a fisheye block with a value that is not
 *    finite or with all nine values zero; a fixed block with focal_x or
 *    focal_y below 1;
 *  - a configuration that would divide by zero: video_width 0; for a
 *    fisheye master a fisheye_radius of 0 pixels or less; for a fixed master
 *    a configured image_width or image_height of 0 or less, or lens
 *    correction on with lens_scale 0. */
#define QZFPTZ_ERR_PARAM (-10283)

/** Bytes of a fisheye calibration block (nine doubles, row-major 3x3). */
#define QZFPTZ_FISHEYE_BLOCK_SIZE 72
/** Bytes of a fixed-camera calibration block (six int32). */
#define QZFPTZ_FIXED_BLOCK_SIZE 24
/** Largest number of point pairs one calibration takes. */
#define QZFPTZ_MAX_PAIRS 100
/** camera_kind of a fisheye master camera; every other value is fixed. */
#define QZFPTZ_CAMERA_FISHEYE 4

/* ---- Records --------------------------------------------------------------
 * Field order and widths are fixed; a 32-bit build has no gaps. */

/** Input of QZFPTZ_cal_mem_size and QZFPTZ_init. */
typedef struct QZFPTZ_INIT_PARAM {
    int32_t image_width;       /**< [in] master image width, pixels */
    int32_t image_height;      /**< [in] master image height, pixels */
    const int32_t *zoom_table; /**< [in] dome zoom values, any order; copied, not kept */
    int32_t zoom_count;        /**< [in] entries in zoom_table, at least 1 */
} QZFPTZ_INIT_PARAM;

/** Input of QZFPTZ_Cali: count point pairs, pair i being master point
 *  (master_x[i], master_y[i]) and the dome's pan and tilt on the same scene
 *  point. */
typedef struct QZFPTZ_CALI_PARAM {
    int32_t count;        /**< [in] number of pairs, 1..100 */
    int32_t *master_x;    /**< [in,out] x, norm units; rewritten to pixels */
    int32_t *master_y;    /**< [in,out] y, norm units; rewritten to pixels */
    int32_t *dome_pan;    /**< [in] dome pan on the same point, decidegrees */
    int32_t *dome_tilt;   /**< [in] dome tilt on the same point, decidegrees */
    int32_t image_width;  /**< [in] pixel width used to convert master_x, at least 1 */
    int32_t image_height; /**< [in] pixel height used to convert master_y, at least 1 */
} QZFPTZ_CALI_PARAM;

/** Output of QZFPTZ_Cali. */
typedef struct QZFPTZ_CALI_RESULT {
    void *block;        /**< [out] the block, inside the instance; null on failure */
    int32_t block_size; /**< [out] 72 (fisheye) or 24 (fixed); 0 on failure */
} QZFPTZ_CALI_RESULT;

/** Input of QZFPTZ_Locate: a target rectangle and a stored block. */
typedef struct QZFPTZ_LOCATE_PARAM {
    const void *block;  /**< [in] the host's copy of a calibration block, any alignment */
    int32_t block_size; /**< [in] its size in bytes: 72 for a fisheye master, 24 for a
                            fixed master */
    int16_t left;       /**< [in] target rectangle, norm units; may reach past the picture */
    int16_t top;
    int16_t right;
    int16_t bottom;
    int32_t image_width;  /**< [in] pixel width used to convert left, right, at least 1 */
    int32_t image_height; /**< [in] pixel height used to convert top, bottom, at least 1 */
} QZFPTZ_LOCATE_PARAM;

/** Output of QZFPTZ_Locate. */
typedef struct QZFPTZ_LOCATE_RESULT {
    int32_t pan;  /**< [out] dome pan, decidegrees, 0..3600 (3600 means 0) */
    int32_t tilt; /**< [out] dome tilt, decidegrees */
    int32_t zoom; /**< [out] a zoom table entry (at least 10 from the extent rule),
                       or -1 when none was chosen */
} QZFPTZ_LOCATE_RESULT;

/** Configuration: thirty-two int32 words, 128 bytes. Every field is written
 *  on each QZFPTZ_set_config; read the current one with QZFPTZ_get_config,
 *  change what you need and write it back.
 *
 *  Defaults and presets. QZFPTZ_init writes the middle column. A
 *  QZFPTZ_set_config stores the record as given, except that with
 *  custom_optics 0 the last column replaces what the record carried. So
 *  after init the instance is a fixed master (camera_kind 1) with lens
 *  correction on, 1280 x 960 video and zoom from the tilt: a host that sets
 *  only camera_kind keeps all of that, and a fit on good pairs may be
 *  refused. Set the image size, custom_optics 0 (or the lens and video
 *  values yourself), lens_kind (0: no lens correction) and, for a fisheye,
 *  the lens centre and radius.
 *
 *    field           after QZFPTZ_init    custom_optics 0 (presets) sets
 *    image_width     init image_width     -
 *    image_height    init image_height    -
 *    zoom_mode       4 (from the tilt)    -
 *    spare_1         not written          -
 *    ref_tilt        280                  -
 *    ref_zoom        50                   -
 *    custom_optics   1 (presets off)      -
 *    lens_radius     720                  by lens_kind, below
 *    lens_scale      1331                 by lens_kind, below
 *    lens_spare_1    0                    0
 *    lens_spare_2    0                    0
 *    video_width     1280                 by camera_kind, below
 *    video_height    960                  by camera_kind, below
 *    fisheye_cx      0                    -
 *    fisheye_cy      0                    -
 *    fisheye_radius  0 (fisheye requests  -
 *                    are refused)
 *    fisheye_c2      -4453                -
 *    fisheye_c1      -88750               -
 *    fisheye_c0      90000                -
 *    lens_kind       3                    -
 *    camera_kind     1 (fixed master)     -
 *    spare_2         100                  -
 *    reserved[4]     never written        -
 *    spare_3..7      130, 1920, 1080,     -
 *                    1900, 60
 *    spare_8         not written          -
 *  "Not written": QZFPTZ_get_config reports whatever the memory held until
 *  the first QZFPTZ_set_config. The default lens values 720 and 1331 are
 *  lens kind 2's, although lens_kind is 3.
 *
 *    lens_kind  lens_radius lens_scale    camera_kind  video_width x height
 *    1          1200        1177          0            1920 x 1080
 *    2          720         1331          1            1280 x 960
 *    3          1000        1250          3            1280 x 720
 *    4          750         1400          any other    704 x 576
 *    100        250         2600          (2, 4 too)
 *    any other  3300        1024
 *
 *  Lens correction (fixed master only) is on unless lens_kind is 0,
 *  lens_radius is -1 or lens_scale is -1. */
typedef struct QZFPTZ_CONFIG {
    int32_t image_width;    /**< master image width, pixels */
    int32_t image_height;   /**< master image height, pixels */
    int32_t zoom_mode;      /**< 1: zoom from the target's extent; 4: from the tilt;
                                 other: no zoom (-1) */
    int32_t spare_1;        /**< stored and reported back only */
    int32_t ref_tilt;       /**< reference tilt of the zoom-from-tilt rule, decidegrees */
    int32_t ref_zoom;       /**< zoom value at the reference tilt */
    int32_t custom_optics;  /**< nonzero: lens and video values as given;
                                 0: presets by lens_kind and camera_kind */
    int32_t lens_radius;    /**< lens correction radius, reference pixels; -1: off */
    int32_t lens_scale;     /**< lens correction pre-scale, 1/1024; -1: off */
    int32_t lens_spare_1;   /**< stored and reported back only */
    int32_t lens_spare_2;   /**< stored and reported back only */
    int32_t video_width;    /**< master video width, nonzero; with video_height it
                                 sets the fixed model's frame: 1280 x
                                 (1280 * video_height / video_width) */
    int32_t video_height;   /**< master video height */
    int32_t fisheye_cx;     /**< lens centre x: norm units of the width in, pixels out */
    int32_t fisheye_cy;     /**< lens centre y: norm units of the height in, pixels out */
    int32_t fisheye_radius; /**< lens circle radius: norm units of the height
                                 in, pixels out */
    int32_t fisheye_c2;     /**< elevation polynomial in r = distance from the centre /
                                 radius: (c2 r^2 + c1 r + c0) / 100 decidegrees */
    int32_t fisheye_c1;
    int32_t fisheye_c0;
    int32_t lens_kind;   /**< lens preset; 0 switches lens correction off */
    int32_t camera_kind; /**< 4: fisheye master; other: fixed master */
    int32_t spare_2;     /**< stored and reported back only */
    int32_t reserved[4]; /**< never read, never written */
    int32_t spare_3;     /**< stored and reported back only */
    int32_t spare_4;
    int32_t spare_5;
    int32_t spare_6;
    int32_t spare_7;
    int32_t spare_8;
} QZFPTZ_CONFIG;

/* ---- Functions ----------------------------------------------------------- */

/** Bytes the host must supply for one instance; reads zoom_count only.
 *  The size is ((4 * zoom_count + 287) rounded down to a multiple of 16)
 *  + 6,489,632, nearly all of it the calibration's working space:
 *    zoom_count  1..4       5..8       10         20         100
 *    bytes       6,489,920  6,489,936  6,489,952  6,489,984  6,490,304
 *  [in] init: the instance's init record.
 *  Returns the byte count, or QZFPTZ_ERR_PARAM (null init, zoom_count out of
 *  range). */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_cal_mem_size(const QZFPTZ_INIT_PARAM *init);

/** Lays out an instance in memory, writes the defaults (see QZFPTZ_CONFIG;
 *  spare_1 and spare_8 are left as the memory held them)
 *  and copies the zoom table. The block needs no particular alignment.
 *  Calling it again on the same memory starts over with the defaults.
 *  [out] memory: at least QZFPTZ_cal_mem_size(init) bytes.
 *  [in] init: the same record given to QZFPTZ_cal_mem_size.
 *  Returns the bytes used from memory on (always less than the size asked
 *  for), or QZFPTZ_ERR_PARAM (null pointer, zoom_count out of range). */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_init(void *memory, const QZFPTZ_INIT_PARAM *init);

/** Replaces the whole configuration; nothing of the previous one survives.
 *  With custom_optics 0 the lens values come from lens_kind's preset and
 *  the video resolution from camera_kind's preset. Values are stored as
 *  given; unusable ones are refused later, by the request that would use
 *  them.
 *  [in,out] memory: the instance.
 *  [in] config: the whole record (fisheye centre and radius in norm units).
 *  Returns QZFPTZ_OK, or QZFPTZ_ERR_PARAM for a null pointer. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_set_config(void *memory, const QZFPTZ_CONFIG *config);

/** Reports the configuration (lens centre and radius in pixels). The four
 *  reserved words are left as they are.
 *  [in] memory: the instance.
 *  [out] config: the record to fill.
 *  Returns QZFPTZ_OK, or QZFPTZ_ERR_PARAM for a null pointer. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_get_config(void *memory, QZFPTZ_CONFIG *config);

/** Calibrates from count point pairs. Use at least 6 pairs for a fixed
 *  master and 4 for a fisheye, spread over the picture (the lens circle):
 *  the library accepts fewer or bunched pairs and then gives a poor block
 *  (a fisheye block even from one pair), which it does not detect.
 *  [in,out] memory: the instance; the block is written inside it.
 *  [in,out] param: the pairs; master_x and master_y are rewritten in place
 *           from norm units to pixels (also when the fit fails its test).
 *  [out] result: where the block lies and its size; valid until the next
 *        QZFPTZ_Cali or, for a fixed master, the next QZFPTZ_Locate.
 *  Returns QZFPTZ_OK; QZFPTZ_ERR_CALIBRATION when a fixed-camera fit fails
 *  its residual test; QZFPTZ_ERR_PARAM for the reasons listed with it (the
 *  arrays are then left untouched). On failure the result is a null block
 *  of size 0. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_Cali(void *memory, QZFPTZ_CALI_PARAM *param,
                                           QZFPTZ_CALI_RESULT *result);

/** Computes the dome's pan, tilt and zoom for a target rectangle: pan and
 *  tilt aim at the rectangle's centre, the zoom follows the rules in "Zoom"
 *  above.
 *  [in,out] memory: the instance (a fixed master copies the block into it).
 *  [in] param: the rectangle and the stored calibration block.
 *  [out] result: pan and tilt in decidegrees, zoom value or -1.
 *  Returns QZFPTZ_OK, or QZFPTZ_ERR_PARAM for the reasons listed with it,
 *  in which case the result is pan 0, tilt 0, zoom -1. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_Locate(void *memory, const QZFPTZ_LOCATE_PARAM *param,
                                             QZFPTZ_LOCATE_RESULT *result);

/** Returns 1, the revision of this interface (the eight functions, their
 *  records and the block layouts), not the release: it stays 1 while stored
 *  blocks and the records keep their meaning, whatever QZFPTZ_VERSION_*
 *  say. Reads no argument; may be called at any time. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_get_version(void);

/** Returns 1 and releases nothing: the host frees its memory afterwards.
 *  The same function as QZFPTZ_get_version under a second name. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_exit(void);

#ifdef __cplusplus
}
#endif

#endif /* QZFPTZ_H */
