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

With --representative it writes instead two networks of about the compute of the real ones, for
the benchmarks only (made at build time, never committed):

  representative_detector.model  the tiny detector's interface on a YOLOv5-sized backbone
                                 (3x3 stride-2 stages 16 -> 256 channels, Swish), about 0.17 GFLOP
  representative_quality.model   a MobileNet-style regressor on the 384 x 256 letterbox
                                 (depthwise-separable blocks to 512 channels), about 0.5 GFLOP

Usage: make_model_fixtures.py [--representative] OUTPUT_DIR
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


class NetworkBuilder:
    """Layers and weights of one network, with a running multiply-add count for the docstring's
    compute figures (printed by main)."""

    def __init__(self, rng, input_name, width, height, channels):
        self.rng = rng
        self.layers = [("Input", input_name, [], [input_name], [])]
        self.weights = []
        self.shape = (width, height, channels)
        self.macs = 0
        self.top = input_name

    def _add(self, kind, name, params, top=None):
        top = top or name
        self.layers.append((kind, name, [self.top], [top], params))
        self.top = top
        return top

    def _weights(self, count, fan_in, scale):
        # Uniform with the variance that keeps activations at a steady size through the stack.
        bound = scale * math.sqrt(6.0 / fan_in)
        uniform = self.rng.uniform
        return [uniform(-bound, bound) for _ in range(count)]

    def convolution(self, name, outputs, kernel, stride, activation=None, scale=1.0, bias=None):
        width, height, inputs = self.shape
        pad = kernel // 2
        out_w = (width + 2 * pad - kernel) // stride + 1
        out_h = (height + 2 * pad - kernel) // stride + 1
        count = inputs * outputs * kernel * kernel
        self.weights.append(tagged(self._weights(count, inputs * kernel * kernel, scale)))
        self.weights.append(floats(bias if bias is not None else [0.0] * outputs))
        params = ["0=%d" % outputs, "1=%d" % kernel, "3=%d" % stride, "4=%d" % pad, "5=1", "6=%d" % count]
        if activation == "relu":
            params.append("9=1")
        self._add("Convolution", name, params)
        self.macs += out_w * out_h * count
        self.shape = (out_w, out_h, outputs)
        if activation == "swish":
            self._add("Swish", name + "_swish", [])

    def depthwise(self, name, stride):
        width, height, channels = self.shape
        out_w = (width + 2 - 3) // stride + 1
        out_h = (height + 2 - 3) // stride + 1
        count = channels * 9
        self.weights.append(tagged(self._weights(count, 9, 1.0)))
        self.weights.append(floats([0.0] * channels))
        self._add("ConvolutionDepthWise", name,
                  ["0=%d" % channels, "1=3", "3=%d" % stride, "4=1", "5=1", "6=%d" % count, "7=%d" % channels,
                   "9=1"])
        self.macs += out_w * out_h * count
        self.shape = (out_w, out_h, channels)

    def split(self, name):
        """Forks the current blob: returns the branch name, the main line goes on."""
        branch, main = name + "_branch", name + "_main"
        self.layers.append(("Split", name, [self.top], [branch, main], []))
        self.top = main
        return branch

    def container(self):
        return container(param_text(self.layers), b"".join(self.weights))


def representative_detector(rng):
    net = NetworkBuilder(rng, "images", 128, 128, 3)
    net.convolution("stem", 16, 3, 2, "swish")                  # 64 x 64
    stages = ((32, 2, None), (64, 2, 8), (128, 2, 16), (256, 1, 32))
    branches = {}
    for channels, repeats, stride in stages:
        net.convolution("down_%d" % channels, channels, 3, 2, "swish")
        for k in range(repeats):
            net.convolution("block_%d_%d" % (channels, k), channels, 3, 1, "swish")
        if stride in (8, 16):
            branches[stride] = (net.split("split_%d" % stride), net.shape)
    branches[32] = (net.top, net.shape)
    # Small head weights and the tiny detector's leaning biases: a card is found on any frame,
    # with boxes near the anchors, so the quality pass always runs too.
    head_bias = [0.0, 0.0, 0.0, 0.0, 3.0, 3.0] * 3
    for stride in (8, 16, 32):
        top, shape = branches[stride]
        net.top, net.shape = top, shape
        cells = shape[0] * shape[1]
        net.convolution("head_%d" % stride, 18, 1, 1, scale=0.01, bias=head_bias)
        net._add("Reshape", "reshape_%d" % stride, ["0=%d" % cells, "1=6", "2=3"])
        net._add("Permute", "permute_%d" % stride, ["0=1"], top="output_%d" % stride)
    return net


def representative_quality(rng):
    net = NetworkBuilder(rng, "data", 384, 256, 3)
    net.convolution("stem", 16, 3, 2, "relu")                   # 192 x 128
    blocks = ((32, 1), (64, 2), (64, 1), (128, 2), (128, 1), (256, 2), (256, 1), (256, 1), (256, 1),
              (512, 2), (512, 1))
    for k, (channels, stride) in enumerate(blocks):
        net.depthwise("dw_%d" % k, stride)
        net.convolution("pw_%d" % k, channels, 1, 1, "relu")
    net._add("Pooling", "pool", ["0=1", "4=1"])
    channels = net.shape[2]
    fc = [rng.uniform(-0.05, 0.05) for _ in range(channels)]
    net._add("InnerProduct", "fc", ["0=1", "1=1", "2=%d" % channels], top="output")
    net.weights.append(tagged(fc) + floats([0.25]))
    net.macs += channels
    return net


def main():
    args = sys.argv[1:]
    representative = args[:1] == ["--representative"]
    if representative:
        args = args[1:]
    if len(args) != 1:
        sys.exit(__doc__)
    out = Path(args[0])
    out.mkdir(parents=True, exist_ok=True)
    if representative:
        rng = random.Random(20261215)
        for name, builder in (("representative_detector.model", representative_detector),
                              ("representative_quality.model", representative_quality)):
            net = builder(rng)
            (out / name).write_bytes(net.container())
            print("%s: %.3f GFLOP" % (name, 2 * net.macs / 1e9))
        return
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
