"""Reads a TensorFlow Lite model file into plain Python objects.

Only the parts of the flatbuffer schema the hand models use are read: tensors with their
constant data, and operators with their options. The field numbers follow the TensorFlow Lite
schema (schema.fbs); flatbuffers' generic Table accessor does the byte work.
"""
import numpy as np
import flatbuffers
from flatbuffers import number_types as N
from flatbuffers.table import Table

# Builtin operator codes used by the hand models, with their option readers below.
OPS = {
    0: "ADD", 1: "AVERAGE_POOL_2D", 2: "CONCATENATION", 3: "CONV_2D", 4: "DEPTHWISE_CONV_2D",
    6: "DEQUANTIZE", 9: "FULLY_CONNECTED", 14: "LOGISTIC", 17: "MAX_POOL_2D", 18: "MUL",
    19: "RELU", 21: "RELU6", 22: "RESHAPE", 23: "RESIZE_BILINEAR", 25: "SOFTMAX", 34: "PAD",
    39: "TRANSPOSE", 40: "MEAN", 41: "SUB", 42: "DIV", 54: "PRELU", 60: "PADV2",
    97: "RESIZE_NEAREST_NEIGHBOR", 117: "HARD_SWISH",
}
DTYPES = {0: np.float32, 1: np.float16, 2: np.int32, 3: np.uint8, 4: np.int64, 9: np.int8}
ACTIVATIONS = {0: None, 1: "RELU", 2: "RELU_N1_TO_1", 3: "RELU6"}


def _table(buf, pos):
    return Table(buf, pos)


def _field(t, slot):
    """Offset of field `slot` in table `t`, or 0 when it is absent."""
    return t.Offset(4 + 2 * slot)


def _scalar(t, slot, kind, default=0):
    o = _field(t, slot)
    return t.Get(kind, o + t.Pos) if o else default


def _string(t, slot):
    o = _field(t, slot)
    return t.String(o + t.Pos).decode() if o else ""


def _vector_len(t, slot):
    o = _field(t, slot)
    return t.VectorLen(o) if o else 0


def _int_vector(t, slot, dtype=np.int32):
    o = _field(t, slot)
    if not o:
        return []
    return [int(x) for x in t.GetVectorAsNumpy(N.Int32Flags if dtype == np.int32 else N.Uint8Flags, o)]


def _bytes_vector(t, slot):
    o = _field(t, slot)
    if not o:
        return b""
    start = t.Vector(o)
    return bytes(t.Bytes[start:start + t.VectorLen(o)])


def _tables(t, slot):
    o = _field(t, slot)
    if not o:
        return []
    start = t.Vector(o)
    return [_table(t.Bytes, t.Indirect(start + 4 * i)) for i in range(t.VectorLen(o))]


def _subtable(t, slot):
    o = _field(t, slot)
    return _table(t.Bytes, t.Indirect(o + t.Pos)) if o else None


class Tensor:
    def __init__(self, name, shape, dtype, data):
        self.name, self.shape, self.dtype, self.data = name, shape, dtype, data


class Operator:
    def __init__(self, op, inputs, outputs, options):
        self.op, self.inputs, self.outputs, self.options = op, inputs, outputs, options


def _options(op, t):
    """The builtin options of one operator as a dict (defaults as in the schema)."""
    if t is None:
        return {}
    B, I = N.Int8Flags, N.Int32Flags
    if op == "CONV_2D":
        return dict(padding=_scalar(t, 0, B), stride_w=_scalar(t, 1, I), stride_h=_scalar(t, 2, I),
                    activation=ACTIVATIONS[_scalar(t, 3, B)], dilation_w=_scalar(t, 4, I, 1),
                    dilation_h=_scalar(t, 5, I, 1))
    if op == "DEPTHWISE_CONV_2D":
        return dict(padding=_scalar(t, 0, B), stride_w=_scalar(t, 1, I), stride_h=_scalar(t, 2, I),
                    depth_multiplier=_scalar(t, 3, I), activation=ACTIVATIONS[_scalar(t, 4, B)],
                    dilation_w=_scalar(t, 5, I, 1), dilation_h=_scalar(t, 6, I, 1))
    if op in ("MAX_POOL_2D", "AVERAGE_POOL_2D"):
        return dict(padding=_scalar(t, 0, B), stride_w=_scalar(t, 1, I), stride_h=_scalar(t, 2, I),
                    filter_w=_scalar(t, 3, I), filter_h=_scalar(t, 4, I),
                    activation=ACTIVATIONS[_scalar(t, 5, B)])
    if op in ("ADD", "MUL", "SUB", "DIV"):
        return dict(activation=ACTIVATIONS[_scalar(t, 0, B)])
    if op == "CONCATENATION":
        return dict(axis=_scalar(t, 0, I), activation=ACTIVATIONS[_scalar(t, 1, B)])
    if op == "FULLY_CONNECTED":
        return dict(activation=ACTIVATIONS[_scalar(t, 0, B)], keep_num_dims=bool(_scalar(t, 2, B)))
    if op == "RESHAPE":
        return dict(new_shape=_int_vector(t, 0))
    if op == "RESIZE_BILINEAR":
        return dict(align_corners=bool(_scalar(t, 2, B)), half_pixel_centers=bool(_scalar(t, 3, B)))
    if op == "RESIZE_NEAREST_NEIGHBOR":
        return dict(align_corners=bool(_scalar(t, 0, B)), half_pixel_centers=bool(_scalar(t, 1, B)))
    if op == "MEAN":
        return dict(keep_dims=bool(_scalar(t, 0, B)))
    if op == "SOFTMAX":
        return dict(beta=_scalar(t, 0, N.Float32Flags, 0.0))
    return {}


class Model:
    """tensors: list of Tensor (data is a numpy array for constants, else None);
    operators: list of Operator in execution order; inputs, outputs: tensor indices."""

    def __init__(self, path):
        raw = bytearray(open(path, "rb").read())
        if raw[4:8] != b"TFL3":
            raise ValueError(f"{path}: not a TensorFlow Lite model")
        root = _table(raw, flatbuffers.encode.Get(N.UOffsetTFlags.packer_type, raw, 0))
        codes = []
        for c in _tables(root, 1):
            code = max(_scalar(c, 0, N.Int8Flags), _scalar(c, 3, N.Int32Flags))
            if code not in OPS:
                raise ValueError(f"{path}: operator code {code} is not supported")
            codes.append(OPS[code])
        buffers = [_bytes_vector(b, 0) for b in _tables(root, 4)]
        subgraphs = _tables(root, 2)
        if len(subgraphs) != 1:
            raise ValueError(f"{path}: expected one subgraph, found {len(subgraphs)}")
        g = subgraphs[0]
        self.tensors = []
        for t in _tables(g, 0):
            dtype = DTYPES.get(_scalar(t, 1, N.Int8Flags))
            if dtype is None:
                raise ValueError(f"{path}: tensor type {_scalar(t, 1, N.Int8Flags)} is not supported")
            if _subtable(t, 4) is not None and _vector_len(_subtable(t, 4), 2):
                raise ValueError(f"{path}: quantised tensors are not supported")
            shape = _int_vector(t, 0)
            data = buffers[_scalar(t, 2, N.Uint32Flags)]
            arr = np.frombuffer(data, dtype=dtype).reshape(shape).copy() if data else None
            self.tensors.append(Tensor(_string(t, 3), shape, dtype, arr))
        self.inputs = _int_vector(g, 1)
        self.outputs = _int_vector(g, 2)
        self.operators = []
        for o in _tables(g, 3):
            op = codes[_scalar(o, 0, N.Uint32Flags)]
            self.operators.append(Operator(op, _int_vector(o, 1), _int_vector(o, 2), _options(op, _subtable(o, 4))))
