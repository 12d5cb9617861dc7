# A second model of calibration requests: the fixed-camera fit with its
# linear steps solved by normal equations instead of the SVD, and the fisheye
# matrix as three 3x3 least-squares fits. Blocks must agree within one unit
# (fixed) or to rounding (fisheye) with the library, and so must the results.
# usage: calibrate_model.py LIBRARY.so [SEED] [CASES]
import ctypes, math, random, sys
from locate_model import lib, I32, Init, tdiv, trunc, PI, ref_plain, ref_corr, pinhole, fish

class Cali(ctypes.Structure):
    _fields_ = [("count", I32), ("x", ctypes.POINTER(I32)), ("y", ctypes.POINTER(I32)),
                ("pan", ctypes.POINTER(I32)), ("tilt", ctypes.POINTER(I32)), ("w", I32), ("h", I32)]
class CRes(ctypes.Structure):
    _fields_ = [("block", ctypes.c_void_p), ("size", I32)]

def solve(A, b):  # Gaussian elimination with partial pivoting
    n = len(A); M = [row[:] + [b[i]] for i, row in enumerate(A)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(M[r][c])); M[c], M[p] = M[p], M[c]
        for r in range(c + 1, n):
            f = M[r][c] / M[c][c]
            for k in range(c, n + 1): M[r][k] -= f * M[c][k]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (M[r][n] - sum(M[r][k] * x[k] for k in range(r + 1, n))) / M[r][r]
    return x

def unwrap(v):
    hi, lo = 0, 20000
    for a in v: hi = max(hi, a); lo = min(lo, a)
    return [a - 3600 if (hi - lo > 1800 and a > 1800) else a for a in v]

def fit_fixed(xs, ys, pans, tilts, rw, rh):
    n = len(xs)
    fx = fy = 800.0; P = sum(float(p) for p in pans) / (10 * n); T = sum(float(t) for t in tilts) / (10 * n)
    cx = float(tdiv(rw, 2)); cy = float(tdiv(rh, 2))
    for it in range(1000):
        tau = T * PI / 180; st, ct = math.sin(tau), math.cos(tau)
        J = []; r = []
        for i in range(n):
            a = (pans[i] / 10 - P) * PI / 180; b = (tilts[i] / 10) * PI / 180
            sa, ca, sb, cb = math.sin(a), math.cos(a), math.sin(b), math.cos(b)
            fw = st * sb + cb * ct * ca; dn = sb * ct - cb * st * ca
            dx, dy = xs[i] - cx, ys[i] - cy
            r += [fw * dx - fx * cb * sa, fw * dy - fy * dn]
            J.append([-sa * cb, 0, ca * cb * fx + ct * dx * cb * sa, dx * dn, -fw, 0])
            J.append([0, -dn, sa * cb * st * fy + cb * ct * sa * dy, dn * dy + fw * fy, 0, -fw])
        JtJ = [[sum(J[k][i] * J[k][j] for k in range(2 * n)) for j in range(6)] for i in range(6)]
        Jtr = [sum(J[k][i] * r[k] for k in range(2 * n)) for i in range(6)]
        d = [max(-7.0, min(7.0, v)) for v in solve(JtJ, Jtr)]
        fx = max(fx - d[0], 200.0); fy = max(fy - d[1], 200.0)
        P -= d[2]; T -= d[3]; cx -= d[4]; cy -= d[5]
    s = sum(abs(trunc(v)) for v in r)
    return (1 if s <= 100 else -1), [trunc(fx * 10), trunc(fy * 10), trunc(cx), trunc(cy), trunc(P * 10), trunc(T * 10)]

rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 5)
table = (I32 * 3)(10, 50, 100)
worst_fish = 0.0; fixed_diff = 0; fixed_cases = 0; rc_diff = 0
for case in range(int(sys.argv[3]) if len(sys.argv) > 3 else 40):
    iw, ih = 1920, 1080
    init = Init(iw, ih, table, 3)
    mem = ctypes.create_string_buffer(lib.QZFPTZ_cal_mem_size(ctypes.byref(init)))
    lib.QZFPTZ_init(mem, ctypes.byref(init))
    w = (I32 * 32)(); lib.QZFPTZ_get_config(mem, w)
    fisheye = case % 2 == 0
    w[20] = 4 if fisheye else rng.choice([0, 1, 3]); w[6] = 0; w[19] = rng.choice([0, 2, 3])
    w[13], w[14], w[15] = 4096, 4096, 4000
    lib.QZFPTZ_set_config(mem, w)
    g = (I32 * 32)(); lib.QZFPTZ_get_config(mem, g)
    n = rng.randint(3, 20)
    if fisheye:  # inside the lens circle, where elevations are not all clamped
        xs = [rng.randint(2300, 5900) for _ in range(n)]; ys = [rng.randint(1000, 7200) for _ in range(n)]
    else:
        xs = [rng.randint(300, 7900) for _ in range(n)]; ys = [rng.randint(300, 7900) for _ in range(n)]
    px = [tdiv(v * iw, 8192) for v in xs]; py = [tdiv(v * ih, 8192) for v in ys]
    if fisheye:
        pans = [rng.randint(0, 3599) for _ in range(n)]; tilts = [rng.randint(0, 900) for _ in range(n)]
    else:
        blk = [rng.randint(6000, 16000), rng.randint(6000, 16000), rng.randint(600, 680), rng.randint(330, 390),
               rng.randint(0, 3599), rng.randint(50, 600)]
        refh = tdiv(g[12] * 1280, g[11]); corr = g[19] != 0
        pans, tilts = [], []
        for i in range(n):
            q = ref_corr(px[i], py[i], ih, iw, refh, 1280, g[8], g[7]) if corr else ref_plain(px[i], py[i], ih, iw, refh, 1280)
            mp, mt = pinhole(blk, *q)
            pans.append((3600 - mp + rng.randint(-2, 2)) % 3600); tilts.append(mt + rng.randint(-2, 2))
    X, Y, Pn, Tl = (I32 * n)(*xs), (I32 * n)(*ys), (I32 * n)(*pans), (I32 * n)(*tilts)
    cp = Cali(n, X, Y, Pn, Tl, iw, ih); res = CRes()
    rc = lib.QZFPTZ_Cali(mem, ctypes.byref(cp), ctypes.byref(res))
    if fisheye:
        ang = []
        for i in range(n):
            dx, dy = px[i] - g[13], py[i] - g[14]
            az = trunc(math.atan2(dx, dy) * 10 * 180 / 3.14)
            rn = math.sqrt(dx * dx + dy * dy) / g[15]
            el = trunc((g[16] * rn * rn + g[17] * rn + g[18]) / 100); el = min(max(el, 0), 900)
            az += 1800
            if az < 0: az += 3600
            if az > 3600: az -= 3600
            ang.append((az, el))
        azs = unwrap([a for a, e in ang]); ps = unwrap(pans)
        def ray(h, v):
            a, e = h * PI / 1800, v * PI / 1800
            return [math.cos(e) * math.cos(a), math.cos(e) * math.sin(a), math.sin(e)]
        U = [ray(azs[i], ang[i][1]) for i in range(n)]; W = [ray(ps[i], tilts[i]) for i in range(n)]
        UtU = [[sum(U[k][i] * U[k][j] for k in range(n)) for j in range(3)] for i in range(3)]
        m = []
        for rr in range(3):
            m += solve(UtU, [sum(U[k][i] * W[k][rr] for k in range(n)) for i in range(3)])
        got = list((ctypes.c_double * 9).from_address(res.block))
        worst_fish = max(worst_fish, max(abs(a - b) for a, b in zip(got, m)))
        if rc != 1 or res.size != 72: rc_diff += 1
    else:
        mpans = unwrap([3600 - p for p in pans])
        refh = tdiv(g[12] * 1280, g[11]); corr = g[19] != 0
        pts = [ref_corr(px[i], py[i], ih, iw, refh, 1280, g[8], g[7]) if corr else ref_plain(px[i], py[i], ih, iw, refh, 1280) for i in range(n)]
        want_rc, want = fit_fixed([p[0] for p in pts], [p[1] for p in pts], mpans, tilts, 1280, refh)
        got = list((I32 * 6).from_address(res.block)) if rc == 1 else None
        fixed_cases += 1
        if rc != (1 if want_rc == 1 else -10282): rc_diff += 1; print("rc differs", case, rc, want_rc)
        if got and max(abs(a - b) for a, b in zip(got, want)) > 1:
            fixed_diff += 1; print("fixed block differs", case, got, want)
# The normal equations lose digits on ill-conditioned sets; 1e-6 still
# separates rounding from a wrong system.
print("fisheye worst matrix difference", worst_fish, "within 1e-6:", worst_fish < 1e-6)
print("fixed cases", fixed_cases, "blocks off by >1:", fixed_diff, "rc differences", rc_diff)
