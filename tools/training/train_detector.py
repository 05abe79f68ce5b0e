#!/usr/bin/env python3
"""Trains the card detector on the shards written by `make_data.py detector`.

  train_detector.py DATA_DIR WORK_DIR [--epochs N] [--threads T] [--lr R] [--resume] [--box-gain G]
                    [--grow-from DETECTOR_PT] [--start-from DETECTOR_PT] [--hard-weight K]

YOLOv5's recipe cut down to one class and one object per picture: every anchor whose shape is
within 4x of the card's is responsible in the card's cell and the two nearest neighbouring cells;
boxes are decoded exactly as the engine decodes them and trained with a GIoU loss; objectness is
trained against 0.5 + 0.5 x IoU at responsible rows and 0 elsewhere, so the engine's top-scoring
row is also the best-placed box and a picture without a card stays far below the 0.77 cut.
With --hard-weight K, each picture is drawn with a probability of 1 + K x its hardness (0 to 1):
how far the box the engine would report (the top-scoring row) stays from IoU 0.9 with the truth,
whether it is reported at all, or how high a picture without a document scores. Hardness is
mined once over all pictures with the starting weights and then follows each batch's own pass.
Writes WORK_DIR/detector.pt after every epoch (the weight average, see trainer.py).
"""
import os

import numpy as np
import torch
import torch.nn.functional as F

import trainer
from models import ANCHORS, STRIDES, CardDetector

BALANCE = {8: 4.0, 16: 1.0, 32: 0.4}
CARD_MIN_SCORE = 0.773131


def decode(rows, stride, anchors, gx, gy):
    """rows (..., 6) raw -> boxes (..., 4) as x0, y0, x1, y1 in letterbox pixels."""
    s = rows.sigmoid()
    cx = (2 * s[..., 0] - 0.5 + gx) * stride
    cy = (2 * s[..., 1] - 0.5 + gy) * stride
    pw = (2 * s[..., 2]) ** 2 * anchors[..., 0]
    ph = (2 * s[..., 3]) ** 2 * anchors[..., 1]
    return torch.stack([cx - pw / 2, cy - ph / 2, cx + pw / 2, cy + ph / 2], -1)


def giou(a, b):
    ix0, iy0 = torch.max(a[..., 0], b[..., 0]), torch.max(a[..., 1], b[..., 1])
    ix1, iy1 = torch.min(a[..., 2], b[..., 2]), torch.min(a[..., 3], b[..., 3])
    inter = (ix1 - ix0).clamp(0) * (iy1 - iy0).clamp(0)
    area_a = (a[..., 2] - a[..., 0]) * (a[..., 3] - a[..., 1])
    area_b = (b[..., 2] - b[..., 0]) * (b[..., 3] - b[..., 1])
    union = area_a + area_b - inter + 1e-7
    iou = inter / union
    cw = torch.max(a[..., 2], b[..., 2]) - torch.min(a[..., 0], b[..., 0])
    ch = torch.max(a[..., 3], b[..., 3]) - torch.min(a[..., 1], b[..., 1])
    hull = cw * ch + 1e-7
    return iou - (hull - union) / hull, iou


def iou(a, b):
    ix = (torch.min(a[:, 2], b[:, 2]) - torch.max(a[:, 0], b[:, 0])).clamp(0)
    iy = (torch.min(a[:, 3], b[:, 3]) - torch.max(a[:, 1], b[:, 1])).clamp(0)
    inter = ix * iy
    area = lambda x: (x[:, 2] - x[:, 0]).clamp(0) * (x[:, 3] - x[:, 1]).clamp(0)
    return inter / (area(a) + area(b) - inter + 1e-9)


def all_rows(outs):
    """Per picture: (objectness logit, class logit, box x0 y0 x1 y1) of every row of the heads."""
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


def reported(obj, cls, boxes, truth, shift=0.0):
    """The engine's answer per picture: (reported or not, the top row's box clamped to the
    letterbox, its IoU with the truth, 0 without one, and its score)."""
    score = torch.sigmoid(obj + shift) * torch.sigmoid(cls)
    top = score.argmax(1)
    best = score.gather(1, top[:, None])[:, 0]
    box = boxes[torch.arange(len(top)), top].clamp(0, 128)
    has = ~torch.isnan(truth[:, 0])
    overlap = torch.where(has, iou(box, torch.nan_to_num(truth)), torch.zeros(len(top)))
    return best >= CARD_MIN_SCORE, box, overlap, best


def hardness(outs, truth):
    """0 (easy) to 1 (hard) per picture, from the network's outputs (see the module's text)."""
    with torch.no_grad():
        found, _, overlap, best = reported(*all_rows(outs), truth)
        card = torch.where(found, ((0.9 - overlap) / 0.4).clamp(0, 1), torch.ones_like(overlap))
        none = ((best - 0.3) / (CARD_MIN_SCORE - 0.3)).clamp(0, 1)
        return torch.where(torch.isnan(truth[:, 0]), none, card)


def responsible(box, stride):
    """(anchor q, row i, column j) triples responsible for one box (x0, y0, x1, y1)."""
    grid = 128 // stride
    cx, cy = (box[0] + box[2]) / 2 / stride, (box[1] + box[3]) / 2 / stride
    w, h = box[2] - box[0], box[3] - box[1]
    j, i = min(int(cx), grid - 1), min(int(cy), grid - 1)
    cells = [(i, j)]
    fx, fy = cx - int(cx), cy - int(cy)
    if fx < 0.5 and j > 0:
        cells.append((i, j - 1))
    elif fx >= 0.5 and j < grid - 1:
        cells.append((i, j + 1))
    if fy < 0.5 and i > 0:
        cells.append((i - 1, j))
    elif fy >= 0.5 and i < grid - 1:
        cells.append((i + 1, j))
    out = []
    for q, (aw, ah) in enumerate(ANCHORS[stride]):
        r = max(w / aw, aw / w, h / ah, ah / h)
        if r < 4.0:
            out += [(q, ci, cj) for ci, cj in cells]
    return out


def loss_fn(outputs, boxes, box_gain=0.05):
    total_box, total_obj, total_cls = 0.0, 0.0, 0.0
    have = ~torch.isnan(boxes[:, 0])
    for out, stride in zip(outputs, STRIDES):
        grid = 128 // stride
        obj_target = torch.zeros(out.shape[:3])
        idx_b, idx_q, idx_cell, tboxes = [], [], [], []
        for b in torch.nonzero(have).flatten().tolist():
            box = boxes[b].tolist()
            for q, i, j in responsible(box, stride):
                idx_b.append(b)
                idx_q.append(q)
                idx_cell.append(i * grid + j)
                tboxes.append(box)
        if idx_b:
            ib, iq, ic = torch.tensor(idx_b), torch.tensor(idx_q), torch.tensor(idx_cell)
            rows = out[ib, iq, ic]
            anchors = torch.tensor(ANCHORS[stride], dtype=torch.float32)[iq]
            pred = decode(rows, stride, anchors, (ic % grid).float(), (ic // grid).float())
            g, iou = giou(pred, torch.tensor(tboxes))
            total_box = total_box + (1 - g).mean()
            obj_target[ib, iq, ic] = 0.5 + 0.5 * iou.detach().clamp(0)
            total_cls = total_cls + F.binary_cross_entropy_with_logits(rows[:, 5], torch.ones_like(rows[:, 5]))
        total_obj = total_obj + BALANCE[stride] * F.binary_cross_entropy_with_logits(out[..., 4], obj_target)
    return box_gain * total_box + 1.0 * total_obj + 0.5 * total_cls


def augment(images, boxes, rng):
    """Horizontal flips and small colour changes on a batch (uint8 NHWC, boxes in pixels)."""
    x = images.float() / 255.0
    flip = torch.from_numpy(rng.random(x.shape[0]) < 0.5)
    x[flip] = x[flip].flip(2)
    b = boxes.clone()
    b[flip, 0], b[flip, 2] = 128 - boxes[flip, 2], 128 - boxes[flip, 0]
    gain = torch.from_numpy(rng.uniform(0.8, 1.2, (x.shape[0], 1, 1, 3)).astype(np.float32))
    x = (x * gain).clamp(0, 1)
    # Keep the engine's grey letterbox border exact: it is where the picture ends.
    border = (images == 128).all(-1, keepdim=True)
    x = torch.where(border, torch.full_like(x, 128 / 255.0), x)
    return x.permute(0, 3, 1, 2).contiguous(), b


def load_shards(data):
    """Every finished shard (DATA_DIR/shard*/ with images.npy and boxes.npy), in name order."""
    images, boxes = [], []
    for name in sorted(os.listdir(data)):
        shard = os.path.join(data, name)
        if name.startswith("shard") and not name.endswith(".tmp") and os.path.exists(os.path.join(shard, "boxes.npy")):
            # Mapped, not read: the concatenation below is then the only copy held in memory.
            images.append(np.load(os.path.join(shard, "images.npy"), mmap_mode="r"))
            boxes.append(np.load(os.path.join(shard, "boxes.npy")))
    return torch.from_numpy(np.concatenate(images)), torch.from_numpy(np.concatenate(boxes))


def main():
    parser = trainer.arguments(epochs=30, batch=64)
    # Boxes between IoU 0.5 and 0.7 were the misses: a larger gain weighs placement against objectness.
    parser.add_argument("--box-gain", type=float, default=0.05, help="weight of the GIoU loss")
    parser.add_argument("--grow-from", help="start a grown network (models.py) from these plain weights")
    parser.add_argument("--start-from", help="start from these weights (either variant), e.g. from_container.py's")
    parser.add_argument("--hard-weight", type=float, default=0.0, help="draw hard pictures 1 + K x hardness as often")
    args = parser.parse_args()
    rng = trainer.setup(args)
    if args.start_from:
        model = CardDetector.from_weights(torch.load(args.start_from))
    else:
        model = CardDetector(grown=args.grow_from is not None)
    if args.grow_from:
        model.load_plain(torch.load(args.grow_from))
    images, boxes = load_shards(args.data)
    count = images.shape[0]
    print("%d pictures, %d with a card" % (count, int((~torch.isnan(boxes[:, 0])).sum())), flush=True)

    def batch_inputs(indices):
        return images[torch.from_numpy(indices)].float().permute(0, 3, 1, 2) / 255.0

    hard = torch.zeros(count)
    if args.hard_weight > 0:
        model.eval()
        with torch.no_grad():
            for i in range(0, count, 512):
                sel = np.arange(i, min(count, i + 512))
                hard[sel] = hardness(model(batch_inputs(sel)), boxes[torch.from_numpy(sel)])
        print("mined: mean hardness %.3f, %d pictures above 0.5" % (hard.mean(), int((hard > 0.5).sum())), flush=True)

    def batch_loss(model, indices):
        sel = torch.from_numpy(indices)
        x, b = augment(images[sel], boxes[sel], rng)
        outs = model(x)
        if args.hard_weight > 0:
            hard[sel] = 0.5 * hard[sel] + 0.5 * hardness([o.detach() for o in outs], b)
        return loss_fn(outs, b, args.box_gain)

    def sampler():
        p = (1 + args.hard_weight * hard).double().numpy()
        return rng.choice(count, count, p=p / p.sum())

    trainer.train(model, os.path.join(args.work, "detector.pt"), count, batch_loss, batch_inputs, args,
                  rng, sampler if args.hard_weight > 0 else None)


if __name__ == "__main__":
    main()
