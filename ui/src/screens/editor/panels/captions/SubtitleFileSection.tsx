// The captions as a subtitle file, timed to the finished clip.
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { errorText } from "@/lib/bridge/ipc";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import {
  type SubtitleFormat,
  saveSubtitlesReason,
  subtitleFileName,
  subtitleLines,
  subtitleText,
} from "../../model/captions-rules";

export function SubtitleFileSection() {
  const { platform } = useEditor();
  const { view, document, save } = useSnapshot();
  const [format, setFormat] = useState<SubtitleFormat>("srt");
  const [subtitlesStatus, setSubtitlesStatus] = useState<string | null>(null);

  const lines = subtitleLines(view.captions.phrases);
  const subtitlesReason = saveSubtitlesReason({
    prepared: document.preparing === null,
    saved: save === "saved",
    language: null,
    editable: document.capabilities.rerenderable,
    lines,
  });
  const saveSubtitles = async () => {
    const name = subtitleFileName(document.clip.title ?? "", document.clip.rank, null, format);
    try {
      const saved = await platform.subtitles.save(name, subtitleText(lines, format));
      setSubtitlesStatus(saved ? `Saved “${name}”.` : null);
    } catch (failure) {
      setSubtitlesStatus(errorText(failure));
    }
  };

  return (
    <>
      <p className="text-muted-foreground text-xs">
        The captions as they stand, timed to the finished clip, for a player to show beside it.
      </p>
      <Label className="sr-only" htmlFor="subtitle-format">
        Subtitle format
      </Label>
      <Select value={format} onValueChange={(value) => setFormat(value as SubtitleFormat)}>
        <SelectTrigger id="subtitle-format" aria-label="Subtitle format">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          <SelectItem value="srt">SRT</SelectItem>
          <SelectItem value="vtt">VTT</SelectItem>
        </SelectContent>
      </Select>
      <Button size="sm" disabled={subtitlesReason !== null} title={subtitlesReason ?? undefined} onClick={saveSubtitles}>
        Save subtitles
      </Button>
      {subtitlesStatus && <p role="status">{subtitlesStatus}</p>}
    </>
  );
}
