#!/usr/bin/env python3
"""Writes a training or held-out set from the synthetic generator (fixed seeds).

  make_data.py detector OUT_DIR --count N --seed S [--scale LO HI] [--desk P] [--viewfinder V] [--band B]
                                                     letterboxed 128 x 128 inputs + boxes (.npy); a
                                                     share P of them desk scenes (synth.desk_scene),
                                                     a share V desk scenes as the capture screen's
                                                     viewfinder shows them at the model size, a
                                                     share B the analysed band as a phone films it
  make_data.py quality OUT_DIR --count N --seed S [--blur LO HI] [--flat P]
                                                     384 x 256 crops, sharp and blurred halves; a
                                                     share P of them plain, low-texture cards
  make_data.py camera-quality OUT_DIR --count N --seed S --detector DETECTOR_PT [--blur LO HI]
                                                     sharp and blurred halves as the camera path and
                                                     the engine see them: the viewfinder picture at
                                                     the model size with that detector's own box on
                                                     it (camera_path.py), cut when read (pairs.py)
  make_data.py band-quality OUT_DIR --count N --seed S --detector DETECTOR_PT [--blur LO HI] [--far F]
                                                     [--pastel P]
                                                     the same from the analysed band as a phone films
                                                     it (band.py): a share F of the cards held a little
                                                     far, a share P pale security-printed cards
  make_data.py pictures OUT_DIR --count N --seed S [--desk P]
                                                     whole pictures as PNG with X.json labels,
                                                     for the C++ evaluation program (--desk 1: the
                                                     "clutter" set)

Picture i uses the generator seeded with S + i, so any picture can be made again on its own.
"""
import argparse
import json
import os
from functools import partial
from multiprocessing import Pool

import cv2
import numpy as np

import pairs
import synth


def on_desk(seed, desk_share):
    """Whether picture `seed` is a desk scene: drawn from a stream of its own, so that without desk
    scenes every seed gives what it always did."""
    return desk_share > 0 and np.random.default_rng([seed, 2]).random() < desk_share


# The model sizes the camera path scales to (the service's "compressSize"; the host's built-in
# tuning has 128) and the viewfinder picture's aspect, longer over shorter side: the capture
# screen's viewfinder is a card-shaped 1.6 : 1 upright (1.55 : 1 on its side); a host's own view
# may be a full screen (16 : 9) or anything between.
MODEL_SIDES = (128, 128, 128, 160, 192, 256)
VIEWFINDER_ASPECTS = (1.6, 1.6, 1.6, 1.55, 16 / 9, 4 / 3)
CAMERA_FRAME_SIDE = 512  # the shorter side the scene is drawn at before the camera path brings it down


def in_viewfinder(seed, share):
    """Whether picture `seed` is a viewfinder picture (viewfinder_scene), from a stream of its own."""
    return share > 0 and np.random.default_rng([seed, 4]).random() < share


def viewfinder_scene(rng, blur):
    """A desk scene as the capture screen's viewfinder shows it to the detector: the view's band of
    the frame (card-shaped, mostly across the screen), the document lying large inside the
    view's margins as the user is asked to hold it, brought to the model size the way the camera
    path brings it (camera_path.viewfinder_picture, 128 on the shorter side). Where the whole-flow
    check's misses were: boxes spreading from such a document onto the paper or clutter beside it.
    Returns (BGR uint8, quad or None) in the model-size picture's pixels."""
    import camera_path

    aspect = VIEWFINDER_ASPECTS[int(rng.integers(len(VIEWFINDER_ASPECTS)))]
    h, w = 320, int(round(320 * aspect))
    if rng.random() < 0.15:
        h, w = w, h
    mx, my = rng.uniform(0.03, 0.15) * w, rng.uniform(0.03, 0.15) * h
    img, quad, _ = synth.desk_scene(rng, card_p=0.85, shape=(h, w), blur=blur, inside=(mx, my, w - mx, h - my),
                                    even=rng.random() < 0.5)
    small = camera_path.viewfinder_picture(img, 128)
    return small, None if quad is None else quad * [small.shape[1] / w, small.shape[0] / h]


def in_band(seed, share):
    """Whether picture `seed` is a phone band picture (band_picture), from a stream of its own."""
    return share > 0 and np.random.default_rng([seed, 6]).random() < share


BAND_DRAW_WIDTH = 480  # band pictures for the detector are drawn this wide: it sees them at 128


def band_picture(rng, blur):
    """The analysed band as a phone films it (band.py), brought to the model size by the camera
    path: half the time the card cut by the band's edge (3 to 65 % of it outside, the truth being
    its visible part, which reaches the edge), else inside the viewfinder from the smallest card
    allowed up to one filling it, pale security-printed cards half the time. Returns (BGR uint8,
    quad or None) in the model-size picture's pixels."""
    import band
    import camera_path

    h, w = band.band_shape(rng)
    scale = BAND_DRAW_WIDTH / max(h, w) if w > h else BAND_DRAW_WIDTH / min(h, w)
    shape = (int(round(h * scale)), int(round(w * scale)))
    place = band.cut_by_edge((0.03, 0.65)) if rng.random() < 0.5 else band.in_viewfinder((0.15, 0.95))
    img, quad, _ = band.band_scene(rng, place, blur=blur, pastel_share=0.5, shape=shape)
    small = camera_path.viewfinder_picture(img, 128)
    return small, quad * [small.shape[1] / shape[1], small.shape[0] / shape[0]]


def detector_sample(seed, scale_range=synth.SCALE_RANGE, desk_share=0.0, viewfinder_share=0.0, band_share=0.0):
    rng = np.random.default_rng(seed)
    strong_blur = rng.random() < 0.1
    blur = rng.uniform(0.04, 0.15) if strong_blur else None
    if in_band(seed, band_share):
        img, quad = band_picture(rng, blur)
    elif in_viewfinder(seed, viewfinder_share):
        img, quad = viewfinder_scene(rng, blur)
    else:
        desk = on_desk(seed, desk_share)
        img, quad, _ = synth.scene(rng, card_p=0.85 if desk else 0.8, blur=blur, scale_range=scale_range,
                                   on_desk=desk)
    h, w = img.shape[:2]
    box = synth.truth_box(quad, w, h)
    lb, scale, left, top = synth.letterbox128(img)
    if box is None:
        return lb, np.full(4, np.nan, np.float32)
    l, t, r, b = box
    return lb, np.array([l * scale + left, t * scale + top, r * scale + left, b * scale + top], np.float32)


SHARP_MAX = 0.006
BLUR_RANGE = (0.03, 0.14)


def quality_pair(seed, blur_range=BLUR_RANGE, flat_share=0.0):
    """The same scene sharp and blurred, cropped along a box with a detector's error."""
    # Drawn from a stream of its own, so that without flat cards every seed gives what it always did.
    flat = flat_share > 0 and np.random.default_rng([seed, 1]).random() < flat_share
    for attempt in range(10):
        s = seed * 16 + attempt
        rng = np.random.default_rng(s)
        sharp, quad, _ = synth.scene(rng, card_p=1.0, blur=rng.uniform(0, SHARP_MAX), scale_range=(0.25, 1.0),
                                     flat=flat)
        h, w = sharp.shape[:2]
        box = synth.truth_box(quad, w, h)
        if box is None or box[2] - box[0] < 24 or box[3] - box[1] < 16:
            continue
        rng = np.random.default_rng(s)
        blurred, _, _ = synth.scene(rng, card_p=1.0, blur=rng.uniform(*blur_range), scale_range=(0.25, 1.0),
                                    flat=flat)
        bw, bh = box[2] - box[0], box[3] - box[1]
        jitter = np.random.default_rng(s + 7).normal(0, 0.03, 4) * np.array([bw, bh, bw, bh])
        l, t, r, b = np.array(box) + jitter
        l, t = max(0.0, l), max(0.0, t)
        r, b = min(w - 1.0, r), min(h - 1.0, b)
        if r - l < 16 or b - t < 16:
            continue
        return synth.quality_input(sharp, (l, t, r, b)), synth.quality_input(blurred, (l, t, r, b))
    raise RuntimeError("no usable scene for seed %d" % seed)


def band_quality_pair(seed, detector, blur_range=BLUR_RANGE, far_share=0.5, pastel_share=0.5):
    """The same band sharp and blurred as a phone films it (band.py: the card inside the
    viewfinder, held a little far `far_share` of the time, pale security-printed cards
    `pastel_share` of the time), brought to the model size by the camera path and cut along the
    detector's box on each picture, as camera_quality_pair does."""
    import band

    def scene(rng, blur, shape, area):
        return band.band_scene(rng, band.in_viewfinder(area), blur=blur, pastel_share=pastel_share, shape=shape)

    def draw(pick):
        shape = band.band_shape(pick)
        area = (0.17, 0.4) if pick.random() < far_share else (0.3, 0.95)
        return lambda rng, blur: scene(rng, blur, shape, area)

    return _pair_through_detector(seed, detector, blur_range, draw)


_detectors = {}


def engine_detector(path):
    if path not in _detectors:
        import torch

        import camera_path

        torch.set_num_threads(1)
        _detectors[path] = camera_path.EngineDetector(path)
    return _detectors[path]


def camera_quality_pair(seed, detector, blur_range=BLUR_RANGE, flat_share=0.3):
    """The same scene sharp and blurred (a desk scene half of the time, otherwise the usual kind,
    a share of them plain cards), brought to the model size as the camera path does and cut along
    the detector's box on each picture (the sharp one's when the blurred one has none). Scenes
    whose sharp picture the detector misses, or boxes wrongly (IoU under 0.3), are drawn again."""
    def draw(pick):
        aspect = VIEWFINDER_ASPECTS[int(pick.integers(len(VIEWFINDER_ASPECTS)))]
        long_side = int(round(CAMERA_FRAME_SIDE * aspect))
        shape = (CAMERA_FRAME_SIDE, long_side) if pick.random() < 0.8 else (long_side, CAMERA_FRAME_SIDE)
        desk = pick.random() < 0.5
        flat = not desk and pick.random() < flat_share
        return lambda rng, blur: synth.scene(rng, card_p=1.0, shape=shape, blur=blur, scale_range=(0.3, 1.0),
                                             flat=flat, on_desk=desk)

    return _pair_through_detector(seed, detector, blur_range, draw)


def _pair_through_detector(seed, detector, blur_range, draw):
    """A sharp and a blurred view of one scene (draw(pick) gives the scene maker for an attempt,
    scene(rng, blur) -> (picture, quad, height)), brought to a model size by the camera path, each
    with the detector's box on it: ((sharp picture, box), (blurred picture, box)), to be cut as
    the engine cuts (pairs.py); scenes the detector misses or boxes wrongly are drawn again."""
    import camera_path
    from train_detector import iou
    import torch

    det = engine_detector(detector)
    for attempt in range(10):
        s = seed * 16 + attempt
        pick = np.random.default_rng([s, 3])
        side = MODEL_SIDES[int(pick.integers(len(MODEL_SIDES)))]
        scene = draw(pick)
        views = []
        for strength in (None, blur_range):
            rng = np.random.default_rng(s)
            blur = rng.uniform(0, SHARP_MAX) if strength is None else rng.uniform(*strength)
            img, quad, _ = scene(rng, blur)
            shape = img.shape[:2]
            views.append((camera_path.viewfinder_picture(img, side), quad))
        (sharp, quad), (blurred, _) = views
        h, w = sharp.shape[:2]
        truth = synth.truth_box(quad * (w / shape[1]), w, h)
        box = det.box(sharp)
        if truth is None or box is None or box[2] - box[0] < 12 or box[3] - box[1] < 8:
            continue
        if float(iou(torch.tensor([box]), torch.tensor([truth]))[0]) < 0.3:
            continue
        blurred_box = det.box(blurred) or box
        if blurred_box[2] - blurred_box[0] < 4 or blurred_box[3] - blurred_box[1] < 4:
            blurred_box = box
        return (sharp, box), (blurred, blurred_box)
    raise RuntimeError("no usable scene for seed %d" % seed)


def picture(args):
    seed, out_dir, desk_share = args
    rng = np.random.default_rng(seed)
    desk = on_desk(seed, desk_share)
    img, quad, _ = synth.scene(rng, card_p=0.85 if desk else 0.8, on_desk=desk)
    name = os.path.join(out_dir, "%06d" % seed)
    cv2.imwrite(name + ".png", img)
    if quad is not None and synth.truth_box(quad, img.shape[1], img.shape[0]) is not None:
        with open(name + ".json", "w") as f:
            json.dump({"quad": [[round(float(x), 2), round(float(y), 2)] for x, y in quad]}, f)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["detector", "quality", "camera-quality", "band-quality", "pictures"])
    parser.add_argument("out")
    parser.add_argument("--count", type=int, required=True)
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--workers", type=int, default=3)
    parser.add_argument("--scale", type=float, nargs=2, default=synth.SCALE_RANGE,
                        help="detector: the document's size range, in fractions of the frame")
    parser.add_argument("--blur", type=float, nargs=2, default=BLUR_RANGE,
                        help="quality: the blurred half's strength range, in fractions of the document")
    parser.add_argument("--flat", type=float, default=0.0,
                        help="quality: the share of pairs showing a plain, low-texture card")
    parser.add_argument("--detector", help="camera-quality: the detector's weights (from_container.py or training)")
    parser.add_argument("--desk", type=float, default=0.0,
                        help="detector, pictures: the share of desk scenes (clutter, printed paper, hands)")
    parser.add_argument("--viewfinder", type=float, default=0.0,
                        help="detector: the share of desk scenes as the capture screen's viewfinder shows them")
    parser.add_argument("--band", type=float, default=0.0,
                        help="detector: the share of the analysed band as a phone films it (band.py), half of "
                             "them with the card cut by the band's edge")
    parser.add_argument("--far", type=float, default=0.5,
                        help="band-quality: the share of cards held a little far (0.17 to 0.4 of the viewfinder)")
    parser.add_argument("--pastel", type=float, default=0.5,
                        help="band-quality: the share of pale security-printed cards (pastel.py)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    seeds = range(args.seed, args.seed + args.count)
    with Pool(args.workers) as pool:
        if args.kind == "detector":
            images = np.lib.format.open_memmap(os.path.join(args.out, "images.npy"), "w+", np.uint8,
                                               (args.count, 128, 128, 3))
            boxes = np.zeros((args.count, 4), np.float32)
            sample = partial(detector_sample, scale_range=tuple(args.scale), desk_share=args.desk,
                             viewfinder_share=args.viewfinder, band_share=args.band)
            for i, (img, box) in enumerate(pool.imap(sample, seeds, chunksize=16)):
                images[i], boxes[i] = img, box
            images.flush()
            np.save(os.path.join(args.out, "boxes.npy"), boxes)
        elif args.kind == "quality":
            crops = np.lib.format.open_memmap(os.path.join(args.out, "crops.npy"), "w+", np.uint8,
                                              (args.count, 2, 256, 384, 3))
            pair_of = partial(quality_pair, blur_range=tuple(args.blur), flat_share=args.flat)
            for i, pair in enumerate(pool.imap(pair_of, seeds, chunksize=8)):
                crops[i, 0], crops[i, 1] = pair
            crops.flush()
        elif args.kind in ("camera-quality", "band-quality"):
            if args.kind == "camera-quality":
                pair_of = partial(camera_quality_pair, detector=args.detector, blur_range=tuple(args.blur),
                                  flat_share=args.flat or 0.3)
            else:
                pair_of = partial(band_quality_pair, detector=args.detector, blur_range=tuple(args.blur),
                                  far_share=args.far, pastel_share=args.pastel)
            writer = pairs.PairWriter(args.out, args.count)
            for i, views in enumerate(pool.imap(pair_of, seeds, chunksize=8)):
                writer.put(i, views)
            writer.close()
        else:
            list(pool.imap(picture, [(s, args.out, args.desk) for s in seeds], chunksize=16))


if __name__ == "__main__":
    main()
