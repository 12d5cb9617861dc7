// The extension's portable sine, cosine, tangent and arctangents: against
// values worked out to 200 bits (on every build, so also under -m32 and
// wine), against the C library on many arguments, and at the zeros,
// infinities and NaN where the C library's rules are what callers rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "geometry/ext_math.h"

namespace {

namespace pm = fptz_ext::portable;

enum Function { kSin, kCos, kTan, kAtan, kAtan2 };

double call(Function f, double a, double b) {
    switch (f) {
        case kSin:
            return pm::sin(a);
        case kCos:
            return pm::cos(a);
        case kTan:
            return pm::tan(a);
        case kAtan:
            return pm::atan(a);
        default:
            return pm::atan2(a, b);
    }
}

double c_library(Function f, double a, double b) {
    switch (f) {
        case kSin:
            return std::sin(a);
        case kCos:
            return std::cos(a);
        case kTan:
            return std::tan(a);
        case kAtan:
            return std::atan(a);
        default:
            return std::atan2(a, b);
    }
}

// Distance from a reference in units of the reference's last place.
double ulps_from(double value, double reference) {
    const double r = std::fabs(reference);
    const double ulp = std::nextafter(r, std::numeric_limits<double>::infinity()) - r;
    return std::fabs(value - reference) / ulp;
}

uint64_t bits_of(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A fixed pseudo-random sequence in [0, 1).
class Sequence {
public:
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<double>(state_ >> 11) * 0x1p-53;
    }

private:
    uint64_t state_ = 88172645463325252ull;
};

struct TrueValue {
    Function f;
    double a, b;
    double value;  // the double nearest the exact result
};

// Worked out with 200-bit arithmetic (an arbitrary-precision library) and
// rounded to the nearest double; the remaining digits in the comments.
const TrueValue kTrueValues[] = {
    {kSin, 0.1, 0.0, 0x1.98eaecb8bcb2cp-4},                  // 0.0998334166468281578302
    {kCos, 0.1, 0.0, 0x1.fd712f9a817c1p-1},                  // 0.9950041652780257655414
    {kSin, -0.5, 0.0, -0x1.eaee8744b05f0p-2},                // -0.4794255386042030002733
    {kCos, -0.5, 0.0, 0x1.c1528065b7d50p-1},                 // 0.8775825618903727161163
    {kSin, 0.7853981633974483, 0.0, 0x1.6a09e667f3bccp-1},   // 0.7071067811865475027519
    {kCos, 0.7853981633974483, 0.0, 0x1.6a09e667f3bcdp-1},   // 0.7071067811865475460497
    {kSin, 1.0, 0.0, 0x1.aed548f090ceep-1},                  // 0.8414709848078965066525
    {kCos, 1.0, 0.0, 0x1.14a280fb5068cp-1},                  // 0.5403023058681397174009
    {kSin, 1.5707963267948966, 0.0, 0x1.0000000000000p+0},   // 1.0
    {kCos, 1.5707963267948966, 0.0, 0x1.1a62633145c07p-54},  // 6.12323399573676588613e-17
    {kSin, 2.0, 0.0, 0x1.d18f6ead1b446p-1},                  // 0.909297426825681695396
    {kCos, 2.0, 0.0, -0x1.aa22657537205p-2},                 // -0.4161468365471423869976
    {kSin, -3.0, 0.0, -0x1.210386db6d55bp-3},                // -0.1411200080598672221007
    {kCos, -3.0, 0.0, -0x1.fae04be85e5d2p-1},                // -0.9899924966004454572716
    {kSin, 3.141592653589793, 0.0, 0x1.1a62633145c07p-53},   // 1.224646799147353177226e-16
    {kCos, 3.141592653589793, 0.0, -0x1.0000000000000p+0},   // -1.0
    {kSin, 4.71238898038469, 0.0, -0x1.0000000000000p+0},    // -1.0
    {kCos, 4.71238898038469, 0.0, -0x1.a79394c9e8a0ap-53},   // -1.836970198721029765839e-16
    {kSin, 6.283185307179586, 0.0, -0x1.1a62633145c07p-52},  // -2.449293598294706354452e-16
    {kCos, 6.283185307179586, 0.0, 0x1.0000000000000p+0},    // 1.0
    {kSin, 10.0, 0.0, -0x1.1689ef5f34f52p-1},                // -0.5440211108893698134047
    {kCos, 10.0, 0.0, -0x1.ad9ac890c6b1fp-1},                // -0.8390715290764524522589
    {kSin, -100.0, 0.0, 0x1.03425b78c4db8p-1},               // 0.5063656411097587936566
    {kCos, -100.0, 0.0, 0x1.b981dbf665fdfp-1},               // 0.8623188722876839341019
    {kSin, 1234.5678, 0.0, 0x1.3fa00084ee3ddp-4},            // 0.07803344920002026620247
    {kCos, 1234.5678, 0.0, -0x1.fe7053dc31387p-1},           // -0.9969507414140118169114
    {kSin, 1500000.0, 0.0, 0x1.05a19f9bf8b6cp-1},            // 0.5109987142462677641568
    {kCos, 1500000.0, 0.0, -0x1.b81b10301dab6p-1},           // -0.8595814760909294876217
    {kTan, 0.2, 0.0, 0x1.9f267068a55ecp-3},                  // 0.2027100355086724948798
    {kTan, -0.7, 0.0, -0x1.af406c2fc78aep-1},                // -0.8422883804630793722133
    {kTan, 1.0, 0.0, 0x1.8eb245cbee3a6p+0},                  // 1.557407724654902230507
    {kTan, 1.5, 0.0, 0x1.c33ed50b88777p+3},                  // 14.10141994717171938765
    {kAtan, 1e-05, 0.0, 0x1.4f8b588e06854p-17},              // 0.000009999999999666667484717
    {kAtan, 0.3, 0.0, 0x1.2a73a661eaf06p-2},                 // 0.2914567944778670818101
    {kAtan, 0.4375, 0.0, 0x1.a64eec3cc23fdp-2},              // 0.4124104415973873068998
    {kAtan, 0.5, 0.0, 0x1.dac670561bb4fp-2},                 // 0.4636476090008061162143
    {kAtan, -0.6875, 0.0, -0x1.345f01cce37bbp-1},            // -0.6022873461349641816821
    {kAtan, 1.0, 0.0, 0x1.921fb54442d18p-1},                 // 0.7853981633974483096157
    {kAtan, 1.1875, 0.0, 0x1.bde70ed439fe7p-1},              // 0.8709034570756529531402
    {kAtan, 2.4375, 0.0, 0x1.2e75728833a54p+0},              // 1.181479604961755762302
    {kAtan, -3.0, 0.0, -0x1.3fc176b7a8560p+0},               // -1.24904577239825442583
    {kAtan, 10.0, 0.0, 0x1.789bd2c160054p+0},                // 1.471127674303734591853
    {kAtan, 100000000.0, 0.0, 0x1.921fb5194fb3cp+0},         // 1.570796316794896619231
    {kAtan2, 1.0, 2.0, 0x1.dac670561bb4fp-2},                // 0.4636476090008061162143
    {kAtan2, 2.0, 1.0, 0x1.1b6e192ebbe44p+0},                // 1.107148717794090503017
    {kAtan2, -1.0, 3.0, -0x1.4978fa3269ee1p-2},              // -0.3217505543966421934014
    {kAtan2, 0.5, -0.25, 0x1.0468a8ace4df6p+1},              // 2.034443935795702735446
    {kAtan2, -0.25, -0.5, -0x1.56c6e7397f5aep+1},            // -2.677945044588987122248
    {kAtan2, 0.001, -1.0, 0x1.91fef0a9542ebp+1},             // 3.140592653923126371775
    {kAtan2, -7.0, 0.01, -0x1.91c215d4de84dp+0},             // -1.569367756338141298999
    // Next to multiples of pi/2, where the reduction must keep the tiny
    // remainder's digits.
    {kSin, 1.5707963267948968, 0.0, 0x1.0000000000000p+0},    // 1.0
    {kCos, 1.5707963267948968, 0.0, -0x1.72cece675d1fdp-53},  // -1.608122649676636492234e-16
    {kSin, 3.1415926535897936, 0.0, -0x1.72cece675d1fdp-52},  // -3.216245299353272984468e-16
    {kCos, 3.1415926535897936, 0.0, -0x1.0000000000000p+0},   // -1.0
    {kSin, 4.712388980384691, 0.0, -0x1.0000000000000p+0},    // -1.0
    {kCos, 4.712388980384691, 0.0, 0x1.961b1acd85d7dp-51},    // 7.04481399828022255755e-16
    {kSin, 6.283185307179587, 0.0, 0x1.72cece675d1fdp-51},    // 6.432490598706545968937e-16
    {kCos, 6.283185307179587, 0.0, 0x1.0000000000000p+0},     // 1.0
    {kSin, 10.995574287564276, 0.0, -0x1.0000000000000p+0},   // -1.0
    {kCos, 10.995574287564276, 0.0, -0x1.ee2c2d963a10cp-52},  // -4.286263797015736120291e-16
    {kSin, 10.995574287564278, 0.0, -0x1.0000000000000p+0},   // -1.0
    {kCos, 10.995574287564278, 0.0, 0x1.8474f49a717bdp-50},   // 1.347730459698676852649e-15
    {kSin, -14.137166941154069, 0.0, -0x1.0000000000000p+0},  // -1.0
    {kCos, -14.137166941154069, 0.0, 0x1.3daeaf976e788p-51},  // 5.510910596163089297517e-16
    {kSin, -14.137166941154067, 0.0, -0x1.0000000000000p+0},  // -1.0
    {kCos, -14.137166941154067, 0.0, 0x1.4f6babe5db9e2p-49},  // 2.32744789901655939443e-15
    {kSin, 48.69468613064179, 0.0, -0x1.0000000000000p+0},    // -1.0
    {kCos, 48.69468613064179, 0.0, -0x1.08c7a80bddc93p-48},   // -3.674559378078647889378e-15
    {kSin, 48.6946861306418, 0.0, -0x1.0000000000000p+0},     // -1.0
    {kCos, 48.6946861306418, 0.0, 0x1.ee70afe8446d9p-49},     // 3.430867979522353969333e-15
    {kSin, 100.53096491487338, 0.0, -0x1.1a62633145c07p-48},  // -3.918869757271530167123e-15
    {kCos, 100.53096491487338, 0.0, 0x1.0000000000000p+0},    // 1.0
    {kSin, 100.5309649148734, 0.0, 0x1.72cece675d1fdp-47},    // 1.02919849579304735503e-14
    {kCos, 100.5309649148734, 0.0, 0x1.0000000000000p+0},     // 1.0
};

TEST(PortableMath, WithinAnUlpOfTheTrueValue) {
    for (const TrueValue &t : kTrueValues) {
        EXPECT_LE(ulps_from(call(t.f, t.a, t.b), t.value), 1.0)
            << "function " << t.f << " of " << t.a << ", " << t.b;
    }
}

// glibc is within about an ulp of the truth on these ranges, the portable
// functions within 1.4 (tan: 2, the quotient of two). Other C libraries
// are no reference: the one the Windows builds run under wine is millions
// of ulps off next to multiples of pi/2 (the 200-bit values above are
// checked on every build instead).
#if defined(__GLIBC__)
constexpr bool kAccurateCLibrary = true;
#else
constexpr bool kAccurateCLibrary = false;
#endif

TEST(PortableMath, CloseToTheCLibrary) {
    if (!kAccurateCLibrary) GTEST_SKIP() << "the C library here is not accurate enough to compare";
    struct Sweep {
        Function f;
        double scale;  // arguments in [-scale, scale] (atan: magnitudes 1e-8..1e8)
        double max_ulps;
    };
    const Sweep sweeps[] = {{kSin, 0.8, 2}, {kSin, 30, 2},     {kSin, 1e5, 2},   {kCos, 0.8, 2},
                            {kCos, 30, 2},  {kCos, 1e5, 2},    {kTan, 1.5, 2.5}, {kAtan, 1, 2},
                            {kAtan2, 1, 2}, {kAtan2, 1e-30, 2}};
    Sequence s;
    for (const Sweep &w : sweeps) {
        double worst = 0, worst_a = 0, worst_b = 0;
        for (int i = 0; i < 20000; ++i) {
            double a = (2 * s.next() - 1) * w.scale;
            double b = 0;
            if (w.f == kAtan) a = (2 * s.next() - 1) * std::pow(10.0, 16 * s.next() - 8);
            if (w.f == kAtan2) {
                // Directions all round, of magnitudes over 40 decades.
                const double m = w.scale * std::pow(10.0, 20 * s.next() - 10);
                b = (2 * s.next() - 1) * m;
            }
            const double e = ulps_from(call(w.f, a, b), c_library(w.f, a, b));
            if (e > worst) {
                worst = e;
                worst_a = a;
                worst_b = b;
            }
        }
        EXPECT_LE(worst, w.max_ulps) << "function " << w.f << " at " << worst_a << ", " << worst_b;
    }
}

// Next to multiples of pi/2 the reduction must keep the tiny remainder's
// digits: sin and cos there are within an ulp of the C library's.
TEST(PortableMath, NextToMultiplesOfHalfPi) {
    if (!kAccurateCLibrary) GTEST_SKIP() << "the C library here is not accurate enough to compare";
    for (int k = -64; k <= 64; ++k) {
        double x = k * 1.5707963267948966;
        for (int step = 0; step < 3; ++step, x = std::nextafter(x, 1e300)) {
            EXPECT_LE(ulps_from(pm::sin(x), std::sin(x)), 1.0) << x;
            EXPECT_LE(ulps_from(pm::cos(x), std::cos(x)), 1.0) << x;
        }
    }
}

TEST(PortableMath, OddAndEvenExactly) {
    Sequence s;
    for (int i = 0; i < 5000; ++i) {
        const double x = (2 * s.next()) * std::pow(10.0, 12 * s.next() - 6);
        const double y = s.next() * 10 - 5;
        EXPECT_EQ(bits_of(pm::sin(-x)), bits_of(-pm::sin(x))) << x;
        EXPECT_EQ(bits_of(pm::cos(-x)), bits_of(pm::cos(x))) << x;
        EXPECT_EQ(bits_of(pm::atan(-x)), bits_of(-pm::atan(x))) << x;
        EXPECT_EQ(bits_of(pm::atan2(-x, y)), bits_of(-pm::atan2(x, y))) << x << ", " << y;
        double sn = 0, cs = 0;
        pm::sincos(x, &sn, &cs);
        EXPECT_EQ(bits_of(sn), bits_of(pm::sin(x)));
        EXPECT_EQ(bits_of(cs), bits_of(pm::cos(x)));
    }
}

// Zeros, infinities and the axes give exactly what the C standard asks of
// the C library (signs included); NaN and infinite angles give NaN.
TEST(PortableMath, SpecialValuesAsTheCLibrary) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double pi = 0x1.921fb54442d18p+1;
    const double half_pi = 0x1.921fb54442d18p+0;
    const double quarter_pi = 0x1.921fb54442d18p-1;
    const double three_quarter_pi = 0x1.2d97c7f3321d2p+1;
    const TrueValue exact[] = {
        {kSin, 0.0, 0, 0.0},
        {kSin, -0.0, 0, -0.0},
        {kCos, 0.0, 0, 1.0},
        {kCos, -0.0, 0, 1.0},
        {kTan, -0.0, 0, -0.0},
        {kSin, 1e-300, 0, 1e-300},
        {kCos, 1e-10, 0, 1.0},
        {kAtan, 0.0, 0, 0.0},
        {kAtan, -0.0, 0, -0.0},
        {kAtan, inf, 0, half_pi},
        {kAtan, -inf, 0, -half_pi},
        {kAtan, 1.0, 0, quarter_pi},
        {kAtan2, 0.0, 0.0, 0.0},
        {kAtan2, -0.0, 0.0, -0.0},
        {kAtan2, 0.0, -0.0, pi},
        {kAtan2, -0.0, -0.0, -pi},
        {kAtan2, 0.0, -3.0, pi},
        {kAtan2, -0.0, -3.0, -pi},
        {kAtan2, 0.0, 3.0, 0.0},
        {kAtan2, 2.0, 0.0, half_pi},
        {kAtan2, -2.0, -0.0, -half_pi},
        {kAtan2, inf, inf, quarter_pi},
        {kAtan2, -inf, -inf, -three_quarter_pi},
        {kAtan2, 1.0, inf, 0.0},
        {kAtan2, -1.0, inf, -0.0},
        {kAtan2, 1.0, -inf, pi},
        {kAtan2, -1.0, -inf, -pi},
        {kAtan2, inf, 5.0, half_pi},
        {kAtan2, -inf, -5.0, -half_pi},
        {kAtan2, 1.0, 1.0, quarter_pi},
        {kAtan2, 1.0, -1.0, three_quarter_pi},
    };
    for (const TrueValue &t : exact) {
        EXPECT_EQ(bits_of(call(t.f, t.a, t.b)), bits_of(t.value))
            << "function " << t.f << " of " << t.a << ", " << t.b << " gave "
            << call(t.f, t.a, t.b);
    }
    for (double x : {inf, -inf, nan}) {
        EXPECT_TRUE(std::isnan(pm::sin(x)));
        EXPECT_TRUE(std::isnan(pm::cos(x)));
        EXPECT_TRUE(std::isnan(pm::tan(x)));
    }
    EXPECT_TRUE(std::isnan(pm::atan(nan)));
    EXPECT_TRUE(std::isnan(pm::atan2(nan, 1.0)));
    EXPECT_TRUE(std::isnan(pm::atan2(1.0, nan)));
    EXPECT_TRUE(std::isnan(pm::atan2(nan, inf)));
}

// Beyond 1.6e6 radians the angle is reduced modulo the double nearest 2 pi:
// finite, on the unit circle, and off the C library's exact reduction by
// no more than |x| * 2.5e-16 (up to where that says nothing).
TEST(PortableMath, LargeAnglesStayOnTheCircle) {
    for (double x = 1.5e6; x < 1e308; x *= 1.37) {
        for (double v : {x, -x}) {
            double s = 0, c = 0;
            pm::sincos(v, &s, &c);
            ASSERT_TRUE(std::isfinite(s) && std::isfinite(c)) << v;
            EXPECT_LE(std::fabs(s), 1.0) << v;
            EXPECT_LE(std::fabs(c), 1.0) << v;
            EXPECT_NEAR(s * s + c * c, 1.0, 1e-15) << v;
            if (kAccurateCLibrary && x < 1e12) {
                EXPECT_NEAR(s, std::sin(v), x * 2.5e-16 + 1e-15) << v;
                EXPECT_NEAR(c, std::cos(v), x * 2.5e-16 + 1e-15) << v;
            }
        }
    }
    EXPECT_LE(std::fabs(pm::sin(std::numeric_limits<double>::max())), 1.0);
}

}  // namespace
