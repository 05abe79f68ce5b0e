"""Synthetic camera pictures of identity documents, for training and checking the two networks.

A document (ID-1 card or passport page) is drawn procedurally: colour gradient, guilloche line
patterns, text blocks in several scripts and sizes, a portrait, a logo, machine-readable-zone lines
and a holographic sheen. It is warped in perspective onto a background (procedural textures or a
photograph that scikit-image ships), possibly crossing the frame edge or partly hidden by fingers,
then the camera is imitated: lighting gradient, shadow, glare, defocus or motion blur, sensor noise
and JPEG artefacts. Everything follows a numpy Generator, so a seed always gives the same picture.

`scene(rng)` returns (picture, quad or None); the quad is the document's four corners in picture
pixels (possibly outside it), clockwise from the top left.
"""
import os

import cv2
import numpy as np

import desk

ID1_ASPECT = 85.6 / 54.0
PASSPORT_ASPECT = 125.0 / 88.0

_PHOTOS = None
_FACES = None


def _skimage_data_dir():
    import skimage

    return os.path.join(os.path.dirname(skimage.__file__), "data")


def photos():
    """Colour and grey photographs shipped inside scikit-image, as BGR uint8."""
    global _PHOTOS
    if _PHOTOS is None:
        names = ["astronaut.png", "brick.png", "camera.png", "chelsea.png", "coffee.png", "grass.png",
                 "gravel.png", "motorcycle_left.png", "motorcycle_right.png", "rocket.jpg", "page.png",
                 "text.png", "coins.png", "moon.png", "hubble_deep_field.jpg", "color.png", "horse.png"]
        _PHOTOS = []
        for name in names:
            path = os.path.join(_skimage_data_dir(), name)
            img = cv2.imread(path, cv2.IMREAD_COLOR)
            if img is not None and min(img.shape[:2]) >= 64:
                _PHOTOS.append(img)
    return _PHOTOS


def faces():
    global _FACES
    if _FACES is None:
        try:
            _FACES = np.load(os.path.join(_skimage_data_dir(), "lfw_subset.npy"))
        except OSError:
            _FACES = np.zeros((0, 25, 25))
    return _FACES


def _color(rng, lo=0, hi=255):
    return tuple(int(v) for v in rng.integers(lo, hi + 1, 3))


# ---------------------------------------------------------------------------------------- document

def _gradient(rng, h, w):
    c0 = np.array(_color(rng, 140, 255), np.float32)
    c1 = np.array(_color(rng, 120, 255), np.float32)
    angle = rng.uniform(0, np.pi)
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    t = (xx * np.cos(angle) + yy * np.sin(angle))
    t = (t - t.min()) / max(1.0, float(t.max() - t.min()))
    return (c0 * (1 - t[..., None]) + c1 * t[..., None]).astype(np.uint8)


def _guilloche(rng, img):
    h, w = img.shape[:2]
    color = _color(rng, 60, 220)
    xs = np.linspace(0, w, 240)
    for k in range(rng.integers(6, 20)):
        amp = rng.uniform(0.03, 0.2) * h
        freq = rng.uniform(1, 8) * 2 * np.pi / w
        phase = rng.uniform(0, 2 * np.pi) + k * 0.3
        base = rng.uniform(0, h)
        ys = base + amp * np.sin(freq * xs + phase) + 0.3 * amp * np.sin(3.1 * freq * xs)
        pts = np.stack([xs, ys], 1).astype(np.int32)
        cv2.polylines(img, [pts], False, color, 1, cv2.LINE_AA)
    if rng.random() < 0.5:  # rosette
        cx, cy, r = rng.uniform(0.2, 0.8) * w, rng.uniform(0.2, 0.8) * h, rng.uniform(0.1, 0.3) * h
        t = np.linspace(0, 2 * np.pi, 400)
        for k in range(8):
            rr = r * (1 + 0.25 * np.sin(7 * t + k * 0.4))
            pts = np.stack([cx + rr * np.cos(t), cy + rr * np.sin(t)], 1).astype(np.int32)
            cv2.polylines(img, [pts], True, color, 1, cv2.LINE_AA)


LATIN = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .-/"
HERSHEY = [cv2.FONT_HERSHEY_SIMPLEX, cv2.FONT_HERSHEY_DUPLEX, cv2.FONT_HERSHEY_COMPLEX,
           cv2.FONT_HERSHEY_TRIPLEX, cv2.FONT_HERSHEY_PLAIN, cv2.FONT_HERSHEY_COMPLEX_SMALL]


def _latin_line(rng, img, x, y, height, color):
    n = int(rng.integers(3, 22))
    text = "".join(rng.choice(list(LATIN), n))
    font = HERSHEY[int(rng.integers(len(HERSHEY)))]
    scale = height / 22.0
    cv2.putText(img, text, (int(x), int(y)), font, scale, color, max(1, int(height / 12)), cv2.LINE_AA)


def _glyph_line(rng, img, x, y, height, color, script):
    """Block glyphs (CJK-like) or a connected cursive baseline with dots (Arabic-like)."""
    w = img.shape[1]
    thick = max(1, int(height / 10))
    if script == "block":
        for _ in range(int(rng.integers(3, 12))):
            if x + height > w:
                break
            for _ in range(int(rng.integers(2, 6))):
                if rng.random() < 0.5:
                    yy = int(y - rng.uniform(0, height))
                    cv2.line(img, (int(x), yy), (int(x + height * 0.9), yy), color, thick)
                else:
                    xx = int(x + rng.uniform(0, height * 0.9))
                    cv2.line(img, (xx, int(y - height)), (xx, int(y)), color, thick)
            x += height * 1.1
    else:
        length = rng.uniform(3, 12) * height
        xs = np.linspace(x, min(w - 2, x + length), 60)
        ys = y - height * 0.3 + height * 0.25 * np.abs(np.sin(xs * 7.0 / height))
        cv2.polylines(img, [np.stack([xs, ys], 1).astype(np.int32)], False, color, thick, cv2.LINE_AA)
        for _ in range(int(length / height)):
            cv2.circle(img, (int(rng.uniform(x, x + length)), int(y - height * rng.uniform(0.7, 1.0))),
                       thick, color, -1)


def _text_block(rng, img, x0, y0, x1, y1):
    color = _color(rng, 0, 90)
    height = rng.uniform(0.035, 0.09) * img.shape[0]
    y = y0 + height
    script = rng.choice(["latin", "latin", "block", "cursive"])
    while y < y1:
        if rng.random() < 0.85:
            if script == "latin":
                _latin_line(rng, img, x0, y, height, color)
            else:
                _glyph_line(rng, img, x0, y, height, color, script)
        y += height * rng.uniform(1.4, 2.2)


def _portrait(rng, img, x0, y0, x1, y1, real_faces=True):
    bg = _color(rng, 150, 240)
    cv2.rectangle(img, (x0, y0), (x1, y1), bg, -1)
    f = faces()
    if real_faces and len(f) and rng.random() < 0.6:
        face = f[int(rng.integers(len(f)))]
        face = (255 * (face - face.min()) / max(1e-6, face.max() - face.min())).astype(np.uint8)
        face = cv2.resize(face, (x1 - x0, y1 - y0), interpolation=cv2.INTER_CUBIC)
        tint = np.array(_color(rng, 180, 255), np.float32) / 255
        img[y0:y1, x0:x1] = (face[..., None] * tint).astype(np.uint8)
    else:
        w, h = x1 - x0, y1 - y0
        skin = _color(rng, 90, 230)
        cv2.ellipse(img, (x0 + w // 2, y1), (int(w * 0.45), int(h * 0.3)), 0, 180, 360, _color(rng, 0, 120), -1)
        cv2.ellipse(img, (x0 + w // 2, y0 + int(h * 0.42)), (int(w * 0.25), int(h * 0.3)), 0, 0, 360, skin, -1)
        cv2.ellipse(img, (x0 + w // 2, y0 + int(h * 0.25)), (int(w * 0.27), int(h * 0.17)), 0, 180, 360,
                    _color(rng, 0, 100), -1)
    cv2.rectangle(img, (x0, y0), (x1, y1), _color(rng, 0, 120), 1)


def _logo(rng, img, cx, cy, r):
    color = _color(rng, 0, 200)
    kind = rng.integers(3)
    if kind == 0:
        cv2.circle(img, (cx, cy), r, color, max(1, r // 6), cv2.LINE_AA)
        cv2.circle(img, (cx, cy), r // 2, color, -1, cv2.LINE_AA)
    elif kind == 1:
        t = np.linspace(0, 2 * np.pi, 11)[:-1]
        rr = np.where(np.arange(10) % 2 == 0, r, r * 0.45)
        pts = np.stack([cx + rr * np.sin(t), cy - rr * np.cos(t)], 1).astype(np.int32)
        cv2.fillPoly(img, [pts], color, cv2.LINE_AA)
    else:
        pts = np.array([[cx, cy - r], [cx + r, cy], [cx, cy + r], [cx - r, cy]], np.int32)
        cv2.fillPoly(img, [pts], color, cv2.LINE_AA)


def _mrz(rng, img, lines):
    h, w = img.shape[:2]
    height = 0.055 * h
    alphabet = list("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<<<<<<")
    for k in range(lines):
        y = int(h - (lines - k) * height * 1.6)
        text = "".join(rng.choice(alphabet, 30 if lines == 3 else 44))
        scale = height / 22.0
        size = cv2.getTextSize(text, cv2.FONT_HERSHEY_PLAIN, scale, 1)[0][0]
        scale *= min(1.0, 0.94 * w / max(1, size))
        cv2.putText(img, text, (int(0.03 * w), y), cv2.FONT_HERSHEY_PLAIN, scale, (20, 20, 20), 1, cv2.LINE_AA)


def _sheen(rng, img):
    h, w = img.shape[:2]
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    phase = (xx * rng.uniform(-1, 1) + yy * rng.uniform(-1, 1)) / max(w, h) * rng.uniform(4, 12)
    rainbow = np.stack([np.sin(phase), np.sin(phase + 2.1), np.sin(phase + 4.2)], -1) * 0.5 + 0.5
    cx, cy = rng.uniform(0, w), rng.uniform(0, h)
    mask = np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / (2 * (0.3 * max(w, h)) ** 2))[..., None]
    alpha = rng.uniform(0.1, 0.35) * mask
    img[:] = (img * (1 - alpha) + 255 * rainbow * alpha).astype(np.uint8)


def _rounded_mask(h, w, radius):
    mask = np.zeros((h, w), np.uint8)
    cv2.rectangle(mask, (radius, 0), (w - radius, h), 255, -1)
    cv2.rectangle(mask, (0, radius), (w, h - radius), 255, -1)
    for cx, cy in ((radius, radius), (w - radius, radius), (radius, h - radius), (w - radius, h - radius)):
        cv2.circle(mask, (cx, cy), radius, 255, -1, cv2.LINE_AA)
    return mask


def flat_document(rng, width=None):
    """A plain, low-texture card: flat stock, solid bars or a few large lines of text, a drawn
    portrait, large empty areas and no fine print. Printed and drawn cards look like this, and
    their sharp pictures have far fewer edges than the busy documents above, so a quality
    regressor that never saw them takes their emptiness for blur."""
    w = int(width or rng.integers(360, 640))
    h = int(round(w / ID1_ASPECT))
    stock = np.array(_color(rng, 170, 250) if rng.random() < 0.8 else _color(rng, 30, 170), np.float32)
    img = np.empty((h, w, 3), np.uint8)
    img[:] = stock
    if rng.random() < 0.4:  # a faint tint across the card
        img = np.clip(_gradient(rng, h, w).astype(np.float32) * 0.15 + stock * 0.85, 0, 255).astype(np.uint8)
    ink = _color(rng, 0, 110) if stock.mean() > 120 else _color(rng, 180, 255)
    top = 0
    if rng.random() < 0.7:
        top = int(h * rng.uniform(0.06, 0.16))
        cv2.rectangle(img, (0, 0), (w, top), _color(rng, 0, 220), -1)
        if rng.random() < 0.4:
            _latin_line(rng, img, w * 0.2, top * 0.75, top * 0.5, _color(rng, 200, 255))
    photo_left = rng.random() < 0.7
    pw = int(w * rng.uniform(0.18, 0.28))
    ph = min(int(pw * 1.3), int(h * 0.6))
    py = top + int(h * rng.uniform(0.04, 0.12))
    px = int(w * 0.05) if photo_left else int(w * 0.95) - pw
    _portrait(rng, img, px, py, px + pw, py + ph, real_faces=False)
    tx0 = px + pw + int(w * 0.06) if photo_left else int(w * 0.05)
    tx1 = w - int(w * 0.05) if photo_left else px - int(w * 0.06)
    y = py + int(h * 0.02)
    y_end = int(h * rng.uniform(0.55, 0.92))  # the rest stays empty
    bars = rng.random() < 0.5
    line_h = h * rng.uniform(0.03, 0.07)
    while y + line_h < y_end:
        length = (tx1 - tx0) * (1.0 if bars and rng.random() < 0.6 else rng.uniform(0.3, 1.0))
        if bars:
            cv2.rectangle(img, (tx0, int(y)), (int(tx0 + length), int(y + line_h * 0.6)), ink, -1)
        else:
            _latin_line(rng, img, tx0, y + line_h, line_h, ink)
        y += line_h * rng.uniform(1.6, 3.0)
    if rng.random() < 0.4:
        _logo(rng, img, int(w * rng.uniform(0.1, 0.9)), int(h * rng.uniform(0.75, 0.9)),
              int(h * rng.uniform(0.04, 0.08)))
    return img, _rounded_mask(h, w, int(h * 0.05))


def document(rng, width=None, real_faces=True, passport=None):
    """One document picture, BGR uint8 (rounded corners are transparent: returns img, mask).
    real_faces False draws every portrait as a silhouette (for pictures that are committed).
    passport None draws the kind at random (a passport data page a quarter of the time)."""
    if passport is None:
        passport = rng.random() < 0.25
    aspect = PASSPORT_ASPECT if passport else ID1_ASPECT
    w = int(width or rng.integers(360, 640))
    h = int(round(w / aspect))
    img = _gradient(rng, h, w)
    if rng.random() < 0.2:  # dark or saturated card stock
        img = (img * rng.uniform(0.3, 0.7)).astype(np.uint8)
    _guilloche(rng, img)
    header = rng.random() < 0.6
    if header:
        hh = int(h * rng.uniform(0.08, 0.18))
        cv2.rectangle(img, (0, 0), (w, hh), _color(rng, 0, 200), -1)
        _latin_line(rng, img, w * 0.2, hh * 0.75, hh * 0.5, _color(rng, 200, 255))
    top = int(h * 0.22)
    photo_left = rng.random() < 0.7
    pw = int(w * rng.uniform(0.22, 0.3))
    ph = int(pw * 1.3)
    px = int(w * 0.04) if photo_left else int(w * 0.96) - pw
    ph = min(ph, int(h * 0.7))
    _portrait(rng, img, px, top, px + pw, top + ph, real_faces)
    tx0 = px + pw + int(w * 0.04) if photo_left else int(w * 0.04)
    tx1 = w - int(w * 0.03) if photo_left else px - int(w * 0.03)
    mrz_lines = int(rng.choice([0, 0, 2, 3])) if not passport else 2
    bottom = h - (int(mrz_lines * 0.09 * h) if mrz_lines else int(0.06 * h))
    _text_block(rng, img, tx0, top, tx1, bottom)
    if rng.random() < 0.7:
        _logo(rng, img, int(w * rng.uniform(0.05, 0.95)), int(h * rng.uniform(0.05, 0.25)),
              int(h * rng.uniform(0.04, 0.09)))
    if mrz_lines:
        _mrz(rng, img, mrz_lines)
    if rng.random() < 0.5:
        _sheen(rng, img)
    return img, _rounded_mask(h, w, int(h * (0.05 if not passport else 0.02)))


# -------------------------------------------------------------------------------------- background

def _noise(rng, h, w, scale):
    small = rng.random((max(2, h // scale), max(2, w // scale))).astype(np.float32)
    return cv2.resize(small, (w, h), interpolation=cv2.INTER_CUBIC)


def background(rng, h, w):
    kind = rng.choice(["photo", "photo", "photo", "wood", "fabric", "paper", "desk", "keyboard", "clutter"])
    if kind == "photo" and photos():
        src = photos()[int(rng.integers(len(photos())))]
        sh, sw = src.shape[:2]
        zoom = rng.uniform(1.0, 2.5)
        cw, ch = int(sw / zoom), int(sh / zoom)
        if w / h > cw / ch:
            ch = max(8, int(cw * h / w))
        else:
            cw = max(8, int(ch * w / h))
        x, y = int(rng.integers(0, sw - cw + 1)), int(rng.integers(0, sh - ch + 1))
        img = cv2.resize(src[y:y + ch, x:x + cw], (w, h), interpolation=cv2.INTER_LINEAR)
        if rng.random() < 0.5:
            img = img[:, ::-1].copy()
        return img
    base = np.array(_color(rng, 20, 235), np.float32)
    if kind == "wood":
        yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
        warp = _noise(rng, h, w, 40) * rng.uniform(10, 40)
        rings = np.sin((yy + warp) / rng.uniform(2, 8) + xx * rng.uniform(0, 0.01)) * 0.5 + 0.5
        base = np.array([rng.uniform(30, 90), rng.uniform(60, 130), rng.uniform(100, 200)], np.float32)
        img = base * (0.7 + 0.3 * rings[..., None])
    elif kind == "fabric":
        yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
        p = rng.uniform(2, 6)
        weave = (np.sin(xx / p) * np.sin(yy / p)) * 0.5 + 0.5
        img = base * (0.75 + 0.25 * weave[..., None] + 0.1 * _noise(rng, h, w, 3)[..., None])
    elif kind == "paper":
        img = base * (0.9 + 0.1 * _noise(rng, h, w, 2)[..., None])
    elif kind == "desk":
        img = base * (0.8 + 0.4 * _noise(rng, h, w, max(8, w // 3))[..., None])
    elif kind == "keyboard":
        img = np.empty((h, w, 3), np.uint8)
        img[:] = base * 0.3
        key = int(rng.uniform(0.04, 0.12) * w)
        for y in range(0, h, key):
            for x in range(-(y // key % 2) * key // 2, w, key):
                cv2.rectangle(img, (x + 2, y + 2), (x + key - 3, y + key - 3), tuple(int(v) for v in base), -1)
                if rng.random() < 0.7:
                    cv2.putText(img, str(rng.choice(list(LATIN[:36]))), (x + key // 4, y + key * 2 // 3),
                                cv2.FONT_HERSHEY_SIMPLEX, key / 60, (20, 20, 20), 1)
    else:  # clutter
        img = np.empty((h, w, 3), np.float32)
        img[:] = base
    img = np.clip(img, 0, 255).astype(np.uint8)
    if kind in ("clutter", "desk", "paper") or rng.random() < 0.3:
        _clutter(rng, img)
    return img


def _clutter(rng, img):
    """Objects lying around: some are card-like rectangles without card content (hard negatives)."""
    h, w = img.shape[:2]
    for _ in range(int(rng.integers(1, 8))):
        color = _color(rng)
        cx, cy = int(rng.uniform(0, w)), int(rng.uniform(0, h))
        s = int(rng.uniform(0.05, 0.4) * min(w, h))
        kind = rng.integers(5)
        if kind == 0:
            cv2.circle(img, (cx, cy), s // 2, color, -1, cv2.LINE_AA)
        elif kind == 1:
            box = cv2.boxPoints(((cx, cy), (s, s * rng.uniform(0.2, 1.5)), rng.uniform(0, 180)))
            cv2.fillPoly(img, [box.astype(np.int32)], color, cv2.LINE_AA)
        elif kind == 2:
            cv2.line(img, (cx, cy), (int(cx + rng.uniform(-s, s)), int(cy + rng.uniform(-s, s))), color,
                     int(rng.integers(1, 8)), cv2.LINE_AA)
        elif kind == 3:  # printed paper with text
            box = cv2.boxPoints(((cx, cy), (s * 1.4, s), rng.uniform(-20, 20)))
            cv2.fillPoly(img, [box.astype(np.int32)], _color(rng, 200, 255), cv2.LINE_AA)
            for k in range(5):
                _latin_line(rng, img, cx - s * 0.6, cy - s * 0.4 + k * s * 0.18, s * 0.1, (30, 30, 30))
        else:
            cv2.ellipse(img, (cx, cy), (s // 2, s // 4), rng.uniform(0, 180), 0, 360, color, -1, cv2.LINE_AA)


# -------------------------------------------------------------------------------------- composing

def _place_quad(rng, w, h, cw, ch, scale_range, cross_p=0.15):
    """Four corners of a document of aspect cw:ch in a w x h frame, clockwise from top left."""
    aspect = cw / ch
    frac = rng.uniform(*scale_range) ** 0.8  # more mid-sized cards than tiny ones
    rot = rng.normal(0, 8) if rng.random() < 0.8 else rng.uniform(-90, 90)
    if rng.random() < 0.15:
        rot += 90  # card held upright
    dw = frac * w if aspect * h > w else frac * h * aspect
    dw = min(dw, 1.1 * max(w, h))
    dh = dw / aspect
    corners = np.array([[-dw / 2, -dh / 2], [dw / 2, -dh / 2], [dw / 2, dh / 2], [-dw / 2, dh / 2]])
    # Perspective: shrink one side (card tilted away from the camera).
    tilt = rng.uniform(0, 0.25) if rng.random() < 0.7 else 0.0
    side = rng.integers(4)
    if side == 0:
        corners[[0, 1], 0] *= 1 - tilt
    elif side == 1:
        corners[[2, 3], 0] *= 1 - tilt
    elif side == 2:
        corners[[0, 3], 1] *= 1 - tilt
    else:
        corners[[1, 2], 1] *= 1 - tilt
    corners += rng.normal(0, 0.015 * dw, corners.shape)
    t = np.deg2rad(rot)
    rotm = np.array([[np.cos(t), -np.sin(t)], [np.sin(t), np.cos(t)]])
    corners = corners @ rotm.T
    ext = corners.max(0) - corners.min(0)
    if rng.random() < cross_p:
        cx = rng.uniform(-0.1 * ext[0], w + 0.1 * ext[0])
        cy = rng.uniform(-0.1 * ext[1], h + 0.1 * ext[1])
    else:
        cx = rng.uniform(min(ext[0] / 2, w / 2), max(w - ext[0] / 2, w / 2))
        cy = rng.uniform(min(ext[1] / 2, h / 2), max(h - ext[1] / 2, h / 2))
    return corners + np.array([cx, cy])


def _fingers(rng, img, quad):
    h, w = img.shape[:2]
    skin = np.array([rng.uniform(60, 200), rng.uniform(90, 210), rng.uniform(140, 240)])
    size = np.linalg.norm(quad[1] - quad[0])
    for _ in range(int(rng.integers(1, 3))):
        corner = quad[int(rng.integers(4))] + rng.normal(0, 0.05 * size, 2)
        angle = rng.uniform(0, 360)
        length, width = size * rng.uniform(0.15, 0.35), size * rng.uniform(0.06, 0.11)
        box = cv2.boxPoints(((float(corner[0]), float(corner[1])), (float(length), float(width)), angle))
        col = tuple(float(c) for c in skin * rng.uniform(0.85, 1.1))
        cv2.fillPoly(img, [box.astype(np.int32)], col, cv2.LINE_AA)
        tip = box[:2].mean(0)
        cv2.circle(img, (int(tip[0]), int(tip[1])), int(width / 2), col, -1, cv2.LINE_AA)


def _lighting(rng, img, quad, even=False):
    """Exposure and a light gradient; unless even, sometimes a shadow and a glare spot."""
    h, w = img.shape[:2]
    f = img.astype(np.float32)
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    a = rng.uniform(0, 2 * np.pi)
    grad = (xx * np.cos(a) + yy * np.sin(a)) / max(w, h)
    f *= (rng.uniform(0.45, 1.25) + rng.uniform(-0.35, 0.35) * grad)[..., None]
    if even:
        return np.clip(f, 0, 255)
    if rng.random() < 0.3 and quad is not None:  # shadow of the hand or phone
        shadow = np.zeros((h, w), np.float32)
        c = quad.mean(0) + rng.normal(0, 0.3 * np.ptp(quad[:, 0]), 2)
        cv2.ellipse(shadow, (int(c[0]), int(c[1])), (int(rng.uniform(0.2, 0.6) * w), int(rng.uniform(0.1, 0.4) * h)),
                    rng.uniform(0, 180), 0, 360, 1.0, -1)
        shadow = cv2.GaussianBlur(shadow, (0, 0), 0.05 * w + 1)
        f *= (1 - rng.uniform(0.2, 0.55) * shadow)[..., None]
    if rng.random() < 0.3:  # glare spot
        c = (rng.uniform(0, w), rng.uniform(0, h)) if quad is None else quad.mean(0) + rng.normal(0, 0.25 * w, 2)
        r = rng.uniform(0.03, 0.15) * w
        spot = np.exp(-((xx - c[0]) ** 2 + (yy - c[1]) ** 2) / (2 * r * r))
        f += (rng.uniform(100, 300) * spot)[..., None]
    return np.clip(f, 0, 255)


def defocus(img, radius):
    if radius < 0.5:
        return img
    k = int(np.ceil(radius)) * 2 + 1
    kernel = np.zeros((k, k), np.float32)
    cv2.circle(kernel, (k // 2, k // 2), int(round(radius)), 1.0, -1, cv2.LINE_AA)
    return cv2.filter2D(img, -1, kernel / kernel.sum(), borderType=cv2.BORDER_REFLECT)


def motion(img, length, angle_deg):
    if length < 1:
        return img
    k = int(np.ceil(length)) | 1
    kernel = np.zeros((k, k), np.float32)
    c = k // 2
    dx, dy = np.cos(np.deg2rad(angle_deg)) * length / 2, np.sin(np.deg2rad(angle_deg)) * length / 2
    cv2.line(kernel, (int(round(c - dx)), int(round(c - dy))), (int(round(c + dx)), int(round(c + dy))), 1.0, 1,
             cv2.LINE_AA)
    return cv2.filter2D(img, -1, kernel / kernel.sum(), borderType=cv2.BORDER_REFLECT)


def blur_strength(rng, img, amount):
    """Blur relative to `amount` pixels (a fraction of the document's height chosen by the caller):
    defocus of radius amount / 2 or motion of length amount, at random."""
    if rng.random() < 0.5:
        return defocus(img, amount / 2)
    return motion(img, amount, rng.uniform(0, 180))


def camera(rng, f, noise=True):
    """Sensor noise and JPEG artefacts on a float picture; returns uint8."""
    if noise:
        sigma = rng.uniform(0, 9) if rng.random() < 0.8 else 0
        f = f + rng.normal(0, 1, f.shape).astype(np.float32) * sigma
    img = np.clip(f, 0, 255).astype(np.uint8)
    if rng.random() < 0.6:
        ok, buf = cv2.imencode(".jpg", img, [cv2.IMWRITE_JPEG_QUALITY, int(rng.integers(35, 95))])
        img = cv2.imdecode(buf, cv2.IMREAD_COLOR)
    return img


# (height, width): the analysed pictures have their shorter side at the model input size (256 by
# default), in the viewfinder's aspect; a few larger ones.
FRAME_SHAPES = [(256, 341), (341, 256), (256, 455), (455, 256), (256, 256), (256, 384), (384, 256), (300, 400),
                (480, 640), (360, 640)]


SCALE_RANGE = (0.12, 1.05)  # the document's size in fractions of the frame


def plain_background(rng, h, w):
    """A smooth surface: a table top or a drawn backdrop, flat or a soft gradient, with at most a
    faint pattern; the low-texture setting of the flat cards."""
    img = _gradient(rng, h, w).astype(np.float32) * rng.uniform(0.2, 1.0)
    if rng.random() < 0.5:
        img = img * (0.94 + 0.06 * _noise(rng, h, w, int(rng.integers(2, 12)))[..., None])
    return np.clip(img, 0, 255).astype(np.uint8)


def scene(rng, card_p=0.8, shape=None, blur=None, scale_range=SCALE_RANGE, flat=False, on_desk=False, inside=None):
    """A camera picture; returns (BGR uint8, quad or None, document height in pixels or 0).

    blur: None for the usual mix (mostly sharp, some light camera blur), 0 for none, or a strength
    in fractions of the document's height. flat: a plain card (flat_document), on a plain
    background half of the time. on_desk: a desk scene instead (desk_scene; flat and scale_range do
    not apply), with the document inside the rectangle `inside` when given."""
    if on_desk:
        return desk_scene(rng, card_p, shape, blur, inside)
    h, w = shape or FRAME_SHAPES[int(rng.integers(len(FRAME_SHAPES)))]
    img = plain_background(rng, h, w) if flat and rng.random() < 0.5 else background(rng, h, w)
    quad = None
    doc_h = 0.0
    if rng.random() < card_p:
        doc, mask = flat_document(rng) if flat else document(rng)
        dh, dw = doc.shape[:2]
        quad = _place_quad(rng, w, h, dw, dh, scale_range)
        src = np.array([[0, 0], [dw, 0], [dw, dh], [0, dh]], np.float32)
        m = cv2.getPerspectiveTransform(src, quad.astype(np.float32))
        warped = cv2.warpPerspective(doc, m, (w, h), flags=cv2.INTER_AREA, borderMode=cv2.BORDER_CONSTANT)
        alpha = cv2.warpPerspective(mask, m, (w, h), flags=cv2.INTER_LINEAR).astype(np.float32)[..., None] / 255
        if rng.random() < 0.5:  # drop shadow of the card on the background
            sh = cv2.GaussianBlur(alpha[..., 0], (0, 0), 2 + rng.uniform(0, 6))
            off = rng.integers(-6, 7, 2)
            sh = np.roll(sh, tuple(int(o) for o in off), (0, 1))
            img = (img * (1 - 0.4 * sh[..., None])).astype(np.uint8)
        img = (warped * alpha + img * (1 - alpha)).astype(np.uint8)
        if rng.random() < 0.25:
            _fingers(rng, img, quad)
        doc_h = float(min(np.linalg.norm(quad[3] - quad[0]), np.linalg.norm(quad[2] - quad[1])))
    f = _lighting(rng, img, quad).astype(np.float32)
    if blur is not None and blur > 0:
        f = blur_strength(rng, f, blur * max(doc_h, 0.3 * min(h, w)))
    elif blur is None and rng.random() < 0.25:
        f = blur_strength(rng, f, rng.uniform(0.005, 0.05) * max(doc_h, 0.3 * min(h, w)))
    return camera(rng, f), quad, doc_h


# Desk scenes are mostly portrait, as the phone is held for a card lying on a desk; the analysed
# picture is the viewfinder's part of the frame with its shorter side at the model input size.
DESK_SHAPES = [(455, 256), (455, 256), (455, 256), (341, 256), (384, 256), (256, 455), (256, 341), (300, 400)]


def _desk_quad(rng, w, h, aspect, inside=None):
    """The document's corners on a desk photograph: a close-up spanning most of the frame's width
    a third of the time, otherwise mid-sized; turned in the picture plane by up to 30 degrees at
    any size; crossing the frame's edge a quarter of the time. inside (x0, y0, x1, y1) keeps the
    whole document in that rectangle instead, spanning most of its width (no crossing)."""
    x0, y0, x1, y1 = inside or (0, 0, w, h)
    rw, rh = x1 - x0, y1 - y0
    kind = rng.random()
    rot = rng.uniform(-30, 30) if kind < 0.55 else rng.normal(0, 5) if kind < 0.93 else rng.normal(90, 8)
    closeup = inside is None and rng.random() < 0.35
    frac = rng.uniform(0.85, 1.02) if closeup else rng.uniform(0.8, 0.97) if inside else rng.uniform(0.3, 0.85)
    dw = frac * rw if aspect * rh > rw else frac * rh * aspect
    dh = dw / aspect
    corners = np.array([[-dw / 2, -dh / 2], [dw / 2, -dh / 2], [dw / 2, dh / 2], [-dw / 2, dh / 2]])
    tilt = rng.uniform(0, 0.2) if rng.random() < 0.6 else 0.0
    side = rng.integers(4)
    pairs = ([[0, 1], 0], [[2, 3], 0], [[0, 3], 1], [[1, 2], 1])[side]
    corners[pairs[0], pairs[1]] *= 1 - tilt
    corners += rng.normal(0, 0.01 * dw, corners.shape)
    t = np.deg2rad(rot)
    corners = corners @ np.array([[np.cos(t), -np.sin(t)], [np.sin(t), np.cos(t)]]).T
    if inside is not None:  # shrink until it fits, then place it anywhere inside
        ext = corners.max(0) - corners.min(0)
        corners *= min(1.0, 0.98 * rw / ext[0], 0.98 * rh / ext[1])
    ext = corners.max(0) - corners.min(0)
    lo, hi = -corners.min(0), np.array([rw, rh]) - corners.max(0)
    if inside is None and rng.random() < 0.25:
        centre = np.array([rng.uniform(-0.15 * ext[0], rw + 0.15 * ext[0]), rng.uniform(-0.15 * ext[1], rh + 0.15 * ext[1])])
    else:
        centre = np.array([rng.uniform(min(lo[0], hi[0]), max(lo[0], hi[0])),
                           rng.uniform(min(lo[1], hi[1]), max(lo[1], hi[1]))])
        if closeup:  # most of the width: keep it across the middle
            centre[0] = rw / 2 + rng.normal(0, 0.04 * rw)
    return corners + centre + np.array([x0, y0])


def _warp_onto(img, picture, src_corners, dst_corners, mask=None):
    """Pastes `picture` with its corners src_corners at dst_corners (perspective), in place."""
    h, w = img.shape[:2]
    m = cv2.getPerspectiveTransform(np.float32(src_corners), np.float32(dst_corners))
    warped = cv2.warpPerspective(picture, m, (w, h), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT)
    if mask is None:
        mask = np.full(picture.shape[:2], 255, np.uint8)
    alpha = cv2.warpPerspective(mask, m, (w, h), flags=cv2.INTER_LINEAR).astype(np.float32)[..., None] / 255
    img[:] = (warped * alpha + img * (1 - alpha)).astype(np.uint8)
    return alpha[..., 0]


def _half_extent(corners, u):
    return float(np.max((corners - corners.mean(0)) @ u))


def _sheets(rng, img, quad, doc_w_mm, over):
    """Printed A4 sheets around the document: under it (the document lies on the page), beside it
    (mostly above it) or, with over, partly over it. Returns nothing; draws in place."""
    doc_w = float(np.linalg.norm(quad[1] - quad[0]))
    angle = np.arctan2(quad[1][1] - quad[0][1], quad[1][0] - quad[0][0])
    centre = quad.mean(0)
    doc_h = float(np.linalg.norm(quad[3] - quad[0]))
    sheet = desk.printed_sheet(rng)
    sh, sw = sheet.shape[:2]
    scale = doc_w / doc_w_mm * 210.0 / sw * rng.uniform(0.85, 1.1)
    a = angle + np.deg2rad(rng.normal(0, 8)) + (np.pi / 2 if rng.random() < 0.3 else 0)
    rotm = np.array([[np.cos(a), -np.sin(a)], [np.sin(a), np.cos(a)]])
    corners = (np.array([[-sw / 2, -sh / 2], [sw / 2, -sh / 2], [sw / 2, sh / 2], [-sw / 2, sh / 2]]) * scale) @ rotm.T
    where = rng.random()
    if over or where < 0.6:  # beside, mostly above the document (as seen), touching or overlapping a little
        up = np.array([np.sin(angle), -np.cos(angle)])  # the document's up
        side = up if rng.random() < 0.6 else -up if rng.random() < 0.3 else np.array([np.cos(angle), np.sin(angle)]) * (
            1 if rng.random() < 0.5 else -1)
        overlap = rng.uniform(0.0, 0.15) * doc_h if over else rng.uniform(-0.15, 0.6) * doc_h
        d = _half_extent(quad, side) + _half_extent(corners, side) - overlap
        along = np.array([-side[1], side[0]]) * rng.uniform(-0.5, 0.5) * doc_w
        corners = corners + centre + side * d + along
    else:  # under: the document lies on the sheet
        corners = corners + centre + rng.uniform(-0.35, 0.35, 2) * scale * np.array([sw, sh])
    _warp_onto(img, sheet, [[0, 0], [sw, 0], [sw, sh], [0, sh]], corners)


def _booklet(rng, img, quad, doc_w, doc_h):
    """The open passport around its data page: the facing page above it (or below), the cover's
    edge around both, the stack of page edges along the data page's outer edge."""
    above = rng.random() < 0.75
    gap = int(doc_h * rng.uniform(0.0, 0.03))
    mx, my = int(doc_w * rng.uniform(0.01, 0.04)), int(doc_h * rng.uniform(0.02, 0.06))
    ch, cw = 2 * doc_h + gap + 2 * my, doc_w + 2 * mx
    canvas = np.empty((ch, cw, 3), np.uint8)
    canvas[:] = [(40, 30, 110), (90, 40, 20), (30, 70, 30), (25, 25, 25), (30, 40, 90)][int(rng.integers(5))]
    page_top = my if above else my + doc_h + gap
    canvas[page_top:page_top + doc_h, mx:mx + doc_w] = desk.facing_page(rng, doc_w, doc_h)
    data_top = my + doc_h + gap if above else my
    # The data page's own place shows page edges just beyond its outer side.
    edge_y = data_top + doc_h if above else data_top - 1
    for k in range(max(1, my // 2)):
        y = edge_y + k if above else edge_y - k
        if 0 <= y < ch:
            canvas[y, mx:mx + doc_w] = 200 + 30 * (k % 2)
    # Canvas pixel (x, y) is data-page pixel (x - mx, y - data_top).
    src = np.float32([[mx, data_top], [mx + doc_w, data_top], [mx + doc_w, data_top + doc_h], [mx, data_top + doc_h]])
    m = cv2.getPerspectiveTransform(src, np.float32(quad))
    corners = cv2.perspectiveTransform(np.float32([[[0, 0], [cw, 0], [cw, ch], [0, ch]]]), m)[0]
    _warp_onto(img, canvas, [[0, 0], [cw, 0], [cw, ch], [0, ch]], corners)


def desk_scene(rng, card_p=0.85, shape=None, blur=None, inside=None, even=False, place=None, design=None,
               finish=None, tidy=False):
    """A document on an office desk, as the detector met it on real photographs: printed sheets
    beside, under or partly over it, desk clutter against its edges, sometimes held in the
    fingers, a passport's data page in its open booklet; close-ups, in-plane turns up to 30
    degrees at every size, crossing the frame's edge. Without a document, the same desk. inside:
    see _desk_quad; even: no shadow or glare spot.
    Other cards and cameras (band.py): place(rng, w, h, aspect) gives the ID-1 card's corners
    instead of _desk_quad, design(rng) its picture and mask, finish(rng, float picture, quad) the
    camera's uint8 picture instead of camera(); tidy keeps everything off the card but the hand
    behind it. Without them every seed gives what it always did.
    Returns (BGR uint8, quad or None, document height in pixels or 0)."""
    h, w = shape or DESK_SHAPES[int(rng.integers(len(DESK_SHAPES)))]
    img = plain_background(rng, h, w) if rng.random() < 0.25 else background(rng, h, w)
    quad, doc_h = None, 0.0
    has_card = rng.random() < card_p
    passport = rng.random() < 0.3
    flat = not passport and rng.random() < 0.2
    if design is not None:
        passport, flat = False, False
    aspect = PASSPORT_ASPECT if passport else ID1_ASPECT
    finish = finish or (lambda rng, f, quad: camera(rng, f))
    if not has_card:
        ref = min(h, w) * rng.uniform(0.12, 0.35)
        for _ in range(int(rng.integers(0, 3))):
            fake = np.array([[0, 0], [w, 0], [w, h], [0, h]], np.float64) * rng.uniform(0.2, 0.6) + rng.uniform(0, 0.5, 2) * [w, h]
            _sheets(rng, img, fake, 85.6, False)
        desk.scatter_objects(rng, img, int(rng.integers(1, 7)), ref)
        f = _lighting(rng, img, None).astype(np.float32)
        if blur is not None and blur > 0:
            f = blur_strength(rng, f, blur * 0.3 * min(h, w))
        return finish(rng, f, None), None, 0.0
    quad = place(rng, w, h, aspect) if place else _desk_quad(rng, w, h, aspect, inside)
    doc_w = float(np.linalg.norm(quad[1] - quad[0]))
    doc_h = float(min(np.linalg.norm(quad[3] - quad[0]), np.linalg.norm(quad[2] - quad[1])))
    ref = doc_h
    desk.scatter_objects(rng, img, int(rng.integers(0, 3)), ref)
    for _ in range(int(rng.choice([0, 1, 1, 1, 2, 2, 3]))):
        _sheets(rng, img, quad, 125.0 if passport else 85.6, False)
    held = rng.random() < 0.3
    grip = desk._edge_point(rng, quad) if held else None
    skin = desk.hand_behind(rng, img, quad, ref, grip) if held else None
    if rng.random() < 0.4 and not tidy:
        desk.desk_objects(rng, img, quad, int(rng.integers(1, 3)), ref)  # partly under the document
    if design is not None:
        doc, mask = design(rng)
    elif flat:
        doc, mask = flat_document(rng)
    else:
        doc, mask = document(rng, passport=passport)
    dh, dw = doc.shape[:2]
    if passport:
        _booklet(rng, img, quad, dw, dh)
    elif rng.random() < 0.5:  # drop shadow of the card
        m = cv2.getPerspectiveTransform(np.float32([[0, 0], [dw, 0], [dw, dh], [0, dh]]), np.float32(quad))
        sh = cv2.warpPerspective(mask, m, (w, h), flags=cv2.INTER_LINEAR).astype(np.float32) / 255
        sh = np.roll(cv2.GaussianBlur(sh, (0, 0), 2 + rng.uniform(0, 4)), tuple(int(o) for o in rng.integers(-4, 5, 2)),
                     (0, 1))
        img[:] = (img * (1 - 0.35 * sh[..., None])).astype(np.uint8)
    _warp_onto(img, doc, [[0, 0], [dw, 0], [dw, dh], [0, dh]], quad, mask)
    if rng.random() < 0.15 and not tidy:
        _sheets(rng, img, quad, 125.0 if passport else 85.6, True)
    if rng.random() < 0.7 and not tidy:
        desk.desk_objects(rng, img, quad, int(rng.integers(1, 4)), ref)
    if held and not tidy:
        desk.thumb_over(rng, img, ref, grip, skin)
    f = _lighting(rng, img, quad, even).astype(np.float32)
    if blur is not None and blur > 0:
        f = blur_strength(rng, f, blur * doc_h)
    elif blur is None and rng.random() < 0.25:
        f = blur_strength(rng, f, rng.uniform(0.005, 0.05) * doc_h)
    return finish(rng, f, quad), quad, doc_h


def truth_box(quad, w, h):
    """The quad's bounding box clipped to the picture: (left, top, right, bottom) or None."""
    if quad is None:
        return None
    l, t = quad.min(0)
    r, b = quad.max(0)
    l, t, r, b = max(0.0, l), max(0.0, t), min(float(w), r), min(float(h), b)
    if r - l < 2 or b - t < 2:
        return None
    return (float(l), float(t), float(r), float(b))


def letterbox128(img):
    """The detector's input exactly as the engine builds it: longer side scaled to 128 (bilinear,
    float32 scale, truncated sides), centred on a 128 x 128 field of grey 128.
    Returns (RGB uint8 128x128, scale, left, top)."""
    h, w = img.shape[:2]
    scale = np.float32(128.0) / np.float32(max(w, h))
    rw, rh = int(np.float32(w) * scale), int(np.float32(h) * scale)
    rw, rh = max(rw, 1), max(rh, 1)
    small = cv2.resize(img, (rw, rh), interpolation=cv2.INTER_LINEAR)
    out = np.full((128, 128, 3), 128, np.uint8)
    wpad, hpad = 128 - rw, 128 - rh
    left, top = wpad // 2, hpad // 2
    out[top:top + rh, left:left + rw] = small[..., ::-1]
    return out, float(scale), left, top


def quality_input(img, box):
    """The regressor's input as the engine builds it: the box (truncated to ints) cut from the
    picture, fitted into 384 x 256 keeping its aspect, zero border. Returns RGB uint8."""
    x0, y0, x1, y1 = (int(v) for v in box)
    crop = img[y0:y1, x0:x1]
    h, w = crop.shape[:2]
    ratio = w / h
    if 256 / h > 384 / w:
        nw, nh = 384, int(384 / ratio)
    else:
        nh, nw = 256, int(256 * ratio)
    nw, nh = max(nw, 1), max(nh, 1)
    small = cv2.resize(crop, (nw, nh), interpolation=cv2.INTER_LINEAR)
    out = np.zeros((256, 384, 3), np.uint8)
    left, top = (384 - nw) // 2, (256 - nh) // 2
    out[top:top + nh, left:left + nw] = small[..., ::-1]
    return out
