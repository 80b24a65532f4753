import { useRef, useState } from "react";
import { createProject, createProjectFromUrl } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import type { Project } from "@/lib/bridge/types";
import { capitalise } from "@/lib/format";
import type { RunOptions } from "@/lib/run-options";
import { projectNameFor } from "./source-files";

/**
 * Makes one project per picked file, in the order picked. Pressing again after
 * a failure makes only the projects still missing.
 */
export function useCreateProjects(onCreated: (projects: Project[]) => void) {
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  /** Projects already made, by source path. */
  const made = useRef(new Map<string, Project>());

  const submit = async (paths: string[], name: string, options: RunOptions) => {
    setSubmitting(true);
    setError(null);
    try {
      const projects: Project[] = [];
      for (const [index, path] of paths.entries()) {
        let project = made.current.get(path);
        if (!project) {
          project = await createProject(projectNameFor(path, index, paths.length, name), path, options);
          made.current.set(path, project);
        }
        projects.push(project);
      }
      onCreated(projects);
    } catch (failure) {
      setError(capitalise(errorText(failure)));
      setSubmitting(false);
    }
  };

  /** One project from a checked link; the job fetches the video. */
  const submitLink = async (link: string, name: string, options: RunOptions) => {
    setSubmitting(true);
    setError(null);
    try {
      onCreated([await createProjectFromUrl(link, name, options)]);
    } catch (failure) {
      setError(capitalise(errorText(failure)));
      setSubmitting(false);
    }
  };

  return {
    submit,
    submitLink,
    submitting,
    error,
    setError,
    /** A new pick of files starts again from none made. */
    forgetMade: () => made.current.clear(),
  };
}
