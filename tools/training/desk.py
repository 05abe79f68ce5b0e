"""What lies around a document on an office desk, for the generator's desk scenes (synth.scene
with desk=True): printed paper sheets, desk clutter that touches the document's edges, the hand
that holds it and the open booklet around a passport's data page.

These are what the detector's boxes spread onto or stopped short of on real photographs: text
pages, drawings and maps beside or under the document, pens and cables against its edge, a thumb
over it, a passport's facing page above its data page. Everything is drawn with the numpy
Generator handed in, so a seed always gives the same picture.
"""
import cv2
import numpy as np

A4_ASPECT = 297.0 / 210.0
LATIN = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
WORDS = "abcdefghijklmnopqrstuvwxyz"


def _color(rng, lo=0, hi=255):
    return tuple(int(v) for v in rng.integers(lo, hi + 1, 3))


def _ink(rng):
    """One ink for a whole sheet: black or grey most often, else a printer's blue, red or green."""
    kind = rng.random()
    if kind < 0.55:
        return _color(rng, 0, 70)
    if kind < 0.8:  # BGR blue
        return (int(rng.integers(120, 200)), int(rng.integers(40, 110)), int(rng.integers(0, 50)))
    if kind < 0.9:
        return (int(rng.integers(0, 60)), int(rng.integers(0, 60)), int(rng.integers(130, 210)))
    return (int(rng.integers(20, 90)), int(rng.integers(100, 170)), int(rng.integers(0, 60)))


def _words(rng, img, x, y, x_end, height, color, thickness=1):
    """A line of words of random lengths from x to x_end at baseline y."""
    scale = height / 22.0
    while x < x_end - height:
        word = "".join(rng.choice(list(WORDS), int(rng.integers(2, 10))))
        size = cv2.getTextSize(word, cv2.FONT_HERSHEY_SIMPLEX, scale, thickness)[0][0]
        if x + size > x_end:
            break
        cv2.putText(img, word, (int(x), int(y)), cv2.FONT_HERSHEY_SIMPLEX, scale, color, thickness, cv2.LINE_AA)
        x += size + height * rng.uniform(0.3, 0.6)


def _text_page(rng, img, ink):
    h, w = img.shape[:2]
    m = int(w * rng.uniform(0.08, 0.14))
    y = m + h * 0.04
    line = h * rng.uniform(0.012, 0.02)
    if rng.random() < 0.8:  # heading
        head = line * rng.uniform(2.0, 3.5)
        colour = ink if rng.random() < 0.7 else _ink(rng)
        _words(rng, img, m, y + head, w * rng.uniform(0.5, 0.9), head, colour, max(2, int(head / 10)))
        y += head * 2.2
    columns = 2 if rng.random() < 0.25 else 1
    col_w = (w - 2 * m - (columns - 1) * m / 2) / columns
    top = y
    for c in range(columns):
        x0 = m + c * (col_w + m / 2)
        y = top
        while y < h - m:
            for k in range(int(rng.integers(3, 9))):
                if y >= h - m:
                    break
                end = x0 + col_w * (rng.uniform(0.3, 0.9) if k == 0 and rng.random() < 0.3 else 1.0)
                _words(rng, img, x0 + (line * 2 if k == 0 else 0), y + line, end, line, ink)
                y += line * rng.uniform(1.5, 1.9)
            y += line * rng.uniform(1.0, 2.5)
            if rng.random() < 0.15:  # a subheading
                _words(rng, img, x0, y + line * 1.4, x0 + col_w * 0.6, line * 1.4, ink, 2)
                y += line * 3


def _drawing(rng, img, ink):
    """A technical drawing: outlines, circles, centre lines, dimension lines, hatching, a title block."""
    h, w = img.shape[:2]
    m = int(w * 0.05)
    cv2.rectangle(img, (m, m), (w - m, h - m), ink, 2)
    for _ in range(int(rng.integers(4, 12))):
        kind = rng.integers(4)
        cx, cy = int(rng.uniform(0.15, 0.85) * w), int(rng.uniform(0.1, 0.75) * h)
        s = int(rng.uniform(0.05, 0.25) * w)
        t = int(rng.integers(1, 3))
        if kind == 0:
            cv2.rectangle(img, (cx - s, cy - s // 2), (cx + s, cy + s // 2), ink, t, cv2.LINE_AA)
        elif kind == 1:
            cv2.circle(img, (cx, cy), s // 2, ink, t, cv2.LINE_AA)
            cv2.line(img, (cx - s, cy), (cx + s, cy), ink, 1, cv2.LINE_AA)
            cv2.line(img, (cx, cy - s), (cx, cy + s), ink, 1, cv2.LINE_AA)
        elif kind == 2:  # dimension line with arrows and a figure
            cv2.arrowedLine(img, (cx - s, cy), (cx + s, cy), ink, 1, cv2.LINE_AA, tipLength=0.08)
            cv2.arrowedLine(img, (cx + s, cy), (cx - s, cy), ink, 1, cv2.LINE_AA, tipLength=0.08)
            cv2.putText(img, str(int(rng.integers(5, 500))), (cx - s // 6, cy - 4), cv2.FONT_HERSHEY_SIMPLEX,
                        s / 200 + 0.3, ink, 1, cv2.LINE_AA)
        else:  # hatched polygon
            pts = np.array([[cx - s, cy + s // 3], [cx - s // 2, cy - s // 2], [cx + s, cy - s // 3],
                            [cx + s // 2, cy + s // 2]], np.int32)
            cv2.polylines(img, [pts], True, ink, t, cv2.LINE_AA)
            mask = np.zeros(img.shape[:2], np.uint8)
            cv2.fillPoly(mask, [pts], 255)
            hatch = np.zeros_like(mask)
            for k in range(-2 * s, 2 * s, 6):
                cv2.line(hatch, (cx + k - s, cy + s), (cx + k + s, cy - s), 255, 1)
            img[(mask > 0) & (hatch > 0)] = ink
    bw, bh = int(w * 0.4), int(h * 0.08)  # title block
    x0, y0 = w - m - bw, h - m - bh
    cv2.rectangle(img, (x0, y0), (w - m, h - m), ink, 2)
    cv2.line(img, (x0, y0 + bh // 2), (w - m, y0 + bh // 2), ink, 1)
    _words(rng, img, x0 + 6, y0 + bh * 0.4, w - m - 4, bh * 0.3, ink)


def _map(rng, img, ink):
    """A map in one ink: tinted areas, roads as curves, a river, labels."""
    h, w = img.shape[:2]
    tint = tuple(int(255 - (255 - c) * 0.2) for c in ink)
    for _ in range(int(rng.integers(3, 8))):
        c = np.array([rng.uniform(0, w), rng.uniform(0, h)])
        pts = c + rng.normal(0, 0.12 * w, (int(rng.integers(4, 8)), 2))
        cv2.fillPoly(img, [cv2.convexHull(pts.astype(np.int32))], tint, cv2.LINE_AA)
    for _ in range(int(rng.integers(6, 16))):
        pts = [np.array([rng.uniform(-0.1, 1.1) * w, rng.uniform(-0.1, 1.1) * h])]
        heading = rng.uniform(0, 2 * np.pi)
        for _ in range(12):
            heading += rng.normal(0, 0.3)
            pts.append(pts[-1] + 0.08 * w * np.array([np.cos(heading), np.sin(heading)]))
        pts = np.array(pts, np.int32)
        t = int(rng.integers(1, 6))
        cv2.polylines(img, [pts], False, ink, t + 2, cv2.LINE_AA)
        if t > 2:
            cv2.polylines(img, [pts], False, (255, 255, 255), t - 1, cv2.LINE_AA)
    for _ in range(int(rng.integers(5, 15))):
        x, y = rng.uniform(0, 0.8) * w, rng.uniform(0.05, 1) * h
        _words(rng, img, x, y, x + rng.uniform(0.1, 0.3) * w, h * rng.uniform(0.012, 0.025), ink)


def _diagram(rng, img, ink):
    """Boxes joined by arrows, or a chart with axes."""
    h, w = img.shape[:2]
    if rng.random() < 0.5:
        boxes = []
        for _ in range(int(rng.integers(4, 10))):
            x, y = rng.uniform(0.08, 0.7) * w, rng.uniform(0.05, 0.85) * h
            bw, bh = rng.uniform(0.15, 0.25) * w, rng.uniform(0.04, 0.08) * h
            cv2.rectangle(img, (int(x), int(y)), (int(x + bw), int(y + bh)), ink, 2, cv2.LINE_AA)
            _words(rng, img, x + 6, y + bh * 0.65, x + bw - 4, bh * 0.35, ink)
            boxes.append((x + bw / 2, y + bh / 2))
        for a, b in zip(boxes, boxes[1:]):
            cv2.arrowedLine(img, (int(a[0]), int(a[1])), (int(b[0]), int(b[1])), ink, 1, cv2.LINE_AA, tipLength=0.05)
    else:
        x0, y0, x1, y1 = int(0.12 * w), int(0.2 * h), int(0.9 * w), int(0.7 * h)
        cv2.line(img, (x0, y1), (x1, y1), ink, 2)
        cv2.line(img, (x0, y0), (x0, y1), ink, 2)
        n = int(rng.integers(5, 14))
        xs = np.linspace(x0 + 10, x1 - 10, n)
        ys = y1 - rng.uniform(0.1, 0.95, n) * (y1 - y0)
        if rng.random() < 0.5:
            for x, y in zip(xs, ys):
                cv2.rectangle(img, (int(x - 6), int(y)), (int(x + 6), y1), ink, -1)
        else:
            cv2.polylines(img, [np.stack([xs, ys], 1).astype(np.int32)], False, ink, 2, cv2.LINE_AA)
        for k in range(5):
            yy = int(y1 - k * (y1 - y0) / 4)
            cv2.line(img, (x0 - 6, yy), (x0, yy), ink, 1)
        _text_lines_below(rng, img, ink, y1 + int(0.05 * h))


def _text_lines_below(rng, img, ink, y):
    h, w = img.shape[:2]
    line = h * 0.016
    while y < h * 0.92:
        _words(rng, img, w * 0.1, y, w * 0.9, line, ink)
        y += line * 1.7


def _form(rng, img, ink):
    """Labelled fields, check boxes and a table grid."""
    h, w = img.shape[:2]
    m = int(w * 0.08)
    y = m + int(h * 0.05)
    _words(rng, img, m, y, w * 0.7, h * 0.03, ink, 2)
    y += int(h * 0.06)
    line = h * 0.014
    while y < h * 0.55:
        _words(rng, img, m, y, m + w * 0.25, line, ink)
        cv2.line(img, (int(m + w * 0.3), y + 2), (w - m, y + 2), ink, 1)
        if rng.random() < 0.3:
            s = int(line * 1.2)
            for k in range(3):
                x = int(m + w * (0.32 + 0.18 * k))
                cv2.rectangle(img, (x, y - s), (x + s, y), ink, 1)
        y += int(line * 3)
    rows, cols = int(rng.integers(4, 10)), int(rng.integers(3, 6))
    x0, y0, x1, y1 = m, int(h * 0.6), w - m, int(h * 0.9)
    for r in range(rows + 1):
        yy = int(y0 + r * (y1 - y0) / rows)
        cv2.line(img, (x0, yy), (x1, yy), ink, 1)
    for c in range(cols + 1):
        xx = int(x0 + c * (x1 - x0) / cols)
        cv2.line(img, (xx, y0), (xx, y1), ink, 1)


def printed_sheet(rng, width=None):
    """A printed A4 sheet, portrait, BGR uint8: a text page, a line drawing, a map, a diagram or a
    form, in one ink on white or off-white paper."""
    w = int(width or rng.integers(420, 620))
    h = int(round(w * A4_ASPECT))
    paper = np.array(_color(rng, 225, 255), np.float32)
    img = np.empty((h, w, 3), np.uint8)
    img[:] = paper
    ink = _ink(rng)
    kind = rng.choice(["text", "text", "drawing", "map", "diagram", "form"])
    {"text": _text_page, "drawing": _drawing, "map": _map, "diagram": _diagram, "form": _form}[kind](rng, img, ink)
    return img


def facing_page(rng, w, h):
    """The page opposite a passport's data page: a faint security print, sometimes stamps."""
    img = np.empty((h, w, 3), np.uint8)
    img[:] = _color(rng, 200, 250)
    colour = tuple(int(c * 0.85) for c in img[0, 0])
    xs = np.linspace(0, w, 200)
    for k in range(int(rng.integers(8, 20))):
        ys = rng.uniform(0, h) + rng.uniform(0.02, 0.1) * h * np.sin(xs * rng.uniform(2, 10) / w * 2 * np.pi + k)
        cv2.polylines(img, [np.stack([xs, ys], 1).astype(np.int32)], False, colour, 1, cv2.LINE_AA)
    for _ in range(int(rng.integers(0, 4))):  # visa stamps
        ink = _ink(rng)
        c = (int(rng.uniform(0.15, 0.85) * w), int(rng.uniform(0.15, 0.85) * h))
        r = int(rng.uniform(0.08, 0.2) * h)
        if rng.random() < 0.5:
            cv2.circle(img, c, r, ink, 2, cv2.LINE_AA)
            cv2.circle(img, c, int(r * 0.75), ink, 1, cv2.LINE_AA)
        else:
            cv2.rectangle(img, (c[0] - r, c[1] - r // 2), (c[0] + r, c[1] + r // 2), ink, 2, cv2.LINE_AA)
        _words(rng, img, c[0] - r * 0.6, c[1] + r * 0.1, c[0] + r * 0.7, r * 0.25, ink)
    if rng.random() < 0.6:
        _words(rng, img, w * 0.1, h * 0.12, w * 0.6, h * 0.05, _color(rng, 40, 140), 1)
    return img


# ------------------------------------------------------------------------------------ desk objects

def _capsule(img, p0, p1, width, colour, shade=0.35):
    """A rounded bar from p0 to p1, shaded across its width as a cylinder is."""
    p0, p1 = np.asarray(p0, np.float64), np.asarray(p1, np.float64)
    axis = p1 - p0
    length = np.linalg.norm(axis)
    if length < 1 or width < 1:
        return
    normal = np.array([-axis[1], axis[0]]) / length
    steps = max(2, int(width))
    for k in range(steps):
        t = (k + 0.5) / steps - 0.5  # -0.5 .. 0.5 across the width
        light = 1.0 - shade * (2 * abs(t)) ** 2 + 0.15 * (t < -0.2)
        c = tuple(float(np.clip(v * light, 0, 255)) for v in colour)
        off = normal * t * width
        cv2.line(img, tuple(int(v) for v in p0 + off), tuple(int(v) for v in p1 + off), c,
                 max(1, int(np.ceil(width / steps)) + 1), cv2.LINE_AA)
    for p in (p0, p1):
        cv2.circle(img, (int(p[0]), int(p[1])), max(1, int(width / 2)), tuple(float(v) for v in colour), -1,
                   cv2.LINE_AA)


def _pen(rng, img, p0, direction, ref, thick=0.16):
    length = ref * rng.uniform(2.2, 2.8)
    width = ref * thick * rng.uniform(0.8, 1.2)
    p1 = p0 + direction * length
    body = _color(rng, 0, 255)
    _capsule(img, p0 + direction * width, p1, width, body)
    tip = p0 + direction * width
    normal = np.array([-direction[1], direction[0]])
    cone = np.array([p0, tip + normal * width / 2, tip - normal * width / 2], np.int32)
    cv2.fillPoly(img, [cone], _color(rng, 150, 230), cv2.LINE_AA)
    cap0 = p1 - direction * length * rng.uniform(0.15, 0.3)
    _capsule(img, cap0, p1, width * 1.15, _color(rng, 0, 255))
    if rng.random() < 0.6:  # clip
        cv2.line(img, tuple(int(v) for v in cap0 + normal * width * 0.6),
                 tuple(int(v) for v in p1 + normal * width * 0.6), _color(rng, 150, 240), max(1, int(width / 4)),
                 cv2.LINE_AA)


def _highlighter(rng, img, p0, direction, ref):
    bright = [(0, 240, 255), (180, 80, 255), (60, 230, 80), (0, 150, 255), (255, 200, 60)]
    length, width = ref * rng.uniform(1.8, 2.3), ref * rng.uniform(0.28, 0.36)
    colour = bright[int(rng.integers(len(bright)))]
    p1 = p0 + direction * length
    _capsule(img, p0, p1, width, colour, shade=0.25)
    _capsule(img, p0, p0 + direction * length * 0.3, width * 1.05, tuple(int(c * 0.8) for c in colour))


def _ruler(rng, img, p0, direction, ref):
    length, width = ref * rng.uniform(3.5, 5.5), ref * rng.uniform(0.45, 0.6)
    normal = np.array([-direction[1], direction[0]])
    corners = np.array([p0, p0 + direction * length, p0 + direction * length + normal * width, p0 + normal * width])
    kind = rng.random()
    colour = _color(rng, 190, 250) if kind < 0.5 else ((70, 140, 200) if kind < 0.75 else _color(rng, 150, 200))
    cv2.fillPoly(img, [corners.astype(np.int32)], colour, cv2.LINE_AA)
    cv2.polylines(img, [corners.astype(np.int32)], True, tuple(int(c * 0.6) for c in colour), 1, cv2.LINE_AA)
    mm = length / rng.uniform(150, 300)
    n = int(length / mm)
    for k in range(1, n):
        a = p0 + direction * k * mm
        tick = width * (0.35 if k % 10 == 0 else 0.22 if k % 5 == 0 else 0.12)
        cv2.line(img, tuple(int(v) for v in a), tuple(int(v) for v in a + normal * tick), (30, 30, 30), 1,
                 cv2.LINE_AA)
        if k % 10 == 0 and width > 14:
            q = a + normal * width * 0.55
            cv2.putText(img, str(k // 10), (int(q[0]), int(q[1])), cv2.FONT_HERSHEY_SIMPLEX, width / 70, (30, 30, 30),
                        1, cv2.LINE_AA)


def _scissors(rng, img, p0, direction, ref):
    normal = np.array([-direction[1], direction[0]])
    handle = _color(rng, 0, 255)
    blade = _color(rng, 150, 210)
    length = ref * rng.uniform(1.6, 2.2)
    spread = rng.uniform(0.05, 0.25)
    pivot = p0 + direction * length * 0.55
    for side in (-1, 1):
        tip = pivot + (direction * length * 0.45 + normal * side * spread * length * 0.4)
        base_w = ref * 0.12
        pts = np.array([pivot + normal * base_w * side * 0.5, tip, pivot - normal * base_w * side * 0.5])
        cv2.fillPoly(img, [pts.astype(np.int32)], blade, cv2.LINE_AA)
        ring = p0 + normal * side * ref * 0.28
        axes = (int(ref * 0.3), int(ref * 0.2))
        angle = float(np.degrees(np.arctan2(direction[1], direction[0])))
        cv2.ellipse(img, (int(ring[0]), int(ring[1])), axes, angle, 0, 360, handle, max(2, int(ref * 0.09)),
                    cv2.LINE_AA)
        cv2.line(img, tuple(int(v) for v in ring + direction * ref * 0.2), tuple(int(v) for v in pivot), handle,
                 max(2, int(ref * 0.1)), cv2.LINE_AA)
    cv2.circle(img, (int(pivot[0]), int(pivot[1])), max(1, int(ref * 0.04)), (40, 40, 40), -1, cv2.LINE_AA)


def _cable(rng, img, p0, direction, ref):
    """A cable that ends in a small circuit board with chips, pins and a connector."""
    normal = np.array([-direction[1], direction[0]])
    board_w, board_h = ref * rng.uniform(0.6, 1.2), ref * rng.uniform(0.4, 0.8)
    centre = p0 + direction * board_w / 2
    corners = np.array([centre + sx * direction * board_w / 2 + sy * normal * board_h / 2
                        for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1))])
    green = [(40, 110, 20), (120, 60, 20), (30, 30, 30), (60, 60, 140)][int(rng.integers(4))]
    cv2.fillPoly(img, [corners.astype(np.int32)], green, cv2.LINE_AA)
    for _ in range(int(rng.integers(1, 4))):
        c = centre + direction * rng.uniform(-0.3, 0.3) * board_w + normal * rng.uniform(-0.25, 0.25) * board_h
        s = ref * rng.uniform(0.1, 0.22)
        chip = np.array([c + sx * direction * s + sy * normal * s * 0.7 for sx, sy in ((-1, -1), (1, -1), (1, 1),
                                                                                          (-1, 1))])
        cv2.fillPoly(img, [chip.astype(np.int32)], (25, 25, 25), cv2.LINE_AA)
    for k in range(int(rng.integers(4, 12))):  # header pins
        q = corners[0] + direction * board_w * (k + 1) / 13 + normal * board_h * 0.1
        cv2.circle(img, (int(q[0]), int(q[1])), max(1, int(ref * 0.02)), (60, 200, 230), -1, cv2.LINE_AA)
    # The cable leaves the board's far end and wanders off.
    pts = [centre + direction * board_w / 2]
    heading = np.arctan2(direction[1], direction[0]) + rng.normal(0, 0.3)
    for _ in range(14):
        heading += rng.normal(0, 0.25)
        pts.append(pts[-1] + ref * 0.35 * np.array([np.cos(heading), np.sin(heading)]))
    cv2.polylines(img, [np.array(pts, np.int32)], False, _color(rng, 10, 240), max(2, int(ref * 0.08)), cv2.LINE_AA)


def _pins(rng, img, p0, direction, ref):
    for _ in range(int(rng.integers(1, 5))):
        c = p0 + direction * rng.uniform(0, 0.4) * ref + rng.normal(0, 0.15 * ref, 2)
        r = max(2, int(ref * rng.uniform(0.05, 0.09)))
        colour = _color(rng, 0, 255)
        if rng.random() < 0.5:  # needle of a pin lying flat
            end = c + rng.normal(0, 1, 2) * ref * 0.3
            cv2.line(img, (int(c[0]), int(c[1])), (int(end[0]), int(end[1])), (190, 190, 190), 1, cv2.LINE_AA)
        cv2.circle(img, (int(c[0]), int(c[1])), r, colour, -1, cv2.LINE_AA)
        cv2.circle(img, (int(c[0] - r / 3), int(c[1] - r / 3)), max(1, r // 3), (255, 255, 255), -1, cv2.LINE_AA)


def _sticky_note(rng, img, p0, direction, ref):
    notes = [(120, 240, 255), (200, 160, 255), (255, 220, 150), (150, 255, 170), (90, 190, 255)]
    colour = notes[int(rng.integers(len(notes)))]
    s = ref * rng.uniform(1.2, 1.5)
    normal = np.array([-direction[1], direction[0]])
    corners = np.array([p0 - normal * s / 2, p0 + direction * s - normal * s / 2, p0 + direction * s + normal * s / 2,
                        p0 + normal * s / 2])
    cv2.fillPoly(img, [corners.astype(np.int32)], colour, cv2.LINE_AA)
    ink = _ink(rng)
    for k in range(int(rng.integers(1, 5))):  # handwriting
        start = corners[0] + direction * s * 0.1 + normal * s * (0.2 + 0.18 * k)
        xs = np.linspace(0, s * rng.uniform(0.4, 0.8), 30)
        pts = start[None] + direction[None] * xs[:, None] + normal[None] * (np.sin(xs * 0.8) * s * 0.03)[:, None]
        cv2.polylines(img, [pts.astype(np.int32)], False, ink, max(1, int(s / 60)), cv2.LINE_AA)


OBJECTS = [_pen, _pen, _highlighter, _ruler, _scissors, _cable, _cable, _pins, _sticky_note]


def _edge_point(rng, quad):
    """A point on the quad's outline and the outward unit normal there."""
    k = int(rng.integers(4))
    a, b = quad[k], quad[(k + 1) % 4]
    p = a + (b - a) * rng.uniform(0.05, 0.95)
    edge = (b - a) / max(1e-6, np.linalg.norm(b - a))
    normal = np.array([edge[1], -edge[0]])
    if np.dot(normal, p - quad.mean(0)) < 0:
        normal = -normal
    return p, normal, edge


def desk_objects(rng, img, quad, count, ref):
    """Objects lying against the document's edges: each starts on (or a little inside) an edge and
    lies outward from it, or along it."""
    for _ in range(count):
        p, normal, edge = _edge_point(rng, quad)
        draw = OBJECTS[int(rng.integers(len(OBJECTS)))]
        if rng.random() < 0.35 and draw in (_pen, _highlighter, _ruler):  # along the edge, touching it
            width = ref * 0.5
            start = p + normal * rng.uniform(0.0, 0.08) * ref - edge * ref * rng.uniform(0.5, 1.5)
            direction = edge if rng.random() < 0.5 else -edge
            if draw is _ruler:
                start = start + normal * width * (0 if np.dot(np.array([-direction[1], direction[0]]), normal) > 0
                                                  else 1)
            draw(rng, img, start, direction, ref)
            continue
        angle = rng.normal(0, 0.6)
        direction = np.array([normal[0] * np.cos(angle) - normal[1] * np.sin(angle),
                              normal[0] * np.sin(angle) + normal[1] * np.cos(angle)])
        start = p - normal * rng.uniform(-0.03, 0.12) * ref  # from just outside to a little over it
        draw(rng, img, start, direction, ref)


def scatter_objects(rng, img, count, ref):
    """Objects anywhere in the picture (for pictures without a document and the far desk)."""
    h, w = img.shape[:2]
    for _ in range(count):
        p = np.array([rng.uniform(0, w), rng.uniform(0, h)])
        a = rng.uniform(0, 2 * np.pi)
        OBJECTS[int(rng.integers(len(OBJECTS)))](rng, img, p, np.array([np.cos(a), np.sin(a)]), ref)


# -------------------------------------------------------------------------------------------- hand

def _skin(rng):
    tone = rng.uniform(0, 1)
    base = np.array([70 + 120 * tone, 100 + 110 * tone, 150 + 95 * tone])  # BGR, dark to light
    return base * rng.uniform(0.9, 1.05, 3)


def _finger(img, p0, p1, width, skin, nail=True):
    _capsule(img, p0, p1, width, tuple(float(v) for v in skin), shade=0.45)
    if nail:
        axis = (p1 - p0) / max(1e-6, np.linalg.norm(p1 - p0))
        c = p1 - axis * width * 0.45
        cv2.ellipse(img, (int(c[0]), int(c[1])), (max(1, int(width * 0.3)), max(1, int(width * 0.22))),
                    float(np.degrees(np.arctan2(axis[1], axis[0]))), 0, 360,
                    tuple(float(min(255, v * 1.12 + 15)) for v in skin), -1, cv2.LINE_AA)


def hand_behind(rng, img, quad, ref, grip):
    """The fingers behind a held document, showing beyond its edge near the grip, and the palm
    outside it; drawn before the document."""
    p, normal, edge = grip
    skin = _skin(rng)
    palm = p + normal * ref * rng.uniform(0.6, 1.0)
    cv2.ellipse(img, (int(palm[0]), int(palm[1])), (int(ref * 0.7), int(ref * 0.5)),
                float(np.degrees(np.arctan2(normal[1], normal[0]))), 0, 360,
                tuple(float(v * 0.92) for v in skin), -1, cv2.LINE_AA)
    for k in range(int(rng.integers(1, 4))):
        base = p + normal * ref * 0.4 + edge * ref * (0.25 + 0.28 * k) * (1 if rng.random() < 0.5 else -1)
        tip = base - normal * ref * rng.uniform(0.5, 0.8)
        _finger(img, base, tip, ref * rng.uniform(0.26, 0.34), skin * rng.uniform(0.9, 1.0), nail=False)
    return skin


def thumb_over(rng, img, ref, grip, skin):
    """The thumb lying over the document's edge at the grip, its tip on the document."""
    p, normal, edge = grip
    angle = rng.normal(0, 0.4)
    inward = -np.array([normal[0] * np.cos(angle) - normal[1] * np.sin(angle),
                        normal[0] * np.sin(angle) + normal[1] * np.cos(angle)])
    tip = p + inward * ref * rng.uniform(0.12, 0.35)
    base = tip - inward * ref * rng.uniform(0.9, 1.3)
    _finger(img, base, tip, ref * rng.uniform(0.32, 0.4), skin)
