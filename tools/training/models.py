"""The two networks in PyTorch, shaped for the engine's decode.

CardDetector: 128 x 128 RGB in [0, 1] -> three heads (strides 8, 16, 32), each of shape
(1, 3 anchors, cells, 6) with rows tx, ty, tw, th, objectness, class logit, raw (the engine applies
the sigmoids). QualityRegressor: 384 x 256 RGB normalised with the ImageNet mean and deviation ->
one raw value, about 1 for a sharp card picture and about 0 for a blurred one.
"""
import torch
from torch import nn

ANCHORS = {8: [(10, 13), (16, 30), (33, 23)], 16: [(30, 61), (62, 45), (59, 119)],
           32: [(116, 90), (156, 198), (373, 326)]}
STRIDES = (8, 16, 32)


class ConvBnAct(nn.Sequential):
    def __init__(self, cin, cout, k=3, s=1, groups=1, act=True, pad=None):
        if pad is None:
            pad = k // 2 if k % 2 else 0  # even kernels tile the input (patch stems)
        layers = [nn.Conv2d(cin, cout, k, s, pad, groups=groups, bias=False), nn.BatchNorm2d(cout)]
        if act:
            layers.append(nn.ReLU(inplace=True))
        super().__init__(*layers)


class Separable(nn.Sequential):
    """Depthwise 3 x 3 then pointwise 1 x 1 (MobileNet block)."""

    def __init__(self, cin, cout, s=1):
        super().__init__(ConvBnAct(cin, cin, 3, s, groups=cin), ConvBnAct(cin, cout, 1))


class Residual(nn.Module):
    def __init__(self, c):
        super().__init__()
        self.body = Separable(c, c)

    def forward(self, x):
        return x + self.body(x)


class GrownResidual(nn.Module):
    """A residual block added to a trained network: its last batch norm starts at zero, so the
    grown network computes exactly what the trained one did and training starts from there. It
    ends without an activation, or the zero would stop the gradient as well."""

    def __init__(self, c, full=False):
        super().__init__()
        self.body = nn.Sequential(ConvBnAct(c, c, 3, groups=1 if full else c), ConvBnAct(c, c, 1, act=False))
        nn.init.zeros_(self.body[1][1].weight)

    def forward(self, x):
        return x + self.body(x)


class CardDetector(nn.Module):
    """grown: four more residual blocks (a full 3 x 3 convolution at stride 8, where the small
    documents are placed, and separable ones at strides 8 and 16), named apart so that the plain
    network's weights load into the grown one unchanged."""

    GROWN = ("c3_more", "c4_more", "p4_more", "p3_more")

    def __init__(self, grown=False):
        super().__init__()
        self.stem = nn.Sequential(ConvBnAct(3, 16, 3, 2), ConvBnAct(16, 32, 3, 2), Residual(32))  # 32 x 32
        self.c3 = nn.Sequential(ConvBnAct(32, 48, 3, 2), Residual(48), Residual(48))  # 16 x 16, stride 8
        self.c4 = nn.Sequential(Separable(48, 96, 2), Residual(96), Residual(96))  # 8 x 8, stride 16
        self.c5 = nn.Sequential(Separable(96, 128, 2), Residual(128))  # 4 x 4, stride 32
        self.pool = nn.MaxPool2d(5, 1, 2)
        self.sppf = ConvBnAct(256, 128, 1)
        self.lat5 = ConvBnAct(128, 96, 1)
        self.p4 = nn.Sequential(Separable(96, 96), Residual(96))
        self.lat4 = ConvBnAct(96, 48, 1)
        self.p3 = nn.Sequential(Separable(48, 48), Residual(48))
        self.up = nn.Upsample(scale_factor=2, mode="nearest")
        self.head8 = nn.Conv2d(48, 18, 1)
        self.head16 = nn.Conv2d(96, 18, 1)
        self.head32 = nn.Conv2d(128, 18, 1)
        for head, stride in ((self.head8, 8), (self.head16, 16), (self.head32, 32)):
            with torch.no_grad():  # YOLOv5's prior: few objects per picture
                b = head.bias.view(3, 6)
                b[:, 4] = -4.5 - (32 // stride)
                b[:, 5] = 2.0
        # Identities hold no weights, so the plain network's state dict is what it always was.
        self.c3_more = GrownResidual(48, full=True) if grown else nn.Identity()
        self.c4_more = GrownResidual(96) if grown else nn.Identity()
        self.p4_more = GrownResidual(96) if grown else nn.Identity()
        self.p3_more = GrownResidual(48) if grown else nn.Identity()

    @staticmethod
    def from_weights(state):
        """The variant whose layers match a saved state dict, with those weights loaded."""
        model = CardDetector(grown=any(k.startswith("c3_more.") for k in state))
        model.load_state_dict(state)
        return model

    def load_plain(self, state):
        """Loads a plain network's weights; the grown blocks keep their identity start."""
        missing, unexpected = self.load_state_dict(state, strict=False)
        if unexpected or any(not k.startswith(self.GROWN) for k in missing):
            raise ValueError("not a plain detector's weights: %s %s" % (missing, unexpected))

    def forward(self, x):
        c3 = self.c3_more(self.c3(self.stem(x)))
        c4 = self.c4_more(self.c4(c3))
        c5 = self.c5(c4)
        c5 = self.sppf(torch.cat([c5, self.pool(c5)], 1))
        p4 = self.p4_more(self.p4(c4 + self.up(self.lat5(c5))))
        p3 = self.p3_more(self.p3(c3 + self.up(self.lat4(p4))))
        outs = []
        for head, feat in ((self.head8, p3), (self.head16, p4), (self.head32, c5)):
            y = head(feat)
            n, _, gh, gw = y.shape
            outs.append(y.view(n, 3, 6, gh * gw).permute(0, 1, 3, 2).contiguous())
        return tuple(outs)


class BlurStem(nn.Module):
    """The regressor's stem as a shift-tolerant one: a 3 x 3 convolution at stride 2, a fixed
    binomial blur taken at stride 2, and a 1 x 1 convolution to the 16 channels the body expects.
    A 4 x 4 patch stem sees an edge only inside a patch, so whether an enlarged card's sharp edge
    falls inside a patch or on the boundary between two decides what it reports; this stem's
    overlapping windows see it wherever it falls, and the blur before the second halving keeps a
    shift of a pixel from changing what reaches the body. 6.5 M multiply-adds against the patch
    stem's 4.7 M."""

    def __init__(self, width=8):
        super().__init__()
        self.conv = ConvBnAct(3, width, 3, 2)  # 192 x 128
        self.blur = nn.Conv2d(width, width, 3, 2, 1, groups=width, bias=False)  # 96 x 64
        taps = torch.tensor([1.0, 2.0, 1.0])
        with torch.no_grad():
            self.blur.weight.copy_((taps[:, None] * taps[None, :] / 16).expand(width, 1, 3, 3))
        self.blur.weight.requires_grad_(False)
        self.widen = ConvBnAct(width, 16, 1)

    def forward(self, x):
        return self.widen(self.blur(self.conv(x)))


class QualityRegressor(nn.Module):
    """A 4 x 4 stride-4 stem (a learned filter bank over 4 x 4 patches keeps the fine detail that
    tells sharp from blurred) and MobileNet blocks on the quarter-size map: the frame budget leaves
    this network about a quarter of the compute of a stride-2 stem.

    max_pool adds a global maximum beside the average: on a plain card most of the crop is empty
    whichever way it was taken, and an average alone dilutes the few edges that show it sharp.

    stem 6: the stem's 4 x 4 patches grown by a pixel on every side (6 x 6 at stride 4), so that
    neighbouring patches overlap. The engine enlarges a far card's cut four to six times; with
    patches that only tile the picture, a sharp edge falling on a patch boundary reaches no single
    patch, and how the enlargement lines up with the patch grid decides the score. Starting from a
    4 x 4 stem (grow_stem), the ring is zero and the network computes what it did."""

    def __init__(self, max_pool=False, stem=4):
        super().__init__()
        self.max_pool = nn.AdaptiveMaxPool2d(1) if max_pool else None
        self.features = nn.Sequential(
            BlurStem() if stem == 2 else ConvBnAct(3, 16, stem, 4, pad=(stem - 4) // 2),  # 96 x 64
            Residual(16),
            Separable(16, 24, 2),  # 48 x 32
            Residual(24),
            Separable(24, 48, 2),  # 24 x 16
            Residual(48),
            Separable(48, 96, 2),  # 12 x 8
            Residual(96),
        )
        self.pool = nn.AdaptiveAvgPool2d(1)
        self.fc = nn.Sequential(nn.Flatten(), nn.Linear(192 if max_pool else 96, 32), nn.ReLU(inplace=True),
                                nn.Linear(32, 1))

    def forward(self, x):
        f = self.features(x)
        if self.max_pool is None:
            return self.fc(self.pool(f))
        return self.fc(torch.cat([self.pool(f), self.max_pool(f)], 1))

    @staticmethod
    def from_weights(state):
        """The variant whose layers match a saved state dict, with those weights loaded."""
        stem = 2 if "features.0.blur.weight" in state else state["features.0.0.weight"].shape[-1]
        model = QualityRegressor(max_pool=state["fc.1.weight"].shape[1] == 192, stem=stem)
        model.load_state_dict(state)
        return model

    def stem_conv(self):
        """The first convolution, the one that sees the picture's colours."""
        first = self.features[0]
        return first.conv[0] if isinstance(first, BlurStem) else first[0]

    def grow_stem(self, state):
        """Loads a regressor's weights whose stem is smaller, centred in this one's (a zero ring);
        for the blur stem, everything but the stem, which starts afresh."""
        state = dict(state)
        if isinstance(self.features[0], BlurStem):
            mine = self.state_dict()
            state = {k: (mine[k] if k.startswith("features.0.") else v) for k, v in state.items()
                     if not k.startswith("features.0.")}
            state.update({k: v for k, v in mine.items() if k.startswith("features.0.")})
            self.load_state_dict(state)
            return
        small = state["features.0.0.weight"]
        big = torch.zeros_like(self.features[0][0].weight)
        ring = (big.shape[-1] - small.shape[-1]) // 2
        big[..., ring:ring + small.shape[-2], ring:ring + small.shape[-1]] = small
        state["features.0.0.weight"] = big
        self.load_state_dict(state)


# BT.601 luma weights of red, green and blue, as the camera path converts.
LUMA = (0.299, 0.587, 0.114)


def tie_stem_to_luma(weight, std, keep_grey):
    """The regressor's stem (its first convolution, C x 3 x k x k) made to see luma only: each
    filter becomes K x (luma weight / channel's normalisation) across red, green and blue, so that
    on the normalised input it computes K applied to (luma - a constant). How colour was sampled
    (4:2:0 at half resolution, or none at all) then cannot move the score; sharpness is in the
    luma. keep_grey: K is the filter's response to a grey picture (the first tie of trained
    weights, which keeps what they do on grey); else the least-squares nearest tied filter (the
    tie kept after a step). `std` holds the three channel deviations the input is divided by.
    Returns the tied weight."""
    b = torch.tensor(LUMA, dtype=weight.dtype).view(1, 3, 1, 1) * torch.as_tensor(std, dtype=weight.dtype).view(
        1, 3, 1, 1)
    if keep_grey:
        k = (weight / torch.as_tensor(std, dtype=weight.dtype).view(1, 3, 1, 1)).sum(1, keepdim=True)
    else:
        k = (weight * b).sum(1, keepdim=True) / (b * b).sum()
    return k * b


def count_macs(model, shape):
    """Multiply-adds of convolutions and linear layers for one input of `shape` (C, H, W)."""
    macs = 0

    def conv_hook(m, i, o):
        nonlocal macs
        macs += o.numel() * (m.in_channels // m.groups) * m.kernel_size[0] * m.kernel_size[1]

    def linear_hook(m, i, o):
        nonlocal macs
        macs += m.in_features * m.out_features

    hooks = []
    for m in model.modules():
        if isinstance(m, nn.Conv2d):
            hooks.append(m.register_forward_hook(conv_hook))
        elif isinstance(m, nn.Linear):
            hooks.append(m.register_forward_hook(linear_hook))
    was = model.training
    model.eval()
    with torch.no_grad():
        model(torch.zeros(1, *shape))
    model.train(was)
    for h in hooks:
        h.remove()
    return macs


if __name__ == "__main__":
    for name, model, shape in (("detector", CardDetector(), (3, 128, 128)),
                               ("grown detector", CardDetector(grown=True), (3, 128, 128)),
                               ("regressor", QualityRegressor(), (3, 256, 384)),
                               ("regressor with max pool", QualityRegressor(max_pool=True), (3, 256, 384)),
                               ("regressor with max pool, stem 6", QualityRegressor(max_pool=True, stem=6),
                                (3, 256, 384)),
                               ("regressor with max pool, blur stem", QualityRegressor(max_pool=True, stem=2),
                                (3, 256, 384))):
        params = sum(p.numel() for p in model.parameters())
        macs = count_macs(model, shape)
        print("%s: %d parameters (%.0f kB float32), %.1f M multiply-adds = %.3f GFLOP"
              % (name, params, params * 4 / 1024, macs / 1e6, 2 * macs / 1e9))
