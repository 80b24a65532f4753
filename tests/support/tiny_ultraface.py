"""Writes a tiny face detector with UltraFace RFB-320's inputs and outputs.

Its answer does not depend on the picture: the scores and corner boxes of
4420 priors are fixed, so that a reader's thresholds and suppression can be
checked against the boxes it must keep:
  prior 10  (0.10, 0.10)-(0.30, 0.40) score 0.95, kept
  prior 11  (0.11, 0.10)-(0.31, 0.40) score 0.90, suppressed by prior 10
  prior 500 (0.60, 0.20)-(0.80, 0.50) score 0.85, kept
  prior 900 (0.40, 0.60)-(0.55, 0.90) score 0.60, under the threshold
"""
import math
import sys

import onnx
from onnx import TensorProto, helper

PRIORS = 4420
FACES = {10: ((0.10, 0.10, 0.30, 0.40), 0.95), 11: ((0.11, 0.10, 0.31, 0.40), 0.90),
         500: ((0.60, 0.20, 0.80, 0.50), 0.85), 900: ((0.40, 0.60, 0.55, 0.90), 0.60)}

score_bias, box_bias = [], []
for prior in range(PRIORS):
    box, score = FACES.get(prior, ((0.0, 0.0, 0.01, 0.01), 0.001))
    score_bias += [0.0, math.log(score / (1 - score))]
    box_bias += list(box)

def constant(name, dims, values):
    return helper.make_tensor(name, TensorProto.FLOAT, dims, values)

nodes = [
    helper.make_node("GlobalAveragePool", ["input"], ["mean"]),
    helper.make_node("Flatten", ["mean"], ["flat"]),
    helper.make_node("Gemm", ["flat", "score_weights", "score_bias"], ["score_logits"], transB=1),
    helper.make_node("Reshape", ["score_logits", "score_shape"], ["score_pairs"]),
    helper.make_node("Softmax", ["score_pairs"], ["scores"], axis=2),
    helper.make_node("Gemm", ["flat", "box_weights", "box_bias"], ["box_values"], transB=1),
    helper.make_node("Reshape", ["box_values", "box_shape"], ["boxes"]),
]
initialisers = [
    constant("score_weights", [PRIORS * 2, 3], [0.0] * (3 * PRIORS * 2)),
    constant("score_bias", [PRIORS * 2], score_bias),
    constant("box_weights", [PRIORS * 4, 3], [0.0] * (3 * PRIORS * 4)),
    constant("box_bias", [PRIORS * 4], box_bias),
    helper.make_tensor("score_shape", TensorProto.INT64, [3], [1, PRIORS, 2]),
    helper.make_tensor("box_shape", TensorProto.INT64, [3], [1, PRIORS, 4]),
]
graph = helper.make_graph(
    nodes, "ultraface-rfb-320-tiny",
    [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, 240, 320])],
    [helper.make_tensor_value_info("scores", TensorProto.FLOAT, [1, PRIORS, 2]),
     helper.make_tensor_value_info("boxes", TensorProto.FLOAT, [1, PRIORS, 4])],
    initialisers)
model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
onnx.checker.check_model(model)
onnx.save(model, sys.argv[1])
