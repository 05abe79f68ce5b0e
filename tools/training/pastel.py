"""Identity cards as most national cards are printed: pale pastel stock under fine, low-contrast
security print, with a portrait and text in normal contrast.

The generator's other cards (synth.document) carry bold guilloche, large text and saturated colour.
Real cards mostly do not: light blue, pink or cream stock whose guilloche, microtext and hologram
line-work differ from it by a few levels only, a portrait and small black text on top, a glare
patch where the laminate catches the light. Held a little far, such a card shows almost no detail
but its print and its outline, and a quality judgement trained on the busy cards alone takes it for
a blurred one. Everything follows the numpy Generator handed in.
"""
import cv2
import numpy as np

import synth

ID1_ASPECT = 85.6 / 54.0

# Pastel stock: OpenCV hue (0 to 180) of light blue, pink, cream, mint, lavender, peach and a
# near-neutral grey-blue, each with its own range of saturation (0 to 255).
STOCKS = ((100, 108, 25, 80), (160, 178, 20, 70), (18, 30, 25, 80), (55, 85, 18, 60), (125, 145, 15, 55),
          (5, 16, 25, 70), (95, 115, 5, 25))
LATIN_UPPER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
DIGITS = "0123456789"


def _hsv(h, s, v):
    """One BGR colour (ints) from OpenCV HSV."""
    px = np.uint8([[[int(h) % 180, int(np.clip(s, 0, 255)), int(np.clip(v, 0, 255))]]])
    return tuple(int(c) for c in cv2.cvtColor(px, cv2.COLOR_HSV2BGR)[0, 0])


def _stock(rng, h, w):
    """The card's ground: one pastel hue fading into a neighbouring one, sometimes through a
    rainbow print (a split fountain) of very low saturation. Returns (float BGR, base hue)."""
    lo, hi, s_lo, s_hi = STOCKS[int(rng.integers(len(STOCKS)))]
    hue = rng.uniform(lo, hi)
    value = rng.uniform(218, 250)
    c0 = np.array(_hsv(hue, rng.uniform(s_lo, s_hi), value), np.float32)
    c1 = np.array(_hsv(hue + rng.uniform(-25, 25), rng.uniform(s_lo, s_hi), value + rng.uniform(-12, 5)), np.float32)
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    if rng.random() < 0.7:
        a = rng.uniform(0, np.pi)
        t = xx * np.cos(a) + yy * np.sin(a)
    else:  # radial, from a point on the card
        t = np.hypot(xx - rng.uniform(0, w), yy - rng.uniform(0, h))
    t = (t - t.min()) / max(1.0, float(t.max() - t.min()))
    img = c0 * (1 - t[..., None]) + c1 * t[..., None]
    if rng.random() < 0.3:  # split fountain: a faint rainbow across the card
        phase = t * rng.uniform(2, 6) * np.pi
        rainbow = np.stack([np.sin(phase), np.sin(phase + 2.1), np.sin(phase + 4.2)], -1)
        img += rainbow * rng.uniform(4, 12)
    return img, hue


def _line_colour(rng, ground, hue):
    """A guilloche line colour a few levels off the ground: darker, of another hue at about the
    same lightness, or lighter (white line-work)."""
    kind = rng.random()
    if kind < 0.55:
        return tuple(float(c) for c in np.clip(ground - rng.uniform(10, 38), 0, 255))
    if kind < 0.85:
        other = np.array(_hsv(hue + rng.uniform(30, 90), rng.uniform(40, 110), ground.mean() - rng.uniform(0, 25)))
        return tuple(float(c) for c in np.clip(other, 0, 255))
    return tuple(float(c) for c in np.clip(ground + rng.uniform(8, 25), 0, 255))


def _wave_band(rng, img, colour, thickness):
    """A band of many fine sine lines a few pixels apart, its amplitude swelling along the card."""
    h, w = img.shape[:2]
    xs = np.linspace(-5, w + 5, max(120, w // 3))
    base, spacing = rng.uniform(0.1, 0.9) * h, rng.uniform(2.2, 5.0)
    count = int(rng.integers(12, 45))
    freq, amp = rng.uniform(1.5, 7) * 2 * np.pi / w, rng.uniform(0.03, 0.18) * h
    swell = 1 + 0.6 * np.sin(xs * rng.uniform(0.5, 2) * np.pi / w + rng.uniform(0, 6.28))
    phase = rng.uniform(0, 6.28)
    for k in range(count):
        ys = base + (k - count / 2) * spacing + amp * swell * np.sin(freq * xs + phase + k * rng.uniform(0.0, 0.08))
        cv2.polylines(img, [np.stack([xs, ys], 1).astype(np.int32)], False, colour, thickness, cv2.LINE_AA)


def _rosette(rng, img, colour, thickness):
    """A guilloche rosette: a hypotrochoid traced many times round its centre."""
    h, w = img.shape[:2]
    cx, cy, r = rng.uniform(0.1, 0.9) * w, rng.uniform(0.15, 0.85) * h, rng.uniform(0.15, 0.45) * h
    lobes, depth = int(rng.integers(5, 19)), rng.uniform(0.1, 0.35)
    t = np.linspace(0, 2 * np.pi, 900)
    for k in range(int(rng.integers(15, 45))):
        rr = r * (1 - 0.012 * k) * (1 + depth * np.sin(lobes * t + k * 0.21))
        pts = np.stack([cx + rr * np.cos(t), cy + rr * np.sin(t)], 1)
        cv2.polylines(img, [pts.astype(np.int32)], True, colour, thickness, cv2.LINE_AA)


def _hatching(rng, img, colour):
    """Fine parallel lines over the whole card (the stock's tint printed as line-work)."""
    h, w = img.shape[:2]
    a = rng.uniform(0, np.pi)
    d = np.array([np.cos(a), np.sin(a)])
    n = np.array([-d[1], d[0]])
    step = rng.uniform(2.5, 5)
    reach = np.hypot(w, h)
    for k in np.arange(-reach / 2, reach / 2, step):
        c = np.array([w / 2, h / 2]) + n * k
        p0, p1 = c - d * reach, c + d * reach
        cv2.line(img, (int(p0[0]), int(p0[1])), (int(p1[0]), int(p1[1])), colour, 1, cv2.LINE_AA)


def _microtext(rng, img, colour):
    """Rows of tiny repeated text, a security feature that reads as a faint line from afar."""
    h, w = img.shape[:2]
    height = h * rng.uniform(0.012, 0.02)
    word = "".join(rng.choice(list(LATIN_UPPER), int(rng.integers(5, 12)))) + " "
    for _ in range(int(rng.integers(1, 4))):
        y = rng.uniform(0.1, 0.95) * h
        cv2.putText(img, word * 40, (int(-rng.uniform(0, 50)), int(y)), cv2.FONT_HERSHEY_PLAIN, height / 11, colour,
                    1, cv2.LINE_AA)


def _emblem(rng, img, colour):
    """A large faint coat of arms: concentric rings and rays round a star or shield."""
    h, w = img.shape[:2]
    cx, cy, r = int(rng.uniform(0.35, 0.8) * w), int(rng.uniform(0.3, 0.7) * h), int(rng.uniform(0.18, 0.38) * h)
    layer = img.copy()
    for k in range(int(rng.integers(3, 9))):
        cv2.circle(layer, (cx, cy), int(r * (1 - 0.1 * k)), colour, 1, cv2.LINE_AA)
    for a in np.linspace(0, 2 * np.pi, int(rng.integers(12, 48)), endpoint=False):
        cv2.line(layer, (cx, cy), (int(cx + r * np.cos(a)), int(cy + r * np.sin(a))), colour, 1, cv2.LINE_AA)
    t = np.linspace(0, 2 * np.pi, 11)[:-1]
    rr = np.where(np.arange(10) % 2 == 0, r * 0.5, r * 0.22)
    cv2.fillPoly(layer, [np.stack([cx + rr * np.sin(t), cy - rr * np.cos(t)], 1).astype(np.int32)], colour,
                 cv2.LINE_AA)
    img[:] = _mix(img, layer, rng.uniform(0.25, 0.6))


def _hologram(rng, img):
    """Laminate hologram: an iridescent patch or band (colours by position and angle) of fine
    diffraction lines, mostly transparent."""
    h, w = img.shape[:2]
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    kind = rng.random()
    if kind < 0.4:  # a round kinegram
        cx, cy, r = rng.uniform(0.55, 0.95) * w, rng.uniform(0.5, 0.9) * h, rng.uniform(0.12, 0.25) * h
        mask = np.clip((r - np.hypot(xx - cx, yy - cy)) / 2, 0, 1)
    elif kind < 0.75:  # a band across the card
        a = rng.uniform(-0.4, 0.4)
        d = (yy - rng.uniform(0.2, 0.8) * h) * np.cos(a) - (xx - w / 2) * np.sin(a)
        half = rng.uniform(0.06, 0.18) * h
        mask = np.clip((half - np.abs(d)) / 3, 0, 1)
    else:  # over the whole card, very faint
        mask = np.full((h, w), rng.uniform(0.3, 0.6), np.float32)
    phase = (xx * rng.uniform(-1, 1) + yy * rng.uniform(-1, 1)) / max(w, h) * rng.uniform(6, 20)
    rainbow = np.stack([np.sin(phase), np.sin(phase + 2.1), np.sin(phase + 4.2)], -1) * 0.5 + 0.5
    lines = 0.5 + 0.5 * np.sin((xx * np.cos(phase) + yy * np.sin(phase)) * rng.uniform(0.8, 2.0))
    shine = 200 + 55 * rainbow * (0.6 + 0.4 * lines[..., None])
    alpha = rng.uniform(0.12, 0.35) * mask[..., None]
    img[:] = np.clip(img * (1 - alpha) + shine * alpha, 0, 255).astype(np.uint8)


def _mix(img, layer, share):
    """img with `layer` over it at `share` of its strength, uint8."""
    return np.clip(img * (1 - share) + layer.astype(np.float32) * share, 0, 255).astype(np.uint8)


def _text(rng, img, text, x, y, height, colour, bold=False):
    font = cv2.FONT_HERSHEY_SIMPLEX if rng.random() < 0.7 else cv2.FONT_HERSHEY_DUPLEX
    cv2.putText(img, text, (int(x), int(y)), font, height / 22.0, colour, max(1, int(height / (8 if bold else 13))),
                cv2.LINE_AA)
    return cv2.getTextSize(text, font, height / 22.0, 1)[0][0]


def _field_value(rng):
    kind = rng.random()
    if kind < 0.4:
        return "".join(rng.choice(list(LATIN_UPPER), int(rng.integers(3, 12))))
    if kind < 0.7:
        return "%02d.%02d.%04d" % (rng.integers(1, 29), rng.integers(1, 13), rng.integers(1950, 2040))
    if kind < 0.85:
        return "".join(rng.choice(list(LATIN_UPPER), int(rng.integers(3, 8)))) + " " + "".join(
            rng.choice(list(LATIN_UPPER), int(rng.integers(3, 9))))
    return "".join(rng.choice(list(DIGITS + LATIN_UPPER), int(rng.integers(6, 10))))


def _fields(rng, img, x0, y0, x1, y1, label_colour, ink):
    """Label over value pairs: small capitals of the card's colour over black values, in one or
    two columns."""
    h = img.shape[0]
    label_h, value_h = h * rng.uniform(0.02, 0.03), h * rng.uniform(0.03, 0.05)
    columns = 2 if rng.random() < 0.35 and x1 - x0 > 0.4 * img.shape[1] else 1
    col_w = (x1 - x0) / columns
    for c in range(columns):
        y = y0 + label_h
        while y + value_h * 1.3 < y1:
            x = x0 + c * col_w
            _text(rng, img, "".join(rng.choice(list(LATIN_UPPER + " /"), int(rng.integers(4, 16)))), x, y, label_h,
                  label_colour)
            y += value_h * 1.25
            _text(rng, img, _field_value(rng), x, y, value_h, ink, bold=rng.random() < 0.5)
            y += label_h * rng.uniform(1.5, 2.4)


def _signature(rng, img, x0, y0, x1, y1, ink):
    n = int(rng.integers(20, 60))
    xs = np.linspace(x0, x1, n) + rng.normal(0, (x1 - x0) * 0.03, n)
    ys = (y0 + y1) / 2 + np.cumsum(rng.normal(0, (y1 - y0) * 0.25, n)) * 0.3
    ys = np.clip(ys, y0, y1)
    pts = cv2.approxPolyDP(np.stack([xs, ys], 1).astype(np.float32), 0.5, False)
    cv2.polylines(img, [pts.astype(np.int32)], False, ink, max(1, img.shape[0] // 250), cv2.LINE_AA)


def _chip(rng, img, x, y, size):
    gold = (rng.uniform(40, 90), rng.uniform(150, 190), rng.uniform(190, 230))
    w, h = int(size * 1.25), int(size)
    cv2.rectangle(img, (x, y), (x + w, y + h), gold, -1, cv2.LINE_AA)
    dark = tuple(c * 0.6 for c in gold)
    cv2.rectangle(img, (x, y), (x + w, y + h), dark, 1, cv2.LINE_AA)
    for k in (1, 2):
        cv2.line(img, (x, y + k * h // 3), (x + w, y + k * h // 3), dark, 1, cv2.LINE_AA)
    cv2.line(img, (x + w // 2, y), (x + w // 2, y + h), dark, 1, cv2.LINE_AA)


def _portrait(rng, img, x0, y0, x1, y1, real_faces):
    """A portrait in normal contrast: a face photograph in grey (most cards print it so) or in
    a warm tint, on a light ground; a drawn head and shoulders when real faces are not wanted."""
    if real_faces and len(synth.faces()) and rng.random() < 0.75:
        face = synth.faces()[int(rng.integers(len(synth.faces())))]
        face = (255 * (face - face.min()) / max(1e-6, face.max() - face.min())).astype(np.float32)
        face = cv2.resize(face, (x1 - x0, y1 - y0), interpolation=cv2.INTER_CUBIC)
        tint = np.array([1.0, 1.0, 1.0]) if rng.random() < 0.6 else np.array(
            [rng.uniform(0.75, 0.9), rng.uniform(0.85, 0.95), 1.0])
        img[y0:y1, x0:x1] = np.clip(face[..., None] * tint, 0, 255)
    else:
        sub = np.ascontiguousarray(img[y0:y1, x0:x1]).astype(np.uint8)
        synth._portrait(rng, sub, 0, 0, x1 - x0 - 1, y1 - y0 - 1, real_faces=False)
        img[y0:y1, x0:x1] = sub


def pastel_document(rng, width=None, real_faces=True):
    """One pale card, front or back, BGR uint8 with its rounded-corner mask (see synth.document)."""
    w = int(width or rng.integers(560, 900))
    h = int(round(w / ID1_ASPECT))
    stock, hue = _stock(rng, h, w)
    ground = stock.mean((0, 1))
    img = np.clip(stock, 0, 255).astype(np.uint8)
    fine = img.copy()
    if rng.random() < 0.5:
        _hatching(rng, fine, _line_colour(rng, ground, hue))
    for _ in range(int(rng.integers(1, 4))):
        _wave_band(rng, fine, _line_colour(rng, ground, hue), 1)
    for _ in range(int(rng.integers(0, 3))):
        _rosette(rng, fine, _line_colour(rng, ground, hue), 1)
    if rng.random() < 0.6:
        _microtext(rng, fine, _line_colour(rng, ground, hue))
    # Security print is thin ink: it shows at part strength against the stock.
    img = _mix(img, fine, rng.uniform(0.5, 1.0))
    if rng.random() < 0.6:
        _emblem(rng, img, _line_colour(rng, ground, hue))
    back = rng.random() < 0.2
    ink = tuple(float(c) for c in synth._color(rng, 0, 60))
    label = _hsv(hue + rng.uniform(-10, 10), rng.uniform(120, 230), rng.uniform(70, 150)) if rng.random() < 0.7 else \
        tuple(float(c) for c in synth._color(rng, 60, 120))
    title_h = h * rng.uniform(0.045, 0.075)
    x = w * rng.uniform(0.04, 0.25)
    title_colour = label if rng.random() < 0.6 else ink
    _text(rng, img, "".join(rng.choice(list(LATIN_UPPER + " "), int(rng.integers(8, 24)))), x, h * 0.04 + title_h,
          title_h, title_colour, bold=True)
    if rng.random() < 0.6:
        _text(rng, img, "".join(rng.choice(list(LATIN_UPPER + " "), int(rng.integers(10, 30)))), x,
              h * 0.06 + title_h * 2.1, title_h * 0.6, title_colour)
    top = int(h * 0.06 + title_h * 2.6)
    if back:
        _fields(rng, img, int(w * 0.05), top, int(w * 0.95), int(h * 0.55), label, ink)
        if rng.random() < 0.5:
            _chip(rng, img, int(w * rng.uniform(0.7, 0.8)), int(h * rng.uniform(0.3, 0.4)), int(h * 0.16))
        _mrz(rng, img)
    else:
        left = rng.random() < 0.85
        pw = int(w * rng.uniform(0.24, 0.32))
        ph = min(int(pw * 1.28), h - top - int(h * 0.08))
        px = int(w * 0.04) if left else int(w * 0.96) - pw
        _portrait(rng, img, px, top, px + pw, top + ph, real_faces)
        fx0 = px + pw + int(w * 0.04) if left else int(w * 0.05)
        fx1 = w - int(w * 0.04) if left else px - int(w * 0.04)
        _fields(rng, img, fx0, top, fx1, int(h * 0.9), label, ink)
        if rng.random() < 0.6:
            _signature(rng, img, fx0, int(h * 0.8), fx0 + (fx1 - fx0) * 0.5, int(h * 0.95), ink)
        if rng.random() < 0.5:  # a small ghost portrait
            gw = int(pw * rng.uniform(0.35, 0.5))
            gx, gy = int(w * rng.uniform(0.72, 0.88)), int(h * rng.uniform(0.55, 0.7))
            if gx + gw < w and gy + int(gw * 1.28) < h:
                ghost = img.copy()
                _portrait(rng, ghost, gx, gy, gx + gw, gy + int(gw * 1.28), real_faces)
                img = _mix(img, ghost, rng.uniform(0.2, 0.4))
        if rng.random() < 0.3:
            _text(rng, img, "".join(rng.choice(list(DIGITS + LATIN_UPPER), int(rng.integers(6, 10)))), w * 0.6,
                  h * 0.14, h * 0.05, (30, 30, float(rng.uniform(150, 210))), bold=True)
    if rng.random() < 0.65:
        _hologram(rng, img)
    return img, synth._rounded_mask(h, w, int(h * 0.05))


def _mrz(rng, img):
    """Three lines of the machine-readable zone on the back, on a band a little lighter."""
    h, w = img.shape[:2]
    top = int(h * 0.62)
    img[top:] = (img[top:] * 0.7 + 255 * 0.3).astype(np.uint8)
    height = 0.06 * h
    alphabet = list(LATIN_UPPER + DIGITS + "<<<<<<<<")
    for k in range(3):
        y = int(top + (k + 1) * height * 1.55)
        text = "".join(rng.choice(alphabet, 30))
        scale = height / 22.0
        size = cv2.getTextSize(text, cv2.FONT_HERSHEY_PLAIN, scale, 1)[0][0]
        scale *= min(1.0, 0.92 * w / max(1, size))
        cv2.putText(img, text, (int(0.04 * w), y), cv2.FONT_HERSHEY_PLAIN, scale, (25, 25, 25),
                    max(1, int(height / 12)), cv2.LINE_AA)
