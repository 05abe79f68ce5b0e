"""The regressor's input as the camera path and the engine make it, for training pairs that look
like what the regressor judges at run time.

The camera view crops each 4:2:0 frame to the viewfinder and scales it so that its shorter side is
the model input size (the service's "compressSize": 128 for the host's built-in tuning, often 256):
it converts the crop (each chroma sample over its 2 x 2 pixels, every pixel clipped to 0..255),
halves it with a box filter while a side stays at least its target (each side on its own), then
one bilinear step of less than a half. Every output pixel has its own colour. The engine finds the card on that picture, cuts the detector's box out of it (with whatever
error the box has) and fits the cut into 384 x 256. The pictures here are drawn larger than the
model size and brought down the same way, so the card's edges and print are as soft, or as sharp,
as the camera path leaves them.
"""
import cv2
import numpy as np
import torch

import synth
from models import CardDetector
from train_detector import all_rows

CARD_MIN_SCORE = 0.773131


def _halve(plane, across=True, down=True):
    """The box filter halving across and/or down (an odd last column or row drops out)."""
    h, w = plane.shape[:2]
    p = plane[:h // 2 * 2 if down else h, :w // 2 * 2 if across else w].astype(np.float32)
    if down:
        p = (p[0::2] + p[1::2]) / 2
    if across:
        p = (p[:, 0::2] + p[:, 1::2]) / 2
    return p


def viewfinder_picture(frame_bgr, side):
    """The frame (BGR uint8, already the viewfinder's part) at the model size: shorter side `side`."""
    h, w = frame_bgr.shape[:2]
    scale = side / min(h, w)
    size = (int(round(w * scale)), int(round(h * scale)))
    # The sensor's 4:2:0 frame (chroma averaged over 2 x 2), converted as the camera view converts
    # it: each chroma sample over its four pixels, the result clipped to 0..255 pixel by pixel.
    ycc = cv2.cvtColor(frame_bgr[:h // 2 * 2, :w // 2 * 2], cv2.COLOR_BGR2YCrCb)
    chroma = np.round(_halve(ycc[..., 1:])).astype(np.uint8)
    ycc[..., 1:] = chroma.repeat(2, axis=0).repeat(2, axis=1)
    picture = cv2.cvtColor(ycc, cv2.COLOR_YCrCb2BGR).astype(np.float32)
    while picture.shape[1] // 2 >= size[0] or picture.shape[0] // 2 >= size[1]:
        picture = _halve(picture, picture.shape[1] // 2 >= size[0], picture.shape[0] // 2 >= size[1])
    resized = cv2.resize(picture, size, interpolation=cv2.INTER_LINEAR)
    return np.clip(np.round(resized), 0, 255).astype(np.uint8)


class EngineDetector:
    """A detector's weights run as the engine runs them: the letterbox, the top-scoring row, the
    box mapped back to the picture and clamped to it."""

    def __init__(self, weights):
        self.model = CardDetector.from_weights(torch.load(weights, map_location="cpu")).eval()

    def box(self, picture_bgr):
        """(left, top, right, bottom) in picture pixels, or None when the engine finds no card."""
        h, w = picture_bgr.shape[:2]
        lb, scale, left, top = synth.letterbox128(picture_bgr)
        with torch.no_grad():
            obj, cls, boxes = all_rows(self.model(torch.from_numpy(lb).permute(2, 0, 1)[None].float() / 255.0))
        score = torch.sigmoid(obj) * torch.sigmoid(cls)
        best = int(score.argmax(1)[0])
        if float(score[0, best]) < CARD_MIN_SCORE:
            return None
        x0, y0, x1, y1 = boxes[0, best].tolist()
        x0, x1 = ((v - left) / scale for v in (x0, x1))
        y0, y1 = ((v - top) / scale for v in (y0, y1))
        cx = lambda v: max(0.0, min(w - 1.0, v))
        cy = lambda v: max(0.0, min(h - 1.0, v))
        return cx(x0), cy(y0), cx(x1), cy(y1)
