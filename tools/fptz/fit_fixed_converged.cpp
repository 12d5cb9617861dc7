/*
 * Fits a six-parameter pinhole camera to point pairs by damped least squares and rounds the result
 * into a block. The fit starts from the mean angles; each round it differentiates residuals()
 * numerically, solves the damped normal equations with solve6() and keeps a step only if the
 * summed squared pixel error falls. Every residual goes through fixed_model_pixel(), so a change
 * to that projection changes what is fitted. converged_block() is a separate last step on the
 * finished parameters.
 */
#include "fit_fixed_converged.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace fptz_tool {

namespace {

constexpr double kLibraryPi = 3.1415926;
constexpr int kParams = 6;
constexpr int kMaxIterations = 300;

// This order is shared with from_params() and with the Jacobian loop, which treats indices 2 and 3
// as angles; all three must change together.
void to_params(const ConvergedFixed &m, double p[kParams]) {
    p[0] = m.fx;
    p[1] = m.fy;
    p[2] = m.pan;
    p[3] = m.tilt;
    p[4] = m.cx;
    p[5] = m.cy;
}

ConvergedFixed from_params(const double p[kParams]) {
    ConvergedFixed m;
    m.fx = p[0];
    m.fy = p[1];
    m.pan = p[2];
    m.tilt = p[3];
    m.cx = p[4];
    m.cy = p[5];
    return m;
}

// Pixel errors of every pair, x then y; false if a ray is behind the camera.
bool residuals(const FixedModelInput &in, const double p[kParams], std::vector<double> *r) {
    const ConvergedFixed m = from_params(p);
    r->resize(2 * in.x.size());
    for (size_t i = 0; i < in.x.size(); ++i) {
        double x = 0, y = 0;
        // One ray behind the camera rejects the whole parameter set. The vector is then only
        // partly filled and must not be used.
        if (!fixed_model_pixel(m, in.pan[i], in.tilt[i], &x, &y)) return false;
        (*r)[2 * i] = x - in.x[i];
        (*r)[2 * i + 1] = y - in.y[i];
    }
    return true;
}

double cost(const std::vector<double> &r) {
    double c = 0;
    for (double e : r) c += e * e;
    return c;
}

// Solves a x = b for a symmetric positive definite 6x6 a (Cholesky).
bool solve6(double a[kParams][kParams], const double b[kParams], double x[kParams]) {
    // Builds the lower triangle l with a = l * transpose(l), row by row, since each entry needs
    // those to its left and above.
    double l[kParams][kParams] = {};
    for (int i = 0; i < kParams; ++i) {
        for (int j = 0; j <= i; ++j) {
            double s = a[i][j];
            for (int k = 0; k < j; ++k) s -= l[i][k] * l[j][k];
            if (i == j) {
                // Written as a negated test so that NaN fails too. The fit answers a failure by
                // raising lambda and trying again.
                if (!(s > 0)) return false;
                l[i][i] = std::sqrt(s);
            } else {
                l[i][j] = s / l[j][j];
            }
        }
    }
    double y[kParams];
    for (int i = 0; i < kParams; ++i) {
        double s = b[i];
        for (int k = 0; k < i; ++k) s -= l[i][k] * y[k];
        y[i] = s / l[i][i];
    }
    // Back substitution with the transpose of l, hence l[k][i] where the forward pass above reads
    // l[i][k].
    for (int i = kParams - 1; i >= 0; --i) {
        double s = y[i];
        for (int k = i + 1; k < kParams; ++k) s -= l[k][i] * x[k];
        x[i] = s / l[i][i];
    }
    return true;
}

// lround takes halves away from zero: 12.5 gives 13 and -12.5 gives -13.
int32_t round_to_int(double v) {
    return static_cast<int32_t>(std::lround(v));
}

}  // namespace

bool fixed_model_pixel(const ConvergedFixed &m, int32_t pan, int32_t tilt, double *x, double *y) {
    // The pair's angles are in tenths of a degree and the model's in degrees. A pair with pan 200
    // against a model pan of 15 is 5 degrees off the axis.
    const double a = (pan / 10.0 - m.pan) * kLibraryPi / 180;
    const double b = tilt / 10.0 * kLibraryPi / 180;
    const double t = m.tilt * kLibraryPi / 180;
    // The three values are the unit ray in the camera's own axes. A pair at exactly the model's
    // pan and tilt gives forward 1, down 0 and right 0, and so lands on (cx, cy).
    const double forward = std::sin(t) * std::sin(b) + std::cos(b) * std::cos(t) * std::cos(a);
    const double down = std::sin(b) * std::cos(t) - std::cos(b) * std::sin(t) * std::cos(a);
    const double right = std::sin(a) * std::cos(b);
    // Also keeps the divisions below away from zero; *x and *y stay untouched on failure.
    if (!(forward > 1e-6)) return false;
    *x = m.cx + m.fx * right / forward;
    *y = m.cy + m.fy * down / forward;
    return true;
}

bool fit_fixed_converged(const FixedModelInput &in, ConvergedFixed *out) {
    const size_t n = in.x.size();
    if (n == 0) return false;
    double p[kParams];
    {
        double pan_sum = 0, tilt_sum = 0;
        for (size_t i = 0; i < n; ++i) {
            pan_sum += in.pan[i];
            tilt_sum += in.tilt[i];
        }
        ConvergedFixed start;
        start.fx = start.fy = 800;
        // Dividing by 10n averages and turns tenths into degrees at once: pans 100 and 300 give
        // 400 / 20 = 20 degrees.
        start.pan = pan_sum / (10.0 * static_cast<double>(n));
        start.tilt = tilt_sum / (10.0 * static_cast<double>(n));
        start.cx = in.ref_width / 2;
        start.cy = in.ref_height / 2;
        to_params(start, p);
    }
    std::vector<double> r, rp, rm;
    if (!residuals(in, p, &r)) return false;
    double c = cost(r);
    // A small lambda gives nearly a full Gauss-Newton step, a large one a short and cautious step.
    double lambda = 1e-3;
    int it = 0;
    for (; it < kMaxIterations && lambda < 1e12; ++it) {
        // Jacobian by central differences: one step a millionth of the
        // parameter's scale (pixels, or degrees for the two angles).
        std::vector<double> jac(2 * n * kParams);
        bool ok = true;
        for (int k = 0; k < kParams && ok; ++k) {
            const double h = k == 2 || k == 3 ? 1e-6 : 1e-6 * std::fabs(p[k]) + 1e-6;
            double q[kParams];
            std::memcpy(q, p, sizeof q);
            q[k] = p[k] + h;
            ok = residuals(in, q, &rp);
            q[k] = p[k] - h;
            ok = ok && residuals(in, q, &rm);
            for (size_t i = 0; ok && i < 2 * n; ++i)
                jac[i * kParams + k] = (rp[i] - rm[i]) / (2 * h);
        }
        // A probe that puts a ray behind the camera leaves no derivative, so the fit ends with the
        // last accepted parameters.
        if (!ok) break;
        double jtj[kParams][kParams] = {}, jtr[kParams] = {};
        for (size_t i = 0; i < 2 * n; ++i) {
            for (int a = 0; a < kParams; ++a) {
                // The minus sign makes the solution a step to add to p.
                jtr[a] -= jac[i * kParams + a] * r[i];
                for (int b = 0; b < kParams; ++b)
                    jtj[a][b] += jac[i * kParams + a] * jac[i * kParams + b];
            }
        }
        bool improved = false;
        while (lambda < 1e12) {
            double damped[kParams][kParams];
            std::memcpy(damped, jtj, sizeof damped);
            // Damping scales with each diagonal entry, so pixel and degree parameters are held
            // back in proportion. The floor keeps the diagonal positive for a parameter that has
            // no effect on the pixels.
            for (int a = 0; a < kParams; ++a)
                damped[a][a] += lambda * (jtj[a][a] > 1e-12 ? jtj[a][a] : 1e-12);
            double step[kParams];
            double q[kParams];
            if (solve6(damped, jtr, step)) {
                for (int a = 0; a < kParams; ++a) q[a] = p[a] + step[a];
                std::vector<double> rq;
                if (residuals(in, q, &rq) && cost(rq) < c) {
                    const double gain = c - cost(rq);
                    std::memcpy(p, q, sizeof p);
                    r = rq;
                    c = cost(rq);
                    // Success divides lambda by 3 and each failed try multiplies it by 4, so from
                    // 0.001 it goes to about 0.00033 or 0.004.
                    lambda = lambda / 3 > 1e-12 ? lambda / 3 : 1e-12;
                    // A gain of about 1e-14 of the cost or less is still kept, but it ends the
                    // outer loop as converged.
                    improved = gain > 1e-14 * (c + 1e-300);
                    break;
                }
            }
            lambda *= 4;
        }
        if (!improved) break;
    }
    *out = from_params(p);
    out->iterations = it;
    // There are two residuals per pair, so this is an error per coordinate: a single pair off by
    // (3, 4) gives sqrt(25 / 2), about 3.54, not 5.
    out->rms_px = std::sqrt(c / static_cast<double>(2 * n));
    return true;
}

Block converged_block(const ConvergedFixed &m) {
    qzfptz::FixedModel f;
    // Focal lengths and angles are stored in tenths, the centre in whole pixels: 812.34 becomes
    // 8123 as a focal length but 812 as a centre.
    f.focal_x = round_to_int(m.fx * 10);
    f.focal_y = round_to_int(m.fy * 10);
    f.center_x = round_to_int(m.cx);
    f.center_y = round_to_int(m.cy);
    f.pan_offset = round_to_int(m.pan * 10);
    f.tilt_offset = round_to_int(m.tilt * 10);
    return Block::from_fixed(f);
}

}  // namespace fptz_tool
