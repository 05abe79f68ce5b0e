#!/usr/bin/env python3
"""Chooses the detector's objectness shift on a validation set (other seeds than training and the
held-out set): the engine reports a card only when sigmoid(objectness) x sigmoid(class) of its
best row reaches the fixed 0.773131, so a constant added to every objectness logit moves the
network's operating point along its precision/recall curve without changing which row is best.

  calibrate.py WORK_DIR VALIDATION_DIR

reads WORK_DIR/detector.pt and the shards in VALIDATION_DIR (make_data.py detector), prints the
curve and the shift with the best recall at IoU 0.7 among those keeping precision at IoU 0.5 at
or above 0.98, and writes it to WORK_DIR/objectness_shift.txt for export.py.
"""
import os
import sys

import numpy as np
import torch

from models import ANCHORS, STRIDES, CardDetector
from train_detector import decode, load_shards

CARD_MIN_SCORE = 0.773131


def best_rows(model, images):
    """Per picture: (objectness logit, class logit, box x0 y0 x1 y1 clamped) of every row."""
    with torch.no_grad():
        outs = model(images.float().permute(0, 3, 1, 2) / 255.0)
    obj, cls, boxes = [], [], []
    for out, stride in zip(outs, STRIDES):
        grid = 128 // stride
        cells = torch.arange(out.shape[2])
        gx, gy = (cells % grid).float(), (cells // grid).float()
        anchors = torch.tensor(ANCHORS[stride], dtype=torch.float32).view(1, 3, 1, 2)
        b = decode(out, stride, anchors, gx.view(1, 1, -1), gy.view(1, 1, -1))
        obj.append(out[..., 4].flatten(1))
        cls.append(out[..., 5].flatten(1))
        boxes.append(b.flatten(1, 2))
    return torch.cat(obj, 1), torch.cat(cls, 1), torch.cat(boxes, 1)


def iou(a, b):
    ix = (torch.min(a[:, 2], b[:, 2]) - torch.max(a[:, 0], b[:, 0])).clamp(0)
    iy = (torch.min(a[:, 3], b[:, 3]) - torch.max(a[:, 1], b[:, 1])).clamp(0)
    inter = ix * iy
    area = lambda x: (x[:, 2] - x[:, 0]).clamp(0) * (x[:, 3] - x[:, 1]).clamp(0)
    return inter / (area(a) + area(b) - inter + 1e-9)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    work, val = sys.argv[1], sys.argv[2]
    state = torch.load(os.path.join(work, "detector.pt"), map_location="cpu")
    model = CardDetector.from_weights(state)
    model.eval()
    images, truth = load_shards(val)
    obj, cls, boxes = best_rows(model, images)
    has = ~torch.isnan(truth[:, 0])
    best = None
    print("shift  recall@0.5 precision@0.5 recall@0.7 precision@0.7")
    for shift in np.arange(0.0, 4.01, 0.25):
        score = torch.sigmoid(obj + shift) * torch.sigmoid(cls)
        top = score.argmax(1)
        reported = score.gather(1, top[:, None])[:, 0] >= CARD_MIN_SCORE
        box = boxes[torch.arange(len(top)), top].clamp(0, 128)
        overlap = torch.where(has, iou(box, torch.nan_to_num(truth)), torch.zeros(len(top)))
        row = [shift]
        for level in (0.5, 0.7):
            right = (reported & has & (overlap >= level)).sum().item()
            row += [right / max(1, has.sum().item()), right / max(1, reported.sum().item())]
        print("%5.2f  %10.4f %13.4f %10.4f %13.4f" % tuple(row))
        if row[2] >= 0.98 and (best is None or row[3] > best[3]):
            best = row
    shift = best[0] if best else 0.0
    print("chosen shift", shift)
    # Where the misses are: recall by the document's size (longer side of its box over 128).
    score = torch.sigmoid(obj + shift) * torch.sigmoid(cls)
    top = score.argmax(1)
    reported = score.gather(1, top[:, None])[:, 0] >= CARD_MIN_SCORE
    box = boxes[torch.arange(len(top)), top].clamp(0, 128)
    overlap = torch.where(has, iou(box, torch.nan_to_num(truth)), torch.zeros(len(top)))
    side = torch.nan_to_num(torch.max(truth[:, 2] - truth[:, 0], truth[:, 3] - truth[:, 1])) / 128
    for lo, hi in ((0, 0.25), (0.25, 0.5), (0.5, 0.75), (0.75, 1.01)):
        sel = has & (side >= lo) & (side < hi)
        n = max(1, sel.sum().item())
        print("size %.2f-%.2f: %4d documents, recall@0.5 %.4f recall@0.7 %.4f" % (
            lo, hi, sel.sum().item(), (sel & reported & (overlap >= 0.5)).sum().item() / n,
            (sel & reported & (overlap >= 0.7)).sum().item() / n))
    with open(os.path.join(work, "objectness_shift.txt"), "w") as f:
        f.write("%g\n" % shift)


if __name__ == "__main__":
    main()
