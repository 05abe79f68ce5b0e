#!/usr/bin/env python3
"""Blends two detectors' or two quality regressors' weights: (1 - A) x the first + A x the
second, with the batch norms' statistics measured again on DATA_DIR's pictures (detector shards,
or quality pairs for regressors).

  blend.py FIRST_PT SECOND_PT A DATA_DIR OUT_PT
  blend.py FIRST_PT SECOND_PT A - OUT_PT      every tensor blended, the statistics too: for a first
                                              network whose statistics came from other pictures
                                              than any at hand (one rebuilt from its container),
                                              which measuring them again would cost its figures

For a network fine-tuned from another on new pictures (the second from the first), the blend
keeps much of what the first did well on the old pictures and of what the second learned on the
new ones; A picks the balance, judged on both validation sets.
"""
import sys

import numpy as np
import torch

import trainer
from models import CardDetector, QualityRegressor
from train_detector import load_shards


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    first, second, share, data, out = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4], sys.argv[5]
    a, b = torch.load(first, map_location="cpu"), torch.load(second, map_location="cpu")
    blended = {k: (1 - share) * a[k] + share * b[k] if a[k].dtype.is_floating_point else b[k] for k in b}
    if data == "-":
        torch.save(blended, out)
        return
    if "fc.1.weight" in blended:  # a quality regressor
        from pairs import load_shards as load_pairs
        from train_quality import normalise
        model = QualityRegressor.from_weights(blended)
        shards = load_pairs(data)
        rng = np.random.default_rng(0)
        picks = [(int(s), int(rng.integers(len(shards[s])))) for s in rng.integers(len(shards), size=32 * 32)]

        def batches():
            for k in range(0, len(picks), 32):
                pairs = np.stack([shards[s][i] for s, i in picks[k:k + 32]])
                yield torch.cat([normalise(np.ascontiguousarray(pairs[:, 0])), normalise(np.ascontiguousarray(pairs[:, 1]))])

        trainer.recalibrate(model, batches())
    else:
        model = CardDetector.from_weights(blended)
        images, _ = load_shards(data)
        pick = np.random.default_rng(0).permutation(images.shape[0])[:64 * 32]
        trainer.recalibrate(model, (images[torch.from_numpy(pick[i:i + 64])].float().permute(0, 3, 1, 2) / 255.0
                                    for i in range(0, len(pick), 64)))
    torch.save(model.state_dict(), out)


if __name__ == "__main__":
    main()
