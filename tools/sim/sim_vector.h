// Small vector and matrix arithmetic for the simulated world (metres,
// z up).
#ifndef FPTZ_SIM_VECTOR_H
#define FPTZ_SIM_VECTOR_H

#include <cmath>

namespace fptz_sim {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(double s, Vec3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
inline double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
inline Vec3 normalized(Vec3 a) {
    return (1.0 / length(a)) * a;
}

// The angle between two directions, degrees; stable for small angles.
inline double angle_deg(Vec3 a, Vec3 b) {
    return std::atan2(length(cross(a, b)), dot(a, b)) / kDegree;
}

// A camera's axes in world coordinates: right and down in its picture,
// and forward along its optical axis.
struct Axes {
    Vec3 right, down, forward;

    Vec3 to_camera(Vec3 world) const {
        return {dot(world, right), dot(world, down), dot(world, forward)};
    }
    Vec3 to_world(Vec3 cam) const { return cam.x * right + cam.y * down + cam.z * forward; }
};

// v turned by angle_rad about the unit axis k (Rodrigues).
inline Vec3 rotate(Vec3 v, Vec3 k, double angle_rad) {
    const double c = std::cos(angle_rad), s = std::sin(angle_rad);
    return c * v + s * cross(k, v) + ((1 - c) * dot(k, v)) * k;
}

}  // namespace fptz_sim

#endif
