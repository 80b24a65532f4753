// What each installed model does on this computer, from the engine's own
// check: used, or not and why, and what stands in for it.
import type { ModelUse, ReadinessReport } from "@/lib/bridge/types";

interface Installed {
  label: string;
  /** Its file in the models folder, as the installation names it. */
  file: string;
  /** Whether this build runs it when it loads; the others it never uses. */
  runnable: boolean;
  /** What stands in when no model of its role is used. */
  without?: string;
}

const INSTALLED: Record<string, Installed> = {
  "large-v3": { label: "Whisper large-v3", file: "ggml-large-v3.bin", runnable: true },
  "face-detector": { label: "Face detector", file: "face-detector.onnx", runnable: true },
  "subject-detector": {
    label: "Subject detector",
    file: "subject-detector.onnx",
    runnable: false,
    without: "Subjects are taken from the faces found instead.",
  },
  "word-aligner": {
    label: "Word aligner",
    file: "word-aligner.onnx",
    runnable: false,
    without: "Word times come from the speech recogniser instead.",
  },
};

/** The models built into the program, as what they do in another's place. */
const STAND_INS: Record<string, string> = {
  "pocketsphinx-en-us": "The built-in English recogniser hears the words instead, in English only.",
  "face-cascade": "The built-in face finder finds the faces instead.",
};

export interface ModelUseRow {
  label: string;
  file: string;
  used: boolean;
  /** Why it is not used and what stands in; empty when used. */
  sentences: string[];
  /** A model that should load but does not: its file can be fetched again. */
  installAgain: boolean;
}

const sentence = (text: string) => text.charAt(0).toUpperCase() + text.slice(1).replace(/[.\s]*$/, ".");

function whyNot(model: ModelUse, installed: Installed): string {
  if (!model.present) return "It is not installed.";
  if (installed.runnable) return sentence(`it does not load: ${model.fault || "the engine gave no reason"}`);
  return model.fault ? sentence(`this build cannot run it: ${model.fault}`) : "This build does not use it.";
}

/** One row per installed model, in the engine's order. */
export function modelUseRows(models: ModelUse[]): ModelUseRow[] {
  return models.flatMap((model): ModelUseRow[] => {
    const installed = INSTALLED[model.name];
    if (!installed) return [];
    if (model.in_use) return [{ label: installed.label, file: installed.file, used: true, sentences: [], installAgain: false }];
    const standIn = models.find((other) => other.role === model.role && other.in_use);
    const instead = standIn ? STAND_INS[standIn.name] : installed.without;
    return [
      {
        label: installed.label,
        file: installed.file,
        used: false,
        sentences: [whyNot(model, installed), ...(instead ? [instead] : [])],
        installAgain: installed.runnable && model.present && !model.loads,
      },
    ];
  });
}

/** Verified, and no model this build runs has another standing in for it. */
export function readyToUse(report: ReadinessReport | null): boolean {
  if (!report?.ready || report.model_use.length === 0) return false;
  return modelUseRows(report.model_use).every((row) => !row.installAgain);
}
