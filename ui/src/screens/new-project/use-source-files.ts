import { useEffect, useState } from "react";
import { inspectSource } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import type { Probed } from "@/lib/bridge/types";
import { openDialog } from "@/lib/bridge/shell-facilities";
import { capitalise } from "@/lib/format";
import { VIDEO_FILTER } from "@/lib/media-formats";
import { useLatest } from "@/lib/use-answer";
import { fileTitle } from "./source-files";

const lengthOf = (inspected: Probed | null | undefined) => {
  const duration = inspected?.duration_ms;
  return typeof duration === "number" && duration > 0 ? duration : null;
};

/**
 * The recordings picked for new projects: each picked file is inspected, a
 * refused one is dropped with its reason, and one file alone gives its length.
 * Only the latest pick's inspection counts. `initial` must keep its identity.
 */
export function useSourceFiles(
  initial: readonly string[],
  {
    multiple = true,
    onPicked,
    onTitle,
    onError,
  }: {
    /** Whether several files may be picked at once. */
    multiple?: boolean;
    /** A new pick replaces the files before it. */
    onPicked: () => void;
    /** The title of the one file picked, for the project's name. */
    onTitle: (title: string) => void;
    onError: (text: string) => void;
  },
) {
  const [paths, setPaths] = useState<string[]>(() => [...initial]);
  const [errors, setErrors] = useState<string[]>([]);
  const [inspecting, setInspecting] = useState(false);
  const [durationMs, setDurationMs] = useState<number | null>(null);
  const inspect = useLatest();

  useEffect(() => {
    if (initial.length !== 1) return;
    // A pick made meanwhile brings its own length.
    inspect(() => inspectSource(initial[0])).then(
      (answer) => {
        const length = lengthOf(answer);
        if (length !== null) setDurationMs(length);
      },
      () => undefined,
    );
  }, [initial, inspect]);

  const dialog = { title: multiple ? "Choose videos" : "Choose a video", multiple, filters: [VIDEO_FILTER] };

  const choose = async () => {
    let chosen: string[];
    try {
      chosen = await openDialog(dialog);
    } catch (failure) {
      onError(capitalise(errorText(failure)));
      return;
    }
    await take(chosen);
  };

  /** Files chosen or dropped, in place of those before. */
  const take = async (chosen: string[]) => {
    if (chosen.length === 0) return;
    onPicked();
    setPaths(chosen);
    setErrors([]);
    setDurationMs(null);
    setInspecting(true);
    const answers = await inspect(() => Promise.all(chosen.map((path) => inspectSource(path).catch(() => null))));
    setInspecting(false);
    const refusals = chosen.flatMap((path, index) => {
      const refused = answers[index]?.refused;
      return typeof refused === "string" ? [`Couldn't add ${fileTitle(path)}. ${refused}`] : [];
    });
    const kept = chosen.filter((_, index) => typeof answers[index]?.refused !== "string");
    setPaths(kept);
    setErrors(refusals);
    if (kept.length !== 1) return;
    onTitle(fileTitle(kept[0]));
    const length = lengthOf(answers[chosen.indexOf(kept[0])]);
    if (length !== null) setDurationMs(length);
  };

  const remove = (index: number) => setPaths((was) => was.filter((_, at) => at !== index));

  return { paths, errors, inspecting, durationMs, dialog, choose, take, remove };
}
