/*
 * qzfptz: steer a PTZ dome to a target seen by a wide-view master camera
 * (a fisheye or an ordinary fixed camera).
 *
 * Calling order of one instance
 *   1. n = QZFPTZ_cal_mem_size(&init)      bytes the instance needs
 *   2. memory = malloc(n)                   any alignment; the library aligns
 *   3. QZFPTZ_init(memory, &init)           lays out the instance in place,
 *                                           writes every default and copies
 *                                           the zoom table
 *   4. QZFPTZ_set_config(memory, &config)   optional, at any later time too
 *   5. QZFPTZ_Cali / QZFPTZ_Locate          any number, any order
 *   6. QZFPTZ_exit(); free(memory)
 *
 * The library never allocates, keeps no global state, starts no threads and
 * touches no files. All state lives in the host's block. Calls on one
 * instance must not overlap; different instances may be used from different
 * threads at once.
 *
 * Units
 *   norm unit    master-picture position, 0..8192 across the picture's width
 *                (x) or height (y); converted to pixels as v * size / 8192,
 *                truncated toward zero.
 *   decidegree   0.1 degree. Dome pan covers a full turn as 0..3600.
 *   zoom value   tenths of the dome's magnification (10 = widest view),
 *                always one of the entries of the host's zoom table.
 *
 * Results
 *   Every function returns a 32-bit signed integer: 1 for success, a byte
 *   count for QZFPTZ_cal_mem_size and QZFPTZ_init, or one of the negative
 *   error codes below. Error values are stable and may be stored.
 *
 * Calibration blocks
 *   QZFPTZ_Cali returns a pointer into the instance's memory. Copy the
 *   block_size bytes out at once and store them; hand the copy to
 *   QZFPTZ_Locate later (in this or a later run). A fisheye block is nine
 *   doubles (72 bytes), a fixed-camera block six int32 (24 bytes), both in
 *   the host's native byte order.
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

/* ---- Return codes -------------------------------------------------------- */

/** Success. */
#define QZFPTZ_OK 1
/** The fixed-camera fit failed its residual test; no block was produced. */
#define QZFPTZ_ERR_CALIBRATION (-10282)
/** The call has no meaningful answer: a null pointer, a zoom count below 1
 *  or too large, a pair count outside 1..100, a fixed-camera block size
 *  other than 24, or a configuration that would divide by zero. Nothing was
 *  done; result records hold their failure values. */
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
    const int32_t *zoom_table; /**< [in] dome zoom values; copied, not kept */
    int32_t zoom_count;        /**< [in] entries in zoom_table, at least 1 */
} QZFPTZ_INIT_PARAM;

/** Input of QZFPTZ_Cali: count point pairs. */
typedef struct QZFPTZ_CALI_PARAM {
    int32_t count;        /**< [in] number of pairs, 1..100 */
    int32_t *master_x;    /**< [in,out] x, norm units; rewritten to pixels */
    int32_t *master_y;    /**< [in,out] y, norm units; rewritten to pixels */
    int32_t *dome_pan;    /**< [in] dome pan on the same point, decidegrees */
    int32_t *dome_tilt;   /**< [in] dome tilt on the same point, decidegrees */
    int32_t image_width;  /**< [in] pixel width used to convert master_x */
    int32_t image_height; /**< [in] pixel height used to convert master_y */
} QZFPTZ_CALI_PARAM;

/** Output of QZFPTZ_Cali. */
typedef struct QZFPTZ_CALI_RESULT {
    void *block;        /**< [out] the block, inside the instance; null on failure */
    int32_t block_size; /**< [out] 72 (fisheye) or 24 (fixed); 0 on failure */
} QZFPTZ_CALI_RESULT;

/** Input of QZFPTZ_Locate: a target rectangle and a stored block. */
typedef struct QZFPTZ_LOCATE_PARAM {
    const void *block;  /**< [in] the host's copy of a calibration block */
    int32_t block_size; /**< [in] its size; must be 24 for a fixed master; a fisheye
                            block is always read as 72 bytes and this is ignored */
    int16_t left;       /**< [in] target rectangle, norm units */
    int16_t top;
    int16_t right;
    int16_t bottom;
    int32_t image_width;  /**< [in] pixel width used to convert left, right */
    int32_t image_height; /**< [in] pixel height used to convert top, bottom */
} QZFPTZ_LOCATE_PARAM;

/** Output of QZFPTZ_Locate. */
typedef struct QZFPTZ_LOCATE_RESULT {
    int32_t pan;  /**< [out] dome pan, decidegrees, 0..3600 */
    int32_t tilt; /**< [out] dome tilt, decidegrees */
    int32_t zoom; /**< [out] a zoom table entry, or -1 when none was chosen */
} QZFPTZ_LOCATE_RESULT;

/** Configuration: thirty-two int32 words, 128 bytes. Every field is written
 *  on each QZFPTZ_set_config; read the current one with QZFPTZ_get_config,
 *  change what you need and write it back. */
typedef struct QZFPTZ_CONFIG {
    int32_t image_width;    /**< master image width, pixels */
    int32_t image_height;   /**< master image height, pixels */
    int32_t zoom_mode;      /**< 1: zoom from the target's extent; 4: from the tilt */
    int32_t spare_1;        /**< stored and reported back only */
    int32_t ref_tilt;       /**< reference tilt of the zoom-from-tilt rule, decidegrees */
    int32_t ref_zoom;       /**< zoom value at the reference tilt */
    int32_t custom_optics;  /**< nonzero: lens and video values as given;
                                 0: presets by lens_kind and camera_kind */
    int32_t lens_radius;    /**< lens correction radius, reference pixels; -1: off */
    int32_t lens_scale;     /**< lens correction pre-scale, 1/1024; -1: off */
    int32_t lens_spare_1;   /**< stored and reported back only */
    int32_t lens_spare_2;   /**< stored and reported back only */
    int32_t video_width;    /**< master video width; nonzero */
    int32_t video_height;   /**< master video height */
    int32_t fisheye_cx;     /**< lens centre x: norm units in, pixels out */
    int32_t fisheye_cy;     /**< lens centre y: norm units in, pixels out */
    int32_t fisheye_radius; /**< lens circle radius: norm units of the height
                                 in, pixels out */
    int32_t fisheye_c2;     /**< elevation polynomial, 0.01 decidegree */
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
 *  [in] init: the instance's init record.
 *  Returns the byte count, or QZFPTZ_ERR_PARAM for a null record or a
 *  zoom_count below 1 or too large for the count to fit an int32. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_cal_mem_size(const QZFPTZ_INIT_PARAM *init);

/** Lays out an instance in memory, writes every default and copies the zoom
 *  table. The block needs no particular alignment. Calling it again on the
 *  same memory starts over with the defaults.
 *  [in] memory: at least QZFPTZ_cal_mem_size(init) bytes.
 *  [in] init: the same record given to QZFPTZ_cal_mem_size.
 *  Returns the bytes used from memory on (always less than the size asked
 *  for), or QZFPTZ_ERR_PARAM (null pointer, zoom_count out of range). */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_init(void *memory, const QZFPTZ_INIT_PARAM *init);

/** Replaces the whole configuration.
 *  With custom_optics 0 the lens values come from lens_kind's preset and
 *  the video resolution from camera_kind's preset.
 *  Returns 1, or QZFPTZ_ERR_PARAM for a null pointer. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_set_config(void *memory, const QZFPTZ_CONFIG *config);

/** Reports the configuration (lens centre and radius in pixels). The four
 *  reserved words are left as they are.
 *  Returns 1, or QZFPTZ_ERR_PARAM for a null pointer. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_get_config(void *memory, QZFPTZ_CONFIG *config);

/** Calibrates from count point pairs.
 *  [in] memory: the instance.
 *  [in,out] param: the pairs; master_x and master_y are rewritten in place
 *           from norm units to pixels.
 *  [out] result: where the block lies and its size.
 *  Returns 1; QZFPTZ_ERR_CALIBRATION when a fixed-camera fit fails its
 *  residual test; QZFPTZ_ERR_PARAM for a null pointer, a count outside
 *  1..100 or a configuration that would divide by zero (video_width 0;
 *  fisheye radius 0 or less; fixed master with image size 0 or less, or
 *  lens correction on with lens_scale 0), in which case the arrays are
 *  left untouched. On failure the result is a null block of size 0. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_Cali(void *memory, QZFPTZ_CALI_PARAM *param,
                                           QZFPTZ_CALI_RESULT *result);

/** Computes the dome's pan, tilt and zoom for a target rectangle.
 *  [in] memory: the instance.
 *  [in] param: the rectangle and the stored calibration block.
 *  [out] result: pan and tilt in decidegrees, zoom value or -1.
 *  Returns 1; QZFPTZ_ERR_PARAM for a null pointer, a fixed-camera block
 *  size other than 24 or a configuration that would divide by zero, in
 *  which case the result is pan 0, tilt 0, zoom -1. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_Locate(void *memory, const QZFPTZ_LOCATE_PARAM *param,
                                             QZFPTZ_LOCATE_RESULT *result);

/** Returns 1. Reads no argument. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_get_version(void);

/** Returns 1 and releases nothing: the host frees its memory afterwards.
 *  The same function as QZFPTZ_get_version under a second name. */
QZFPTZ_API int32_t QZFPTZ_CALL QZFPTZ_exit(void);

#ifdef __cplusplus
}
#endif

#endif /* QZFPTZ_H */
