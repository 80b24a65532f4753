import type { RunOptionsChoices, RunOptionsFormValues } from "@/lib/run-options";

/** What every section of the run options form is given. */
export interface SectionProps {
  values: RunOptionsFormValues;
  choices: RunOptionsChoices;
  /** Changes some members, keeping the rest. */
  set: (changes: Partial<RunOptionsFormValues>) => void;
}

/** The table's entries for the offered values, in the order they are offered. */
export const offered = <T extends { value: string }>(table: readonly T[], values: readonly string[]) =>
  values.flatMap((value) => table.filter((choice) => choice.value === value));
