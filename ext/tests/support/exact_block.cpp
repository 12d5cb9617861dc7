#include "support/exact_block.h"

#include <cmath>

#include "block/ext_block.h"

namespace ext_test {

namespace {

double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

QZFPTZ_EXT_BLOCK exact_block(const Installation &inst) {
    Vec3 x{}, y{}, z{};
    master_axes(inst, &x, &y, &z);
    // The extension's master frame in the world. A fisheye's ray is
    // (cos e cos(a + 180), cos e sin(a + 180), sin e) with a = atan2(dx, dy):
    // its x runs against the picture's y and its y against the picture's x.
    Vec3 frame[3] = {x, y, z};
    if (inst.fisheye) {
        frame[0] = {-y.x, -y.y, -y.z};
        frame[1] = {-x.x, -x.y, -x.z};
    }
    // The dome's reading frame, as dome_truth reads it.
    const Vec3 down{0, 0, -1};
    const Vec3 dx{std::cos(inst.dome_heading), std::sin(inst.dome_heading), 0};
    const Vec3 dy{inst.pan_sense * (down.y * dx.z - down.z * dx.y),
                  inst.pan_sense * (down.z * dx.x - down.x * dx.z),
                  inst.pan_sense * (down.x * dx.y - down.y * dx.x)};
    const Vec3 dome[3] = {dx, dy, down};
    fptz_ext::BlockContents c{};
    c.version = 1;
    c.model = QZFPTZ_EXT_MODEL_PLANE;
    c.master_kind = inst.fisheye ? QZFPTZ_EXT_MASTER_FISHEYE : QZFPTZ_EXT_MASTER_FIXED;
    c.has_geometry = true;
    c.height = inst.mount_height;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) c.rotation[3 * j + i] = dot(frame[i], dome[j]);
        c.offset[j] = dot(inst.dome_offset, frame[j]);
        c.normal[j] = dot(down, frame[j]);
    }
    // The plane map in metres, M = R (h I - d n^T).
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            double m = 0;
            for (int k = 0; k < 3; ++k) {
                const double inner = (k == i ? c.height : 0) - c.offset[k] * c.normal[i];
                m += c.rotation[3 * j + k] * inner;
            }
            c.map[3 * j + i] = m;
        }
    }
    QZFPTZ_EXT_BLOCK b{};
    b.size = fptz_ext::encode_block(c, b.bytes);
    return b;
}

Installation metric_fixed(double heading, double tilt, double roll, Vec3 offset) {
    Installation inst;
    inst.fisheye = false;
    inst.heading = heading;
    inst.tilt = tilt;
    inst.roll = roll;
    inst.focal = 0.5 * inst.width;
    inst.principal_x = 0.5 * inst.width;
    inst.principal_y = 0.5 * inst.height;
    inst.dome_offset = offset;
    return inst;
}

}  // namespace ext_test
