#!/usr/bin/env python3
"""Exports the trained networks to ncnn with pnnx and packs each into a plain model container.

  export.py WORK_DIR OUT_DIR

reads WORK_DIR/detector.pt and WORK_DIR/quality.pt (state dicts written by the training scripts),
adds WORK_DIR/objectness_shift.txt (written by calibrate.py, if there) to the detector's objectness
biases,
and writes OUT_DIR/card_detection.model and OUT_DIR/quality.model:
[int32 param_len][ncnn param text][int32 bin_len][ncnn weights], little-endian. The detector's
blobs are renamed to what the engine asks for ("images", "output_8", "output_16", "output_32");
the regressor is addressed by index, so its names stay. Weights stay float32 (fp16 off): the engine
loads with ncnn's default options and the networks are small.
"""
import os
import struct
import sys

import pnnx
import torch

from models import CardDetector, QualityRegressor

DETECTOR_BLOBS = {"in0": "images", "out0": "output_8", "out1": "output_16", "out2": "output_32"}


def rename_blobs(param_text, names):
    lines = param_text.splitlines()
    out = lines[:2]
    for line in lines[2:]:
        fields = line.split()
        if not fields:
            continue
        bottoms, tops = int(fields[2]), int(fields[3])
        for k in range(4, 4 + bottoms + tops):
            fields[k] = names.get(fields[k], fields[k])
        if fields[0] == "Input":
            fields[1] = names.get(fields[1], fields[1])
        out.append(" ".join(fields))
    return "\n".join(out) + "\n"


def container(param_text, weights):
    param = param_text.encode("ascii")
    return struct.pack("<i", len(param)) + param + struct.pack("<i", len(weights)) + weights


def export(model, shape, work, stem, names):
    model.eval()
    base = os.path.join(work, stem)
    x = torch.rand(1, *shape)
    pnnx.export(model, base + ".pt", (x,), ncnnparam=base + ".ncnn.param", ncnnbin=base + ".ncnn.bin",
                fp16=False)
    with open(base + ".ncnn.param") as f:
        param = rename_blobs(f.read(), names)
    with open(base + ".ncnn.bin", "rb") as f:
        weights = f.read()
    return container(param, weights)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    work, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    state = torch.load(os.path.join(work, "detector.pt"), map_location="cpu")
    shift_file = os.path.join(work, "objectness_shift.txt")
    if os.path.exists(shift_file):
        with open(shift_file) as f:
            shift = float(f.read())
        for head in ("head8", "head16", "head32"):
            state[head + ".bias"][4::6] += shift  # rows tx ty tw th obj cls, per anchor
    detector = CardDetector.from_weights(state)
    quality = QualityRegressor.from_weights(torch.load(os.path.join(work, "quality.pt"), map_location="cpu"))
    export_dir = os.path.join(work, "export")
    os.makedirs(export_dir, exist_ok=True)
    with open(os.path.join(out, "card_detection.model"), "wb") as f:
        f.write(export(detector, (3, 128, 128), export_dir, "detector", DETECTOR_BLOBS))
    with open(os.path.join(out, "quality.model"), "wb") as f:
        f.write(export(quality, (3, 256, 384), export_dir, "quality", {}))


if __name__ == "__main__":
    main()
