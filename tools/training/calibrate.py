#!/usr/bin/env python3
"""Chooses the detector's objectness shift on a validation set (other seeds than training and the
held-out set): the engine reports a card only when sigmoid(objectness) x sigmoid(class) of its
best row reaches the fixed 0.773131, so a constant added to every objectness logit moves the
network's operating point along its precision/recall curve without changing which row is best.

  calibrate.py WORK_DIR VALIDATION_DIR...

reads WORK_DIR/detector.pt and the shards in each VALIDATION_DIR (make_data.py detector), prints the
curve over all of them (and each set's figures at IoU 0.7 beside it) and the shift with the best recall at IoU 0.7 among those keeping precision at IoU 0.5 at
or above 0.98, and writes it to WORK_DIR/objectness_shift.txt for export.py.
"""
import os
import sys

import numpy as np
import torch

from models import CardDetector
from train_detector import all_rows, load_shards, reported


def curve_row(found, overlap, has):
    row = []
    for level in (0.5, 0.7):
        right = (found & has & (overlap >= level)).sum().item()
        row += [right / max(1, has.sum().item()), right / max(1, found.sum().item())]
    return row


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    work, sets = sys.argv[1], sys.argv[2:]
    state = torch.load(os.path.join(work, "detector.pt"), map_location="cpu")
    model = CardDetector.from_weights(state)
    model.eval()
    rows, truths, names = [], [], []
    for val in sets:
        images, truth = load_shards(val)
        with torch.no_grad():
            rows.append(all_rows(model(images.float().permute(0, 3, 1, 2) / 255.0)))
        truths.append(truth)
        names.append(os.path.basename(os.path.normpath(val)))
    obj, cls, boxes = (torch.cat([r[k] for r in rows]) for k in range(3))
    truth = torch.cat(truths)
    has = ~torch.isnan(truth[:, 0])
    best = None
    print("shift  recall@0.5 precision@0.5 recall@0.7 precision@0.7   (all sets; then each)")
    for shift in np.arange(0.0, 4.01, 0.25):
        found, _, overlap, _ = reported(obj, cls, boxes, truth, shift)
        row = [shift] + curve_row(found, overlap, has)
        line = "%5.2f  %10.4f %13.4f %10.4f %13.4f" % tuple(row)
        if len(sets) > 1:
            start = 0
            for name, t in zip(names, truths):
                sel = slice(start, start + len(t))
                start += len(t)
                line += "   %s %.4f/%.4f" % ((name,) + tuple(curve_row(found[sel], overlap[sel], has[sel])[2:]))
        print(line)
        if row[2] >= 0.98 and (best is None or row[3] > best[3]):
            best = row
    shift = best[0] if best else 0.0
    print("chosen shift", shift)
    # Where the misses are: recall by the document's size (longer side of its box over 128).
    found, _, overlap, _ = reported(obj, cls, boxes, truth, shift)
    side = torch.nan_to_num(torch.max(truth[:, 2] - truth[:, 0], truth[:, 3] - truth[:, 1])) / 128
    for lo, hi in ((0, 0.25), (0.25, 0.5), (0.5, 0.75), (0.75, 1.01)):
        sel = has & (side >= lo) & (side < hi)
        n = max(1, sel.sum().item())
        print("size %.2f-%.2f: %4d documents, recall@0.5 %.4f recall@0.7 %.4f" % (
            lo, hi, sel.sum().item(), (sel & found & (overlap >= 0.5)).sum().item() / n,
            (sel & found & (overlap >= 0.7)).sum().item() / n))
    with open(os.path.join(work, "objectness_shift.txt"), "w") as f:
        f.write("%g\n" % shift)


if __name__ == "__main__":
    main()
