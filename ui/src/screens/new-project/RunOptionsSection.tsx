import type { Dispatch, SetStateAction } from "react";
import { useCapabilities } from "@/lib/capabilities";
import { errorText } from "@/lib/bridge/ipc";
import {
  type BrandKitChoice,
  brandKitOptionsById,
  clearBrandOptions,
  formValuesToOptions,
  optionsToFormValues,
  type RunOptions,
  STANDARD_CHOICES,
} from "@/lib/run-options";
import { type RunOptionsFormProps, RunOptionsForm } from "./RunOptionsForm";

type Passed = Pick<
  RunOptionsFormProps,
  | "presetNote"
  | "timesNote"
  | "namedTimes"
  | "onNamedTimesChange"
  | "onPresetPicked"
  | "onSuggest"
  | "durationMs"
  | "onBlockedChange"
  | "submitting"
>;

/** The run options form over the run options object: every change of the form is written back into it. */
export function RunOptionsSection({
  options,
  onOptionsChange,
  name,
  brandKits,
  onError,
  ...passed
}: Passed & {
  options: RunOptions;
  onOptionsChange: Dispatch<SetStateAction<RunOptions>>;
  name: string;
  brandKits: BrandKitChoice[];
  /** A brand kit that could not be looked up or prepared. */
  onError: (text: string) => void;
}) {
  const capabilities = useCapabilities();

  const pickBrandKit = async (kit: number | null) => {
    if (kit === null) {
      onOptionsChange(clearBrandOptions);
      return;
    }
    try {
      const members = await brandKitOptionsById(kit);
      onOptionsChange((was) => ({ ...was, ...members }));
    } catch (failure) {
      onError(errorText(failure));
    }
  };

  return (
    <RunOptionsForm
      {...passed}
      cloudAi={capabilities.cloud_ai}
      clipLimit={capabilities.max_clips_per_project ?? null}
      choices={{ ...STANDARD_CHOICES, brand_kits: brandKits }}
      values={optionsToFormValues(options, name)}
      onChange={(values) => onOptionsChange((was) => formValuesToOptions(was, values, capabilities))}
      onBrandKitPicked={pickBrandKit}
    />
  );
}
