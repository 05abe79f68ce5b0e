#!/usr/bin/env python3
"""The quality regressor judged on validation pairs (make_data.py *-quality shards never trained
on): how it tells sharp from blurred, how little the colour's sampling moves its score, and how it
ranks a crop above the same crop mildly blurred, beside the variance of the Laplacian.

  quality_check.py QUALITY_PT PAIRS_DIR... [--json FILE] [--threshold T]

- strong blur: ROC AUC of the sharp halves against the blurred ones, the share of sharp halves
  judged sharp (score at or above the threshold, 0.35 by default) and of blurred ones judged blurred;
- colour: for every crop, the score's change when its colour is taken at half resolution (4:2:0,
  each 2 x 2 block one chroma sample) and when it is made grey (BT.601 luma): mean and largest;
- mild blur: the sharp halves against themselves blurred by a Gaussian of sigma 2 pixels or along
  a line of 7 pixels (each crop its own direction, from a fixed seed), both in the 384 x 256 input's
  pixels and inside its picture only: the regressor's ROC AUC and that of the variance of the
  Laplacian of the luma on the same crops;
- cut otherwise (shards holding pictures and boxes): each sharp picture cut along its box with
  every edge moved by up to 1.5 pixels, six times: how far the score moves, and the share of
  sharp pictures that some such cut judges blurred.
"""
import argparse
import json
import sys

import cv2
import numpy as np
import torch

from models import QualityRegressor
from pairs import load_shards
from train_quality import blur_inside, gaussian, motion_line, normalise, picture_region

LUMA = np.array([0.299, 0.587, 0.114], np.float32)  # red, green, blue


def roc_auc(positive, negative):
    """The chance that a positive scores above a negative (ties count half)."""
    p, n = np.asarray(positive, np.float64), np.asarray(negative, np.float64)
    if len(p) == 0 or len(n) == 0:
        return float("nan")
    both = np.concatenate([p, n])
    order = both.argsort(kind="mergesort")
    ranks = np.empty(len(both))
    sorted_values = both[order]
    i = 0
    while i < len(both):  # average ranks over ties
        j = i
        while j + 1 < len(both) and sorted_values[j + 1] == sorted_values[i]:
            j += 1
        ranks[order[i:j + 1]] = (i + j) / 2 + 1
        i = j + 1
    return float((ranks[:len(p)].sum() - len(p) * (len(p) + 1) / 2) / (len(p) * len(n)))


def to_ycc(rgb):
    f = rgb.astype(np.float32)
    y = f @ LUMA
    return y, (f[..., 2] - y) * 0.564 + 128, (f[..., 0] - y) * 0.713 + 128


def from_ycc(y, cb, cr):
    cb, cr = cb - 128, cr - 128
    rgb = np.stack([y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb], -1)
    return np.clip(np.round(rgb), 0, 255).astype(np.uint8)


def chroma_at_half(picture):
    """The picture with one chroma sample per 2 x 2 block (their mean), luma untouched."""
    y, cb, cr = to_ycc(picture)
    h, w = y.shape
    def half(c):
        c = np.pad(c, ((0, h % 2), (0, w % 2)), mode="edge")
        m = (c[0::2, 0::2] + c[1::2, 0::2] + c[0::2, 1::2] + c[1::2, 1::2]) / 4
        return m.repeat(2, 0).repeat(2, 1)[:h, :w]
    return from_ycc(y, half(cb), half(cr))


def grey(picture):
    y = np.clip(np.round(picture.astype(np.float32) @ LUMA), 0, 255).astype(np.uint8)
    return np.repeat(y[..., None], 3, -1)


def laplacian_variance(crop):
    t, b, l, r = picture_region(crop)
    y = crop[t:b, l:r].astype(np.float32) @ LUMA
    return float(cv2.Laplacian(y.astype(np.float64), cv2.CV_64F).var())


class Scorer:
    def __init__(self, path):
        self.model = QualityRegressor.from_weights(torch.load(path, map_location="cpu")).eval()

    def __call__(self, crops):
        out = []
        with torch.no_grad():
            for i in range(0, len(crops), 64):
                out.append(self.model(normalise(np.ascontiguousarray(crops[i:i + 64]))).flatten().numpy())
        return np.concatenate(out) if out else np.zeros(0)


JITTER = 1.5  # pixels of the model-size picture by which each box edge moves in the cut check
CUTS = 6  # cuts per sharp picture in the cut check


def cut_check(scorer, shards, s_sharp, threshold, seed):
    """How the score of each sharp picture moves when its box is cut a pixel or so otherwise, as
    the detector's box moves from frame to frame (shards holding pictures and boxes only)."""
    rng = np.random.default_rng(seed)
    scores = []
    for shard in shards:
        if not hasattr(shard, "pictures"):
            return None
        for i in range(len(shard)):
            scores.append(scorer(np.stack([shard.pair(i, rng, JITTER)[0] for _ in range(CUTS)])))
    moved = np.stack(scores)
    change = np.abs(moved - s_sharp[:, None])
    return {"cut_change_mean": float(change.mean()), "cut_change_max": float(change.max()),
            "cut_sharp_judged_sharp": float((moved >= threshold).mean()),
            "cut_any_judged_blurred": float((moved < threshold).any(1).mean())}


def check(scorer, shards, threshold, seed=20261215):
    pairs = np.stack([shard[i] for shard in shards for i in range(len(shard))])
    sharp, blurred = np.ascontiguousarray(pairs[:, 0]), np.ascontiguousarray(pairs[:, 1])
    s_sharp, s_blurred = scorer(sharp), scorer(blurred)
    both = np.concatenate([sharp, blurred])
    s_both = np.concatenate([s_sharp, s_blurred])
    half = np.abs(scorer(np.stack([blur_inside(c, chroma_at_half) for c in both])) - s_both)
    grey_ = np.abs(scorer(np.stack([blur_inside(c, grey) for c in both])) - s_both)
    rng = np.random.default_rng(seed)
    angles = rng.uniform(0, 180, len(sharp))
    gauss = np.stack([blur_inside(c, lambda p: gaussian(p, 2.0)) for c in sharp])
    motion = np.stack([blur_inside(c, lambda p, a=a: motion_line(p, 7, a)) for c, a in zip(sharp, angles)])
    s_gauss, s_motion = scorer(gauss), scorer(motion)
    lap_sharp = [laplacian_variance(c) for c in sharp]
    lap_gauss = [laplacian_variance(c) for c in gauss]
    lap_motion = [laplacian_variance(c) for c in motion]
    cuts = cut_check(scorer, shards, s_sharp, threshold, seed) or {}
    return dict(cuts, **{
        "pairs": len(sharp),
        "auc": roc_auc(s_sharp, s_blurred),
        "sharp_judged_sharp": float((s_sharp >= threshold).mean()),
        "blurred_judged_blurred": float((s_blurred < threshold).mean()),
        "sharp_score_median": float(np.median(s_sharp)),
        "colour_half_mean": float(half.mean()), "colour_half_max": float(half.max()),
        "grey_mean": float(grey_.mean()), "grey_max": float(grey_.max()),
        "mild_gauss2_auc": roc_auc(s_sharp, s_gauss), "mild_motion7_auc": roc_auc(s_sharp, s_motion),
        "mild_auc": roc_auc(s_sharp, np.concatenate([s_gauss, s_motion])),
        "laplacian_gauss2_auc": roc_auc(lap_sharp, lap_gauss), "laplacian_motion7_auc": roc_auc(lap_sharp, lap_motion),
        "laplacian_mild_auc": roc_auc(lap_sharp, lap_gauss + lap_motion),
    })


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("quality")
    parser.add_argument("pairs", nargs="+")
    parser.add_argument("--json")
    parser.add_argument("--threshold", type=float, default=0.35)
    args = parser.parse_args()
    torch.set_num_threads(1)
    scorer = Scorer(args.quality)
    report = {}
    for folder in args.pairs:
        shards = load_shards(folder)
        if not shards:
            sys.exit("no pairs in %s" % folder)
        r = check(scorer, shards, args.threshold)
        report[folder] = r
        print("%s: %d pairs  AUC %.4f  sharp judged sharp %.3f  blurred judged blurred %.3f  (median sharp %.2f)"
              % (folder, r["pairs"], r["auc"], r["sharp_judged_sharp"], r["blurred_judged_blurred"],
                 r["sharp_score_median"]))
        print("  colour at half resolution: mean %.4f max %.4f   grey: mean %.4f max %.4f"
              % (r["colour_half_mean"], r["colour_half_max"], r["grey_mean"], r["grey_max"]))
        print("  mild blur AUC, regressor / Laplacian variance: Gaussian 2 %.4f / %.4f  motion 7 %.4f / %.4f  "
              "both %.4f / %.4f" % (r["mild_gauss2_auc"], r["laplacian_gauss2_auc"], r["mild_motion7_auc"],
                                    r["laplacian_motion7_auc"], r["mild_auc"], r["laplacian_mild_auc"]))
        if "cut_change_mean" in r:
            print("  cut otherwise (box edges moved up to %.1f px, %d cuts): change mean %.3f max %.3f, cuts judged "
                  "sharp %.3f, sharp pictures with a cut judged blurred %.3f" % (
                      JITTER, CUTS, r["cut_change_mean"], r["cut_change_max"], r["cut_sharp_judged_sharp"],
                      r["cut_any_judged_blurred"]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)


if __name__ == "__main__":
    main()
