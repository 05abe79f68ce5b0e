#!/usr/bin/env python3
"""Trains the quality regressor on the shards written by `make_data.py quality`.

  train_quality.py DATA_DIR WORK_DIR [--epochs N] [--threads T] [--resume]

Each shard holds pairs (the same scene sharp and blurred, cropped as the engine crops). The raw
output is trained towards 1 for the sharp crop and 0 for the blurred one (squared error), plus a
margin term that keeps every pair ordered. Writes WORK_DIR/quality.pt.
"""
import argparse
import os
import time

import numpy as np
import torch
import torch.nn.functional as F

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
    parser = argparse.ArgumentParser()
    parser.add_argument("data")
    parser.add_argument("work")
    parser.add_argument("--epochs", type=int, default=12)
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--batch", type=int, default=16)
    parser.add_argument("--lr", type=float, default=3e-3)
    parser.add_argument("--resume", action="store_true")
    args = parser.parse_args()
    torch.set_num_threads(args.threads)
    torch.manual_seed(0)
    rng = np.random.default_rng(0)
    os.makedirs(args.work, exist_ok=True)
    shards = load_shards(args.data)
    index = [(s, i) for s, shard in enumerate(shards) for i in range(shard.shape[0])]
    print("%d pairs" % len(index), flush=True)
    model = QualityRegressor()
    path = os.path.join(args.work, "quality.pt")
    if args.resume and os.path.exists(path):
        model.load_state_dict(torch.load(path))
    opt = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=5e-4)
    steps_per_epoch = len(index) // args.batch
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, args.lr, total_steps=args.epochs * steps_per_epoch,
                                                pct_start=0.1)
    start = time.time()
    for epoch in range(args.epochs):
        model.train()
        order = rng.permutation(len(index))
        running = 0.0
        for k in range(steps_per_epoch):
            pairs = np.stack([shards[s][i] for s, i in (index[j] for j in order[k * args.batch:(k + 1) * args.batch])])
            if rng.random() < 0.5:
                pairs = pairs[:, :, :, ::-1]
            sharp, blurred = normalise(np.ascontiguousarray(pairs[:, 0])), normalise(np.ascontiguousarray(pairs[:, 1]))
            out = model(torch.cat([sharp, blurred])).flatten()
            n = sharp.shape[0]
            target = torch.cat([torch.ones(n), torch.zeros(n)])
            loss = F.mse_loss(out, target) + 0.5 * F.relu(0.6 - (out[:n] - out[n:])).mean()
            opt.zero_grad()
            loss.backward()
            opt.step()
            sched.step()
            running += loss.item()
        torch.save(model.state_dict(), path)
        print("epoch %d loss %.4f elapsed %.0f s" % (epoch, running / steps_per_epoch, time.time() - start),
              flush=True)


if __name__ == "__main__":
    main()
