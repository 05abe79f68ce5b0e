"""The analysed picture as a phone films a card: the viewfinder's band of the camera frame, drawn
at the phone frame's own scale (about 1080 pixels across) with the phone's look, for pictures
that resemble the real photographs the networks are measured on.

The capture screen analyses the band of the frame that its viewfinder shows, margins included
(10 % of each side with the built-in tuning, outside the visible view). Three placements of the
card in it:
- inside the viewfinder, from the smallest card the too-small rule allows (0.2 of the area within
  the margins) up to a card filling it, turned up to 20 degrees a third of the time;
- cut by the band's edge, 5 to 60 % of the card outside it, as when a card is held close or off
  centre: the truth is the visible part, whose box reaches the band's edge.

The phone's look: sensor noise (more in the dark parts' colour), colour smoothed and luma
sharpened by the phone's processing, saved as a 4:2:0 JPEG; a soft glare patch where the
laminate catches the light. The camera path (camera_path.py) then brings the band to the model
size as the capture screen does.
"""
import cv2
import numpy as np

import pastel
import synth

MARGIN = 0.1  # the built-in tuning's edgeLRPaddingRatio and edgeTBPaddingRatio
ASPECTS = (1.6, 1.6, 1.6, 1.6, 1.55, 16 / 9, 4 / 3)  # the viewfinder, width over height
SMALLEST_AREA = 0.2  # the built-in tuning's cardMinAreaThreshold


def band_shape(rng):
    """(height, width) of the analysed band at the phone frame's scale: mostly the upright
    capture screen's 1.6 : 1 across a frame 1080 pixels wide."""
    width = int(rng.choice([1080, 1080, 1080, 960, 1280, 1440]))
    aspect = ASPECTS[int(rng.integers(len(ASPECTS)))]
    h, w = int(round(width / aspect)), width
    return (w, h) if rng.random() < 0.1 else (h, w)


def inner_rect(w, h, margin=MARGIN):
    return margin * w, margin * h, (1 - margin) * w, (1 - margin) * h


def _card_corners(rng, width, aspect, turn=None):
    """The corners of a card `width` wide about the origin: tilted in perspective by up to 15 %
    on one side, turned a little, or up to 20 degrees a third of the time."""
    dw, dh = width, width / aspect
    corners = np.array([[-dw / 2, -dh / 2], [dw / 2, -dh / 2], [dw / 2, dh / 2], [-dw / 2, dh / 2]])
    if rng.random() < 0.6:
        tilt = rng.uniform(0, 0.15)
        pairs = ([[0, 1], 0], [[2, 3], 0], [[0, 3], 1], [[1, 2], 1])[int(rng.integers(4))]
        corners[pairs[0], pairs[1]] *= 1 - tilt
    corners += rng.normal(0, 0.005 * dw, corners.shape)
    if turn is None:
        turn = rng.uniform(-20, 20) if rng.random() < 0.33 else rng.normal(0, 3)
    t = np.deg2rad(turn)
    return corners @ np.array([[np.cos(t), -np.sin(t)], [np.sin(t), np.cos(t)]]).T


def polygon_area(quad):
    x, y = quad[:, 0], quad[:, 1]
    return 0.5 * abs(float(np.dot(x, np.roll(y, 1)) - np.dot(y, np.roll(x, 1))))


def inside_share(quad, w, h, x0=0.0, y0=0.0):
    """The share of the card's area that lies inside the w x h picture (at x0, y0)."""
    frame = np.float32([[x0, y0], [x0 + w, y0], [x0 + w, y0 + h], [x0, y0 + h]])
    area, _ = cv2.intersectConvexConvex(np.float32(quad), frame)
    return float(area) / max(1e-6, polygon_area(quad))


def in_viewfinder(area_range, viewfinder=inner_rect):
    """A placement: the card wholly inside the viewfinder (viewfinder(w, h) gives its rectangle in
    the picture drawn), its area `area_range` of the viewfinder's."""

    def place(rng, w, h, aspect):
        x0, y0, x1, y1 = viewfinder(w, h)
        inner = (x1 - x0) * (y1 - y0)
        share = rng.uniform(*area_range)
        corners = _card_corners(rng, 1.0, aspect)
        corners *= np.sqrt(share * inner / polygon_area(corners))
        ext = corners.max(0) - corners.min(0)
        corners *= min(1.0, 0.99 * (x1 - x0) / ext[0], 0.99 * (y1 - y0) / ext[1])
        lo = np.array([x0, y0]) - corners.min(0)
        hi = np.array([x1, y1]) - corners.max(0)
        return corners + rng.uniform(lo, np.maximum(lo, hi))

    return place


def whole(w, h):
    return 0.0, 0.0, float(w), float(h)


def cut_by_edge(outside_range, band=whole):
    """A placement: a large card (half the band's width or more, as when held close) pushed past
    the band's edge (mostly the top or bottom, the band being short) until `outside_range` of its
    area lies outside it. band(w, h) gives the analysed band's rectangle in the picture drawn
    (by default the whole picture)."""

    def place(rng, pw, ph, aspect):
        bx, by, bx1, by1 = band(pw, ph)
        w, h = bx1 - bx, by1 - by
        corners = _card_corners(rng, rng.uniform(0.5, 0.95) * w, aspect)
        ext = corners.max(0) - corners.min(0)
        corners *= min(1.0, 0.95 * h / ext[1])  # fits the band's height before it is moved
        kind = rng.random()
        if kind < 0.6:
            direction = np.array([0.0, 1.0 if rng.random() < 0.5 else -1.0])
        elif kind < 0.9:
            direction = np.array([1.0 if rng.random() < 0.5 else -1.0, 0.0])
        else:
            a = rng.uniform(0, 2 * np.pi)
            direction = np.array([np.cos(a), np.sin(a)])
        across = np.array([-direction[1], direction[0]])
        slack = max(0.0, float(np.abs(across) @ (np.array([w, h]) - (corners.max(0) - corners.min(0)))) / 2)
        start = np.array([w / 2, h / 2]) + across * rng.uniform(-slack, slack)
        target = 1 - rng.uniform(*outside_range)
        lo, hi = 0.0, float(np.hypot(w, h))
        for _ in range(40):  # bisect the push that leaves `target` of the card inside
            mid = (lo + hi) / 2
            if inside_share(corners + start + direction * mid, w, h) > target:
                lo = mid
            else:
                hi = mid
        return corners + start + direction * (lo + hi) / 2 + np.array([bx, by])

    return place


def soft_glare(rng, f, quad):
    """A soft bright patch where the laminate reflects a lamp: colours wash towards white and the
    print loses contrast under it."""
    h, w = f.shape[:2]
    centre = quad.mean(0) + rng.normal(0, 0.25, 2) * np.ptp(quad, 0)
    r = rng.uniform(0.1, 0.35) * np.ptp(quad[:, 0])
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    d = ((xx - centre[0]) ** 2 + (yy - centre[1]) ** 2 * rng.uniform(0.5, 2)) / (2 * r * r)
    spot = np.exp(-d) * rng.uniform(0.25, 0.75)
    return f + (255 - f) * spot[..., None]


def phone_look(rng, f):
    """What the phone makes of the light: shot and read noise, the colour smoothed and the luma
    sharpened by its processing, a 4:2:0 JPEG of quality 80 to 96. Returns BGR uint8."""
    k, r = rng.uniform(0.005, 0.06), rng.uniform(0.3, 2.0)
    f = f + rng.standard_normal(f.shape).astype(np.float32) * np.sqrt(k * np.clip(f, 0, 255) + r * r)
    f = np.clip(f, 0, 255)
    # BT.601 full range, as the camera path uses.
    b, g, rr = f[..., 0], f[..., 1], f[..., 2]
    y = 0.299 * rr + 0.587 * g + 0.114 * b
    cb, cr = (b - y) * 0.564, (rr - y) * 0.713
    sigma = rng.uniform(0.7, 2.0)
    cb, cr = cv2.GaussianBlur(cb, (0, 0), sigma), cv2.GaussianBlur(cr, (0, 0), sigma)
    if rng.random() < 0.8:
        amount, radius = rng.uniform(0.2, 1.0), rng.uniform(0.7, 1.6)
        y = y + amount * (y - cv2.GaussianBlur(y, (0, 0), radius))
    out = np.stack([y + 1.772 * cb, y - 0.344136 * cb - 0.714136 * cr, y + 1.402 * cr], -1)
    img = np.clip(np.round(out), 0, 255).astype(np.uint8)
    ok, buf = cv2.imencode(".jpg", img, [cv2.IMWRITE_JPEG_QUALITY, int(rng.integers(80, 97))])
    return cv2.imdecode(buf, cv2.IMREAD_COLOR)


def finish(glare_p=0.35):
    def apply(rng, f, quad):
        if quad is not None and rng.random() < glare_p:
            f = soft_glare(rng, f, quad)
        return phone_look(rng, f)

    return apply


def design(pastel_share, real_faces=True):
    """The card's picture: a pale security-printed card (pastel.py) a share of the time, else the
    generator's usual busy or plain cards."""

    def draw(rng):
        if rng.random() < pastel_share:
            return pastel.pastel_document(rng, real_faces=real_faces)
        if rng.random() < 0.2:
            return synth.flat_document(rng)
        return synth.document(rng, real_faces=real_faces, passport=False)

    return draw


def band_scene(rng, place, blur=None, pastel_share=0.5, shape=None, real_faces=True, tidy=None):
    """One analysed band at the phone's scale with its card: (BGR uint8, quad, document height).
    tidy (nothing over the card but the hand behind it) is drawn at random when not given."""
    shape = shape or band_shape(rng)
    tidy = rng.random() < 0.6 if tidy is None else tidy
    return synth.desk_scene(rng, card_p=1.0, shape=shape, blur=blur, even=rng.random() < 0.5, place=place,
                            design=design(pastel_share, real_faces), finish=finish(), tidy=tidy)
