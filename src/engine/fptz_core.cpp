/*
 * Turns plain numbers and pointers into the engine's frame, request and matrix records, calls the
 * engine, geometry or solver, and copies the results out. Calls that take the host's pointer find
 * the context through it, while the decomposition and benchmark calls work only on what they are
 * handed. A block made by fit goes into point_to_dome, which picks its model from the camera kind
 * in the context, so that setting must not change in between. The solver arena in the instance's
 * scratch is shared: fit gives it to the engine as working memory, and solver_workspace lends the
 * same bytes out. run_locate needs a prepare_locate that returned true.
 */
#include "engine/fptz_core.h"

#include <cstring>
#include <new>

#include "calib/fptz_calib.h"
#include "calib/fptz_fixed_fit_iterations.h"
#include "common/fptz_numeric.h"
#include "engine/fptz_frame.h"
#include "engine/fptz_process.h"
#include "geometry/fptz_fisheye.h"
#include "geometry/fptz_zoom.h"
#include "linalg/fptz_svd.h"
#include "qzfptz.h"

namespace fptz_core {

namespace {

// The working tables a calibration fills, held on the caller's stack so the
// instance's own tables and block slot are left alone.
struct Tables {
    // Two integers per pair, so 100 pairs take 200 entries or 800 bytes; with the angles a
    // calibration puts 1600 bytes on the stack.
    int32_t points[2 * kMaxPairs];
    int32_t angles[2 * kMaxPairs];
};

// The frame only borrows the tables and the slot, so both must outlive its use. Passing ctx on as
// a memory pointer works because it is already on a 16-byte boundary, and aligning it again gives
// the same address.
FPTZ_FRAME frame_of(FPTZ_CONTEXT *ctx, Tables *t, FPTZ_FIXED_CALIB *slot) {
    FPTZ_FRAME f{};
    f.ctx = ctx;
    f.solver_arena = solver_workspace(ctx).base;
    f.fixed_slot = slot;
    f.point_table = t->points;
    f.angle_table = t->angles;
    f.lens_correction = fptz_lens_correction_on(ctx);
    f.reference_height = fptz_reference_height(ctx);
    return f;
}

// Everything a locate needs between its two calls. The frame points at the slot beside it, so the
// record must stay where it was built: a copied PreparedLocate would still refer to the first
// one's slot.
struct Prepared {
    FPTZ_FRAME frame;
    FPTZ_REQUEST request;
    FPTZ_FIXED_CALIB slot;
};
// A field added to the frame, the request or the fixed block can push this past the 160 bytes of
// opaque storage; the array in the header then has to grow too.
static_assert(sizeof(Prepared) <= sizeof(PreparedLocate::opaque), "prepared locate outgrows");

}  // namespace

bool configuration_answers(void *memory) {
    // A calibrate request with placeholder arrays asks only about the
    // configuration: every division it would make.
    int32_t placeholder = 0;
    FPTZ_REQUEST r{};
    r.kind = FPTZ_REQ_CALIBRATE;
    r.count = 1;
    r.master_x = &placeholder;
    r.master_y = &placeholder;
    r.dome_pan = &placeholder;
    r.dome_tilt = &placeholder;
    return fptz_request_is_answerable(memory, &r) == 1;
}

Optics optics(const void *memory) {
    const FPTZ_CONTEXT *c = fptz_context(const_cast<void *>(memory));
    Optics o{};
    o.fisheye = c->camera_kind == QZFPTZ_CAMERA_FISHEYE;
    o.image_width = c->image_width;
    o.image_height = c->image_height;
    o.fisheye_cx = c->fisheye_cx;
    o.fisheye_cy = c->fisheye_cy;
    o.fisheye_radius = c->fisheye_radius;
    o.fisheye_c2 = c->fisheye_c2;
    o.fisheye_c1 = c->fisheye_c1;
    o.fisheye_c0 = c->fisheye_c0;
    o.lens_correction = fptz_lens_correction_on(c);
    o.lens_scale = c->lens_scale;
    o.lens_radius = c->lens_radius;
    o.reference_width = FPTZ_REFERENCE_WIDTH_PX;
    o.reference_height = fptz_reference_height(c);
    return o;
}

int32_t nearest_zoom(const void *memory, int32_t wanted) {
    const FPTZ_CONTEXT *c = fptz_context(const_cast<void *>(memory));
    return fptz_nearest_zoom(c->zoom_table, wanted, c->zoom_count);
}

Workspace solver_workspace(void *memory) {
    const FPTZ_CONTEXT *c = fptz_context(memory);
    // The base is rounded up to 16 bytes. Whatever a borrower leaves here may be overwritten by
    // the next fit, whose frame starts its arena at the same address.
    return Workspace{fptz::align16_ptr<unsigned char>(c->scratch),
                     static_cast<size_t>(FPTZ_SOLVER_ARENA_SIZE)};
}

int32_t norm_to_pixels(int32_t v, int32_t size) {
    // For example, 4096 in a 1920-pixel width gives 4096 * 1920 / 8192 = 960, and -1 gives 0
    // because the quotient truncates toward zero.
    return fptz::norm_to_pixels(v, size);
}

int32_t trunc_to_int32(double v) {
    return fptz::trunc_to_int32(v);
}

void fit(void *memory, const Pairs &pairs, Fit *out) {
    FPTZ_CONTEXT *ctx = fptz_context(memory);
    Tables tables;
    // Zeroed first, so a calibration that stops before writing a block leaves zeros to copy out,
    // not stack contents.
    FPTZ_FIXED_CALIB slot{};
    const FPTZ_FRAME f = frame_of(ctx, &tables, &slot);
    FPTZ_REQUEST r{};
    r.kind = FPTZ_REQ_CALIBRATE;
    r.count = pairs.count;
    // The engine reads the arrays only; the exports are what rewrite a
    // host's arrays in place.
    r.master_x = const_cast<int32_t *>(pairs.x);
    r.master_y = const_cast<int32_t *>(pairs.y);
    r.dome_pan = const_cast<int32_t *>(pairs.pan);
    r.dome_tilt = const_cast<int32_t *>(pairs.tilt);
    FPTZ_FIXED_FIT_DETAIL detail{};
    double fisheye[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    int32_t fisheye_size = 0;
    const int32_t status = fptz_calibrate_detached(&f, &r, fisheye, &fisheye_size, &slot, &detail);
    // Clears the residual fields, which the fisheye branch below never sets, and the part of the
    // union its block does not fill.
    std::memset(out, 0, sizeof *out);
    out->passed = status == 1;
    if (ctx->camera_kind == QZFPTZ_CAMERA_FISHEYE) {
        out->block_size = kFisheyeBlockSize;
        std::memcpy(out->block.fisheye, fisheye, sizeof fisheye);
        return;
    }
    out->block_size = kFixedBlockSize;
    // Copied whether or not the test passed: a failed fit still has a fitted block, and passed is
    // what tells the two apart.
    std::memcpy(out->block.fixed, &slot, sizeof slot);
    out->residual_total = detail.total;
    // Copies 100 shares of 8 bytes by the source's size, so kMaxPairs must not fall below
    // FPTZ_CALIB_MAX_PAIRS.
    std::memcpy(out->residual_share, detail.share, sizeof detail.share);
}

void point_to_dome(const void *memory, const Fit &fit, int32_t x, int32_t y, int32_t *pan,
                   int32_t *tilt) {
    FPTZ_CONTEXT *ctx = fptz_context(const_cast<void *>(memory));
    if (ctx->camera_kind == QZFPTZ_CAMERA_FISHEYE) {
        FPTZ_FISHEYE_CALIB block;
        std::memcpy(block.rot, fit.block.fisheye, sizeof block.rot);
        double p = 0, t = 0;
        fptz_fisheye_point_to_dome(x, y, ctx->fisheye_cx, ctx->fisheye_cy, ctx->fisheye_radius,
                                   ctx->fisheye_c2, ctx->fisheye_c1, ctx->fisheye_c0, &block, &p,
                                   &t);
        *pan = fptz::trunc_to_int32(p);
        *tilt = fptz::trunc_to_int32(t);
        return;
    }
    Tables tables;
    FPTZ_FIXED_CALIB slot;
    std::memcpy(&slot, fit.block.fixed, sizeof slot);
    // The fixed model works in reference pixels, so the master pixel is converted before it is
    // projected. The pan is then mirrored without wrapping: a model pan of 900 gives 2700, and 0
    // gives 3600.
    const FPTZ_FRAME f = frame_of(ctx, &tables, &slot);
    int32_t point[2] = {0, 0};
    fptz_frame_to_reference(&f, x, y, &point[0], &point[1]);
    int32_t model[2] = {0, 0};
    fptz_fixed_point_to_dome(&slot, point, model);
    // The model's pan runs against the dome's.
    *pan = 3600 - model[0];
    *tilt = model[1];
}

FPTZ_SVD_WORK *svd_workspace(int32_t m, int32_t n, unsigned char *memory, size_t size) {
    return fptz_svd_workspace(FPTZ_SVD_WORK_PARAM{m, n, memory, static_cast<int32_t>(size)});
}

void svd(const double *a, int32_t m, int32_t n, FPTZ_SVD_WORK *work, double *w, double *u,
         double *v) {
    // Vectors are stored as rows, so u is n x m: a 200 x 6 input gives six rows of 200 in u and a
    // 6 x 6 v. The copies below rely on these shapes.
    work->u->rows = n;
    work->u->cols = m;
    work->v->rows = n;
    work->v->cols = n;
    work->w->rows = n;
    work->w->cols = 1;
    // The decomposition copies its input before it works on it.
    fptz_svd(FPTZ_MAT{const_cast<double *>(a), m, n}, work);
    const size_t nn = static_cast<size_t>(n);
    std::memcpy(w, work->w->data, nn * sizeof(double));
    std::memcpy(v, work->v->data, nn * nn * sizeof(double));
    if (u != nullptr) std::memcpy(u, work->u->data, nn * static_cast<size_t>(m) * sizeof(double));
}

double pinv(const double *a, int32_t m, int32_t n, FPTZ_SVD_WORK *work, double *x) {
    // x is filled by rows as n x m. For the fixed fit's 200 x 6 Jacobian, each of the six rows
    // times the 200 residuals gives one parameter's step.
    return fptz_pinv(FPTZ_MAT{const_cast<double *>(a), m, n}, work, FPTZ_MAT{x, n, m});
}

int32_t fixed_fit_iterations(const int32_t *x, const int32_t *y, const int32_t *pan,
                             const int32_t *tilt, int32_t count, int32_t reference_width,
                             int32_t reference_height, const FixedFitBuffers &buffers,
                             PseudoInverseStep step, void *step_context, int32_t *block) {
    const fptz::fixed_fit::Buffers b{buffers.jacobian, buffers.pseudo_inverse, buffers.residuals,
                                     buffers.tilt_sin, buffers.tilt_cos};
    FPTZ_FIXED_CALIB fitted{};
    const int32_t status = fptz::fixed_fit::iterate(
        x, y, pan, tilt, count, reference_width, reference_height, b,
        [step, step_context](const double *jacobian, double *out) {
            // With no step the pseudo-inverse buffer keeps its contents for all iterations and is
            // still multiplied by the residuals, so the caller must fill it beforehand.
            if (step != nullptr) step(step_context, jacobian, out);
        },
        &fitted, nullptr);
    // The six integers are written for a result of -1 as well as 1.
    std::memcpy(block, &fitted, sizeof fitted);
    return status;
}

void fixed_fit_angles(const int32_t *dome_pan, int32_t count, int32_t *model_pan) {
    for (int32_t i = 0; i < count; ++i) {
        // Mirrors the pan as point_to_dome does on the way back: 2700 becomes 900. The subtraction
        // is done in 64 bits because a large negative reading would overflow int32; it is clamped
        // instead.
        model_pan[i] = fptz::saturate_int32(int64_t{3600} - dome_pan[i]);
    }
    fptz_unwrap_pans(model_pan, count, 1);
}

void to_reference_frame(int32_t x, int32_t y, int32_t master_width, int32_t master_height,
                        int32_t reference_width, int32_t reference_height, bool lens_correction,
                        int32_t lens_scale, int32_t lens_radius, int32_t *out_x, int32_t *out_y) {
    if (lens_correction) {
        // Both conversions take height before width, the reverse of this function's own order. All
        // are int32, so a swapped pair would compile unnoticed.
        fptz_to_reference_frame_corrected(x, y, master_height, master_width, out_x, out_y,
                                          reference_height, reference_width, lens_scale,
                                          lens_radius);
    } else {
        fptz_to_reference_frame(x, y, master_height, master_width, out_x, out_y, reference_height,
                                reference_width);
    }
}

void fixed_point_to_dome(const int32_t *block, int32_t x, int32_t y, int32_t *pan, int32_t *tilt) {
    FPTZ_FIXED_CALIB b;
    std::memcpy(&b, block, sizeof b);
    const int32_t point[2] = {x, y};
    int32_t model[2] = {0, 0};
    // The pan stays in the model's sense here; unlike the other point_to_dome, nothing subtracts
    // it from 3600.
    fptz_fixed_point_to_dome(&b, point, model);
    *pan = model[0];
    *tilt = model[1];
}

bool prepare_locate(void *memory, const void *block, int32_t block_size, int32_t left, int32_t top,
                    int32_t right, int32_t bottom, PreparedLocate *out) {
    auto *p = new (out->opaque) Prepared{};
    p->request.kind = FPTZ_REQ_LOCATE;
    // Only the pointer is kept, so the caller's block must stay alive and in place until the last
    // run_locate.
    p->request.block = block;
    p->request.block_size = block_size;
    p->request.left = left;
    p->request.top = top;
    p->request.right = right;
    p->request.bottom = bottom;
    // On false the frame is left unfilled, so the record must not be run. The arena and tables
    // stay unset even on success, which makes this frame fit for a locate but not for a
    // calibration.
    if (fptz_request_is_answerable(memory, &p->request) != 1) return false;
    p->frame.ctx = fptz_context(memory);
    p->frame.fixed_slot = &p->slot;
    p->frame.lens_correction = fptz_lens_correction_on(p->frame.ctx);
    p->frame.reference_height = fptz_reference_height(p->frame.ctx);
    return true;
}

int32_t run_locate(PreparedLocate *prepared, int32_t *pan, int32_t *tilt, int32_t *zoom) {
    // The record was built by placement new inside a byte array, so launder is needed to get a
    // valid pointer to it from the array's address.
    auto *p = std::launder(reinterpret_cast<Prepared *>(prepared->opaque));
    FPTZ_REPLY reply{};
    // The reply starts at zero and is copied out whatever the status, so callers must check the
    // result before using the angles.
    const int32_t status = fptz_locate(&p->frame, &p->request, &reply);
    *pan = reply.pan;
    *tilt = reply.tilt;
    *zoom = reply.zoom;
    return status;
}

}  // namespace fptz_core
