"""The training loop both networks share: AdamW under a one-cycle schedule that ends far below its
peak rate, an exponential moving average of the weights, and a checkpoint after every epoch.

The average (not the last step's weights) is what gets saved: it is usable at any epoch and
steadier than the last step, which matters when a session has to ship whatever epoch it reached.
"""
import argparse
import copy
import os
import time

import numpy as np
import torch


def arguments(epochs, batch):
    parser = argparse.ArgumentParser()
    parser.add_argument("data")
    parser.add_argument("work")
    parser.add_argument("--epochs", type=int, default=epochs)
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--batch", type=int, default=batch)
    parser.add_argument("--lr", type=float, default=3e-3)
    parser.add_argument("--warmup", type=float, default=0.05, help="share of the steps rising to --lr")
    parser.add_argument("--ema", type=float, default=0.999, help="decay per step of the saved average")
    parser.add_argument("--resume", action="store_true", help="start from the weights in WORK_DIR")
    return parser


def setup(args):
    """Threads, seeds and the work folder; returns the random generator for batches and augmentation."""
    torch.set_num_threads(args.threads)
    torch.manual_seed(0)
    os.makedirs(args.work, exist_ok=True)
    return np.random.default_rng(0)


def train(model, path, count, batch_loss, args, rng):
    """Runs args.epochs passes over `count` samples in random batches of args.batch.

    batch_loss(model, indices) returns the loss of one batch. Saves the weight average to `path`
    after every epoch."""
    if args.resume and os.path.exists(path):
        model.load_state_dict(torch.load(path))
    ema = copy.deepcopy(model).eval()
    for p in ema.parameters():
        p.requires_grad_(False)
    opt = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=5e-4)
    steps_per_epoch = count // args.batch
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, args.lr, total_steps=args.epochs * steps_per_epoch,
                                                pct_start=args.warmup)
    start = time.time()
    for epoch in range(args.epochs):
        model.train()
        order = rng.permutation(count)
        running = 0.0
        for k in range(steps_per_epoch):
            loss = batch_loss(model, order[k * args.batch:(k + 1) * args.batch])
            opt.zero_grad()
            loss.backward()
            opt.step()
            sched.step()
            with torch.no_grad():
                for e, m in zip(ema.state_dict().values(), model.state_dict().values()):
                    if e.dtype.is_floating_point:
                        e.mul_(args.ema).add_(m, alpha=1 - args.ema)
                    else:
                        e.copy_(m)
            running += loss.item()
        torch.save(ema.state_dict(), path)
        print("epoch %d loss %.4f lr %.6f elapsed %.0f s" % (epoch, running / steps_per_epoch,
                                                              sched.get_last_lr()[0], time.time() - start),
              flush=True)
