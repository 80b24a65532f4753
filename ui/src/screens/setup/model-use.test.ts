import { describe, expect, it } from "vitest";
import type { ModelUse } from "@/lib/bridge/types";
import { readinessReport } from "@/test/records";
import { modelUseRows, readyToUse } from "./model-use";

const model = (name: string, role: string, more: Partial<ModelUse> = {}): ModelUse => ({
  name,
  role,
  present: true,
  in_use: false,
  loads: true,
  fault: "",
  ...more,
});

/** The engine's six models: the four installed and the two built in, as its doctor lists them. */
function engineModels({ whisper = true, faces = true, subjects = "", aligner = "" } = {}): ModelUse[] {
  return [
    model("large-v3", "speech", whisper ? { in_use: true } : { loads: false, fault: "it is not a ggml model file" }),
    model("pocketsphinx-en-us", "speech", { in_use: !whisper }),
    model("face-detector", "faces", faces ? { in_use: true } : { loads: false, fault: "Failed to parse ONNX model" }),
    model("face-cascade", "faces", { in_use: !faces }),
    model("subject-detector", "subjects", { loads: !subjects, fault: subjects }),
    model("word-aligner", "alignment", { loads: !aligner, fault: aligner }),
  ];
}

describe("what the engine will use of each installed model", () => {
  it.each([
    {
      case: "everything loads",
      models: engineModels(),
      rows: [
        ["Whisper large-v3", true, [], false],
        ["Face detector", true, [], false],
        ["Subject detector", false, ["This build does not use it.", "Subjects are taken from the faces found instead."], false],
        ["Word aligner", false, ["This build does not use it.", "Word times come from the speech recogniser instead."], false],
      ],
      ready: true,
    },
    {
      case: "verified files that do not load",
      models: engineModels({ whisper: false, faces: false, subjects: "Failed to parse ONNX model" }),
      rows: [
        [
          "Whisper large-v3",
          false,
          [
            "It does not load: it is not a ggml model file.",
            "The built-in English recogniser hears the words instead, in English only.",
          ],
          true,
        ],
        [
          "Face detector",
          false,
          ["It does not load: Failed to parse ONNX model.", "The built-in face finder finds the faces instead."],
          true,
        ],
        [
          "Subject detector",
          false,
          ["This build cannot run it: Failed to parse ONNX model.", "Subjects are taken from the faces found instead."],
          false,
        ],
        ["Word aligner", false, ["This build does not use it.", "Word times come from the speech recogniser instead."], false],
      ],
      ready: false,
    },
    {
      case: "a detector whose layer this build lacks",
      models: engineModels({ subjects: "Unsupported layer type: NonMaxSuppression." }),
      rows: [
        ["Whisper large-v3", true, [], false],
        ["Face detector", true, [], false],
        [
          "Subject detector",
          false,
          [
            "This build cannot run it: Unsupported layer type: NonMaxSuppression.",
            "Subjects are taken from the faces found instead.",
          ],
          false,
        ],
        ["Word aligner", false, ["This build does not use it.", "Word times come from the speech recogniser instead."], false],
      ],
      ready: true,
    },
  ])("$case", ({ models, rows, ready }) => {
    expect(modelUseRows(models).map((row) => [row.label, row.used, row.sentences, row.installAgain])).toEqual(rows);
    expect(readyToUse(readinessReport(true, { model_use: models }))).toBe(ready);
  });

  it("is not ready before verification or while the engine has not said", () => {
    expect(readyToUse(readinessReport(false, { model_use: engineModels() }))).toBe(false);
    expect(readyToUse(readinessReport(true, { doctor_failure: "the engine could not be started: No such file" }))).toBe(false);
    expect(readyToUse(null)).toBe(false);
  });

  it("names the file to fetch again by the installation's name", () => {
    expect(
      modelUseRows(engineModels({ whisper: false }))
        .filter((row) => row.installAgain)
        .map((row) => row.file),
    ).toEqual(["ggml-large-v3.bin"]);
  });
});
