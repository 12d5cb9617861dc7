#include "locate_floor.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/fptz_core.h"
#include "qzfptz.hpp"

namespace bench {

namespace {

// The library's constants, repeated.
constexpr double kPi = 3.1415926;
constexpr double kAzimuthPi = 3.14;
constexpr int32_t kLensCx = 640, kLensCy = 360, kLensRadius = 351;
constexpr int32_t kC2 = -4453, kC1 = -88750, kC0 = 90000;

int32_t px(int32_t norm, int32_t size) {
    return static_cast<int32_t>(static_cast<int64_t>(norm) * size / 8192);
}

// sqrt, atan2, sincos of the elevation and of the azimuth, atan2, asin.
std::vector<double> fisheye_args(int32_t x, int32_t y, const double *rot) {
    const double fdx = static_cast<double>(x - kLensCx);
    const double fdy = static_cast<double>(y - kLensCy);
    const double s = fdx * fdx + fdy * fdy;
    const double rho = std::sqrt(s) / kLensRadius;
    double elevation = ((kC2 * rho) * rho + kC1 * rho + kC0) / 100;
    const double azimuth = std::atan2(fdx, fdy) * 10 * 180 / kAzimuthPi;
    if (elevation < 0) elevation = 0;
    if (elevation > 900) elevation = 900;
    double a = azimuth + 1800;
    if (a < 0) a += 3600;
    if (a > 3600) a -= 3600;
    const double az = a * kPi / 1800;
    const double el = elevation * kPi / 1800;
    const double ux = std::cos(el) * std::cos(az);
    const double uy = std::cos(el) * std::sin(az);
    const double uz = std::sin(el);
    const double wx = rot[0] * ux + rot[1] * uy + rot[2] * uz;
    const double wy = rot[3] * ux + rot[4] * uy + rot[5] * uz;
    double wz = rot[6] * ux + rot[7] * uy + rot[8] * uz;
    if (wz > 1) wz = 1;
    if (wz < -1) wz = -1;
    return {s, fdx, fdy, el, az, wy, wx, wz};
}

// atan twice, tan, atan, sincos of alpha, delta and beta, asin.
std::vector<double> fixed_args(int32_t x, int32_t y, const qzfptz::FixedModel &b) {
    const double u = (x - b.center_x) / (b.focal_x / 10.0);
    const double v = (y - b.center_y) / (b.focal_y / 10.0);
    const double alpha = std::atan(u);
    const double gamma = std::atan(v);
    const double beta = (b.tilt_offset / 10.0) * kPi / 180;
    const double t = std::tan(gamma) * std::cos(alpha);
    const double delta = std::atan(t);
    double z =
        std::cos(delta) * std::sin(beta) * std::cos(alpha) + std::sin(delta) * std::cos(beta);
    if (z > 1) z = 1;
    if (z < -1) z = -1;
    return {u, v, gamma, t, alpha, delta, beta, z};
}

// arg once r is known: the value of arg, but computed only after r, as a
// call of locate's waits for the results its argument comes from. One
// subtraction and one addition are all it adds to the chain.
double after(double arg, double r) {
    return arg + (r - r);
}

// The same calls in the order locate's data allows: the square root and
// the first arc tangent side by side, then the sines and cosines of the
// elevation and the azimuth, then the last arc tangent and arc sine. The
// arc sine's result comes back for whatever waits on the tilt.
double fisheye_chain(const std::vector<double> &a, double before, double *tilt) {
    const double r = std::sqrt(after(a[0], before));
    const double az = std::atan2(after(a[1], before), a[2]);
    const double el = after(a[3], r);
    const double ce = std::cos(el), se = std::sin(el);
    const double azr = after(a[4], az);
    const double ca = std::cos(azr), sa = std::sin(azr);
    const double ray = ce + se + ca + sa;
    const double pan = std::atan2(after(a[5], ray), after(a[6], ray));
    *tilt = std::asin(after(a[7], ray));
    return r + az + ce + se + ca + sa + pan;
}

// Arc tangents of both offsets and the tilt offset's sine and cosine side
// by side; the tangent and the sine and cosine of alpha; the arc tangent
// of delta; its sine and cosine; then the arc tangent and the arc sine.
double fixed_chain(const std::vector<double> &a, double before, double *tilt) {
    const double alpha = std::atan(after(a[0], before));
    const double gamma = std::atan(after(a[1], before));
    const double cb = std::cos(after(a[6], before)), sb = std::sin(after(a[6], before));
    const double tg = std::tan(after(a[2], gamma));
    const double ar = after(a[4], alpha);
    const double ca = std::cos(ar), sa = std::sin(ar);
    const double delta = std::atan(after(a[3], tg + ca));
    const double dr = after(a[5], delta);
    const double cd = std::cos(dr), sd = std::sin(dr);
    const double all = cd + sd + ca + sa + cb + sb;
    const double pan = std::atan2(after(a[4], all), after(a[5], all));
    *tilt = std::asin(after(a[7], all));
    return alpha + gamma + tg + delta + cb + sb + ca + sa + cd + sd + pan;
}

double fisheye_calls(const std::vector<double> &a) {
    return std::sqrt(a[0]) + std::atan2(a[1], a[2]) + std::cos(a[3]) + std::sin(a[3]) +
           std::cos(a[4]) + std::sin(a[4]) + std::atan2(a[5], a[6]) + std::asin(a[7]);
}

double fixed_calls(const std::vector<double> &a) {
    return std::atan(a[0]) + std::atan(a[1]) + std::tan(a[2]) + std::atan(a[3]) + std::cos(a[4]) +
           std::sin(a[4]) + std::cos(a[5]) + std::sin(a[5]) + std::cos(a[6]) + std::sin(a[6]) +
           std::atan2(a[4], a[5]) + std::asin(a[7]);
}

}  // namespace

LocateFloor::LocateFloor(const Setup &setup, const std::vector<unsigned char> &block,
                         const QZFPTZ_LOCATE_PARAM &t)
    : setup_(setup) {
    const int32_t left = px(t.left, kImageWidth), right = px(t.right, kImageWidth);
    const int32_t top = px(t.top, kImageHeight), bottom = px(t.bottom, kImageHeight);
    int32_t corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    if (setup.camera == Camera::Fisheye) {
        double rot[9];
        std::memcpy(rot, block.data(), sizeof rot);
        points_.push_back(fisheye_args((left + right) / 2, (top + bottom) / 2, rot));
        if (setup.zoom_mode == 1) {
            for (auto &c : corners) points_.push_back(fisheye_args(c[0], c[1], rot));
        }
    } else {
        qzfptz::FixedModel b;
        std::memcpy(&b, block.data(), sizeof b);
        int32_t ref[2][2];
        const int32_t ends[2][2] = {{left, top}, {right, bottom}};
        for (int i = 0; i < 2; ++i) {
            if (setup.lens_correction) {
                fptz_core::to_reference_frame(ends[i][0], ends[i][1], kImageWidth, kImageHeight,
                                              1280, kImageHeight, true, 1250, 1000, &ref[i][0],
                                              &ref[i][1]);
                // One square root per end whose offset lies inside the
                // correction circle: all of this target's do.
                lens_.push_back(static_cast<double>(1000 * 1000 - 100 * i));
            } else {
                ref[i][0] = ends[i][0];
                ref[i][1] = ends[i][1];
            }
        }
        points_.push_back(fixed_args((ref[0][0] + ref[1][0]) / 2, (ref[0][1] + ref[1][1]) / 2, b));
        const int32_t rc[4][2] = {{ref[0][0], ref[0][1]},
                                  {ref[1][0], ref[0][1]},
                                  {ref[0][0], ref[1][1]},
                                  {ref[1][0], ref[1][1]}};
        if (setup.zoom_mode == 1) {
            for (const auto &c : rc) points_.push_back(fixed_args(c[0], c[1], b));
        }
    }
    // The zoom from the tilt: the sines of the reference tilt and of the
    // target's, each as a cosine of a single-precision angle.
    if (setup.zoom_mode == 4) {
        tilt_.push_back(static_cast<double>(static_cast<float>((90 - 28) * kPi / 180)));
        tilt_.push_back(static_cast<double>(static_cast<float>((90 - 40) * kPi / 180)));
    }
}

double LocateFloor::run() const {
    double sum = 0;
    for (double q : lens_) sum += std::sqrt(q);
    for (const auto &p : points_) {
        sum += setup_.camera == Camera::Fisheye ? fisheye_calls(p) : fixed_calls(p);
    }
    for (double a : tilt_) sum += std::cos(a);
    return sum;
}

double LocateFloor::run_chained() const {
    // The lens correction's square roots come first: every point's offsets
    // are worked out from the corrected ends.
    double lens = 0;
    for (double q : lens_) lens += std::sqrt(q);
    double sum = lens;
    double centre_tilt = 0;
    for (size_t i = 0; i < points_.size(); ++i) {
        double tilt = 0;
        sum += setup_.camera == Camera::Fisheye ? fisheye_chain(points_[i], lens, &tilt)
                                                : fixed_chain(points_[i], lens, &tilt);
        sum += tilt;
        if (i == 0) centre_tilt = tilt;
    }
    // The reference tilt's cosine waits for nothing, the target's for the
    // centre's tilt.
    if (tilt_.size() == 2) sum += std::cos(tilt_[0]) + std::cos(after(tilt_[1], centre_tilt));
    return sum;
}

}  // namespace bench
