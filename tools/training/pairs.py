"""The quality regressor's training pairs on disk: a shard either holds the engine's inputs
already cut (crops.npy: N x 2 x 256 x 384 x 3, sharp then blurred, RGB), or the model-size
pictures with the detector's box on each (pictures.npy, shapes.npy, boxes.npy), cut when read.

Cutting when read lets training move each box by a pixel or so every time it sees a pair. The
engine's cut is fitted into 384 x 256 by a bilinear resize, so a card held a little far is enlarged
about four to six times, and where the box falls decides how that enlargement lines up with the
regressor's 4 x 4 stem. A regressor that always saw a pair cut one way learns to read sharpness
from that alignment: a sharp card cut one pixel differently then reads as blurred. Seen cut many
ways, it has to read the card itself.
"""
import os

import cv2
import numpy as np

import synth

CANVAS = 460  # holds the model-size picture of any viewfinder at any model side (16 : 9 at 256 is 455 wide)


class CropShard:
    def __init__(self, folder):
        self.crops = np.load(os.path.join(folder, "crops.npy"), mmap_mode="r")

    def __len__(self):
        return self.crops.shape[0]

    def __getitem__(self, i):
        return self.crops[i]

    def pair(self, i, rng=None, jitter=0.0, floor=0.0):
        """Pair i as it was cut (a cut crop cannot be cut otherwise, nor blurred at the picture's
        scale)."""
        return self.crops[i]


class PictureShard:
    def __init__(self, folder):
        self.pictures = np.load(os.path.join(folder, "pictures.npy"), mmap_mode="r")
        self.shapes = np.load(os.path.join(folder, "shapes.npy"))
        self.boxes = np.load(os.path.join(folder, "boxes.npy"))

    def __len__(self):
        return self.pictures.shape[0]

    def __getitem__(self, i):
        return self.pair(i)

    def pair(self, i, rng=None, jitter=0.0, floor=0.0):
        """Pair i cut as the engine cuts it, each box's edges moved by up to `jitter` pixels; with
        `floor`, the blurred half blurred further where its blur spans fewer pixels of the picture
        than that (see visible_blur)."""
        out = np.empty((2, 256, 384, 3), np.uint8)
        for k in range(2):
            h, w = (int(v) for v in self.shapes[i, k])
            box = self.boxes[i, k].astype(np.float64)
            picture = np.ascontiguousarray(self.pictures[i, k, :h, :w, ::-1])
            if k == 1 and rng is not None and floor > 0:
                picture = visible_blur(picture, box[3] - box[1], floor, rng)
            if rng is not None and jitter > 0:
                box = box + rng.uniform(-jitter, jitter, 4)
            l, t = max(0.0, box[0]), max(0.0, box[1])
            r, b = max(l + 2, min(w - 1.0, box[2])), max(t + 2, min(h - 1.0, box[3]))
            out[k] = synth.quality_input(picture, (l, t, r, b))
        return out


LEAST_BLUR = 0.03  # of the card's height: the weakest blur of the pairs' blurred halves


def visible_blur(picture, card_height, floor, rng):
    """A blurred half made blurred enough to be seen in the picture the engine judges. The pairs
    blur by a share of the card's height (3 % and up), drawn at the phone's scale; the camera path
    then shrinks a card held far to some fifty pixels, where 3 % is under two pixels and the
    blurred half looks as sharp as a real sharp card at that size. Such a pair teaches that far
    cards are blurred: this blurs it further, in the picture's own pixels, up to `floor` pixels
    (a disc's diameter, or a line's length) and a little over, chosen at random."""
    missing = floor - LEAST_BLUR * card_height
    if missing <= 0:
        return picture
    amount = missing * rng.uniform(1.0, 1.5)
    if rng.random() < 0.5:
        return cv2.GaussianBlur(picture, (0, 0), amount / 2.5, borderType=cv2.BORDER_REFLECT)
    f = synth.motion(picture.astype(np.float32), max(1.0, amount), rng.uniform(0, 180))
    return np.clip(np.round(f), 0, 255).astype(np.uint8)


def load_shards(data):
    """Every finished shard of DATA_DIR (shard*/), in name order."""
    shards = []
    for name in sorted(os.listdir(data)):
        folder = os.path.join(data, name)
        if not name.startswith("shard") or name.endswith(".tmp"):
            continue
        if os.path.exists(os.path.join(folder, "pictures.npy")):
            shards.append(PictureShard(folder))
        elif os.path.exists(os.path.join(folder, "crops.npy")):
            shards.append(CropShard(folder))
    return shards


class PairWriter:
    """Writes a picture shard pair by pair: each picture (BGR, as drawn) with its box."""

    def __init__(self, folder, count):
        os.makedirs(folder, exist_ok=True)
        self.folder = folder
        self.pictures = np.lib.format.open_memmap(os.path.join(folder, "pictures.npy"), "w+", np.uint8,
                                                  (count, 2, CANVAS, CANVAS, 3))
        self.shapes = np.zeros((count, 2, 2), np.int32)
        self.boxes = np.zeros((count, 2, 4), np.float32)

    def put(self, i, views):
        for k, (picture, box) in enumerate(views):
            h, w = picture.shape[:2]
            self.pictures[i, k, :h, :w] = picture[..., ::-1]
            self.shapes[i, k] = (h, w)
            self.boxes[i, k] = box

    def close(self):
        self.pictures.flush()
        np.save(os.path.join(self.folder, "shapes.npy"), self.shapes)
        np.save(os.path.join(self.folder, "boxes.npy"), self.boxes)
