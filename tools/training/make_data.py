#!/usr/bin/env python3
"""Writes a training or held-out set from the synthetic generator (fixed seeds).

  make_data.py detector OUT_DIR --count N --seed S [--scale LO HI]
                                                     letterboxed 128 x 128 inputs + boxes (.npy)
  make_data.py quality OUT_DIR --count N --seed S [--blur LO HI] [--flat P]
                                                     384 x 256 crops, sharp and blurred halves; a
                                                     share P of them plain, low-texture cards
  make_data.py pictures OUT_DIR --count N --seed S   whole pictures as PNG with X.json labels,
                                                     for the C++ evaluation program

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


def detector_sample(seed, scale_range=synth.SCALE_RANGE):
    rng = np.random.default_rng(seed)
    strong_blur = rng.random() < 0.1
    img, quad, _ = synth.scene(rng, card_p=0.8, blur=rng.uniform(0.04, 0.15) if strong_blur else None,
                               scale_range=scale_range)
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


def picture(args):
    seed, out_dir = args
    rng = np.random.default_rng(seed)
    img, quad, _ = synth.scene(rng, card_p=0.8)
    name = os.path.join(out_dir, "%06d" % seed)
    cv2.imwrite(name + ".png", img)
    if quad is not None and synth.truth_box(quad, img.shape[1], img.shape[0]) is not None:
        with open(name + ".json", "w") as f:
            json.dump({"quad": [[round(float(x), 2), round(float(y), 2)] for x, y in quad]}, f)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["detector", "quality", "pictures"])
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
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    seeds = range(args.seed, args.seed + args.count)
    with Pool(args.workers) as pool:
        if args.kind == "detector":
            images = np.lib.format.open_memmap(os.path.join(args.out, "images.npy"), "w+", np.uint8,
                                               (args.count, 128, 128, 3))
            boxes = np.zeros((args.count, 4), np.float32)
            sample = partial(detector_sample, scale_range=tuple(args.scale))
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
        else:
            list(pool.imap(picture, [(s, args.out) for s in seeds], chunksize=16))


if __name__ == "__main__":
    main()
