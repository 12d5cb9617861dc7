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
 *                                       fit report out (host's buffers;
 *                                       each record's size set first, see
 *                                       "Records that grow")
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
 *     looking down). The angle off the axis is 90 deg - e. The core's
 *     default curve (c2 -4453, c1 -88750, c0 90000) is one particular lens,
 *     93.2 deg off the axis at the circle's edge; real fisheyes put about
 *     90 deg there and follow other curves: QZFPTZ_EXT_FisheyeCurveFor
 *     gives the closest coefficients for a projection and field of view,
 *     and QZFPTZ_EXT_Calibrate learns the lens from the pairs.
 *   Master ray, fixed: the pixel in the 1280-wide reference frame, lens
 *     corrected as configured (the core's correction, in double precision),
 *     as the homogeneous ((x - 640) / 640, (y - h/2) / 640, 1). Its focal
 *     length f and centre c are not configured, so this ray is not metric
 *     until a calibration finds them ("Metric geometry of a fixed master");
 *     the metric ray is then ((u - c_x) / f, (v - c_y) / f, 1).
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
 *   AUTO judges each model by its root mean square leave-one-out error
 *   and by the scatter of one angle its residuals imply (their sum of
 *   squares over the residuals its parameters leave). A model either says
 *   is off (leave-one-out above 1 degree, scatter above 0.5 degree) is
 *   passed over while another is not, and so is one that passes exactly
 *   through the pairs (the plane through 4) while another can be checked.
 *   Of the rest it keeps the simpler model (rotation, level plane, plane)
 *   unless another's leave-one-out error is below 0.7 of it, or is within
 *   1.15 of it while the simpler one's weighed residuals exceed the
 *   other's by more than noise explains (an F test at 95 %; 99 % where the
 *   other adds the dome's offset, or where no leave-one-out compares them)
 *   and exceed what 2 px clicks give by half.
 *   A fisheye's level plane and a fixed master's rotation are refitted from
 *   3 pairs for their leave-one-out errors, so that 4 pairs compare them.
 *   The report gives every candidate's figures.
 *   All are fitted by minimising the angles between predicted and read
 *   dome rays (a deterministic Levenberg-Marquardt with a fixed iteration
 *   cap), started from a normalised linear fit. Each pair's two angles are
 *   weighed by how much they are expected to scatter: a click good to
 *   about 2 picture pixels carried through the map to the dome, and the
 *   reading's 0.1 degree step; so pairs where a pixel moves the dome ray
 *   less count for more.
 *
 * Pairs off the ground
 *   With a fisheye master and the mounting height the master's rays are
 *   metric, so a pair's master ray and dome ray meet at a point in space.
 *   The dome's pose (rotation and offset) is fitted with every pair, each
 *   pair off the ground with its depth along its master ray free (only its
 *   dome ray lying in the plane of the offset and its master ray counts),
 *   the others on the level ground. A pair is off the ground when, so
 *   fitted, its rays meet more than 4 standard errors (from its clicks'
 *   scatter) above the ground and below the master, within 3 times one
 *   angle's scatter of each other, and freeing its depth lowers the fit's
 *   weighed squares by more than noise explains; a mis-click's rays
 *   mostly do not meet at all. At least five pairs and half of them stay
 *   on the ground; a lone pair meeting above the ground is not told from a
 *   reading misread along that plane and is judged as any other pair, and
 *   so are all where the pairs scatter about the pose more than 3 times
 *   what 2 px clicks give. Those pairs are then left out of the ground plane's
 *   models (they do not count in used_count), and a wrong pair is
 *   looked for among the rest while more than five remain. A dome at the
 *   master's place sees every depth along a ray alike: heights are not
 *   reported where the pairs' typical height is known to worse than
 *   0.25 m (off_ground_shown 0), and a rotation does not need them. An
 *   error that moves a dome reading within that plane (a pan misread on a
 *   point beside the line from the master to the dome) looks like a
 *   height, and among pairs off the ground can be taken for one. The
 *   ground is taken as level to the dome's pan axis: a dome base tilted by
 *   degrees can make far ground pairs look off it.
 *   A fixed master's rays are metric only through the focal length its
 *   level plane model fits, with or without the metric geometry asked for
 *   (below): with the mounting height and at least 8 pairs, a pair off the
 *   ground moves its dome ray from the ground plane's prediction along its
 *   epipolar line only (toward the master's image in the dome when it
 *   stands above the ground), where a mis-click errs in any direction. The
 *   level plane is fitted with the depths of sets of two and three pairs
 *   free (up to 12 pairs; more are freed one at a time), each charged a
 *   3 standard error drop of one residual; a set is kept where each of its
 *   pairs earns that charge, meets above the ground as above, the pairs
 *   held to the ground then fit within 4 times their scatter, and leaving
 *   a single pair out does not explain the pairs as well (that is a
 *   mis-click's, left to the wrong-pair search). What a fixed master
 *   cannot tell: a lone pair off the ground from a mis-click along its
 *   epipolar line (judged as any other pair), nor, with five or six pairs
 *   left on the ground, always which of two sets is off it; the heights
 *   rest on the fitted focal length, and their standard errors count the
 *   clicks' scatter only. The pairs found stay in the level plane's fit by
 *   their epipolar lines and out of the other models.
 *   Both masters look for pairs off the ground among at most 24 pairs (a
 *   fisheye's among more only through the pose fitted with every depth
 *   free): the searches refit once per pair and step, and among more pairs
 *   one pair drags the fit too little to hide. The same bound holds for
 *   the searches for a wrong pair afresh and for the pair that hides a
 *   fixed master's lens.
 *
 * Metric geometry of a fixed master
 *   Asked for with QZFPTZ_EXT_FLAG_FIXED_GEOMETRY or a master_hfov_deg,
 *   with the mounting height. The level plane's map R (I - t n^T) K^-1
 *   holds the focal length f apart from the offset where the pairs show
 *   the ground in perspective: a level dome, a master tilted away from
 *   straight down (straight down, f trades against the dome's height), and
 *   pairs spread over the picture. The test: f's standard error from the
 *   fit's normal matrix (the clicks taken to scatter as the fit weighs
 *   them, or more where the residuals show more) below
 *   QZFPTZ_EXT_FOCAL_DETERMINED of f. Where it passes the recovered f is
 *   used (QZFPTZ_EXT_FOCAL_FITTED); otherwise, with master_hfov_deg, the
 *   level plane is refitted with the focal length of that horizontal field
 *   of view across the reference frame, f = 1 / tan(hfov / 2) in half
 *   reference widths
 *   (QZFPTZ_EXT_FOCAL_GIVEN); otherwise the block has no metric geometry,
 *   as before these inputs existed. The report gives the f used, the
 *   pairs' estimate of it with its standard error either way, the
 *   principal point, and the offset's and the dome's height's standard
 *   errors. The geometry is the level dome's, whichever model made the
 *   map; the block is then of version 2 (flag bit 3).
 *
 * Records that grow
 *   QZFPTZ_EXT_CALI_PARAM, QZFPTZ_EXT_REPORT, QZFPTZ_EXT_LOCATE_PARAM and
 *   QZFPTZ_EXT_LOCATE_INFO begin with a size: the host zeroes the whole record (memset, or = {0}),
 *   sets size to sizeof the record as its header defines it, then fills in
 *   the fields it uses. Later releases of this library (same SONAME) only
 *   append fields, so a host built today keeps working with them, and a
 *   host built later with this one:
 *   - an input record (CALI_PARAM, LOCATE_PARAM): the library reads the
 *     fields that fit in size bytes and takes those past them as 0; every
 *     field appended later means, at 0, what the library did before it
 *     existed. Bytes of a larger record past the fields this library knows
 *     must be 0: a host asking for something this library cannot do is
 *     refused, not silently ignored.
 *   - the report: the library writes the smaller of size and its own record
 *     and sets size to the bytes it wrote; bytes past them are not touched.
 *   - a size below the record's first size (the record as it was when the
 *     size field came in: offsetof(QZFPTZ_EXT_CALI_PARAM, master_hfov_deg),
 *     offsetof(QZFPTZ_EXT_REPORT, focal_source) and
 *     offsetof(QZFPTZ_EXT_LOCATE_PARAM, aim_flags), each record's later
 *     fields marked) or above QZFPTZ_EXT_RECORD_MAX:
 *     QZFPTZ_EXT_ERR_PARAM.
 *   QZFPTZ_EXT_LOCATE_INFO, an output a locate writes where the host asks,
 *   follows the report's rule.
 *
 * Extension block, version 1 (QZFPTZ_EXT_BLOCK_SIZE = 224 bytes, every
 * platform), written when the fit learnt no lens term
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
 *   R, d, n and h are set only when flag bit 0 is (a fisheye calibration
 *   given the mounting height); otherwise they are zero, and a block with
 *   flag bit 0 clear whose bytes 88..215 are not all zero is damaged.
 *
 * Extension block, version 2 (QZFPTZ_EXT_BLOCK_SIZE_V2 = 256 bytes, every
 * platform), written when the fit learnt a lens term or found a fixed
 * master's metric geometry
 *   offset size  field
 *     0     4    magic "QZXB"
 *     4     2    format version (2), little-endian
 *     6     1    model, as in version 1
 *     7     1    master kind, as in version 1
 *     8     2    total size (256), little-endian
 *    10     2    flags, little-endian: bit 0 metric geometry present, bit 1
 *                learnt lens present, bit 3 a fixed master's focal length
 *                and principal point present (with bit 0 only); a block
 *                with any other bit set is of a later revision
 *                (QZFPTZ_EXT_ERR_BLOCK_VERSION)
 *    12     1    lens kind: QZFPTZ_EXT_LENS_RADIAL (fixed master) or
 *                _FISHEYE_CURVE (fisheye master); 0 without flag bit 1
 *    13     1    lens family (fisheye curve: QZFPTZ_EXT_PROJECTION_* or 0;
 *                radial: 0)
 *    14     1    lens term count, 1..5 (0 without flag bit 1)
 *    15     1    zero
 *    16    72    map M, nine doubles row-major: dome ray ~ M * u, u the
 *                master ray bent by the learnt lens
 *    88    40    lens terms, five doubles (their meaning set by kind and
 *                family); zero without flag bit 1
 *   128    24    ground normal n, master frame, unit, pointing to the ground
 *   152    24    the same normal in the dome's frame, R n: the dome's
 *                vertical (its angle from the dome's pan axis is the tilt
 *                of the dome's base against the ground)
 *   176     8    master height h above the ground, metres
 *   184    24    with flag bit 3: the fixed master's focal length f and
 *                principal point c_x, c_y, three doubles in the configured
 *                ray's units (half the reference frame's width; f > 0);
 *                zero without it
 *   208    44    reserved; zero
 *   252     4    CRC-32 of bytes 0..251, little-endian
 *   With flag bit 0 the map is in metres: M = R (h I - d n^T) for the
 *   plane models (the rotation model's map is scaled by the same rule,
 *   the least-squares multiple of itself nearest that matrix), so that for
 *   a ground point seen along u its position from the dome is
 *   M u / (n . u), and a point t metres above it is at
 *   M u / (n . u) - t R n: that is where QZFPTZ_EXT_Locate aims with a
 *   target height. The offset d, not stored, is R^T (h R n - M n).
 *   Without flag bit 0, n, R n and h are zero. With flag bit 3, u in all of
 *   this is the metric ray ((u0 / u2 - c_x) / f, (u1 / u2 - c_y) / f, 1)
 *   of the bent ray u = (u0, u1, u2).
 *   The learnt lens bends the configured master ray u = (u0, u1, u2):
 *   - QZFPTZ_EXT_LENS_RADIAL (fixed master), terms k1, k2, c0, c1, 0:
 *     on (u, v) = (u0 / u2, u1 / u2), the division model
 *     (u, v) -> c + ((u, v) - c) / (1 + k1 r^2 + k2 r^4), r = |(u, v) - c|,
 *     c = (c0, c1) the model's principal point ((0, 0), the picture's
 *     middle, for the plane model); the lens's distortion
 *     (r - r_ideal) / r_ideal at the distorted radius r is k1 r^2 + k2 r^4.
 *   - QZFPTZ_EXT_LENS_FISHEYE_CURVE, terms s, t1, t2, dx, dy: with q the
 *     click's offset from the configured circle centre over the configured
 *     radius, less (dx, dy), rho = |q| and F the projection's inverse
 *     (equidistant x, equisolid 2 asin(x / 2), stereographic
 *     2 atan(x / 2), orthographic asin(x)), the angle off the lens axis is
 *     theta = F(rho / s) (1 + t1 rho^2 + t2 rho^4), at the azimuth the
 *     configured ray has.
 *
 * Both versions
 *   Every double is an IEEE-754 binary64 stored little-endian, whatever the
 *   host's byte order; every double of an accepted block is finite and its
 *   map is not all zeros. Blocks are compared and copied as bytes;
 *   alignment does not matter. Every version from 1 to
 *   QZFPTZ_EXT_FORMAT_VERSION is read and located as the library that
 *   wrote it did.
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
/** A null pointer, a record size out of range ("Records that grow") or a
 *  record's unknown tail not zero, a pair count outside 1..100, an image
 *  size below 1, an unknown model or flag, a height that is not finite
 *  or below 0, a click accuracy outside 0..QZFPTZ_EXT_CLICK_MAX_PX, an
 *  aim fraction outside 0..1 or given without QZFPTZ_EXT_AIM_FRACTION, or
 *  QZFPTZ_EXT_AIM_FRACTION without QZFPTZ_EXT_AIM_STANDING. */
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
/** An extension block of a format version this library does not read, or
 *  of version 2 with a flag of a later revision. */
#define QZFPTZ_EXT_ERR_BLOCK_VERSION (-10411)
/** A damaged extension block: size other than the recorded one, checksum
 *  mismatch, unknown model or master kind, an unknown flag (version 1), a
 *  field of the layout that must be zero and is not (geometry fields
 *  without the geometry flag among them), a payload that is not finite, a
 *  map of zeros, metric geometry without a positive height, or (version 2)
 *  a lens of an unknown kind, of the other master kind's, or with a term
 *  count outside 1..5. */
#define QZFPTZ_EXT_ERR_BLOCK_DAMAGED (-10412)
/** The block was calibrated for the other master kind (fisheye or fixed)
 *  than the instance is configured for. */
#define QZFPTZ_EXT_ERR_BLOCK_CAMERA (-10413)
/** A target height was asked for but the block carries no metric geometry
 *  (it was calibrated without a mounting height, or for a fixed master
 *  without its focal length: "Metric geometry of a fixed master").
 *  A standing target without a height is located without metric geometry
 *  too ("Standing targets" at QZFPTZ_EXT_Locate). */
#define QZFPTZ_EXT_ERR_NO_GEOMETRY (-10414)

/* ---- Constants ------------------------------------------------------------ */

/** The extension library's release; its SONAME (libqzfptz_ext.so.2, the
 *  DLL's interface) follows the major number, independently of the core's. */
#define QZFPTZ_EXT_VERSION_MAJOR 2
#define QZFPTZ_EXT_VERSION_MINOR 0
#define QZFPTZ_EXT_VERSION_PATCH 0
#define QZFPTZ_EXT_VERSION_STRING "2.0.0"

/** Bytes of a version 1 extension block, on every platform. */
#define QZFPTZ_EXT_BLOCK_SIZE 224
/** Bytes of a version 2 extension block (a learnt lens), every platform. */
#define QZFPTZ_EXT_BLOCK_SIZE_V2 256
/** No extension block is larger; size host buffers by this. */
#define QZFPTZ_EXT_BLOCK_MAX 256
/** The newest block format version written and read (every version from 1
 *  is read; version 1 is still written when the fit learns no lens). */
#define QZFPTZ_EXT_FORMAT_VERSION 2

/** The largest size a host may give a record (see "Records that grow"). */
#define QZFPTZ_EXT_RECORD_MAX 65536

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
/** The simpler models' leave-one-out errors (or, without one, the scatter
 *  their residuals imply) are over a degree while this one fits. */
#define QZFPTZ_EXT_REASON_OTHERS_OFF 5
/** No worse on leave-one-out than the simpler model, whose residuals
 *  exceed this one's by more than this one's noise explains (the simpler
 *  model misses what it fits: e.g. a dome base tilted against the ground). */
#define QZFPTZ_EXT_REASON_SIMPLER_BIASED 6
/** The core's own fit of a fixed master's 4 or 5 pairs, its residuals lower
 *  (the block is of the rotation model: QZFPTZ_EXT_CANDIDATE_CORE). */
#define QZFPTZ_EXT_REASON_CORE_RESIDUALS 7

/** Candidates AUTO chooses among (QZFPTZ_EXT_REPORT.candidate_*[]). */
#define QZFPTZ_EXT_CANDIDATE_ROTATION 0
#define QZFPTZ_EXT_CANDIDATE_LEVEL_PLANE 1
#define QZFPTZ_EXT_CANDIDATE_PLANE 2
/** The core's own fit of a fixed master's 4 or 5 pairs (QZFPTZ_Cali's model:
 *  focal lengths, centre, pan and tilt offsets), as a rotation map; taken
 *  where its residuals imply a scatter below 0.7 of the chosen model's, or
 *  the chosen one passes exactly through the pairs. No leave-one-out. */
#define QZFPTZ_EXT_CANDIDATE_CORE 3

/** Flagging pairs to click again from a QZFPTZ_EXT_Calibrate report (the
 *  rule this library's wrong-pair search follows, for tools to show): flag
 *  the pair left_out, and every other pair whose loo_deg exceeds both the
 *  report's flag_floor_deg and QZFPTZ_EXT_FLAG_OVER_MEDIAN times the median
 *  loo_deg of the pairs the block was fitted to (left_out excluded), each
 *  bound times the pair's flag_scale (wider bounds at the rim and for a
 *  pair far from the others, which miss by more when clean). The
 *  floor scales with the clicks: QZFPTZ_EXT_FLAG_MIN_DEG for clicks good to
 *  2 px (the scatter the fit weighs the pairs by) or better, in proportion
 *  for sloppier ones (noise_px, from the host's click_accuracy_px or read
 *  off the pairs: noise_source). With one wrong pair among 8 or more it is
 *  left out and is then the only pair flagged; on clean pairs, whose
 *  leave-one-out errors are a few tenths of a degree at 2 px and grow with
 *  the clicks' scatter, nothing is. Use the report of the model the block
 *  was made with (loo_deg is the chosen model's). */
#define QZFPTZ_EXT_FLAG_MIN_DEG 1.0
#define QZFPTZ_EXT_FLAG_OVER_MEDIAN 6.0

/** The largest click accuracy a host may give (QZFPTZ_EXT_CALI_PARAM.click_accuracy_px). */
#define QZFPTZ_EXT_CLICK_MAX_PX 100.0

/** Where the clicks' scatter came from (QZFPTZ_EXT_REPORT.noise_source). */
#define QZFPTZ_EXT_NOISE_ASSUMED 0 /**< 2 px: too few pairs to read it off */
#define QZFPTZ_EXT_NOISE_HOST 1    /**< the host's click_accuracy_px */
#define QZFPTZ_EXT_NOISE_PAIRS 2   /**< read off the pairs' residuals */

/** QZFPTZ_EXT_CALI_PARAM.flags */
/** Never leave a pair out, even with 8 or more pairs. */
#define QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS 1
/** A fixed master with a mounting height: recover the metric geometry, the
 *  focal length from the pairs where they determine it ("Metric geometry
 *  of a fixed master"). Without it (and without master_hfov_deg) a fixed
 *  master's block has no metric geometry. No effect for a fisheye. */
#define QZFPTZ_EXT_FLAG_FIXED_GEOMETRY 2

/** The relative standard error below which a fixed master's focal length
 *  is taken from the pairs. */
#define QZFPTZ_EXT_FOCAL_DETERMINED 0.05

/** Where a fixed master's focal length came from (QZFPTZ_EXT_REPORT.focal_source). */
#define QZFPTZ_EXT_FOCAL_NONE 0   /**< no metric geometry with a focal length */
#define QZFPTZ_EXT_FOCAL_FITTED 1 /**< recovered from the pairs */
#define QZFPTZ_EXT_FOCAL_GIVEN 2  /**< from the host's master_hfov_deg */

/** Master kinds (QZFPTZ_EXT_REPORT.master_kind, QZFPTZ_EXT_CheckBlock). */
#define QZFPTZ_EXT_MASTER_FISHEYE 1
#define QZFPTZ_EXT_MASTER_FIXED 2

/** QZFPTZ_EXT_LOCATE_PARAM.aim_flags. A host with a detector's boxes sets
 *  aim_flags = QZFPTZ_EXT_AIM_STANDING to aim at each target's middle (0.5
 *  of its height), or QZFPTZ_EXT_AIM_STANDING | QZFPTZ_EXT_AIM_FRACTION
 *  with aim_fraction = 0.8 (a face), 0 (the foot) or any point between 0
 *  and 1. Both 0 (as a host built before these fields leaves them):
 *  the rectangle as it is. */
/** The rectangle is a detector's box around a target standing on the
 *  ground: aim at its middle, zoom to its size ("Standing targets"). */
#define QZFPTZ_EXT_AIM_STANDING 1
/** With QZFPTZ_EXT_AIM_STANDING: aim at aim_fraction of the height. */
#define QZFPTZ_EXT_AIM_FRACTION 2

/** Where locate aimed (QZFPTZ_EXT_LOCATE_INFO.aim). */
/** The rectangle's centre through the block's map. */
#define QZFPTZ_EXT_AIMED_CENTRE 1
/** A point of a target standing on the ground, placed in metres (metric
 *  geometry). */
#define QZFPTZ_EXT_AIMED_ON_GROUND 2
/** The fraction of the box along its vertical in the picture (no metric
 *  geometry). */
#define QZFPTZ_EXT_AIMED_IN_PICTURE 3

/** Where the target's height came from (QZFPTZ_EXT_LOCATE_INFO.height_source). */
#define QZFPTZ_EXT_HEIGHT_NONE 0     /**< no height was used */
#define QZFPTZ_EXT_HEIGHT_GIVEN 1    /**< target_height_m, from the host */
#define QZFPTZ_EXT_HEIGHT_MEASURED 2 /**< measured from the box */

/** What the learnt lens is (QZFPTZ_EXT_REPORT.lens_kind, block byte 12). */
#define QZFPTZ_EXT_LENS_NONE 0          /**< the configured optics as they are */
#define QZFPTZ_EXT_LENS_RADIAL 1        /**< fixed master: radial distortion */
#define QZFPTZ_EXT_LENS_FISHEYE_CURVE 2 /**< fisheye: a refined radius-to-angle curve */

/** Fisheye projections: r the distance from the circle's centre, f a scale,
 *  theta the angle off the lens axis (QZFPTZ_EXT_FisheyeCurveFor,
 *  QZFPTZ_EXT_REPORT.lens_family of a fisheye curve). */
#define QZFPTZ_EXT_PROJECTION_EQUIDISTANT 1   /**< r = f theta */
#define QZFPTZ_EXT_PROJECTION_EQUISOLID 2     /**< r = 2 f sin(theta / 2) */
#define QZFPTZ_EXT_PROJECTION_STEREOGRAPHIC 3 /**< r = 2 f tan(theta / 2) */
#define QZFPTZ_EXT_PROJECTION_ORTHOGRAPHIC 4  /**< r = f sin(theta) */

/** How the number of lens terms was chosen (QZFPTZ_EXT_REPORT.lens_criterion). */
#define QZFPTZ_EXT_LENS_CRITERION_NONE 0          /**< no lens term was considered */
#define QZFPTZ_EXT_LENS_CRITERION_LEAVE_ONE_OUT 1 /**< smallest leave-one-out error */
#define QZFPTZ_EXT_LENS_CRITERION_INFORMATION 2   /**< an information criterion */

/* ---- Records --------------------------------------------------------------- */

/** Input of both calibrations: count point pairs as for QZFPTZ_Cali, but
 *  const: the extension never rewrites the host's arrays. */
typedef struct QZFPTZ_EXT_CALI_PARAM {
    int32_t size;             /**< [in] sizeof(QZFPTZ_EXT_CALI_PARAM) ("Records that grow") */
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
    int32_t flags;            /**< [in] 0, or QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS and
                                   QZFPTZ_EXT_FLAG_FIXED_GEOMETRY combined */
    double mount_height_m;    /**< [in] master's height above the ground,
                                   metres; 0 when unknown */
    /* Appended after the record's first release: a host whose size stops
     * before them gets them as 0, which calibrates as before they existed
     * (click_accuracy_px 0 reads the clicks' scatter off the pairs, which
     * leaves 2 px clicks as they were). */
    double master_hfov_deg;   /**< [in] a fixed master's horizontal field of view across
                                   the reference frame, degrees, above 0 and below 180;
                                   0 when unknown. With the mounting height it asks
                                   for the metric geometry as QZFPTZ_EXT_FLAG_FIXED_GEOMETRY
                                   does, and gives the focal length where the pairs do
                                   not. Ignored for a fisheye */
    double click_accuracy_px; /**< [in] how far the host's clicks scatter from the point
                                   the dome looks at, in pixels of the master picture as
                                   image_width and image_height scale it (one standard
                                   deviation along x or y), 0..QZFPTZ_EXT_CLICK_MAX_PX;
                                   0 when unknown: read off the pairs. It sets the
                                   wrong-pair floor ("Flagging pairs to click again");
                                   the fit's weights stay those of 2 px clicks.
                                   Ignored by QZFPTZ_EXT_CalibrateCore */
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
    int32_t size;                          /**< [in] sizeof(QZFPTZ_EXT_REPORT); [out] the
                                                bytes written ("Records that grow") */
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
    int64_t fixed_residual_sum;            /**< [out] core fixed fit: the residual
                                           test's sum (passes at 100 or less); else 0 */
    double rotation_loo_deg;               /**< [out] root mean square leave-one-out error
                                              of the rotation model, -1 when not fitted or
                                              when it cannot be fitted to one pair fewer
                                              than were used (see loo_deg) */
    double plane_loo_deg;                  /**< [out] the same of the plane model, -1 when not
                                                fitted or with 4 pairs used */
    double level_loo_deg;                  /**< [out] the same of the level-plane model, -1 when
                                                not fitted or (a fixed master) with 4 pairs
                                                used */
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
                                     for a fisheye master's rotation, 3 for a
                                     fisheye's level plane and a fixed master's
                                     rotation, 4 for the others: so with 2 pairs
                                     and a fisheye rotation, with 3 and those two,
                                     and with 4 and the plane or a fixed master's
                                     level plane) */
    int32_t fixed_share[QZFPTZ_MAX_PAIRS]; /**< [out] core fixed fit: each
                                pair's part of fixed_residual_sum (saturated),
                                -1 for a masked pair; else 0 */
    /* The master and its lens as the pairs show it. A core fit's report
     * sets master_kind only; every other field here is then 0. */
    int32_t master_kind;               /**< [out] QZFPTZ_EXT_MASTER_FISHEYE or _FIXED */
    int32_t lens_kind;                 /**< [out] QZFPTZ_EXT_LENS_*: the lens term the fit
                                            chose; QZFPTZ_EXT_LENS_NONE when the pairs show
                                            none beyond the configuration (the block is then
                                            of version 1), otherwise the block (version 2)
                                            carries it and its locate applies it */
    int32_t lens_family;               /**< [out] fisheye curve: QZFPTZ_EXT_PROJECTION_*,
                                            or 0 for the configured curve refined; else 0 */
    int32_t lens_count;                /**< [out] lens terms estimated, 0..5 */
    int32_t lens_supported;            /**< [out] 1 when the pairs could support a lens
                                            term at all (enough pairs, spread far enough
                                            from the centre); 0: none was tried */
    int32_t lens_criterion;            /**< [out] QZFPTZ_EXT_LENS_CRITERION_*: how the
                                            number of terms was chosen */
    int32_t has_lens_score;            /**< [out] bit k set when lens_score[k] holds the
                                            criterion's figure with k terms */
    int32_t has_core_lens;             /**< [out] 1 when core_lens_radius and
                                            core_lens_scale hold the core's lens
                                            correction closest to the learnt lens (a fixed
                                            master with a lens term); else 0 */
    int32_t core_lens_radius;          /**< [out] QZFPTZ_CONFIG.lens_radius, with has_core_lens */
    int32_t core_lens_scale;           /**< [out] QZFPTZ_CONFIG.lens_scale, with has_core_lens */
    int32_t has_core_fisheye;          /**< [out] 1 when core_fisheye_c2, _c1 and _c0 hold the
                                            core's elevation polynomial closest to the
                                            learnt curve (a fisheye with a lens term);
                                            else 0 */
    int32_t core_fisheye_c2;           /**< [out] QZFPTZ_CONFIG.fisheye_c2, with has_core_fisheye */
    int32_t core_fisheye_c1;           /**< [out] QZFPTZ_CONFIG.fisheye_c1, with has_core_fisheye */
    int32_t core_fisheye_c0;           /**< [out] QZFPTZ_CONFIG.fisheye_c0, with has_core_fisheye */
    double lens_terms[5];              /**< [out] the learnt terms as the version 2 block
                                            stores them (their meaning, by lens_kind and
                                            lens_family, under "Extension block, version
                                            2"); 0 without a lens term */
    double lens_score[6];              /**< [out] the criterion's figure with 0, 1, ... 5
                                            terms where has_lens_score says; else 0 */
    double lens_corner_distortion_pct; /**< [out] fixed master with a lens term: the
                                     learnt lens's radial distortion at the
                                     picture's corner, (r_distorted - r_ideal) /
                                     r_ideal in per cent; else 0 */
    double lens_edge_deviation_deg;    /**< [out] fisheye with a lens term: the learnt
                                        curve's angle off the axis at the circle's
                                        edge minus the configured curve's, degrees;
                                        else 0 */
    double core_settings_cost_deg;     /**< [out] with has_core_lens or has_core_fisheye:
                                         root mean square angle over the picture between
                                         the rays of those core settings and the learnt
                                         ones (what storing the core block with them
                                         still costs); else 0 */
    /* Appended after the report's first release: a host whose size stops
     * before them does not get them. Lengths metres; a fixed master's
     * focal length and principal point in pixels of its lens-corrected
     * reference frame ("Master ray, fixed"). */
    int32_t focal_source;        /**< [out] QZFPTZ_EXT_FOCAL_*: where the focal length of
                                      a fixed master's metric geometry came from;
                                      QZFPTZ_EXT_FOCAL_NONE without it */
    int32_t has_spread;          /**< [out] 1 when offset_sd_m and dome_height_sd_m hold the
                                      standard errors of the recovered geometry
                                      (has_offset); else 0 */
    int32_t has_focal_estimate;  /**< [out] 1 when focal_estimate_px and
                                      focal_estimate_sd_px hold what the pairs say of a
                                      fixed master's focal length (its metric geometry
                                      asked for, the level plane fitted); else 0 */
    int32_t focal_determined;    /**< [out] 1 when that estimate passes the test:
                                      its standard error below
                                      QZFPTZ_EXT_FOCAL_DETERMINED of it; else 0 */
    double offset_sd_m[3];       /**< [out] standard errors of offset_m, with has_spread */
    double dome_height_sd_m;     /**< [out] standard error of dome_height_m, with has_spread */
    double focal_length_px;      /**< [out] the focal length the block uses, with
                                      focal_source; else 0 */
    double focal_length_sd_px;   /**< [out] its standard error (0 for a given one) */
    double hfov_deg;             /**< [out] the horizontal field of view of that focal
                                      length across the reference frame, 2 atan(w / 2f),
                                      degrees, with focal_source; else 0 */
    double principal_x_px;       /**< [out] the principal point with focal_source, from
                                      the reference frame's top left corner; else 0 */
    double principal_y_px;       /**< [out] */
    double focal_estimate_px;    /**< [out] the pairs' focal length, with
                                      has_focal_estimate; else 0 */
    double focal_estimate_sd_px; /**< [out] its standard error, with has_focal_estimate */
    /* Appended after those: how QZFPTZ_EXT_Calibrate judged its candidates
     * and what can be trusted of the fit. A core fit's report leaves them 0. */
    int32_t fit_checkable;           /**< [out] 1 when the block's model leaves residuals to
                                          check it by; 0 when it passes exactly through the
                                          pairs (e.g. the plane through 4), so that nothing
                                          the pairs show checks it: click more pairs */
    int32_t has_base_tilt;           /**< [out] 1 when base_tilt_deg holds a measured tilt */
    int32_t candidate_fitted[4];     /**< [out] by QZFPTZ_EXT_CANDIDATE_*: 1 when that
                                          candidate was fitted */
    int32_t candidate_spare[4];      /**< [out] residuals (two a pair, plus the fixed
                                          master's principal-point prior) less the
                                          candidate's parameters: 0 or below, the fit
                                          passes through the pairs and cannot be checked */
    double expected_error_deg;       /**< [out] the error the block is expected to point
                                          with over the master's view, from the pairs'
                                          count and spread and the clicks' scatter (the
                                          larger of 2 px and what the residuals show); the
                                          figure to read with 4 or 5 pairs, where no
                                          leave-one-out error says much */
    double base_tilt_deg;            /**< [out] with has_base_tilt (a fisheye master, 5 or
                                          more pairs): the angle between the dome's pan
                                          axis and the ground's normal, as the free plane
                                          fit measures it; a base tilted by a degree or more
                                          makes AUTO take the plane over the level plane
                                          when the data shows it */
    double candidate_loo_deg[4];     /**< [out] root mean square leave-one-out error of each
                                          candidate, -1 when not computed */
    double candidate_rms_deg[4];     /**< [out] its residuals' root mean square over the
                                          pairs used, -1 when not fitted */
    double candidate_scatter_deg[4]; /**< [out] the scatter of one angle its residuals imply
                                          (their sum of squares over candidate_spare), -1
                                          when it leaves none */
    /* Appended after those: pairs clicked off the ground (on a wall, a
     * table, a platform). A core fit's report leaves them 0. */
    int32_t off_ground_shown;                        /**< [out] 1 when the fit could tell pairs off
                                                          the ground: a fisheye master with the
                                                          mounting height (a fixed one with it and
                                                          8 pairs or more), a dome far enough from the
                                                          master that heights show (a co-located dome
                                                          sees every depth along a ray alike, and
                                                          off-ground pairs cost its rotation nothing);
                                                          else 0 */
    int32_t off_ground_count;                        /**< [out] pairs found off the ground */
    int32_t off_ground[QZFPTZ_MAX_PAIRS];            /**< [out] 1 for a pair found off the ground:
                                                          its rays meet clearly above the ground
                                                          (further than its clicks' scatter explains)
                                                          and meet there within that scatter. It is
                                                          not wrong and not left out as wrong: it
                                                          helps fix the dome's pose with its depth
                                                          free, and stays out of the ground plane's
                                                          map (so not in used_count) */
    double off_ground_height_m[QZFPTZ_MAX_PAIRS];    /**< [out] its point's height above
                                                          the ground, metres; 0 when not off
                                                          the ground */
    double off_ground_height_sd_m[QZFPTZ_MAX_PAIRS]; /**< [out] that height's standard
                                                          error from the clicks' scatter */
    /* Appended after those: the clicks' scatter the wrong-pair search and
     * the flag rule scaled with (from the fit to all the pairs given). A
     * core fit's report leaves them 0. */
    int32_t noise_source;  /**< [out] QZFPTZ_EXT_NOISE_*: where noise_px came from */
    int32_t noise_pairs;   /**< [out] with QZFPTZ_EXT_NOISE_PAIRS: the pairs it was read
                                off; else 0 */
    double noise_px;       /**< [out] the clicks' scatter, pixels of the master picture
                                (one standard deviation along x or y): the host's, 2
                                (QZFPTZ_EXT_NOISE_ASSUMED), or read off the pairs: the
                                median of the best-predicting model's leave-one-out
                                errors against what 2 px clicks give each pair, counting
                                the model's parameters against the pairs; where a fit
                                afresh without the pair the wrong-pair search looks at
                                first (the one without which the others fit best) reads
                                less than 0.3 of it, that fit's (a wrong pair drags every
                                fit it is in). It scatters by about a fifth with 8 pairs */
    double flag_floor_deg; /**< [out] the floor a pair's leave-one-out error must exceed
                                to be flagged: QZFPTZ_EXT_FLAG_MIN_DEG times noise_px / 2
                                (a host's noise_px taken down to 1 px). For a figure read
                                off the pairs: QZFPTZ_EXT_FLAG_MIN_DEG times noise_px /
                                2.5, no higher than the fit without the suspect pair
                                shows (its figure / 2) and not below
                                QZFPTZ_EXT_FLAG_MIN_DEG (2 px clicks keep their floor
                                however the figure scatters); with a learnt lens or a
                                fixed master QZFPTZ_EXT_FLAG_MIN_DEG (lens terms bend
                                toward a wrong pair and leave few residuals to read the
                                clicks by; a fixed master's mis-click is only 1.5-2.5
                                degrees off, about where the figure of 2 px clicks
                                scatters high: there only the host's figure raises it) */
    /* Appended after those: each pair's own bounds. A core fit's report
     * leaves them 0 (read as 1). */
    double flag_scale[QZFPTZ_MAX_PAIRS]; /**< [out] how much wider than the flag rule's a
                                              pair's bounds are: its loo_deg is judged
                                              against flag_scale times flag_floor_deg and
                                              times QZFPTZ_EXT_FLAG_OVER_MEDIAN the median.
                                              1 for most pairs; above 1, for a fisheye
                                              without lens terms whose pairs show clicks
                                              sloppier than 3 px (noise_source PAIRS), for
                                              a pair that a clean click still leaves
                                              further off: at the rim or far from the
                                              others, where its click moves the ray more
                                              and the model predicts it less well (the
                                              reported error over its error under the
                                              model that predicts it best, against its own
                                              expected scatter); 1 for pairs not fitted */
} QZFPTZ_EXT_REPORT;

/** What QZFPTZ_EXT_Locate found of its target, where the host asks for it
 *  (QZFPTZ_EXT_LOCATE_PARAM.info). Angles in degrees, lengths metres,
 *  picture points in norm units of the locate's image size (as doubles).
 *  Layout is the same on 32- and 64-bit builds. */
typedef struct QZFPTZ_EXT_LOCATE_INFO {
    int32_t size;           /**< [in] sizeof(QZFPTZ_EXT_LOCATE_INFO); [out] the bytes
                                 written ("Records that grow", as the report) */
    int32_t aim;            /**< [out] QZFPTZ_EXT_AIMED_*: the point aimed at */
    int32_t height_source;  /**< [out] QZFPTZ_EXT_HEIGHT_*: where target_height_m came from */
    int32_t foot_on_ground; /**< [out] 1 when the point aimed at was placed in metres
                                 from the ground (metric geometry, a foot below the
                                 horizon); else 0 */
    double target_height_m; /**< [out] the target's height used (given or measured); else 0 */
    double target_width_m;  /**< [out] its width measured from the box, with
                                 QZFPTZ_EXT_AIMED_ON_GROUND and a measured solid; else 0 */
    double distance_m;      /**< [out] from the dome to the point aimed at, with
                                 foot_on_ground; else 0 */
    double foot_x, foot_y;  /**< [out] the picture point taken as the target's foot (the
                                 rectangle's centre with QZFPTZ_EXT_AIMED_CENTRE) */
    double top_x, top_y;    /**< [out] the picture point taken as its top (likewise) */
} QZFPTZ_EXT_LOCATE_INFO;

/** Input of QZFPTZ_EXT_Locate. */
typedef struct QZFPTZ_EXT_LOCATE_PARAM {
    int32_t size;       /**< [in] sizeof(QZFPTZ_EXT_LOCATE_PARAM) ("Records that grow") */
    int32_t block_size; /**< [in] the block's size in bytes */
    const void *block;  /**< [in] the host's copy of an extension block */
    int16_t left;       /**< [in] target rectangle, norm units */
    int16_t top;
    int16_t right;
    int16_t bottom;
    int32_t image_width;    /**< [in] pixel width the rectangle is scaled to */
    int32_t image_height;   /**< [in] pixel height the rectangle is scaled to */
    double target_height_m; /**< [in] 0: aim at the rectangle's centre (with
                                 QZFPTZ_EXT_AIM_STANDING: the target's height
                                 is measured from its box); above 0: the
                                 target stands on the ground at the
                                 rectangle's foot and is this tall, metres;
                                 aim at its middle (with QZFPTZ_EXT_AIM_STANDING
                                 this height stands for the measured one).
                                 Needs metric geometry */
    /* Appended after the record's first release: a host whose size stops
     * before them gets them as 0, which locates as before they existed. */
    int32_t aim_flags;            /**< [in] 0: as target_height_m says; QZFPTZ_EXT_AIM_STANDING:
                                       the rectangle is a detector's box around a target
                                       standing on the ground, aimed at its middle (see
                                       "Standing targets" at QZFPTZ_EXT_Locate); with
                                       QZFPTZ_EXT_AIM_FRACTION as well, at aim_fraction of
                                       its height */
    QZFPTZ_EXT_LOCATE_INFO *info; /**< [out] null, or where a successful locate
                                       writes what it found (its size set first) */
    double aim_fraction;          /**< [in] with QZFPTZ_EXT_AIM_FRACTION: the point aimed at, as
                                       a fraction of the target's height from its foot: 0 the
                                       foot, 0.5 the middle, 1 the top (0.8 a face); 0 otherwise */
} QZFPTZ_EXT_LOCATE_PARAM;

/* ---- Functions -------------------------------------------------------------- */

/** Calibrates from count point pairs: fits the rotation and (with 4 or more
 *  pairs) the level plane and the plane, keeps the asked one or, for
 *  QZFPTZ_EXT_MODEL_AUTO, the one the pairs favour (leave-one-out errors and
 *  residuals, as "Geometry" above says), and reports every candidate's
 *  figures, whether the fit can be checked and the error to expect.
 *  With 8 or more pairs (and no QZFPTZ_EXT_FLAG_KEEP_ALL_PAIRS) a pair whose
 *  leave-one-out error stands far out from the others' and above the
 *  clicks' floor (flag_floor_deg: 1 degree for 2 px clicks, wider for
 *  sloppier ones, given by click_accuracy_px or read off the pairs) is
 *  found, left out and the model refitted; report->left_out names it (when
 *  even the best model misses the pairs by over that floor, the search
 *  refits every model afresh without each pair, judged by the host's floor
 *  or the 2 px one). With a mounting
 *  height and a fisheye master the dome's offset, its height and the ground
 *  plane are recovered in metres (report and block), with their standard
 *  errors (report); for a fixed master likewise where its focal length is
 *  known ("Metric geometry of a fixed master"). Where the pairs show a
 *  lens the configuration does not model, the fit learns it (report's
 *  lens_* fields) and the block, then of version 2, carries it; otherwise
 *  the block is of version 1, byte for byte what this library wrote before
 *  it learnt lenses.
 *  [in]  memory: a configured core instance.
 *  [in]  param:  the pairs and options; param->size as "Records that grow".
 *  [out] block:  the extension block (block->size 224 or 256).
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
 *  [in]  param:  the pairs (model, flags, mount_height_m and master_hfov_deg
 *        are ignored).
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

/** Pan, tilt and zoom for a target rectangle from an extension block of
 *  any version; the master rays of a version 2 block are bent by its lens.
 *  Pan and tilt are rounded to the nearest decidegree, pan in 0..3599.
 *  The zoom is the zoom table entry nearest to the value at which the
 *  rectangle's four corners, seen from the dome, just fill the dome's view
 *  (60 x 33.7 degrees at zoom value 10, narrowing as 10 / zoom in
 *  tangent); a rectangle of no extent takes the widest entry. An entry
 *  below 10 answers as 10, as in QZFPTZ_Locate.
 *
 *  Standing targets (aim_flags QZFPTZ_EXT_AIM_STANDING): the rectangle is
 *  the box a detector draws around a target standing on the ground, a few
 *  pixels of margin and jitter included.
 *  - With metric geometry (a block calibrated with the mounting height: a
 *    fisheye's, or a fixed master's with its focal length): the box's
 *    vertical is the picture of the ground's normal through the box's centre
 *    (for a fisheye looking down the radius, its foot toward the lens centre;
 *    for a master mounted otherwise, a fisheye on a wall, whatever way the
 *    ground's normal runs through the picture). The target is taken as an
 *    upright cylinder standing on the ground whose picture fills the box less
 *    a margin of up to 3 pixels: its foot (the centre of its footprint),
 *    height and width follow from the box, the height measured by the top's
 *    ray against the vertical through the foot. The point aimed at lies on
 *    its axis at aim_fraction of its height from the foot (0.5 without
 *    QZFPTZ_EXT_AIM_FRACTION), and the zoom is the entry at which the target,
 *    as tall and as wide as measured at its distance from the dome, just
 *    fills the dome's view, as the rectangle does otherwise. A host-given
 *    target_height_m is used instead of the measured height: the point aimed
 *    at stays on the ray the box shows it on, as far along it as that height
 *    places it. A box that shows no slender upright solid, or one taller
 *    than 2.2 m, is first tried as a car: a cuboid of a car's footprint
 *    (4.5 x 1.8 m, its length free by a few per cent) standing on the
 *    ground, 1.5 m tall, placed and turned until its picture through the
 *    block's rays fills the box less the margin; where its sides meet the
 *    box's to within 4 pixels plus 3 % of the box's size, the point aimed at
 *    lies at aim_fraction of its height above its footprint's middle (a
 *    given height places it along that point's ray) and the zoom frames the
 *    cuboid's corners. A target nearer the point below the master than the
 *    master's height (seen from above, its height and width hard to tell
 *    apart), or one whose solid cannot be fitted, is tried likewise as a
 *    person: a 0.48 x 0.27 m footprint as tall as measured within 1.45-1.95 m
 *    (1.7 m unmeasured). Otherwise, where the box shows no
 *    slender upright solid (a vehicle or a wide object seen from above fits
 *    one over 1 m wide, or one reaching to within 30 % of the master's
 *    height), where the point below the master
 *    lies between the box's centre and its foot (the target seen from above),
 *    or where the foot's ray never meets the ground, the box's centre is
 *    aimed at: as far along its ray as the given height, or else the measured
 *    one up to 1.5 m, places the point aimed at; without either as the
 *    rectangle is located without a height. A fixed master's box around such
 *    a wide solid (no height given) runs from its footprint's near bottom
 *    edge to its far top edge along the vertical: the near edge is placed on
 *    the ground, the far one at the measured height up to 1.5 m (1.5 m for a
 *    solid fitted over 2 m wide, a car), and the point aimed at is at
 *    aim_fraction of that height above the middle between the two.
 *  - Without metric geometry (no mounting height, a fixed master without its
 *    focal length): the box's vertical is the picture's (a fixed camera held
 *    upright: the foot is the middle of the box's bottom edge) or the radius
 *    (a fisheye: the foot where the line to the lens centre leaves the box),
 *    the top the opposite edge, and the point aimed at lies aim_fraction of
 *    the way from the foot to the top in the picture, located and zoomed as
 *    that point of a rectangle; at the middle (0.5) that is the rectangle's
 *    centre, pan, tilt and zoom as without the flag. Nothing refused without
 *    the flag is refused with it; a target_height_m needs metric geometry
 *    either way.
 *  The measure is a small fit of the solid to the box: a standing target's
 *  locate with metric geometry takes about 20 times a plain one's time, a
 *  box tried as a car or a person up to several hundred times.
 *  Without aim_flags the rectangle is located as before those flags
 *  existed: its centre, or with target_height_m the middle of a target of
 *  that height standing where the line from the box's centre to the
 *  picture's point below the master leaves the box.
 *  [in]  memory: a configured core instance.
 *  [in]  param:  the rectangle, the block, the target height and the aim.
 *  [out] result: pan, tilt, zoom.
 *  [out] param->info (when not null): what was found, on success only.
 *  Returns QZFPTZ_EXT_OK; QZFPTZ_EXT_ERR_PARAM, QZFPTZ_EXT_ERR_CONFIG,
 *  QZFPTZ_EXT_ERR_BLOCK_FOREIGN, _VERSION, _DAMAGED, _CAMERA or
 *  QZFPTZ_EXT_ERR_NO_GEOMETRY, result (and info) not written. */
QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_Locate(void *memory,
                                                     const QZFPTZ_EXT_LOCATE_PARAM *param,
                                                     QZFPTZ_LOCATE_RESULT *result);

/** Checks a stored block of any version without an instance.
 *  [in]  block, block_size: the host's copy (224 bytes for version 1, 256
 *        for version 2).
 *  [out] model: QZFPTZ_EXT_MODEL_ROTATION, _PLANE or _LEVEL_PLANE (may be null).
 *  [out] master_kind: 1 fisheye, 2 fixed (may be null).
 *  Returns QZFPTZ_EXT_OK, QZFPTZ_EXT_ERR_PARAM (null block),
 *  QZFPTZ_EXT_ERR_BLOCK_FOREIGN, _VERSION or _DAMAGED. */
QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_CheckBlock(const void *block, int32_t block_size,
                                                         int32_t *model, int32_t *master_kind);

/** The newest block format version this library writes and reads
 *  (QZFPTZ_EXT_FORMAT_VERSION). Reads no argument. */
QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_get_version(void);

/** The core's fisheye elevation polynomial closest to a lens of a given
 *  projection whose full field of view fov_deg spans the lens circle:
 *  elevation = (c2 rho^2 + c1 rho + c0) / 100 decidegrees (90 deg minus the
 *  angle off the axis), rho the distance from the circle's centre over its
 *  radius, as QZFPTZ_CONFIG.fisheye_c2, _c1 and _c0 take it. "Closest": the
 *  integers whose worst angle from the projection over rho in [0, 1] is
 *  smallest, as the core uses the polynomial (its elevation held to 0..90
 *  degrees, so a lens wider than 180 degrees keeps the excess as error).
 *  The core's default (-4453, -88750, 90000) is one particular lens, 93.2
 *  degrees off the axis at the edge; an equidistant 180 degree lens gives
 *  (0, -90000, 90000) with no residual, an equisolid 180 degree lens
 *  leaves about 0.45 degrees that no quadratic removes.
 *  [in]  projection: QZFPTZ_EXT_PROJECTION_EQUIDISTANT, _EQUISOLID,
 *        _STEREOGRAPHIC or _ORTHOGRAPHIC.
 *  [in]  fov_deg: the full field of view across the circle, degrees: above
 *        0 and at most 360 (equidistant, equisolid), below 360
 *        (stereographic), at most 180 (orthographic).
 *  [out] c2, c1, c0: the coefficients.
 *  [out] residual_deg: the worst angle between the polynomial's rays and the
 *        projection's over the circle, degrees (may be null).
 *  Returns QZFPTZ_EXT_OK or QZFPTZ_EXT_ERR_PARAM (unknown projection, field
 *  of view out of range or not finite, a null coefficient pointer), nothing
 *  written. */
QZFPTZ_EXT_API int32_t QZFPTZ_CALL QZFPTZ_EXT_FisheyeCurveFor(int32_t projection, double fov_deg,
                                                              int32_t *c2, int32_t *c1, int32_t *c0,
                                                              double *residual_deg);

#ifdef __cplusplus
}
#endif

#endif /* QZFPTZ_EXT_H */
