#!/usr/bin/env python3
"""Writes the regressor's input pictures that the engine's tests judge with the shipped networks
(tests/engine/fixtures/quality/): pale security-printed cards and a busy one, held a little far
(a quarter of the viewfinder) on a plain table, filmed with the phone's look, brought to the model
size by the camera path and cut along the card's own box, as the engine cuts it; sharp, and one
of them blurred. Drawn portraits only, so that the pictures can be committed.

  make_quality_fixtures.py OUT_DIR
"""
import os
import sys

import cv2
import numpy as np

import band
import camera_path
import pastel
import synth

# (name, seed, pale card, blur in fractions of the card's height)
FIXTURES = (("pale_far_sharp_1", 41, True, 0.0), ("pale_far_sharp_2", 57, True, 0.0),
            ("busy_far_sharp", 63, False, 0.0), ("pale_far_blurred", 41, True, 0.08))


def fixture(seed, pale, blur):
    rng = np.random.default_rng(seed)
    h, w = 675, 1080
    img = synth.plain_background(rng, h, w)
    doc, mask = pastel.pastel_document(rng, real_faces=False) if pale else synth.document(rng, real_faces=False,
                                                                                              passport=False)
    dh, dw = doc.shape[:2]
    quad = band.in_viewfinder((0.25, 0.25))(rng, w, h, dw / dh)
    synth._warp_onto(img, doc, [[0, 0], [dw, 0], [dw, dh], [0, dh]], quad, mask)
    f = synth._lighting(rng, img, quad, even=True).astype(np.float32)
    if blur > 0:
        f = synth.defocus(f, blur * np.ptp(quad[:, 1]) / 2)  # a disc as wide as `blur` of the card
    small = camera_path.viewfinder_picture(band.phone_look(rng, f), 128)
    box = synth.truth_box(quad * (small.shape[1] / w), small.shape[1], small.shape[0])
    return synth.quality_input(small, box)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, seed, pale, blur in FIXTURES:
        rgb = fixture(seed, pale, blur)
        cv2.imwrite(os.path.join(sys.argv[1], name + ".png"), rgb[..., ::-1], [cv2.IMWRITE_PNG_COMPRESSION, 9])


if __name__ == "__main__":
    main()
