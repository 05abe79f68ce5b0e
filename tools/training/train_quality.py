#!/usr/bin/env python3
"""Trains the quality regressor on the shards written by `make_data.py quality`.

  train_quality.py DATA_DIR WORK_DIR [--epochs N] [--threads T] [--lr R] [--resume]

Each shard holds pairs (the same scene sharp and blurred, cropped as the engine crops). The raw
output is trained towards 1 for the sharp crop and 0 for the blurred one (squared error), plus a
margin term that keeps every pair ordered. Writes WORK_DIR/quality.pt after every epoch (the weight
average, see trainer.py).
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


def main():
    args = trainer.arguments(epochs=12, batch=16).parse_args()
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
        sharp, blurred = normalise(np.ascontiguousarray(pairs[:, 0])), normalise(np.ascontiguousarray(pairs[:, 1]))
        out = model(torch.cat([sharp, blurred])).flatten()
        n = sharp.shape[0]
        target = torch.cat([torch.ones(n), torch.zeros(n)])
        return F.mse_loss(out, target) + 0.5 * F.relu(0.6 - (out[:n] - out[n:])).mean()

    def batch_inputs(indices):
        pairs = pairs_of(indices)
        return torch.cat([normalise(np.ascontiguousarray(pairs[:, 0])), normalise(np.ascontiguousarray(pairs[:, 1]))])

    trainer.train(QualityRegressor(), os.path.join(args.work, "quality.pt"), len(index), batch_loss, batch_inputs,
                  args, rng)


if __name__ == "__main__":
    main()
