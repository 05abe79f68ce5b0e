#!/usr/bin/env python3
"""Writes a training or held-out set from the synthetic generator (fixed seeds).

  make_data.py detector OUT_DIR --count N --seed S [--scale LO HI] [--desk P]
                                                     letterboxed 128 x 128 inputs + boxes (.npy); a
                                                     share P of them desk scenes (synth.desk_scene)
  make_data.py quality OUT_DIR --count N --seed S [--blur LO HI] [--flat P]
                                                     384 x 256 crops, sharp and blurred halves; a
                                                     share P of them plain, low-texture cards
  make_data.py camera-quality OUT_DIR --count N --seed S --detector DETECTOR_PT [--blur LO HI]
                                                     384 x 256 crops, sharp and blurred halves, as the
                                                     camera path and the engine cut them: the
                                                     viewfinder picture at the model size, cut along
                                                     that detector's own box (camera_path.py)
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

import synth


def on_desk(seed, desk_share):
    """Whether picture `seed` is a desk scene: drawn from a stream of its own, so that without desk
    scenes every seed gives what it always did."""
    return desk_share > 0 and np.random.default_rng([seed, 2]).random() < desk_share


def detector_sample(seed, scale_range=synth.SCALE_RANGE, desk_share=0.0):
    rng = np.random.default_rng(seed)
    strong_blur = rng.random() < 0.1
    desk = on_desk(seed, desk_share)
    img, quad, _ = synth.scene(rng, card_p=0.85 if desk else 0.8,
                               blur=rng.uniform(0.04, 0.15) if strong_blur else None, scale_range=scale_range,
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


# The model sizes the camera path scales to (the service's "compressSize"; the host's built-in
# tuning has 128) and the viewfinder picture's aspect, longer over shorter side: the capture
# screen's viewfinder is a card-shaped 1.6 : 1 upright (1.55 : 1 on its side); a host's own view
# may be a full screen (16 : 9) or anything between.
MODEL_SIDES = (128, 128, 128, 160, 192, 256)
VIEWFINDER_ASPECTS = (1.6, 1.6, 1.6, 1.55, 16 / 9, 4 / 3)
CAMERA_FRAME_SIDE = 512  # the shorter side the scene is drawn at before the camera path brings it down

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
    import camera_path
    from train_detector import iou
    import torch

    det = engine_detector(detector)
    for attempt in range(10):
        s = seed * 16 + attempt
        pick = np.random.default_rng([s, 3])
        side = MODEL_SIDES[int(pick.integers(len(MODEL_SIDES)))]
        aspect = VIEWFINDER_ASPECTS[int(pick.integers(len(VIEWFINDER_ASPECTS)))]
        long_side = int(round(CAMERA_FRAME_SIDE * aspect))
        shape = (CAMERA_FRAME_SIDE, long_side) if pick.random() < 0.8 else (long_side, CAMERA_FRAME_SIDE)
        desk = pick.random() < 0.5
        flat = not desk and pick.random() < flat_share
        views = []
        for strength in (None, blur_range):
            rng = np.random.default_rng(s)
            blur = rng.uniform(0, SHARP_MAX) if strength is None else rng.uniform(*strength)
            img, quad, _ = synth.scene(rng, card_p=1.0, shape=shape, blur=blur, scale_range=(0.3, 1.0), flat=flat,
                                       on_desk=desk)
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
        return synth.quality_input(sharp, box), synth.quality_input(blurred, blurred_box)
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
    parser.add_argument("kind", choices=["detector", "quality", "camera-quality", "pictures"])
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
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    seeds = range(args.seed, args.seed + args.count)
    with Pool(args.workers) as pool:
        if args.kind == "detector":
            images = np.lib.format.open_memmap(os.path.join(args.out, "images.npy"), "w+", np.uint8,
                                               (args.count, 128, 128, 3))
            boxes = np.zeros((args.count, 4), np.float32)
            sample = partial(detector_sample, scale_range=tuple(args.scale), desk_share=args.desk)
            for i, (img, box) in enumerate(pool.imap(sample, seeds, chunksize=16)):
                images[i], boxes[i] = img, box
            images.flush()
            np.save(os.path.join(args.out, "boxes.npy"), boxes)
        elif args.kind in ("quality", "camera-quality"):
            crops = np.lib.format.open_memmap(os.path.join(args.out, "crops.npy"), "w+", np.uint8,
                                              (args.count, 2, 256, 384, 3))
            if args.kind == "quality":
                pair_of = partial(quality_pair, blur_range=tuple(args.blur), flat_share=args.flat)
            else:
                pair_of = partial(camera_quality_pair, detector=args.detector, blur_range=tuple(args.blur),
                                  flat_share=args.flat or 0.3)
            for i, pair in enumerate(pool.imap(pair_of, seeds, chunksize=8)):
                crops[i, 0], crops[i, 1] = pair
            crops.flush()
        else:
            list(pool.imap(picture, [(s, args.out, args.desk) for s in seeds], chunksize=16))


if __name__ == "__main__":
    main()
