/*
 * Makes repeatable calibration input by running the library forwards. A Host is sized, mapped,
 * initialised and configured; make_pairs then hands a known block to QZFPTZ_Locate at random image
 * points and records the returned pan and tilt as dome readings. calibrate feeds such pairs to
 * QZFPTZ_Cali, and make_block chains the two to get a fitted block as plain bytes. The generator
 * is seeded from the count and the camera kind alone, so the order of the random draws is part of
 * the result.
 */
#include "scenes.h"

#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace bench {

namespace {

// A fixed master looking 25 degrees down at dome pan 30; a fisheye master
// whose dome is turned 25 degrees and leans 3.
const int32_t kFixedBlock[6] = {9000, 9100, 630, 370, 300, 250};

// Writes rx * rz in row-major order: a column vector is first turned 25 degrees about z, then
// leaned 3 degrees about x. Swapping the factors would give another mounting.
void rotation_block(double *m) {
    const double a = 25.0 * 3.141592653589793 / 180;
    const double b = 3.0 * 3.141592653589793 / 180;
    const double rz[9] = {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
    const double rx[9] = {1, 0, 0, 0, std::cos(b), -std::sin(b), 0, std::sin(b), std::cos(b)};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += rx[3 * i + k] * rz[3 * k + j];
            m[3 * i + j] = s;
        }
    }
}

// Starts from the configuration the instance already holds, so a field not assigned here keeps the
// library's value.
void configure(void *memory, const Setup &setup) {
    QZFPTZ_CONFIG c;
    std::memset(&c, 0, sizeof c);
    QZFPTZ_get_config(memory, &c);
    c.custom_optics = 1;
    c.zoom_mode = setup.zoom_mode;
    c.video_width = kImageWidth;
    c.video_height = kImageHeight;
    if (setup.lens_correction) {
        c.lens_kind = 3;
        c.lens_radius = 1000;
        c.lens_scale = 1250;
    } else {
        c.lens_kind = 0;
        c.lens_radius = -1;
        c.lens_scale = -1;
    }
    if (setup.camera == Camera::Fisheye) {
        c.camera_kind = QZFPTZ_CAMERA_FISHEYE;
        c.fisheye_cx = 4096;
        c.fisheye_cy = 4096;
        c.fisheye_radius = 4000;
    } else {
        c.camera_kind = 3;
    }
    QZFPTZ_set_config(memory, &c);
}

}  // namespace

// The zoom table is a member, so the pointer handed to the library stays valid as long as the
// instance does.
Host::Host(const Setup &setup) : zoom_{10, 20, 30, 40, 50, 60, 80, 100, 120, 150, 200} {
    QZFPTZ_INIT_PARAM init{kImageWidth, kImageHeight, zoom_.data(),
                           static_cast<int32_t>(zoom_.size())};
    const int32_t need = QZFPTZ_cal_mem_size(&init);
    if (need <= 0) throw std::runtime_error("QZFPTZ_cal_mem_size refused the setup");
    size_ = static_cast<size_t>(need);
    memory_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not a null pointer.
    if (memory_ == MAP_FAILED) throw std::runtime_error("mmap");
    if (QZFPTZ_init(memory_, &init) <= 0) throw std::runtime_error("QZFPTZ_init");
    configure(memory_, setup);
}

Host::~Host() {
    munmap(memory_, size_);
}

Pairs make_pairs(const Setup &setup, int32_t count) {
    const Camera camera = setup.camera;
    Host host(setup);
    QZFPTZ_LOCATE_PARAM lp{};
    std::vector<unsigned char> block;
    if (camera == Camera::Fisheye) {
        block.resize(QZFPTZ_FISHEYE_BLOCK_SIZE);
        double m[9];
        rotation_block(m);
        std::memcpy(block.data(), m, sizeof m);
    } else {
        block.resize(QZFPTZ_FIXED_BLOCK_SIZE);
        std::memcpy(block.data(), kFixedBlock, sizeof kFixedBlock);
    }
    lp.block = block.data();
    lp.block_size = static_cast<int32_t>(block.size());
    lp.image_width = kImageWidth;
    lp.image_height = kImageHeight;

    std::mt19937 rng(static_cast<uint32_t>(1000 + count + (camera == Camera::Fisheye ? 7 : 0)));
    std::uniform_int_distribution<int32_t> norm(400, 7800);
    // For a fixed master the noise range is 0 to 0, so the readings stay exactly as located.
    const int32_t error = camera == Camera::Fisheye ? 2 : 0;
    std::uniform_int_distribution<int32_t> noise(-error, error);
    Pairs p;
    // Rejected points are drawn again, so the loop ends with exactly count pairs; a count of 0
    // gives none.
    while (p.count() < count) {
        const int32_t x = norm(rng);
        const int32_t y = norm(rng);
        if (camera == Camera::Fisheye) {
            // Inside the lens circle, in pixels of the 1280 x 720 picture.
            const double dx = (x - 4096) * kImageWidth / 8192.0;
            const double dy = (y - 4096) * kImageHeight / 8192.0;
            // With y = 4096, x = 6000 lies 297.5 pixels from the centre and is kept, while x =
            // 7800 lies 578.75 pixels out and is dropped.
            if (dx * dx + dy * dy > 330.0 * 330.0) continue;
        }
        // A rectangle of no size aims at the point itself.
        lp.left = lp.right = x;
        lp.top = lp.bottom = y;
        QZFPTZ_LOCATE_RESULT r{};
        if (QZFPTZ_Locate(host.memory(), &lp, &r) != QZFPTZ_OK) continue;
        p.x.push_back(x);
        p.y.push_back(y);
        p.pan.push_back(r.pan + noise(rng));
        p.tilt.push_back(r.tilt + noise(rng));
    }
    return p;
}

// Assigning into scratch reuses its vectors' storage, so repeated calls with the same number of
// pairs need not allocate.
int32_t calibrate(const Host &host, const Pairs &pairs, Pairs *scratch, QZFPTZ_CALI_RESULT *out) {
    scratch->x = pairs.x;
    scratch->y = pairs.y;
    scratch->pan = pairs.pan;
    scratch->tilt = pairs.tilt;
    QZFPTZ_CALI_PARAM cp{pairs.count(),       scratch->x.data(),    scratch->y.data(),
                         scratch->pan.data(), scratch->tilt.data(), kImageWidth,
                         kImageHeight};
    return QZFPTZ_Cali(host.memory(), &cp, out);
}

std::vector<unsigned char> make_block(const Setup &setup) {
    Host host(setup);
    const Pairs pairs = make_pairs(setup, 20);
    Pairs scratch;
    QZFPTZ_CALI_RESULT out{};
    if (calibrate(host, pairs, &scratch, &out) != QZFPTZ_OK) {
        throw std::runtime_error("the benchmark's calibration was refused");
    }
    // The bytes are copied while host is still mapped, so the result does not depend on where the
    // library keeps out.block.
    const auto *bytes = static_cast<const unsigned char *>(out.block);
    return std::vector<unsigned char>(bytes, bytes + out.block_size);
}

// The record borrows the vector's storage: block must outlive it and must not be resized
// meanwhile. The target spans 1000 of 8192 norm units each way, or 156.25 x 87.9 pixels.
QZFPTZ_LOCATE_PARAM locate_param(const std::vector<unsigned char> &block) {
    QZFPTZ_LOCATE_PARAM lp{};
    lp.block = block.data();
    lp.block_size = static_cast<int32_t>(block.size());
    lp.left = 3000;
    lp.top = 3300;
    lp.right = 4000;
    lp.bottom = 4300;
    lp.image_width = kImageWidth;
    lp.image_height = kImageHeight;
    return lp;
}

}  // namespace bench
