/*
 * qzfptz_ext: parallax-aware linkage for qzfptz. Points the dome right
 * wherever it is mounted, beside, above or below the master camera.
 *
 * A second, optional library (qzfptz_ext, its own shared library or DLL)
 * working on the same instance memory as qzfptz. The eight functions of
 * qzfptz.h are not changed by it, and it never changes the core's state:
 * a block returned by QZFPTZ_Cali stays valid across extension calls.
 *
 * Calling order
 *   1. n = QZFPTZ_cal_mem_size(&init); memory = malloc(n);
 *      QZFPTZ_init(memory, &init)       the core's instance (qzfptz.h)
 *   2. QZFPTZ_set_config(memory, &c)    camera kind, lens, fisheye circle,
 *                                       lens correction, as for the core
 *   3. QZFPTZ_EXT_Calibrate             pairs in, an extension block and a
 *                                       fit report out (host's buffers)
 *      QZFPTZ_EXT_CalibrateCore         the core's own fit of the same
 *                                       pairs, with its report
 *   4. store the block's size bytes; later QZFPTZ_EXT_Locate with them
 *   5. free(memory)
 * The extension reads the configuration from the instance and uses the
 * instance's scratch area as its workspace. It never allocates, keeps no
 * global state, starts no threads and touches no files. Calls on one
 * instance must not overlap (with each other or with core calls); different
 * instances may be used from different threads at once.
 *
 * Units: as in qzfptz.h (norm units for master positions, decidegrees for
 * pan and tilt); angles in reports are degrees, lengths metres.
 *
 * Geometry
 *   Master ray, fisheye: the lens polynomial, centre and radius of the
 *     configuration, in double precision: azimuth a = atan2(dx, dy) of the
 *     pixel's offset from the centre, elevation e from the polynomial; the
 *     ray is (cos e cos(a + 180 deg), cos e sin(a + 180 deg), sin e). It is
 *     a metric unit ray: z points along the lens axis (down for a master
 *     looking down).
 *   Master ray, fixed: the pixel in the 1280-wide reference frame, lens
 *     corrected as configured (the core's correction, in double precision),
 *     as the homogeneous ((x - 640) / 640, (y - h/2) / 640, 1). Its focal
 *     lengths and centre are unknown, so this ray is not metric.
 *   Dome ray of a reading (pan p, tilt t): (cos t cos p, cos t sin p,
 *     sin t), tilt positive below the horizon.
 *   Models
 *     rotation  dome ray = R * master ray, R orthogonal (mirrored when
 *               the dome's pan turns against the master's azimuth). For a
 *               fixed master R * K^-1 with K the master's focal length
 *               (square pixels) and principal point (6 parameters). Exact
 *               for a dome co-located with the master, wherever the
 *               targets are.
 *     plane     dome ray ~ H * master ray, H a 3x3 matrix up to scale
 *               (8 parameters). Exact for targets on the ground plane,
 *               wherever the dome is: H = R (h I - d n^T) for a metric ray,
 *               d the dome's position from the master, n the ground's
 *               unit normal and h the master's height above the ground.
 *     level plane  the plane map of a level dome, whose pan axis is the
 *               ground's normal: n = R^T (0, 0, 1), 6 parameters (R and
 *               d / h); for a fixed master times K^-1 as above (9).
 *   A fixed master's principal point is held near the picture's middle by
 *   a weak prior (1.5 % of the width): few pairs pin it down only through
 *   the picture's corners, and one plane's map cannot tell it from the
 *   dome's offset.
 *   AUTO keeps the simpler model unless another's root mean square
 *   leave-one-out error is below 0.7 of it. A fixed master's mounting
 *   height gives no metric geometry: its unknown focal lengths and centre
 *   cannot be told apart from the offset by one plane's map.
 *   All are fitted by minimising the angles between predicted and read
 *   dome rays (a deterministic Levenberg-Marquardt with a fixed iteration
 *   cap), started from a normalised linear fit. Each pair's two angles are
 *   weighed by how much they are expected to scatter: a click good to
 *   about 2 picture pixels carried through the map to the dome, and the
 *   reading's 0.1 degree step; so pairs where a pixel moves the dome ray
 *   less count for more.
 *
 * Extension block (QZFPTZ_EXT_BLOCK_SIZE = 224 bytes, every platform)
 *   offset size  field
 *     0     4    magic "QZXB"
 *     4     2    format version (1), little-endian
 *     6     1    model: QZFPTZ_EXT_MODEL_ROTATION, _PLANE or _LEVEL_PLANE
 *     7     1    master kind: 1 fisheye, 2 fixed
 *     8     2    total size (224), little-endian
 *    10     2    flags, little-endian: bit 0 metric geometry present
 *    12     4    zero
 *    16    72    map M, nine doubles row-major: dome ray ~ M * master ray
 *    88    72    rotation R of the dome from the master's frame
 *   160    24    dome position d from the master, metres, master frame
 *   184    24    ground normal n, master frame, unit, pointing to the ground
 *   208     8    master height h above the ground, metres (0 if unknown)
 *   216     4    zero
 *   220     4    CRC-32 (IEEE 802.3, reflected, as zlib) of bytes 0..219,
 *                little-endian
 *   Every double is an IEEE-754 binary64 stored little-endian, whatever the
 *   host's byte order. R, d, n and h are set only when flag bit 0 is (a
 *   fisheye calibration given the mounting height); otherwise zero.
 *   Blocks are compared and copied as bytes; alignment does not matter.
 *   From the same pairs and configuration QZFPTZ_EXT_Calibrate gives the
 *   same block, byte for byte, and the same report on every platform and
 *   build made with the library's build files: the extension computes with
 *   IEEE-754 basic operations only (its sines, cosines and arctangents are
 *   its own, not the C library's) in strict double precision, without
 *   fused multiply-adds and, on 32-bit x86, with SSE2. The golden vectors
 *   check it on x86_64 and i386 Linux and on the 64- and 32-bit Windows
 *   DLLs (under wine).
 *   A build with other floating-point settings (x87 extended precision,
 *   contraction, fast-math) may give other low bits; a block, once made,
 *   locates the same everywhere.
 */
#ifndef QZFPTZ_EXT_H
#define QZFPTZ_EXT_H

#include <stdint.h>

#include "qzfptz.h"

/* QZFPTZ_EXT_API marks the extension's exports (QZFPTZ_EXT_BUILDING when
 * the library itself is compiled, QZFPTZ_EXT_STATIC for a static link). */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(QZFPTZ_EXT_BUILDING)
#define QZFPTZ_EXT_API __declspec(dllexport)
#elif defined(QZFPTZ_EXT_STATIC)
#define QZFPTZ_EXT_API
#else
#define QZFPTZ_EXT_API __declspec(dllimport)
#endif
#else
#if defined(__GNUC__)
#define QZFPTZ_EXT_API __attribute__((visibility("default")))
#else
#define QZFPTZ_EXT_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Return codes ---------------------------------------------------------
 * Distinct from the core's; stable, may be stored. Unless a function says
 * otherwise, a refused call writes nothing at all. */

/** Success. */
#define QZFPTZ_EXT_OK 1
/** A null pointer, a pair count outside 1..100, an image size below 1, an
 *  unknown model or flag, or a height that is not finite or below 0. */
#define QZFPTZ_EXT_ERR_PARAM (-10401)
/** The instance's configuration would divide by zero: video width 0; for a
 *  fisheye a lens radius of 0 or less; for a fixed master an image size of
 *  0 or less, or lens correction on with a lens scale of 0. */
#define QZFPTZ_EXT_ERR_CONFIG (-10402)
/** Fewer pairs than the model needs: 4 for the plane model, 2 for the
 *  rotation of a fisheye, 4 for the rotation of a fixed master; for
 *  QZFPTZ_EXT_CalibrateCore, no pair left after the mask. */
#define QZFPTZ_EXT_ERR_TOO_FEW_PAIRS (-10403)
/** The pairs do not determine the model (repeated or collinear points, a
 *  degenerate or non-finite result). */
#define QZFPTZ_EXT_ERR_NO_FIT (-10404)
/** QZFPTZ_EXT_CalibrateCore for a fixed master: the core's residual
 *  test refuses the fit (QZFPTZ_Cali would return QZFPTZ_ERR_CALIBRATION).
 *  The report is written all the same; the block is not. */
#define QZFPTZ_EXT_ERR_REFUSED (-10405)
/** Not an extension block: wrong magic, or a core block (24 or 72 bytes). */
#define QZFPTZ_EXT_ERR_BLOCK_FOREIGN (-10410)
/** An extension block of a format version this library does not read. */
#define QZFPTZ_EXT_ERR_BLOCK_VERSION (-10411)
/** A damaged extension block: size other than the recorded one, checksum
 *  mismatch, unknown model, master kind or flag, a field of the layout that
 *  must be zero and is not, a payload that is not finite, a map of zeros,
 *  or metric geometry without a positive height. */
#define QZFPTZ_EXT_ERR_BLOCK_DAMAGED (-10412)
/** The block was calibrated for the other master kind (fisheye or fixed)
 *  than the instance is configured for. */
#define QZFPTZ_EXT_ERR_BLOCK_CAMERA (-10413)
/** A target height was asked for but the block carries no metric geometry
 *  (it was calibrated without a mounting height, or for a fixed master). */
#define QZFPTZ_EXT_ERR_NO_GEOMETRY (-10414)

/* ---- Constants ------------------------------------------------------------ */

/** Bytes of an extension block, on every platform. */
#define QZFPTZ_EXT_BLOCK_SIZE 224
/** No extension block is larger; size host buffers by this. */
#define QZFPTZ_EXT_BLOCK_MAX 256
/** Block format version written and read. */
#define QZFPTZ_EXT_FORMAT_VERSION 1

/** Models (QZFPTZ_EXT_CALI_PARAM.model in, QZFPTZ_EXT_REPORT.model out). */
#define QZFPTZ_EXT_MODEL_AUTO 0         /**< in: chosen from the pairs */
#define QZFPTZ_EXT_MODEL_ROTATION 1     /**< rotation only */
#define QZFPTZ_EXT_MODEL_PLANE 2        /**< ground-plane map H */
#define QZFPTZ_EXT_MODEL_CORE_FISHEYE 3 /**< out: the core's 72-byte fit */
#define QZFPTZ_EXT_MODEL_CORE_FIXED 4   /**< out: the core's 24-byte fit */
#define QZFPTZ_EXT_MODEL_LEVEL_PLANE 5  /**< ground-plane map of a level dome */

/** Why the model was chosen (QZFPTZ_EXT_REPORT.reason). */
#define QZFPTZ_EXT_REASON_ASKED 1     /**< the caller named the model */
#define QZFPTZ_EXT_REASON_LOWER_LOO 2 /**< smaller leave-one-out error */
#define QZFPTZ_EXT_REASON_FEW_PAIRS 3 /**< too few pairs for the plane */
#define QZFPTZ_EXT_REASON_CORE 4      /**< the core's fit, by request */

/** Flagging pairs to click again from a QZFPTZ_EXT_Calibrate report (the
 *  rule this library's wrong-pair search follows, for tools to show): flag
 *  the pair left_out, and every other pair whose loo_deg exceeds both
 *  QZFPTZ_EXT_FLAG_MIN_DEG and QZFPTZ_EXT_FLAG_OVER_MEDIAN times the median
 *  loo_deg of the pairs the block was fitted to (left_out excluded). With
 *  one wrong pair among 8 or more it is left out and is then the only pair
 *  flagged; on clean pairs, whose leave-one-out errors are a few tenths of
 *  a degree, nothing is. Use the report of the model the block was made
 *  with (loo_deg is the chosen model's). */
#define QZFPTZ_EXT_FLAG_MIN_DEG 1.0
#define QZFPTZ_EXT_FLAG_OVER_MEDIAN 6.0

/** QZFPTZ_EXT_CALI_PARAM.flags */
/** Never leave a pair out, even with 8 or more pairs. */
#define QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS 1

/* ---- Records --------------------------------------------------------------- */

/** Input of both calibrations: count point pairs as for QZFPTZ_Cali, but
 *  const: the extension never rewrites the host's arrays. */
typedef struct QZFPTZ_EXT_CALI_PARAM {
    int32_t count;            /**< [in] number of pairs, 1..100 */
    const int32_t *master_x;  /**< [in] x on the master picture, norm units */
    const int32_t *master_y;  /**< [in] y on the master picture, norm units */
    const int32_t *dome_pan;  /**< [in] dome pan on the same point, decidegrees */
    const int32_t *dome_tilt; /**< [in] dome tilt on the same point, decidegrees */
    int32_t image_width;      /**< [in] pixel width that master_x is scaled to */
    int32_t image_height;     /**< [in] pixel height that master_y is scaled to */
    int32_t model;            /**< [in] QZFPTZ_EXT_MODEL_AUTO, _ROTATION, _PLANE or
                                    _LEVEL_PLANE;
                                   ignored by QZFPTZ_EXT_CalibrateCore */
    int32_t flags;            /**< [in] 0 or QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS */
    double mount_height_m;    /**< [in] master's height above the ground,
                                   metres; 0 when unknown */
} QZFPTZ_EXT_CALI_PARAM;

/** Where a calibration writes its block. */
typedef struct QZFPTZ_EXT_BLOCK {
    uint8_t bytes[QZFPTZ_EXT_BLOCK_MAX]; /**< [out] the block; bytes past size are 0 */
    int32_t size;                        /**< [out] bytes of the block */
} QZFPTZ_EXT_BLOCK;

/** The fit report, the same record for every method. Angles in degrees.
 *  Arrays are indexed by the caller's pair order; entries at and past
 *  count are 0. Layout is the same on 32- and 64-bit builds. */
typedef struct QZFPTZ_EXT_REPORT {
    int32_t model;                         /**< [out] QZFPTZ_EXT_MODEL_* that made the block */
    int32_t reason;                        /**< [out] QZFPTZ_EXT_REASON_* */
    int32_t count;                         /**< [out] pairs given */
    int32_t used_count;                    /**< [out] pairs the block was fitted to */
    int32_t left_out;                      /**< [out] pair found wrong and left out, or -1 */
    int32_t has_offset;                    /**< [out] 1 when offset_m, dome_height_m and
                                                ground_normal hold the recovered geometry */
    int32_t fixed_passed;                  /**< [out] core fixed fit: 1 when its residual
                                                test passes, 0 when it refuses; else 0 */
    int32_t fixed_values[6];               /**< [out] core fixed fit: the six fitted
                                              values in the 24-byte block's order, also
                                              when the test refuses them; else 0 */
    int32_t reserved_0;                    /**< [out] 0 */
    int64_t fixed_residual_sum;            /**< [out] core fixed fit: the residual
                                           test's sum (passes at 100 or less); else 0 */
    double rotation_loo_deg;               /**< [out] root mean square leave-one-out error
                                              of the rotation model, -1 when not fitted or
                                              when it cannot be fitted to one pair fewer
                                              than were used (see loo_deg) */
    double plane_loo_deg;                  /**< [out] the same of the plane model, -1 when not
                                                fitted or with 4 pairs used */
    double level_loo_deg;                  /**< [out] the same of the level-plane model, -1 when
                                                not fitted or with 4 pairs used */
    double rms_residual_deg;               /**< [out] root mean square of residual_deg over
                                              the pairs used. With as few pairs as the
                                              model needs (4 for the plane: 8 parameters
                                              for 8 angles) the map passes through them and
                                              this is 0 to rounding (about 1e-14), which
                                              says nothing of its accuracy */
    double offset_m[3];                    /**< [out] dome position from the master, metres,
                                                in the master's ray frame */
    double dome_height_m;                  /**< [out] dome's height above the ground, metres */
    double ground_normal[3];               /**< [out] unit normal of the ground, master's ray
                                              frame, pointing to the ground */
    double fisheye_orthogonality;          /**< [out] core fisheye fit: the
                                         Frobenius norm of M^T M - I; else 0 */
    double fisheye_det;                    /**< [out] core fisheye fit: det M; else 0 */
    double residual_deg[QZFPTZ_MAX_PAIRS]; /**< [out] angle between the read
                                and the predicted dome ray, every pair (also
                                the one left out or masked) */
    double loo_deg[QZFPTZ_MAX_PAIRS];      /**< [out] the same, predicted by the
                                     chosen model fitted without that pair; for
                                     the pair left out its residual_deg. -1 where
                                     it is not computed: every pair of a core
                                     fixed fit (1000 iterations a fit), a masked
                                     pair of a core fit, every pair of a
                                     core fisheye fit of one pair, and every
                                     pair when the chosen model cannot be fitted
                                     to one pair fewer than were used (it needs 2
                                     for a fisheye master's rotation, 4 for the
                                     others: so with 2 pairs and a fisheye
                                     rotation, and with 4 and any other model) */
    int32_t fixed_share[QZFPTZ_MAX_PAIRS]; /**< [out] core fixed fit: each
                                pair's part of fixed_residual_sum (saturated),
                                -1 for a masked pair; else 0 */
} QZFPTZ_EXT_REPORT;

/** Input of QZFPTZ_EXT_Locate. */
typedef struct QZFPTZ_EXT_LOCATE_PARAM {
    const void *block;  /**< [in] the host's copy of an extension block */
    int32_t block_size; /**< [in] its size in bytes */
    int16_t left;       /**< [in] target rectangle, norm units */
    int16_t top;
    int16_t right;
    int16_t bottom;
    int32_t image_width;    /**< [in] pixel width the rectangle is scaled to */
    int32_t image_height;   /**< [in] pixel height the rectangle is scaled to */
    double target_height_m; /**< [in] 0: aim at the rectangle's centre; above
                                 0: the target stands on the ground at the
                                 rectangle's foot and is this tall, metres;
                                 aim at its middle (needs metric geometry) */
} QZFPTZ_EXT_LOCATE_PARAM;

/* ---- Functions -------------------------------------------------------------- */

/** Calibrates from count point pairs: fits the rotation and (with 4 or more
 *  pairs) the plane model, keeps the asked one or, for
 *  QZFPTZ_EXT_MODEL_AUTO, the one with the smaller leave-one-out error.
 *  With 8 or more pairs (and no QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS) a pair whose
 *  leave-one-out error stands far out from the others' is found, left out
 *  and the model refitted; report->left_out names it (when even the best
 *  model misses the pairs by over a degree, the search refits every model
 *  afresh without each pair). With a mounting
 *  height and a fisheye master the dome's offset, its height and the ground
 *  plane are recovered in metres (report and block).
 *  [in]  memory: a configured core instance.
 *  [in]  param:  the pairs and options.
 *  [out] block:  the extension block.
 *  [out] report: the fit report.
 *  Returns QZFPTZ_EXT_OK, QZFPTZ_EXT_ERR_PARAM, QZFPTZ_EXT_ERR_CONFIG,
 *  QZFPTZ_EXT_ERR_TOO_FEW_PAIRS or QZFPTZ_EXT_ERR_NO_FIT; on an error
 *  neither block nor report is written. */
QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_Calibrate(void *memory,
                                                        const QZFPTZ_EXT_CALI_PARAM *param,
                                                        QZFPTZ_EXT_BLOCK *block,
                                                        QZFPTZ_EXT_REPORT *report);

/** Runs the core's own calibration of the configured master kind on the
 *  pairs (the 72-byte fisheye matrix or the 24-byte fixed block, bit for bit
 *  what QZFPTZ_Cali returns for the same pairs) and reports on it: each
 *  pair's residual; for a fisheye the matrix's distance from a rotation and
 *  the leave-one-out errors; for a fixed master the residual test's sum,
 *  each pair's share and the six values, also when the test refuses them.
 *  The core's state (its block and block slot) is not touched.
 *  [in]  memory: a configured core instance.
 *  [in]  param:  the pairs (model, flags and mount_height_m are ignored).
 *  [in]  leave_out: null, or count bytes; a nonzero byte leaves that pair
 *        out, as if the host had called QZFPTZ_Cali without it.
 *  [out] block: at least 72 bytes; the core block, in the host's byte
 *        order as QZFPTZ_Cali gives it.
 *  [out] block_size: 72 or 24.
 *  [out] report: the fit report.
 *  Returns QZFPTZ_EXT_OK; QZFPTZ_EXT_ERR_REFUSED (report written, block
 *  and block_size not); QZFPTZ_EXT_ERR_PARAM, QZFPTZ_EXT_ERR_CONFIG or
 *  QZFPTZ_EXT_ERR_TOO_FEW_PAIRS (nothing written). */
QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_CalibrateCore(void *memory,
                                                            const QZFPTZ_EXT_CALI_PARAM *param,
                                                            const uint8_t *leave_out, void *block,
                                                            int32_t *block_size,
                                                            QZFPTZ_EXT_REPORT *report);

/** Pan, tilt and zoom for a target rectangle from an extension block.
 *  Pan and tilt are rounded to the nearest decidegree, pan in 0..3599.
 *  The zoom is the zoom table entry nearest to the value at which the
 *  rectangle's four corners, seen from the dome, just fill the dome's view
 *  (60 x 33.7 degrees at zoom value 10, narrowing as 10 / zoom in
 *  tangent); a rectangle of no extent takes the widest entry. An entry
 *  below 10 answers as 10, as in QZFPTZ_Locate.
 *  [in]  memory: a configured core instance.
 *  [in]  param:  the rectangle, the block and the target height.
 *  [out] result: pan, tilt, zoom.
 *  Returns QZFPTZ_EXT_OK; QZFPTZ_EXT_ERR_PARAM, QZFPTZ_EXT_ERR_CONFIG,
 *  QZFPTZ_EXT_ERR_BLOCK_FOREIGN, _VERSION, _DAMAGED, _CAMERA or
 *  QZFPTZ_EXT_ERR_NO_GEOMETRY, result not written. */
QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_Locate(void *memory,
                                                     const QZFPTZ_EXT_LOCATE_PARAM *param,
                                                     QZFPTZ_LOCATE_RESULT *result);

/** Checks a stored block without an instance.
 *  [in]  block, block_size: the host's copy.
 *  [out] model: QZFPTZ_EXT_MODEL_ROTATION, _PLANE or _LEVEL_PLANE (may be null).
 *  [out] master_kind: 1 fisheye, 2 fixed (may be null).
 *  Returns QZFPTZ_EXT_OK, QZFPTZ_EXT_ERR_PARAM (null block),
 *  QZFPTZ_EXT_ERR_BLOCK_FOREIGN, _VERSION or _DAMAGED. */
QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_CheckBlock(const void *block, int32_t block_size,
                                                         int32_t *model, int32_t *master_kind);

/** The block format version this library writes (QZFPTZ_EXT_FORMAT_VERSION).
 *  Reads no argument. */
QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_get_version(void);

#ifdef __cplusplus
}
#endif

#endif /* QZFPTZ_EXT_H */
