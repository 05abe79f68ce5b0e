"""The training loop both networks share: AdamW under a one-cycle schedule (a short rise, then a
cosine fall to far below the peak rate), an exponential moving average of the weights, and a
checkpoint after every epoch (and a copy of each under snapshots/).

The average (not the last step's weights) is what gets saved: it is usable at any epoch and
steadier than the last step, which matters when a session has to ship whatever epoch it reached.
Its decay ramps up over the first few thousand steps (as YOLOv5's does), and its batch-norm
statistics are measured again on training batches before every save: an average of running
statistics keeps a share of their initial variance of 1 for thousands of steps, which on layers
whose real variance is far smaller silences the whole network.
With --minutes the schedule runs on the wall clock instead of the step count: on a shared machine
the speed of a step changes with the load, and a run must still end at a low rate by a set time.
"""
import argparse
import copy
import math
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
    parser.add_argument("--minutes", type=float, help="end after this long, the schedule following the clock")
    parser.add_argument("--resume", action="store_true", help="start from the weights in WORK_DIR")
    return parser


def one_cycle(progress, warmup):
    """The rate as a share of the peak at `progress` (0 to 1) through the run."""
    if progress < warmup:
        return 0.04 + 0.96 * progress / warmup
    return 1e-4 + (1 - 1e-4) * 0.5 * (1 + math.cos(math.pi * min(1.0, (progress - warmup) / (1 - warmup))))


def setup(args):
    """Threads, seeds and the work folder; returns the random generator for batches and augmentation."""
    torch.set_num_threads(args.threads)
    torch.manual_seed(0)
    os.makedirs(args.work, exist_ok=True)
    return np.random.default_rng(0)


def recalibrate(model, batches):
    """Batch-norm statistics measured afresh over `batches` (inputs), in place."""
    torch.optim.swa_utils.update_bn(batches, model)
    model.eval()


def train(model, path, count, batch_loss, batch_inputs, args, rng, sampler=None, constrain=None):
    """Runs args.epochs passes (or as many as args.minutes allow) over `count` samples in random
    batches of args.batch; sampler(), when given, draws each pass's order instead (for example
    with hard samples more often).

    batch_loss(model, indices) returns the loss of one batch, batch_inputs(indices) its input
    without augmentation. constrain(model, first), when given, puts the weights back into the
    form they must keep: once with first True on the starting weights, then after every step.
    Saves the weight average to `path` after every epoch (with --epochs 0, the weights already in
    `path`, their batch-norm statistics measured again)."""
    if args.resume and os.path.exists(path):
        model.load_state_dict(torch.load(path))
    if constrain:
        constrain(model, True)
    ema = copy.deepcopy(model).eval()
    for p in ema.parameters():
        p.requires_grad_(False)
    opt = torch.optim.AdamW(model.parameters(), lr=args.lr, weight_decay=5e-4)
    steps_per_epoch = count // args.batch
    total_steps = args.epochs * steps_per_epoch
    start = time.time()
    step, done = 0, False

    def save(epoch=None):
        fixed = rng.permutation(count)[:args.batch * 32]
        recalibrate(ema, (batch_inputs(fixed[i:i + args.batch]) for i in range(0, len(fixed), args.batch)))
        torch.save(ema.state_dict(), path)
        if epoch is not None:  # every epoch's weights stay, to pick a snapshot by its evaluation
            folder = os.path.join(os.path.dirname(path), "snapshots")
            os.makedirs(folder, exist_ok=True)
            stem = os.path.splitext(os.path.basename(path))[0]
            torch.save(ema.state_dict(), os.path.join(folder, "%s.e%02d.pt" % (stem, epoch + 1)))

    if args.epochs == 0:
        save()
    for epoch in range(args.epochs):
        model.train()
        order = sampler() if sampler else rng.permutation(count)
        running, batches = 0.0, 0
        for k in range(steps_per_epoch):
            if args.minutes:
                progress = (time.time() - start) / (60 * args.minutes)
                done = progress >= 1
                if done:
                    break
            else:
                progress = step / total_steps
            lr = args.lr * one_cycle(progress, args.warmup)
            for group in opt.param_groups:
                group["lr"] = lr
            loss = batch_loss(model, order[k * args.batch:(k + 1) * args.batch])
            opt.zero_grad()
            loss.backward()
            opt.step()
            if constrain:
                constrain(model, False)
            step += 1
            decay = args.ema * (1 - math.exp(-step / 2000))
            with torch.no_grad():
                for e, m in zip(ema.state_dict().values(), model.state_dict().values()):
                    if e.dtype.is_floating_point:
                        e.mul_(decay).add_(m, alpha=1 - decay)
                    else:
                        e.copy_(m)
            running += loss.item()
            batches += 1
        save(epoch)
        print("epoch %d loss %.4f lr %.6f elapsed %.0f s" % (epoch, running / max(1, batches), lr, time.time() - start),
              flush=True)
        if done:
            break
