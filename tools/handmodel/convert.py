"""Converts a TensorFlow Lite model (tflite_model.Model) into an ONNX graph that OpenCV's DNN
module runs. Every 4-D tensor is kept channels-first (NCHW) in ONNX, so the input is
(1, 3, H, W); weights are transposed here once, and the float16 constants the models carry are
widened to float32 (OpenCV reads no float16 initializers).
"""
import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

from reference import _same_pads

# OpenCV 4.6 reads Clip only with its bounds as attributes (as before opset 11) and Resize's
# pixel-centre rule only from opset 11, so a model gets opset 10 unless it resizes.
OPSETS = (10, 11)
# NHWC axis -> NCHW axis
AXIS = {0: 0, 1: 2, 2: 3, 3: 1}


def tensor_name(model, i):
    return model.tensors[i].name if i in model.inputs or i in model.outputs else f"t{i}"


class Converter:
    def __init__(self, model):
        self.m = model
        self.nodes, self.inits = [], []
        self.const = {}  # tensor index -> float32 numpy value, NHWC as in the file
        self.rank = {}   # tensor index -> rank of activations
        self.serial = 0
        for i, t in enumerate(model.tensors):
            if t.data is not None:
                self.const[i] = t.data.astype(np.float32) if t.data.dtype == np.float16 else t.data
        for i in model.inputs:
            self.rank[i] = len(model.tensors[i].shape)
        resizes = any(op.op == "RESIZE_BILINEAR" for op in model.operators)
        self.opset = OPSETS[1] if resizes else OPSETS[0]

    def fresh(self, stem):
        self.serial += 1
        return f"{stem}_{self.serial}"

    def init(self, array, stem="c"):
        name = self.fresh(stem)
        self.inits.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def node(self, op, inputs, output, **attrs):
        self.nodes.append(helper.make_node(op, inputs, [output], name=output, **attrs))
        return output

    def activation(self, x, kind, out):
        if kind is None:
            return x
        if kind == "RELU":
            return self.node("Relu", [x], out)
        lo, hi = {"RELU6": (0.0, 6.0), "RELU_N1_TO_1": (-1.0, 1.0)}[kind]
        if self.opset >= 11:
            raise ValueError("a model that both resizes and clips has no opset OpenCV 4.6 reads")
        return self.node("Clip", [x], out, min=lo, max=hi)

    def pads(self, op, kh, kw, sh, sw, dh, dw):
        if op.options["padding"] != 0:  # VALID
            return [0, 0, 0, 0]
        h, w = self.m.tensors[op.inputs[0]].shape[1:3]
        t, b = _same_pads(h, kh, sh, dh)
        l, r = _same_pads(w, kw, sw, dw)
        return [t, l, b, r]

    def operand(self, i):
        """An input of an elementwise op: an activation, or a constant laid out channels-first."""
        if i not in self.const:
            return tensor_name(self.m, i)
        c = self.const[i]
        if c.ndim == 4:
            c = c.transpose(0, 3, 1, 2)
        elif c.ndim in (1, 3):  # per channel, NHWC tail (C) or (1,1,C)
            c = c.reshape(-1, 1, 1)
        return self.init(c)

    def convert(self):
        m = self.m
        for op in m.operators:
            o, k = op.options, op.op
            ins, out_i = op.inputs, op.outputs[0]
            out = tensor_name(m, out_i)
            x = tensor_name(m, ins[0]) if ins[0] not in self.const else None
            if k == "DEQUANTIZE":
                self.const[out_i] = self.const[ins[0]].astype(np.float32)
                continue
            if k in ("CONV_2D", "DEPTHWISE_CONV_2D"):
                w = self.const[ins[1]]
                kh, kw = w.shape[1:3]
                if k == "CONV_2D":
                    wt, group = w.transpose(0, 3, 1, 2), 1
                else:
                    if o["depth_multiplier"] != 1:
                        raise ValueError("depth multiplier other than 1")
                    wt, group = w.transpose(3, 0, 1, 2), w.shape[3]
                inputs = [x, self.init(wt, "w")]
                if len(ins) > 2 and ins[2] >= 0:
                    inputs.append(self.init(self.const[ins[2]], "b"))
                conv_out = out if o["activation"] is None else self.fresh("conv")
                self.node("Conv", inputs, conv_out, kernel_shape=[kh, kw], strides=[o["stride_h"], o["stride_w"]],
                          dilations=[o["dilation_h"], o["dilation_w"]], group=group,
                          pads=self.pads(op, kh, kw, o["stride_h"], o["stride_w"], o["dilation_h"], o["dilation_w"]))
                self.activation(conv_out, o["activation"], out)
                self.rank[out_i] = 4
            elif k == "MAX_POOL_2D":
                pool_out = out if o["activation"] is None else self.fresh("pool")
                self.node("MaxPool", [x], pool_out, kernel_shape=[o["filter_h"], o["filter_w"]],
                          strides=[o["stride_h"], o["stride_w"]],
                          pads=self.pads(op, o["filter_h"], o["filter_w"], o["stride_h"], o["stride_w"], 1, 1))
                self.activation(pool_out, o["activation"], out)
                self.rank[out_i] = 4
            elif k in ("ADD", "MUL"):
                sum_out = out if o["activation"] is None else self.fresh("sum")
                self.node({"ADD": "Add", "MUL": "Mul"}[k], [self.operand(ins[0]), self.operand(ins[1])], sum_out)
                self.activation(sum_out, o["activation"], out)
                self.rank[out_i] = max(self.rank.get(i, 0) for i in ins)
            elif k == "PRELU":
                self.node("PRelu", [x, self.operand(ins[1])], out)
                self.rank[out_i] = self.rank[ins[0]]
            elif k == "LOGISTIC":
                self.node("Sigmoid", [x], out)
                self.rank[out_i] = self.rank[ins[0]]
            elif k == "MEAN":
                axes = sorted(int(a) for a in self.const[ins[1]])
                if self.rank[ins[0]] != 4 or axes != [1, 2]:
                    raise ValueError("MEAN only over the picture's rows and columns")
                pooled = self.node("GlobalAveragePool", [x], out if o["keep_dims"] else self.fresh("gap"))
                if not o["keep_dims"]:
                    self.node("Flatten", [pooled], out, axis=1)
                self.rank[out_i] = 4 if o["keep_dims"] else 2
            elif k == "FULLY_CONNECTED":
                if self.rank[ins[0]] != 2:
                    raise ValueError("FULLY_CONNECTED on a tensor of rank other than 2")
                inputs = [x, self.init(self.const[ins[1]], "w")]
                if len(ins) > 2 and ins[2] >= 0:
                    inputs.append(self.init(self.const[ins[2]], "b"))
                fc_out = out if o["activation"] is None else self.fresh("fc")
                self.node("Gemm", inputs, fc_out, transB=1)
                self.activation(fc_out, o["activation"], out)
                self.rank[out_i] = 2
            elif k == "RESHAPE":
                shape = [int(s) for s in m.tensors[out_i].shape]
                src = x
                if self.rank[ins[0]] == 4:  # back to NHWC, so the elements keep their order
                    src = self.node("Transpose", [x], self.fresh("nhwc"), perm=[0, 2, 3, 1])
                self.node("Reshape", [src, self.init(np.array(shape, np.int64))], out)
                self.rank[out_i] = len(shape)
            elif k == "CONCATENATION":
                r = self.rank[ins[0]]
                axis = o["axis"] % r
                if r == 4:
                    axis = AXIS[axis]
                cat_out = out if o["activation"] is None else self.fresh("cat")
                self.node("Concat", [tensor_name(m, i) for i in ins], cat_out, axis=axis)
                self.activation(cat_out, o["activation"], out)
                self.rank[out_i] = r
            elif k == "PAD":
                p = self.const[ins[1]].astype(np.int64)  # NHWC (before, after)
                order = [0, 3, 1, 2]
                pads = [int(p[a][0]) for a in order] + [int(p[a][1]) for a in order]
                if self.opset >= 11:
                    self.node("Pad", [x, self.init(np.array(pads, np.int64))], out, mode="constant")
                else:
                    self.node("Pad", [x], out, mode="constant", pads=pads)
                self.rank[out_i] = 4
            elif k == "RESIZE_BILINEAR":
                ih, iw = m.tensors[ins[0]].shape[1:3]
                oh, ow = (int(s) for s in self.const[ins[1]])
                mode = ("align_corners" if o["align_corners"] else
                        "half_pixel" if o["half_pixel_centers"] else "asymmetric")
                if self.opset < 11:
                    raise ValueError("resizing needs opset 11")
                scales = np.array([1, 1, oh / ih, ow / iw], np.float32)
                self.node("Resize", [x, self.init(np.zeros(0, np.float32)), self.init(scales)], out,
                          mode="linear", coordinate_transformation_mode=mode)
                self.rank[out_i] = 4
            else:
                raise ValueError(f"no conversion for {k}")

        def value_info(i):
            shape = list(m.tensors[i].shape)
            if len(shape) == 4:
                shape = [shape[0], shape[3], shape[1], shape[2]]
            return helper.make_tensor_value_info(tensor_name(m, i), TensorProto.FLOAT, shape)

        graph = helper.make_graph(self.nodes, "model", [value_info(i) for i in m.inputs],
                                  [value_info(i) for i in m.outputs], self.inits)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", self.opset)],
                                  producer_name="quindle tools/handmodel")
        onnx.checker.check_model(model)
        return model


def convert(model):
    return Converter(model).convert()
