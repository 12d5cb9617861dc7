# A second, independent model of the locate path, written in Python from the
# design text alone, compared integer for integer with the shared library
# (through ctypes) on random configurations, blocks and rectangles.
# usage: locate_model.py LIBRARY.so [SEED] [CASES]
import ctypes, math, random, struct, sys

lib = ctypes.CDLL(sys.argv[1])  # the shared library under test
I32 = ctypes.c_int32
class Init(ctypes.Structure):
    _fields_ = [("w", I32), ("h", I32), ("table", ctypes.POINTER(I32)), ("n", I32)]
class Loc(ctypes.Structure):
    _fields_ = [("block", ctypes.c_void_p), ("bs", I32), ("l", ctypes.c_int16), ("t", ctypes.c_int16),
                ("r", ctypes.c_int16), ("b", ctypes.c_int16), ("w", I32), ("h", I32)]
class Res(ctypes.Structure):
    _fields_ = [("pan", I32), ("tilt", I32), ("zoom", I32)]

def tdiv(a, b):  # C truncating division
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q
def trunc(x): return int(x)  # toward zero
def f32(x): return struct.unpack('f', struct.pack('f', x))[0]
PI = 3.1415926

def nearest(table, wanted):
    best = 0; bd = abs(wanted - table[0])
    for i in range(1, len(table)):
        d = abs(wanted - table[i])
        if d < bd: best, bd = i, d
    return max(table[best], 10)

def zoom_tilt(rz, rt, t, table):
    def cl(v): return 88 if v > 88 else (1 if v <= 0 else v)
    rt, t = cl(rt), cl(t)
    kr = math.cos(f32((90 - rt) * PI / 180)); kt = math.cos(f32((90 - t) * PI / 180))
    z = trunc((kr * rz) / kt); z = min(max(z, 10), 200)
    bd, res = 1024, -1
    for e in table:
        if abs(e - z) < bd: bd, res = abs(e - z), e
    return res

def fish(x, y, cx, cy, rad, c2, c1, c0, rot):
    dx, dy = x - cx, y - cy
    s = dx * dx + dy * dy
    rho = math.sqrt(s) / rad
    el = ((c2 * rho) * rho + c1 * rho + c0) / 100
    az = math.atan2(dx, dy) * 10 * 180 / 3.14
    if el < 0: el = 0
    if el > 900: el = 900
    a = az + 1800
    if a < 0: a += 3600
    if a > 3600: a -= 3600
    A = a * PI / 1800; E = el * PI / 1800
    ux, uy, uz = math.cos(E) * math.cos(A), math.cos(E) * math.sin(A), math.sin(E)
    wx = rot[0]*ux + rot[1]*uy + rot[2]*uz
    wy = rot[3]*ux + rot[4]*uy + rot[5]*uz
    wz = rot[6]*ux + rot[7]*uy + rot[8]*uz
    p = math.atan2(wy, wx)
    if p < 0: p += 6.2831852
    return p * 1800 / PI, math.asin(max(-1.0, min(1.0, wz))) * 1800 / PI

def ref_plain(x, y, H, W, RH, RW): return tdiv(x * RW, W), tdiv(y * RH, H)
def ref_corr(x, y, H, W, RH, RW, S, R):
    hw, hh, rw, rh = tdiv(W, 2), tdiv(H, 2), tdiv(RW, 2), tdiv(RH, 2)
    mx = tdiv(tdiv((x - hw) * 1024, S) * RW, W)
    my = tdiv(tdiv((y - hh) * 1024, S) * RH, H)
    q = R * R - my * my - mx * mx
    if q <= 0: return x, y
    w = trunc(math.sqrt(q))
    return (tdiv(mx * R * 1024, w) + rw * 1024 + 512) >> 10, (tdiv(my * R * 1024, w) + rh * 1024 + 512) >> 10

def pinhole(b, x, y):
    fx, fy, cx, cy, po, to = b
    al = math.atan((x - cx) / (fx / 10)); ga = math.atan((y - cy) / (fy / 10))
    be = (to / 10) * PI / 180
    de = math.atan(math.tan(ga) * math.cos(al))
    th = math.atan2(math.sin(al) * math.cos(de), math.cos(de) * math.cos(be) * math.cos(al) - math.sin(de) * math.sin(be))
    pan = trunc(((th * 180 / PI) + po / 10) * 10)
    phi = math.asin(max(-1.0, min(1.0, math.cos(de) * math.sin(be) * math.cos(al) + math.sin(de) * math.cos(be))))
    tilt = trunc(phi * 180 / PI * 10)
    while pan < 0: pan += 3600
    while pan > 3600: pan -= 3600
    return pan, min(max(tilt, -20), 900)

def spans_zoom(ps, ts, fh, fv):
    if ps > 1800: ps = 3600 - ps
    if ps == 0 and ts == 0: return None
    c = []
    if ps: c.append(tdiv(fh * 100, ps))
    if ts: c.append(tdiv(fv * 100, ts))
    return tdiv(min(c), 10)

def locate_ref(cfg, table, blk, l, t, r, b):
    (cam, iw, ih, fcx, fcy, frad, zmode, rtilt, rzoom, lr, ls, lk, vw, vh) = cfg
    refh = tdiv(vh * 1280, vw)
    corr = not (lr == -1 or ls == -1 or lk == 0)
    def tz(tl): return zoom_tilt(rzoom, tdiv(rtilt, 10), tdiv(tl, 10), table)
    if cam == 4:
        cx, cy = (l + r) >> 1, (t + b) >> 1
        P, T = fish(cx, cy, fcx, fcy, frad, -4453, -88750, 90000, blk)
        pan, tilt = trunc(P), trunc(T)
        area = (b - t) * (r - l)
        def ext():
            c = {k: fish(x, y, fcx, fcy, frad, -4453, -88750, 90000, blk) for k, (x, y) in
                 dict(tl=(l, t), tr=(r, t), bl=(l, b), br=(r, b)).items()}
            pr = [("tl", "tr"), ("bl", "br"), ("tr", "br"), ("tl", "bl")]
            ps = max(abs(trunc(c[a][0] - c[z][0])) for a, z in pr)
            ts = max(abs(trunc(c[a][1] - c[z][1])) for a, z in pr)
            return spans_zoom(ps, ts, 600, 337)
    else:
        conv = (lambda x, y: ref_corr(x, y, ih, iw, refh, 1280, ls, lr)) if corr else (lambda x, y: ref_plain(x, y, ih, iw, refh, 1280))
        x1, y1 = conv(l, t); x2, y2 = conv(r, b)
        mp, tilt = pinhole(blk, (x1 + x2) >> 1, (y1 + y2) >> 1)
        pan = 3600 - mp
        area = (y2 - y1) * (x2 - x1)
        def ext():
            c = dict(tl=pinhole(blk, x1, y1), tr=pinhole(blk, x2, y1), bl=pinhole(blk, x1, y2), br=pinhole(blk, x2, y2))
            pr = [("tl", "br"), ("tr", "bl"), ("tl", "bl"), ("tr", "br")]
            ps = max(abs(c[a][0] - c[z][0]) for a, z in pr)
            ts = max(abs(c[a][1] - c[z][1]) for a, z in pr)
            return spans_zoom(ps, ts, 600, 337)
    if area < 4: zoom = tz(tilt)
    elif zmode == 1:
        w = ext(); zoom = tz(tilt) if w is None else nearest(table, w)
    elif zmode == 4: zoom = tz(tilt)
    else: zoom = -1
    return pan, tilt, zoom

def main():
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    n_cases = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
    mism = 0
    for case in range(n_cases):
        table = sorted(rng.sample([10, 12, 15, 20, 25, 30, 40, 50, 60, 80, 100, 120, 150, 180, 200, 250, 300], rng.randint(1, 10)))
        if rng.random() < 0.3: rng.shuffle(table)
        arr = (I32 * len(table))(*table)
        iw, ih = rng.choice([(1920, 1080), (1280, 960), (704, 576), (2048, 2048), (1280, 720)])
        init = Init(iw, ih, arr, len(table))
        size = lib.QZFPTZ_cal_mem_size(ctypes.byref(init))
        if case % 200 == 0 or case == 0:
            mem = ctypes.create_string_buffer(size)
        lib.QZFPTZ_init(mem, ctypes.byref(init))
        words = (I32 * 32)()
        lib.QZFPTZ_get_config(mem, words)
        cam = rng.choice([0, 1, 2, 3, 4, 4, 4])
        custom = rng.choice([0, 1])
        words[0], words[1] = iw, ih
        words[2] = rng.choice([1, 1, 4, 2])
        words[4] = rng.randint(50, 800); words[5] = rng.choice([20, 50, 80])
        words[6] = custom
        words[7] = rng.choice([720, 1000, -1, 250, 3300]); words[8] = rng.choice([1331, 1024, 1250, -1, 2600])
        words[11], words[12] = rng.choice([(1280, 960), (1920, 1080), (704, 576)])
        words[13] = rng.randint(3000, 5000); words[14] = rng.randint(3000, 5000); words[15] = rng.randint(2500, 4500)
        words[19] = rng.choice([0, 1, 2, 3, 4, 100, 7]); words[20] = cam
        lib.QZFPTZ_set_config(mem, words)
        got = (I32 * 32)(); lib.QZFPTZ_get_config(mem, got)
        # What the context holds, read back; the conversions are checked separately.
        exp_cx = tdiv(words[13] * iw, 8192); exp_cy = tdiv(words[14] * ih, 8192); exp_r = tdiv(words[15] * ih, 8192)
        if (got[13], got[14], got[15]) != (exp_cx, exp_cy, exp_r):
            print("config conversion differs", case); mism += 1
        lr, ls, vw, vh = got[7], got[8], got[11], got[12]
        cfg = (cam, iw, ih, got[13], got[14], got[15], got[2], got[4], got[5], lr, ls, got[19], vw, vh)
        if cam == 4:
            ax = [rng.uniform(-1, 1) for _ in range(3)]; th = rng.uniform(-3.2, 3.2)
            nrm = math.sqrt(sum(a * a for a in ax)); ax = [a / nrm for a in ax]
            c, s = math.cos(th), math.sin(th); C = 1 - c; x, y, z = ax
            blk = [c + x*x*C, x*y*C - z*s, x*z*C + y*s, y*x*C + z*s, c + y*y*C, y*z*C - x*s, z*x*C - y*s, z*y*C + x*s, c + z*z*C]
            if rng.random() < 0.2: blk = [v * rng.uniform(0.9, 1.1) for v in blk]
            bbuf = (ctypes.c_double * 9)(*blk); bs = 72
        else:
            blk = [rng.randint(3000, 20000), rng.randint(3000, 20000), rng.randint(500, 780), rng.randint(200, 600),
                   rng.randint(-500, 4100), rng.randint(-100, 850)]
            bbuf = (I32 * 6)(*blk); bs = 24
        lw, lh = rng.choice([(iw, ih), (8192, 8192), (1920, 1080)])
        def ed(): return rng.randint(-500, 8700)
        l, r = sorted([ed(), ed()]) if rng.random() < 0.8 else (ed(), ed())
        t, b = sorted([ed(), ed()]) if rng.random() < 0.8 else (ed(), ed())
        if rng.random() < 0.1: r, b = l + rng.randint(0, 3), t + rng.randint(0, 2)
        p = Loc(ctypes.cast(bbuf, ctypes.c_void_p), bs, l, t, r, b, lw, lh)
        res = Res()
        rc = lib.QZFPTZ_Locate(mem, ctypes.byref(p), ctypes.byref(res))
        L, T, R, B = tdiv(l * lw, 8192), tdiv(t * lh, 8192), tdiv(r * lw, 8192), tdiv(b * lh, 8192)
        want = locate_ref(cfg, table, blk, L, T, R, B)
        if rc != 1 or (res.pan, res.tilt, res.zoom) != want:
            mism += 1
            if mism < 15: print("case", case, "cfg", cfg, "blk", blk, "rect", (L, T, R, B), "got", rc, (res.pan, res.tilt, res.zoom), "want", want)
    print("cases", n_cases, "mismatches", mism)


if __name__ == "__main__":
    main()
