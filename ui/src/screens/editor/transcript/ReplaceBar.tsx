// Replacing every whole word that matches the transcript's search.
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { useEditor } from "../kit/EditorContext";
import type { CaptionPhrase } from "../model/document-captions";
import { replaceAll, replaceAllLabel } from "../model/transcript-rules";
import { normaliseWord } from "../model/word-text";

export function ReplaceBar({ phrases, search }: { phrases: readonly CaptionPhrase[]; search: string }) {
  const { store, platform } = useEditor();
  const [replacement, setReplacement] = useState("");
  const [remember, setRemember] = useState(false);
  const batch = replaceAll(phrases, search, replacement);

  const replace = () => {
    if (!batch) return;
    store.run(batch);
    if (remember) {
      platform.vocabulary
        .remember(normaliseWord(search.trim()), replacement.trim())
        .catch((failure: unknown) => console.error("Remembering a replacement failed", failure));
    }
  };

  return (
    <div className="bg-muted/50 flex flex-col gap-2 rounded-md p-2">
      <div className="flex flex-wrap gap-1">
        <Input
          className="min-w-24 flex-1"
          aria-label="Replace with"
          placeholder="Replace with"
          value={replacement}
          onChange={(event) => setReplacement(event.target.value)}
          onKeyDown={(event) => event.key === "Enter" && replace()}
        />
        <Button size="sm" disabled={batch === null} onClick={replace}>
          {replaceAllLabel(batch)}
        </Button>
      </div>
      <label className="flex items-center gap-2 text-xs">
        <input type="checkbox" checked={remember} onChange={(event) => setRemember(event.target.checked)} />
        Put it right in every transcript from now on
      </label>
    </div>
  );
}
