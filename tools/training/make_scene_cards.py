#!/usr/bin/env python3
"""Writes the document pictures that the camera layer's synthetic scenes show
(resources/scene_cards): three generated documents, 320 pixels wide, flat and sharp, with the
rounded corners filled by the background they are pasted on (the scene draws a rectangle).
Portraits are drawn silhouettes, not photographs of people.

Usage: make_scene_cards.py OUTPUT_DIR
"""
import os
import sys

import cv2
import numpy as np

import synth

SEEDS = {"id_card_1.png": 71, "id_card_2.png": 5, "id_card_3.png": 1234}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, seed in SEEDS.items():
        rng = np.random.default_rng(seed)
        for _ in range(100):
            img, mask = synth.document(rng, width=320, real_faces=False)
            if img.shape[1] / img.shape[0] > 1.5:  # ID-1 cards only
                break
        # The scene's table is dark brown; corners outside the rounded card take its colour.
        table = np.array([0x2E, 0x3B, 0x4A], np.float32)
        alpha = mask.astype(np.float32)[..., None] / 255
        out = (img * alpha + table * (1 - alpha)).astype(np.uint8)
        cv2.imwrite(os.path.join(sys.argv[1], name), out, [cv2.IMWRITE_PNG_COMPRESSION, 9])


if __name__ == "__main__":
    main()
