// Local video files as sources of new projects.

/** The file name without its folders. */
export const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;

/** The file name without its folders and its last extension. */
export function fileTitle(path: string): string {
  const name = fileName(path);
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** The name of the project made from the file at `index` of `count` picked files. */
export function projectNameFor(path: string, index: number, count: number, typedName: string): string {
  const name = typedName.trim();
  if (name === "") return fileTitle(path);
  return count === 1 ? name : `${name} (${index + 1} of ${count})`;
}
