"""A small TensorFlow Lite interpreter in numpy, written from the operators' definitions and
kept apart from the converter, so that the converted model can be checked against it op by op.
Tensors stay in TensorFlow Lite's own layout (NHWC). Slow, and meant only for checking.
"""
import numpy as np


def _same_pads(size, k, s, d):
    """TensorFlow's SAME padding: (before, after), the odd pixel after."""
    eff = (k - 1) * d + 1
    out = -(-size // s)
    total = max((out - 1) * s + eff - size, 0)
    return total // 2, total - total // 2


def _windows(x, kh, kw, sh, sw, dh, dw, padding, fill):
    """Every kh x kw window of x (N,H,W,C) as (N,OH,OW,kh,kw,C)."""
    n, h, w, c = x.shape
    if padding == 0:  # SAME
        pt, pb = _same_pads(h, kh, sh, dh)
        pl, pr = _same_pads(w, kw, sw, dw)
    else:
        pt = pb = pl = pr = 0
    x = np.pad(x, ((0, 0), (pt, pb), (pl, pr), (0, 0)), constant_values=fill)
    oh = (x.shape[1] - ((kh - 1) * dh + 1)) // sh + 1
    ow = (x.shape[2] - ((kw - 1) * dw + 1)) // sw + 1
    out = np.empty((n, oh, ow, kh, kw, c), x.dtype)
    for i in range(kh):
        for j in range(kw):
            out[:, :, :, i, j, :] = x[:, i * dh:i * dh + (oh - 1) * sh + 1:sh, j * dw:j * dw + (ow - 1) * sw + 1:sw, :]
    return out


def _activate(y, name):
    if name is None:
        return y
    if name == "RELU":
        return np.maximum(y, 0)
    if name == "RELU6":
        return np.clip(y, 0, 6)
    if name == "RELU_N1_TO_1":
        return np.clip(y, -1, 1)
    raise ValueError(name)


def _resize_bilinear(x, oh, ow, align_corners, half_pixel):
    n, h, w, c = x.shape

    def coords(out, size):
        i = np.arange(out, dtype=np.float64)
        if align_corners and out > 1:
            src = i * (size - 1) / (out - 1)
        elif half_pixel:
            src = (i + 0.5) * size / out - 0.5
        else:
            src = i * size / out
        src = np.clip(src, 0, None)
        lo = np.minimum(np.floor(src).astype(int), size - 1)
        hi = np.minimum(lo + 1, size - 1)
        return lo, hi, (src - lo)

    y0, y1, fy = coords(oh, h)
    x0, x1, fx = coords(ow, w)
    fy = fy[None, :, None, None]
    fx = fx[None, None, :, None]
    top = x[:, y0][:, :, x0] * (1 - fx) + x[:, y0][:, :, x1] * fx
    bot = x[:, y1][:, :, x0] * (1 - fx) + x[:, y1][:, :, x1] * fx
    return (top * (1 - fy) + bot * fy).astype(np.float32)


def run(model, image, keep_all=False):
    """Runs `model` on `image` (the input tensor in NHWC). Returns {tensor index: value} for the
    outputs, or for every tensor computed when keep_all is set."""
    v = {}
    for i, t in enumerate(model.tensors):
        if t.data is not None:
            v[i] = t.data.astype(np.float32) if t.data.dtype == np.float16 else t.data
    v[model.inputs[0]] = image.astype(np.float32)
    for op in model.operators:
        a = [v[i] for i in op.inputs if i >= 0]
        o = op.options
        k = op.op
        if k == "DEQUANTIZE":
            y = a[0].astype(np.float32)
        elif k == "CONV_2D":
            w, b = a[1], (a[2] if len(a) > 2 else 0)  # w: (O,KH,KW,I)
            win = _windows(a[0], w.shape[1], w.shape[2], o["stride_h"], o["stride_w"], o["dilation_h"],
                           o["dilation_w"], o["padding"], 0.0)
            y = np.tensordot(win, w, axes=([3, 4, 5], [1, 2, 3])) + b
            y = _activate(y, o["activation"])
        elif k == "DEPTHWISE_CONV_2D":
            w, b = a[1], (a[2] if len(a) > 2 else 0)  # w: (1,KH,KW,C*M)
            if o["depth_multiplier"] != 1:
                raise ValueError("depth multiplier")
            win = _windows(a[0], w.shape[1], w.shape[2], o["stride_h"], o["stride_w"], o["dilation_h"],
                           o["dilation_w"], o["padding"], 0.0)
            y = np.einsum("nhwijc,ijc->nhwc", win, w[0]) + b
            y = _activate(y, o["activation"])
        elif k in ("MAX_POOL_2D", "AVERAGE_POOL_2D"):
            if k == "AVERAGE_POOL_2D":
                raise ValueError("average pool")
            win = _windows(a[0], o["filter_h"], o["filter_w"], o["stride_h"], o["stride_w"], 1, 1, o["padding"],
                           -np.inf)
            y = _activate(win.max(axis=(3, 4)), o["activation"])
        elif k == "ADD":
            y = _activate(a[0] + a[1], o["activation"])
        elif k == "MUL":
            y = _activate(a[0] * a[1], o["activation"])
        elif k == "PRELU":
            y = np.where(a[0] >= 0, a[0], a[0] * a[1])
        elif k == "LOGISTIC":
            y = 1.0 / (1.0 + np.exp(-a[0]))
        elif k == "MEAN":
            y = a[0].mean(axis=tuple(int(x) for x in a[1]), keepdims=o["keep_dims"])
        elif k == "FULLY_CONNECTED":
            x = a[0].reshape(-1, a[1].shape[1])
            y = x @ a[1].T + (a[2] if len(a) > 2 else 0)
            y = _activate(y, o["activation"])
        elif k == "RESHAPE":
            shape = a[1] if len(a) > 1 else o["new_shape"]
            y = a[0].reshape([int(s) for s in shape])
        elif k == "CONCATENATION":
            y = _activate(np.concatenate(a, axis=o["axis"]), o["activation"])
        elif k == "PAD":
            y = np.pad(a[0], [(int(p), int(q)) for p, q in a[1]])
        elif k == "RESIZE_BILINEAR":
            oh, ow = (int(s) for s in a[1])
            y = _resize_bilinear(a[0], oh, ow, o["align_corners"], o["half_pixel_centers"])
        else:
            raise ValueError(f"no reference for {k}")
        v[op.outputs[0]] = y.astype(np.float32)
    if keep_all:
        return v
    return {i: v[i] for i in model.outputs}
