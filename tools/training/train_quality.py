#!/usr/bin/env python3
"""Trains the quality regressor on the shards written by `make_data.py quality`.

  train_quality.py DATA_DIR WORK_DIR [--epochs N] [--threads T] [--lr R] [--resume] [--max-pool]
                   [--photometric P]

Each shard holds pairs (the same scene sharp and blurred, cropped as the engine crops). The raw
output is trained towards 1 for the sharp crop and 0 for the blurred one (squared error), plus a
margin term that keeps every pair ordered. With --photometric P, a share P of the pairs get one
random exposure, contrast and colour-balance change for both halves (a camera's exposure does not
make a picture sharp or blurred), and half of those are turned upside down. Writes
WORK_DIR/quality.pt after every epoch (the weight average, see trainer.py).
"""
import os

import numpy as np
import torch
import torch.nn.functional as F

import trainer
from models import QualityRegressor

MEAN = torch.tensor([123.675, 116.28, 103.53]).view(1, 3, 1, 1)
NORM = torch.tensor([1 / 58.395, 1 / 57.12, 1 / 57.375]).view(1, 3, 1, 1)


def load_shards(data):
    crops = []
    for name in sorted(os.listdir(data)):
        path = os.path.join(data, name, "crops.npy")
        if name.startswith("shard") and not name.endswith(".tmp") and os.path.exists(path):
            crops.append(np.load(path, mmap_mode="r"))
    return crops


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


def main():
    parser = trainer.arguments(epochs=12, batch=16)
    parser.add_argument("--max-pool", action="store_true", help="a global maximum beside the average")
    parser.add_argument("--photometric", type=float, default=0.0, help="share of pairs with exposure changes")
    args = parser.parse_args()
    rng = trainer.setup(args)
    shards = load_shards(args.data)
    index = [(s, i) for s, shard in enumerate(shards) for i in range(shard.shape[0])]
    print("%d pairs" % len(index), flush=True)

    def pairs_of(indices):
        return np.stack([shards[s][i] for s, i in (index[j] for j in indices)])

    def batch_loss(model, indices):
        pairs = pairs_of(indices)
        if rng.random() < 0.5:
            pairs = pairs[:, :, :, ::-1]
        if args.photometric > 0:
            pairs = photometric(pairs, rng, args.photometric)
        sharp, blurred = normalise(np.ascontiguousarray(pairs[:, 0])), normalise(np.ascontiguousarray(pairs[:, 1]))
        out = model(torch.cat([sharp, blurred])).flatten()
        n = sharp.shape[0]
        target = torch.cat([torch.ones(n), torch.zeros(n)])
        return F.mse_loss(out, target) + 0.5 * F.relu(0.6 - (out[:n] - out[n:])).mean()

    def batch_inputs(indices):
        pairs = pairs_of(indices)
        return torch.cat([normalise(np.ascontiguousarray(pairs[:, 0])), normalise(np.ascontiguousarray(pairs[:, 1]))])

    trainer.train(QualityRegressor(max_pool=args.max_pool), os.path.join(args.work, "quality.pt"), len(index),
                  batch_loss, batch_inputs, args, rng)


if __name__ == "__main__":
    main()
