#!/usr/bin/env python3
"""The networks judged through the whole flow: generated phone photographs of a document lying
sharp and wholly inside the viewfinder, each filmed alone by the main job (`--pictures`), which
must capture it by itself.

  flow_check.py make OUT_DIR --count N --seed S     the photographs: 1080 x 1920, upright, desk
                                                    scenes (synth.desk_scene), evenly lit, sharp,
                                                    the document inside the viewfinder and large
                                                    enough to be judged; labels as X.json
  flow_check.py run HOST PICTURES_DIR [--jobs J] [--seconds T] [--json FILE]
                                                    films each photograph for T seconds (scan mode,
                                                    default 10) with HOST (build/apps/trelis_host)
                                                    and reports the share captured automatically
                                                    and the share of analysed frames told "isn't
                                                    clear" (warn code 3), from each run's event log

Upright, the capture screen's viewfinder is a card-shaped view (1.6 : 1) across the screen: the
main job crops the frame to the view's aspect and shows the middle of that (the margins of its
built-in tuning, 10 % on each side, lie outside the view); a card is "inside the viewfinder" when
its four corners lie in that middle. It measures the card's area inside the margins against its
smallest-card threshold (0.2), so the document is drawn large: 80 to 97 % of the viewfinder's
width before any turn. Pictures are made with seeds of their own (9,700,000 on), never trained on.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from multiprocessing import Pool

import cv2
import numpy as np

import band as band_module
import synth

PHOTO_SHAPE = (1920, 1080)  # (height, width): an upright phone photograph
VIEW_ASPECT = 1.6  # the upright capture screen's camera view, width over height
EDGE_GAP = 0.05  # the built-in tuning's edgeMinGapRatioThresholdV3: a box nearer an edge crosses it


def viewfinder(w, h):
    """The part of an upright w x h photograph that the capture screen's viewfinder shows: the
    photograph fills the view's width, the view shows a band of its height, and the margins of
    that band lie outside the view. (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = band(w, h)
    left, top, right, bottom = band_module.inner_rect(x1 - x0, y1 - y0)
    return x0 + left, y0 + top, x0 + right, y0 + bottom


def band(w, h):
    """The analysed band of an upright w x h photograph: the view's whole band, margins included."""
    b = w / VIEW_ASPECT
    return 0.0, (h - b) / 2, float(w), (h + b) / 2


FAR_AREA = (0.2, 0.35)  # of the viewfinder: a card held a little far, down to the too-small rule's 0.2
CUT_OUTSIDE = (0.05, 0.6)  # of the card, outside the analysed band: a card held close or off centre


def far_photo(rng):
    """A card held a little far: 0.2 to 0.35 of the viewfinder, pale security-printed cards half of
    the time, turned up to 20 degrees a third of the time, a glare patch on some, the phone's look."""
    img, quad, _ = band_module.band_scene(rng, band_module.in_viewfinder(FAR_AREA, viewfinder), blur=0,
                                          pastel_share=0.5, shape=PHOTO_SHAPE, tidy=True)
    return img, quad, {}


def cut_photo(rng):
    """A card the analysed band cuts: 5 to 60 % of it outside the band, the rest of the photograph
    as the desk goes on."""
    img, quad, _ = band_module.band_scene(rng, band_module.cut_by_edge(CUT_OUTSIDE, band), blur=0, pastel_share=0.5,
                                          shape=PHOTO_SHAPE, tidy=True)
    x0, y0, x1, y1 = band(PHOTO_SHAPE[1], PHOTO_SHAPE[0])
    return img, quad, {"outside": round(1 - band_module.inside_share(quad, x1 - x0, y1 - y0, x0, y0), 4)}


def photo(args):
    seed, out_dir, kind = args
    rng = np.random.default_rng(seed)
    h, w = PHOTO_SHAPE
    if kind != "usual":
        img, quad, extra = (far_photo if kind == "far" else cut_photo)(rng)
        name = os.path.join(out_dir, "%07d" % seed)
        cv2.imwrite(name + ".jpg", img, [cv2.IMWRITE_JPEG_QUALITY, 92])
        with open(name + ".json", "w") as f:
            json.dump(dict({"quad": [[round(float(x), 2), round(float(y), 2)] for x, y in quad]}, **extra), f)
        return
    inside = viewfinder(w, h)
    inner = (inside[2] - inside[0]) * (inside[3] - inside[1])
    for _ in range(20):  # until the card is large enough for the smallest-card threshold (0.2)
        img, quad, _ = synth.desk_scene(rng, card_p=1.0, shape=PHOTO_SHAPE, blur=0, inside=inside, even=True)
        box = synth.truth_box(quad, w, h)
        if box and (box[2] - box[0]) * (box[3] - box[1]) / inner > 0.25:
            break
    name = os.path.join(out_dir, "%07d" % seed)
    cv2.imwrite(name + ".jpg", img, [cv2.IMWRITE_JPEG_QUALITY, 92])
    with open(name + ".json", "w") as f:
        json.dump({"quad": [[round(float(x), 2), round(float(y), 2)] for x, y in quad]}, f)


def film(host, picture, seconds):
    """One run of the main job on one photograph: (captured automatically, warn counts)."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "pictures")
        os.makedirs(folder)
        os.symlink(os.path.abspath(picture), os.path.join(folder, os.path.basename(picture)))
        run = subprocess.run([host, "--pictures", folder, "--mode", "scan", "--scan-seconds", str(seconds),
                              "--show-log", "--out", os.path.join(work, "out")],
                             capture_output=True, text=True)
    captured = "a good card was held still" in run.stdout
    match = re.search(r"^Event log, deciphered[^\n]*\n(\{.*\})$", run.stdout, re.M)
    log = json.loads(match.group(1)).get("detail", {}) if match else {}
    counts = {k: int(log.get(k, 0)) for k in ("detection_frame_count", "no_card_count", "too_small_card_count",
                                               "edge_cross_count", "card_poor_quality_count", "good_count")}
    # The best frames' own measures: where the box came from the picture's edges, even on frames
    # whose verdict another rule decided first (a cut card's visible part too small, say).
    gaps = [m["modelInfo"]["model_values"]["min_gap_ratio"] for m in log.get("modelLogs", [])
            if "model_values" in m.get("modelInfo", {})]
    warns = re.findall(r"warn: (\d)", run.stdout)
    label = os.path.splitext(picture)[0] + ".json"
    outside = None
    if os.path.exists(label):
        with open(label) as f:
            outside = json.load(f).get("outside")
    return {"picture": os.path.basename(picture), "captured": captured, "exit": run.returncode, "counts": counts,
            "warns": [int(w) for w in warns], "outside": outside, "gaps": gaps}


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    make = sub.add_parser("make")
    make.add_argument("out")
    make.add_argument("--count", type=int, required=True)
    make.add_argument("--seed", type=int, required=True)
    make.add_argument("--workers", type=int, default=3)
    make.add_argument("--kind", choices=["usual", "far", "cut"], default="usual",
                      help="far: cards 0.2 to 0.35 of the viewfinder, pale cards among them; cut: cards 5 to 60 %% "
                           "outside the analysed band")
    run = sub.add_parser("run")
    run.add_argument("host")
    run.add_argument("pictures")
    run.add_argument("--jobs", type=int, default=3)
    run.add_argument("--seconds", type=int, default=10)
    run.add_argument("--json")
    args = parser.parse_args()
    if args.command == "make":
        os.makedirs(args.out, exist_ok=True)
        with Pool(args.workers) as pool:
            list(pool.imap(photo, [(s, args.out, args.kind) for s in range(args.seed, args.seed + args.count)]))
        return
    pictures = sorted(os.path.join(args.pictures, n) for n in os.listdir(args.pictures)
                      if n.lower().endswith((".png", ".jpg", ".jpeg")))
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda p: film(args.host, p, args.seconds), pictures))
    frames = sum(r["counts"]["detection_frame_count"] for r in results)
    poor = sum(r["counts"]["card_poor_quality_count"] for r in results)
    captured = sum(r["captured"] for r in results)
    for r in results:
        c = r["counts"]
        print("%s %s frames %4d  no card %4d  small %4d  edge %4d  poor %4d  good %4d  warns %s" % (
            r["picture"], "captured" if r["captured"] else "MISSED  ", c["detection_frame_count"], c["no_card_count"],
            c["too_small_card_count"], c["edge_cross_count"], c["card_poor_quality_count"], c["good_count"],
            ",".join(map(str, r["warns"]))))
    summary = {"pictures": len(results), "captured": captured, "captured_share": captured / max(1, len(results)),
               "frames": frames, "poor_quality_frames": poor, "poor_quality_share": poor / max(1, frames)}
    print("captured automatically %d of %d (%.3f); frames told \"isn't clear\" %d of %d (%.3f)" % (
        captured, len(results), summary["captured_share"], poor, frames, summary["poor_quality_share"]))
    cut = [r for r in results if r["outside"] is not None]
    if cut:  # cards the analysed band cuts: the box must reach the edge, and none lacking 10 % be captured
        edge = sum(2 in r["warns"] and 4 not in r["warns"] for r in cut)
        reach = sum(bool(r["gaps"]) and max(r["gaps"]) < EDGE_GAP and 4 not in r["warns"] for r in cut)
        lacking = [r for r in cut if r["outside"] >= 0.1]
        wrong = [r for r in lacking if r["captured"]]
        summary.update(cut=len(cut), edge_warned=edge, box_reached_edge=reach, lacking_10=len(lacking),
                       lacking_10_captured=len(wrong))
        print("cut cards: the box reached the edge on %d of %d (%.3f), the edge warn fired on %d (%.3f; too small "
              "comes first when little is left); of the %d lacking 10 %% or more, %d captured %s" % (
                  reach, len(cut), reach / len(cut), edge, edge / len(cut), len(lacking), len(wrong),
                  " ".join("%s (%.2f)" % (r["picture"], r["outside"]) for r in wrong)))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"summary": summary, "runs": results}, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
