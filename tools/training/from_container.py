#!/usr/bin/env python3
"""Rebuilds the PyTorch weights of a shipped network from its plain model container, so that a new
round can start from the shipped networks when their training weights are gone.

  from_container.py detector|quality CONTAINER OUT.pt DATA_DIR

The export folds each batch norm into the convolution before it (and, for the detector, the
objectness shift into the heads). This unfolds them: the convolution keeps the folded weights, and
each batch norm gets the statistics of its input measured on DATA_DIR (shards of make_data.py
detector, or of quality pairs), with the scale and offset that make it compute exactly the folded
network. In evaluation the rebuilt network computes what the container does; in training its batch
norms see about the statistics they were made for, so training goes on from where it was.
"""
import os
import struct
import sys

import numpy as np
import torch
from torch import nn

from models import CardDetector, QualityRegressor

WEIGHTED = ("Convolution", "ConvolutionDepthWise", "InnerProduct")


def read_container(path):
    """(param text, weight bytes) of a plain container: [int32 len][param][int32 len][weights]."""
    with open(path, "rb") as f:
        data = f.read()
    param_len = struct.unpack_from("<i", data, 0)[0]
    param = data[4:4 + param_len].decode("ascii")
    bin_len = struct.unpack_from("<i", data, 4 + param_len)[0]
    return param, data[8 + param_len:8 + param_len + bin_len]


def weighted_layers(param, weights):
    """Per weighted layer, in file order: (type, weight array, bias array or None)."""
    layers, offset = [], 0
    for line in param.splitlines()[2:]:
        fields = line.split()
        if not fields or fields[0] not in WEIGHTED:
            continue
        count = int(fields[2]) + int(fields[3])
        values = dict(f.split("=", 1) for f in fields[4 + count:])
        outputs, size = int(values["0"]), int(values["6" if fields[0] != "InnerProduct" else "2"])
        has_bias = values.get("5" if fields[0] != "InnerProduct" else "1", "0") == "1"
        if struct.unpack_from("<I", weights, offset)[0] != 0:
            raise ValueError("%s: only plain float32 weights are read" % fields[1])
        offset += 4
        w = np.frombuffer(weights, np.float32, size, offset).copy()
        offset += 4 * size
        b = None
        if has_bias:
            b = np.frombuffer(weights, np.float32, outputs, offset).copy()
            offset += 4 * outputs
        layers.append((fields[0], w, b))
    if offset != len(weights):
        raise ValueError("%d bytes of weights left over" % (len(weights) - offset))
    return layers


def execution_order(model, shape):
    """The convolutions and linear layers in the order a forward pass runs them."""
    order, hooks = [], []
    for m in model.modules():
        if isinstance(m, (nn.Conv2d, nn.Linear)):
            hooks.append(m.register_forward_hook(lambda mod, i, o: order.append(mod)))
    with torch.no_grad():
        model.eval()(torch.zeros(1, *shape))
    for h in hooks:
        h.remove()
    return order


def batch_norm_after(model):
    """Each convolution that a batch norm follows (ConvBnAct), mapped to that batch norm."""
    pairs = {}
    for m in model.modules():
        if isinstance(m, nn.Sequential) and len(m) >= 2 and isinstance(m[0], nn.Conv2d) and isinstance(
                m[1], nn.BatchNorm2d):
            pairs[m[0]] = m[1]
    return pairs


def rebuild(model, shape, layers, batches):
    order = execution_order(model, shape)
    if len(order) != len(layers):
        raise ValueError("the network has %d weighted layers, the container %d" % (len(order), len(layers)))
    bns = batch_norm_after(model)
    folded_bias = {}
    with torch.no_grad():
        for module, (kind, w, b) in zip(order, layers):
            if w.size != module.weight.numel():
                raise ValueError("%s: %d weights, the network's layer has %d" % (kind, w.size, module.weight.numel()))
            module.weight.copy_(torch.from_numpy(w).view_as(module.weight))
            bn = bns.get(module)
            bias = torch.from_numpy(b) if b is not None else torch.zeros(module.weight.shape[0])
            if bn is not None:  # identity plus the folded bias, exactly, until the statistics are in
                bn.running_mean.zero_()
                bn.running_var.fill_(1 - bn.eps)
                bn.weight.fill_(1)
                bn.bias.copy_(bias)
                folded_bias[module] = bias
            elif module.bias is not None:
                module.bias.copy_(bias)
        # The batch norms' inputs, measured with the network as it computes.
        sums = {m: [0.0, 0.0, 0] for m in folded_bias}

        def record(mod, i, out):
            y = out.transpose(0, 1).reshape(out.shape[1], -1).double()
            s = sums[mod]
            s[0] += y.sum(1)
            s[1] += (y * y).sum(1)
            s[2] += y.shape[1]

        hooks = [m.register_forward_hook(record) for m in folded_bias]
        model.eval()
        for x in batches:
            model(x)
        for h in hooks:
            h.remove()
        for conv, bias in folded_bias.items():
            s, bn = sums[conv], bns[conv]
            mean = s[0] / s[2]
            var = (s[1] / s[2] - mean * mean).clamp(min=1e-6)
            bn.running_mean.copy_(mean.float())
            bn.running_var.copy_(var.float())
            bn.weight.copy_(torch.sqrt(var + bn.eps).float())
            bn.bias.copy_(mean.float() + bias)
    return model


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("detector", "quality"):
        sys.exit(__doc__)
    kind, container, out, data = sys.argv[1:]
    param, weights = read_container(container)
    layers = weighted_layers(param, weights)
    rng = np.random.default_rng(0)
    if kind == "detector":
        from train_detector import load_shards
        images, _ = load_shards(data)
        pick = np.sort(rng.permutation(images.shape[0])[:2048])
        model = next(m for m in (CardDetector(grown=True), CardDetector()) if
                     len(execution_order(m, (3, 128, 128))) == len(layers))
        batches = (images[torch.from_numpy(pick[i:i + 128])].float().permute(0, 3, 1, 2) / 255.0
                   for i in range(0, len(pick), 128))
        shape = (3, 128, 128)
    else:
        from pairs import load_shards
        from train_quality import normalise
        shards = load_shards(data)
        model = QualityRegressor(max_pool=any(k == "InnerProduct" and w.size == 192 * 32 for k, w, _ in layers),
                                 stem=int(round((layers[0][1].size / (16 * 3)) ** 0.5)))
        index = [(s, i) for s, shard in enumerate(shards) for i in range(len(shard))]
        pick = [index[k] for k in rng.permutation(len(index))[:256]]
        batches = (normalise(np.ascontiguousarray(shards[s][i])) for s, i in pick)  # each pair: sharp and blurred
        shape = (3, 256, 384)
    rebuild(model, shape, layers, batches)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    torch.save(model.state_dict(), out)


if __name__ == "__main__":
    main()
