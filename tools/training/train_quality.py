#!/usr/bin/env python3
"""Trains the quality regressor on the shards written by `make_data.py quality`.

  train_quality.py DATA_DIR WORK_DIR [--epochs N] [--threads T] [--lr R] [--resume] [--max-pool]
                   [--photometric P] [--luma] [--mild W] [--shift W [--balance]] [--jitter PX]
                   [--floor PX] [--stem 4|6|2] [--grow-stem PT]

Each shard holds pairs (the same scene sharp and blurred, cropped as the engine crops). The raw
output is trained towards 1 for the sharp crop and 0 for the blurred one (squared error), plus a
margin term that keeps every pair ordered. With --photometric P, a share P of the pairs get one
random exposure, contrast and colour-balance change for both halves (a camera's exposure does not
make a picture sharp or blurred), and half of those are turned upside down. With --luma the
stem sees luma only (models.tie_stem_to_luma), so that the score rests on detail and not on how
the colour was sampled. With --mild W, a ranking term of weight W asks every sharp crop to score
above the same crop a little blurred (mildly_blurred), which the pairs' strong blur never asks.
With --shift W, a term of weight W asks the sharp crop moved by a pixel or three to score as it
does (and to score 1); --balance moves the blurred crop too and asks it to score 0, so that the
sharp crops' extra pull does not tilt every score towards sharp. --jitter and --floor say how the
pairs are cut when read (pairs.py); --stem picks the first layers (models.py).
Writes WORK_DIR/quality.pt after every epoch (the weight average, see trainer.py).
"""
import os

import cv2
import numpy as np
import torch
import torch.nn.functional as F

import trainer
from models import QualityRegressor, tie_stem_to_luma
from pairs import load_shards

MEAN = torch.tensor([123.675, 116.28, 103.53]).view(1, 3, 1, 1)
STD = (58.395, 57.12, 57.375)
NORM = torch.tensor([1 / v for v in STD]).view(1, 3, 1, 1)


def normalise(batch_uint8_nhwc):
    """The engine's normalisation: (value - ImageNet mean) / ImageNet deviation, per channel."""
    x = torch.from_numpy(batch_uint8_nhwc).permute(0, 3, 1, 2).float()
    return (x - MEAN) * NORM


def photometric(pairs, rng, share):
    """A random gain, offset and colour balance per pair, the same on both halves, as one lookup
    table per pair and channel. Zero maps to zero: the engine pads the crop with zeros, and the
    border must stay what it will be at run time."""
    out = np.array(pairs)
    values = np.arange(256, dtype=np.float32)
    for i in np.flatnonzero(rng.random(len(out)) < share):
        gain, offset = rng.uniform(0.55, 1.25), rng.uniform(-30, 30)
        for c, balance in enumerate(rng.uniform(0.9, 1.1, 3)):
            table = np.clip(((values - 128) * gain + 128 + offset) * balance, 0, 255).astype(np.uint8)
            table[0] = 0
            out[i, ..., c] = table[out[i, ..., c]]
        if rng.random() < 0.5:
            out[i] = out[i, :, ::-1, ::-1]
    return out


def picture_region(crop):
    """(top, bottom, left, right) of the picture inside a 384 x 256 input (the engine fits the cut
    into it with a zero border)."""
    rows = np.flatnonzero(crop.max(axis=(1, 2)) > 0)
    cols = np.flatnonzero(crop.max(axis=(0, 2)) > 0)
    if len(rows) == 0 or len(cols) == 0:
        return 0, crop.shape[0], 0, crop.shape[1]
    return rows[0], rows[-1] + 1, cols[0], cols[-1] + 1


def gaussian(picture, sigma):
    return cv2.GaussianBlur(picture, (0, 0), sigma, borderType=cv2.BORDER_REFLECT)


def motion_line(picture, length, angle_deg):
    """Motion blur along a line `length` pixels long (synth.motion, on uint8)."""
    import synth

    return np.clip(np.round(synth.motion(picture.astype(np.float32), length, angle_deg)), 0, 255).astype(np.uint8)


def blur_inside(crop, blur):
    """`blur` applied to the picture inside the crop, the zero border kept zero."""
    t, b, l, r = picture_region(crop)
    out = crop.copy()
    out[t:b, l:r] = blur(np.ascontiguousarray(crop[t:b, l:r]))
    return out


def shifted(crops, rng):
    """The crops moved by 0 to 3 pixels down and right (not both 0), the gap filled with zero:
    the same picture landing otherwise on the stem's grid."""
    out = np.zeros_like(crops)
    for i, crop in enumerate(crops):
        dy, dx = 0, 0
        while dy == 0 and dx == 0:
            dy, dx = (int(v) for v in rng.integers(0, 4, 2))
        out[i, dy:, dx:] = crop[:crop.shape[0] - dy, :crop.shape[1] - dx]
    return out


def mildly_blurred(crops, rng):
    """The crops a little softer, as a slightly shaken or misfocused camera leaves them: Gaussian
    of sigma 1 to 2.5 pixels or motion of 4 to 9, in the 384 x 256 input's own pixels."""
    out = np.empty_like(crops)
    for i, crop in enumerate(crops):
        if rng.random() < 0.5:
            sigma = rng.uniform(1.0, 2.5)
            out[i] = blur_inside(crop, lambda p: gaussian(p, sigma))
        else:
            length, angle = rng.uniform(4, 9), rng.uniform(0, 180)
            out[i] = blur_inside(crop, lambda p: motion_line(p, length, angle))
    return out


def luma_constraint(model, first):
    """Keeps the stem seeing luma only (models.tie_stem_to_luma)."""
    stem = model.stem_conv().weight
    with torch.no_grad():
        stem.copy_(tie_stem_to_luma(stem, STD, keep_grey=first))


def main():
    parser = trainer.arguments(epochs=12, batch=16)
    parser.add_argument("--max-pool", action="store_true", help="a global maximum beside the average")
    parser.add_argument("--photometric", type=float, default=0.0, help="share of pairs with exposure changes")
    parser.add_argument("--luma", action="store_true",
                        help="the stem sees luma only (tied from the starting weights, kept tied at every step)")
    parser.add_argument("--mild", type=float, default=0.0,
                        help="weight of a ranking term: each sharp crop scores above itself mildly blurred")
    parser.add_argument("--stem", type=int, default=4,
                        help="the stem: 4 (4 x 4 patches), 6 (overlapping patches) or 2 (models.BlurStem)")
    parser.add_argument("--shift", type=float, default=0.0,
                        help="weight of a term asking a sharp crop moved by a pixel or three to score as it does")
    parser.add_argument("--balance", action="store_true",
                        help="with --shift, the blurred crop moved too and pulled towards 0, so that the moved "
                             "sharp crop's pull towards 1 does not tilt the scores towards sharp")
    parser.add_argument("--grow-stem", help="start from these weights of a regressor with a smaller stem")
    parser.add_argument("--jitter", type=float, default=0.0,
                        help="pixels by which each box edge moves at random whenever a pair is cut (pairs.py)")
    parser.add_argument("--floor", type=float, default=0.0,
                        help="pixels of the analysed picture that a blurred half's blur spans at least (pairs.py)")
    args = parser.parse_args()
    rng = trainer.setup(args)
    shards = load_shards(args.data)
    index = [(s, i) for s, shard in enumerate(shards) for i in range(len(shard))]
    print("%d pairs" % len(index), flush=True)

    def pairs_of(indices):
        return np.stack([shards[s].pair(i, rng, args.jitter, args.floor) for s, i in (index[j] for j in indices)])

    def batch_loss(model, indices):
        pairs = pairs_of(indices)
        if rng.random() < 0.5:
            pairs = pairs[:, :, :, ::-1]
        if args.photometric > 0:
            pairs = photometric(pairs, rng, args.photometric)
        sharp, blurred = normalise(np.ascontiguousarray(pairs[:, 0])), normalise(np.ascontiguousarray(pairs[:, 1]))
        batch = [sharp, blurred]
        if args.mild > 0:
            batch.append(normalise(mildly_blurred(np.ascontiguousarray(pairs[:, 0]), rng)))
        if args.shift > 0:
            batch.append(normalise(shifted(np.ascontiguousarray(pairs[:, 0]), rng)))
            if args.balance:
                batch.append(normalise(shifted(np.ascontiguousarray(pairs[:, 1]), rng)))
        out = model(torch.cat(batch)).flatten()
        n = sharp.shape[0]
        target = torch.cat([torch.ones(n), torch.zeros(n)])
        loss = F.mse_loss(out[:2 * n], target) + 0.5 * F.relu(0.6 - (out[:n] - out[n:2 * n])).mean()
        k = 2
        if args.mild > 0:
            loss = loss + args.mild * F.relu(0.15 - (out[:n] - out[k * n:(k + 1) * n])).mean()
            k += 1
        if args.shift > 0:  # the same sharp picture moved a pixel or three scores the same
            moved = out[k * n:(k + 1) * n]
            loss = loss + F.mse_loss(moved, torch.ones(n)) + args.shift * (moved - out[:n]).abs().mean()
            if args.balance:
                moved = out[(k + 1) * n:(k + 2) * n]
                loss = loss + F.mse_loss(moved, torch.zeros(n)) + args.shift * (moved - out[n:2 * n]).abs().mean()
        return loss

    def batch_inputs(indices):
        pairs = np.stack([shards[s][i] for s, i in (index[j] for j in indices)])
        return torch.cat([normalise(np.ascontiguousarray(pairs[:, 0])), normalise(np.ascontiguousarray(pairs[:, 1]))])

    model = QualityRegressor(max_pool=args.max_pool, stem=args.stem)
    if args.grow_stem:
        model.grow_stem(torch.load(args.grow_stem))
    trainer.train(model, os.path.join(args.work, "quality.pt"), len(index), batch_loss, batch_inputs, args, rng,
                  constrain=luma_constraint if args.luma else None)


if __name__ == "__main__":
    main()
