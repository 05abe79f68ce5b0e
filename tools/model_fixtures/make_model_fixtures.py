#!/usr/bin/env python3
"""Writes the engine's model fixtures as plain model containers.

A model container is [int32 param_len][ncnn param text][int32 bin_len][ncnn weights], all
little-endian. The fixtures:

  constant_detector.model  heads are constant blobs (MemoryData) holding chosen rows, so the
                           detector's decode, ordering and mapping give known numbers
  border_detector.model    one strong proposal that lies wholly in the letterbox's top border
  tiny_detector.model      a small convolutional detector: input "images", heads "output_8",
                           "output_16", "output_32" (3 anchors x cells x 6 columns)
  tiny_quality.model       a small convolutional regressor with one input and one output

Usage: make_model_fixtures.py OUTPUT_DIR
"""
import math
import random
import struct
import sys
from pathlib import Path

# Rows of the constant heads that are not chosen: a faint proposal at every cell.
FAINT_OBJECTNESS = -8.0

# (stride, anchor, row i, column j) -> (tx, ty, tw, th, objectness, class logit).
# With tx = ty = tw = th = 0 a proposal sits at the cell centre with the anchor's own size.
CONSTANT_DETECTOR_ROWS = {
    (8, 1, 5, 7): (0.0, 0.0, 0.0, 0.0, 20.0, 2.0),    # x 52, y 29, 16 x 30, score sigmoid(2)
    (16, 0, 2, 3): (0.0, 0.0, 0.0, 0.0, 20.0, 1.0),   # x 41, y 9.5, 30 x 61, score sigmoid(1)
}
BORDER_DETECTOR_ROWS = {
    (8, 0, 0, 5): (0.0, 0.0, 0.0, 0.0, 20.0, 2.0),    # y -2.5 to 10.5: inside a 28-row border
}
GRID_CELLS = {8: 256, 16: 64, 32: 16}


def floats(values):
    return struct.pack("<%df" % len(values), *values)


def tagged(values):
    """Weights that ncnn reads with a type tag: tag 0 means raw float32."""
    return struct.pack("<I", 0) + floats(values)


def container(param_text, weights):
    param = param_text.encode("ascii")
    return struct.pack("<i", len(param)) + param + struct.pack("<i", len(weights)) + weights


def param_text(layers):
    blobs = set()
    for layer in layers:
        blobs.update(layer[2])
        blobs.update(layer[3])
    lines = ["7767517", "%d %d" % (len(layers), len(blobs))]
    for kind, name, bottoms, tops, params in layers:
        fields = [kind, name, str(len(bottoms)), str(len(tops))] + bottoms + tops + params
        lines.append(" ".join(fields))
    return "\n".join(lines) + "\n"


def constant_detector(chosen_rows):
    layers = [("Input", "images", [], ["images"], ["0=128", "1=128", "2=3"])]
    weights = b""
    for stride in (8, 16, 32):
        cells = GRID_CELLS[stride]
        layers.append(("MemoryData", "head_%d" % stride, [], ["output_%d" % stride],
                       ["0=6", "1=%d" % cells, "2=3"]))
        data = []
        for anchor in range(3):
            for cell in range(cells):
                grid_x = int(math.sqrt(cells))
                row = chosen_rows.get((stride, anchor, cell // grid_x, cell % grid_x))
                data.extend(row if row else (0.0, 0.0, 0.0, 0.0, FAINT_OBJECTNESS, 0.0))
        weights += floats(data)
    return container(param_text(layers), weights)


def convolution(rng, name, bottom, top, inputs, outputs, kernel, stride, bias):
    weights = [rng.uniform(-0.1, 0.1) for _ in range(inputs * outputs * kernel * kernel)]
    layer = ("Convolution", name, [bottom], [top],
             ["0=%d" % outputs, "1=%d" % kernel, "3=%d" % stride, "5=1", "6=%d" % len(weights)])
    return layer, tagged(weights) + floats(bias)


def tiny_detector(rng):
    # Every anchor's objectness and class logit lean positive, so a card is found on any frame
    # and the whole path (crop, quality pass) runs; the box follows the picture.
    head_bias = [0.0, 0.0, 0.0, 0.0, 3.0, 3.0] * 3
    layers = [("Input", "images", [], ["images"], [])]
    weights = b""
    layer, w = convolution(rng, "stem", "images", "stem", 3, 8, 8, 8, [0.0] * 8)
    layers += [layer, ("ReLU", "stem_relu", ["stem"], ["f8"], [])]
    weights += w
    source = "f8"
    for stride, cells in ((8, 256), (16, 64), (32, 16)):
        if stride != 8:
            layers.append(("Pooling", "pool_%d" % stride, [source], ["f%d" % stride],
                           ["0=0", "1=2", "2=2"]))
            source = "f%d" % stride
        head_input = source
        if stride != 32:
            layers.append(("Split", "split_%d" % stride, [source],
                           ["%s_head" % source, "%s_next" % source], []))
            head_input, source = "%s_head" % source, "%s_next" % source
        layer, w = convolution(rng, "head_%d" % stride, head_input, "h%d" % stride, 8, 18, 1, 1, head_bias)
        layers += [layer,
                   ("Reshape", "reshape_%d" % stride, ["h%d" % stride], ["r%d" % stride],
                    ["0=%d" % cells, "1=6", "2=3"]),
                   ("Permute", "permute_%d" % stride, ["r%d" % stride], ["output_%d" % stride], ["0=1"])]
        weights += w
    return container(param_text(layers), weights)


def tiny_quality(rng):
    layers = [("Input", "data", [], ["data"], [])]
    weights = b""
    layer, w = convolution(rng, "conv", "data", "conv", 3, 4, 3, 2, [0.0] * 4)
    layers += [layer,
               ("ReLU", "relu", ["conv"], ["relu"], []),
               ("Pooling", "pool", ["relu"], ["pool"], ["0=1", "4=1"])]
    weights += w
    fc = [rng.uniform(-0.5, 0.5) for _ in range(4)]
    layers.append(("InnerProduct", "fc", ["pool"], ["output"], ["0=1", "1=1", "2=4"]))
    weights += tagged(fc) + floats([0.25])
    return container(param_text(layers), weights)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    rng = random.Random(20261214)
    fixtures = {
        "constant_detector.model": constant_detector(CONSTANT_DETECTOR_ROWS),
        "border_detector.model": constant_detector(BORDER_DETECTOR_ROWS),
        "tiny_detector.model": tiny_detector(rng),
        "tiny_quality.model": tiny_quality(rng),
    }
    for name, data in fixtures.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
