#!/usr/bin/python3
"""Makes assets/handmodel/: the hand-landmark and palm-detection networks as ONNX files for
OpenCV's DNN module, from the TensorFlow Lite models of the npm package @mediapipe/hands
(Apache-2.0, version pinned in hands.version), and checks each conversion op by op against
reference.py before writing it.

Usage: make_handmodel.py OUT_ASSETS_DIR
"""
import json, os, re, shutil, subprocess, sys, tempfile

import numpy as np
import onnx

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import tflite_model, convert, reference  # noqa: E402

PACKAGE = "@mediapipe/hands"
# (file in the package or in its packed assets, asset written)
# The full landmark network (2.7 times the lite one's weights) reads a hand's landmarks closer
# to the truth; the palm detector runs only while the hand is lost, so its lite one is enough.
MODELS = [("hand_landmark_full.tflite", "hand_landmark.onnx"),
          ("palm_detection_lite.tflite", "palm_detection.onnx")]
# The largest difference allowed between the reference and OpenCV, relative to the largest
# magnitude of the tensor (float32 sums taken in another order differ by about 1e-6).
TOLERANCE = 1e-4


def fetch(version, tmp):
    subprocess.run(["npm", "init", "-y"], cwd=tmp, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--silent", f"{PACKAGE}@{version}"],
                   cwd=tmp, check=True, stdout=subprocess.DEVNULL)
    return os.path.join(tmp, "node_modules", *PACKAGE.split("/"))


def unpack(package_dir, tmp):
    """Writes the files of the package's packed assets beside it; their table is in the loader."""
    loader = open(os.path.join(package_dir, "hands_solution_packed_assets_loader.js")).read()
    table = json.loads(re.search(r"loadPackage\((\{.*?\})\)", loader).group(1))
    data = open(os.path.join(package_dir, "hands_solution_packed_assets.data"), "rb").read()
    for f in table["files"]:
        with open(os.path.join(tmp, os.path.basename(f["filename"])), "wb") as out:
            out.write(data[f["start"]:f["end"]])


def check(model, onnx_path):
    """Runs both on two inputs and compares every operator's output. Raises on a difference."""
    import cv2  # OpenCV's own DNN module: the runtime the app uses
    cv2.setNumThreads(1)
    net = cv2.dnn.readNetFromONNX(onnx_path)
    shape = model.tensors[model.inputs[0]].shape
    rng = np.random.default_rng(19)
    ramp = np.linspace(0, 1, shape[1] * shape[2] * 3, dtype=np.float32).reshape(shape)
    worst = 0.0
    for image in (rng.random(shape, dtype=np.float32), ramp):
        ref = reference.run(model, image, keep_all=True)
        ops = [op for op in model.operators if op.op != "DEQUANTIZE"]
        # OpenCV names each layer after its ONNX node.
        names = ["onnx_node!" + convert.tensor_name(model, op.outputs[0]) for op in ops]
        net.setInput(np.ascontiguousarray(image.transpose(0, 3, 1, 2)))
        got = net.forward(names)
        for op, name, value in zip(ops, names, got):
            want = ref[op.outputs[0]]
            if want.ndim == 4:
                want = want.transpose(0, 3, 1, 2)
            want = want.reshape(value.shape)
            err = float(np.abs(want - value).max()) / max(1.0, float(np.abs(want).max()))
            worst = max(worst, err)
            if not err <= TOLERANCE:
                raise SystemExit(f"{onnx_path}: {op.op} -> {name} differs by {err:.2e} (relative)")
    return worst


def main():
    out = os.path.join(sys.argv[1], "handmodel")
    version = open(os.path.join(HERE, "hands.version")).read().strip()
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        package_dir = fetch(version, tmp)
        unpack(package_dir, tmp)
        for source, target in MODELS:
            path = os.path.join(package_dir, source)
            if not os.path.exists(path):
                path = os.path.join(tmp, source)
            model = tflite_model.Model(path)
            converted = convert.convert(model)
            onnx_path = os.path.join(tmp, target)
            onnx.save(converted, onnx_path)
            worst = check(model, onnx_path)
            print(f"  {target}: {len(model.operators)} operators, worst relative difference {worst:.1e}")
            shutil.copyfile(onnx_path, os.path.join(out, target))
        license_text = open("/usr/share/common-licenses/Apache-2.0").read()
    with open(os.path.join(out, "LICENSE.txt"), "w") as f:
        f.write(f"hand_landmark.onnx and palm_detection.onnx are converted from hand_landmark_full.tflite\n"
                f"and palm_detection_lite.tflite of the npm package {PACKAGE} {version},\n"
                f"published under the Apache License 2.0:\n\n{license_text}")


if __name__ == "__main__":
    main()
