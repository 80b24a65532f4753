// Under the stage: to the start, play and pause, to the end, where the playhead
// is in the clip, looping In to Out, the playback speed, the preview's volume,
// and how loud the mixed sound is.
import { Pause, Play, Repeat, SkipBack, SkipForward, Volume2, VolumeX } from "lucide-react";
import { useEffect, useState } from "react";
import { Button } from "@/components/ui/button";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { clipDuration } from "../model/editor-view";
import { formatTimecode } from "../model/timecode";
import { FLOOR_DB, levelDb, meterShare } from "./level";
import { usePlayhead, usePlaying } from "../kit/use-playback";

const SPEEDS = [0.5, 0.75, 1, 1.25, 1.5, 2];

function LevelMeter({ analyser }: { analyser: AnalyserNode | null }) {
  const [db, setDb] = useState(FLOOR_DB);
  useEffect(() => {
    if (!analyser) return;
    const samples = new Float32Array(analyser.fftSize);
    let request = requestAnimationFrame(function read() {
      analyser.getFloatTimeDomainData(samples);
      setDb(Math.round(levelDb(samples)));
      request = requestAnimationFrame(read);
    });
    return () => cancelAnimationFrame(request);
  }, [analyser]);
  return (
    <div
      role="meter"
      aria-label="Level"
      aria-valuemin={FLOOR_DB}
      aria-valuemax={0}
      aria-valuenow={db}
      aria-valuetext={`${db} dB`}
      className="h-2 w-24 min-w-10 overflow-hidden rounded bg-muted"
    >
      <div className="h-full bg-emerald-500" style={{ width: `${meterShare(db) * 100}%` }} />
    </div>
  );
}

export function TransportBar({ analyser }: { analyser: AnalyserNode | null }) {
  const { playback, store } = useEditor();
  const { view, looping, playbackRate, muted, volume } = useSnapshot();
  const t = usePlayhead();
  const playing = usePlaying();
  // Space reaches the same toggle through the key map.
  const toggle = () => (playback.state.playing ? playback.pause() : playback.play());
  const length = clipDuration(view);

  const rate = view.source.frameRate;
  return (
    <div className="flex items-center gap-2 border-t px-3 py-1">
      <Button variant="ghost" size="icon-sm" aria-label="Back to the start" title="Home" onClick={() => playback.seek(0)}>
        <SkipBack aria-hidden />
      </Button>
      <Button variant="ghost" size="icon-sm" aria-label={playing ? "Pause" : "Play"} title="Space" onClick={toggle}>
        {playing ? <Pause aria-hidden /> : <Play aria-hidden />}
      </Button>
      <Button variant="ghost" size="icon-sm" aria-label="To the end" title="End" onClick={() => playback.seek(length)}>
        <SkipForward aria-hidden />
      </Button>
      {/* The time keeps one line; on a narrow canvas the volume and the meter give way. */}
      <span data-slot="transport-time" className="shrink-0 font-mono text-xs whitespace-nowrap tabular-nums">
        {formatTimecode(t, rate)} / {formatTimecode(length, rate)}
      </span>
      <div className="flex-1" />
      <Button
        variant="ghost"
        size="icon-sm"
        aria-label="Loop In to Out"
        aria-pressed={looping}
        title="Shift+L"
        onClick={() => store.setLooping(!looping)}
      >
        <Repeat aria-hidden />
      </Button>
      <Select value={String(playbackRate)} onValueChange={(value) => store.setPlaybackRate(Number(value))}>
        <SelectTrigger size="sm" aria-label="Playback speed" className="w-20">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {SPEEDS.map((speed) => (
            <SelectItem key={speed} value={String(speed)}>
              {speed}×
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
      <Button
        variant="ghost"
        size="icon-sm"
        aria-label={muted ? "Unmute the preview" : "Mute the preview"}
        aria-pressed={muted}
        onClick={() => store.setMuted(!muted)}
      >
        {muted ? <VolumeX aria-hidden /> : <Volume2 aria-hidden />}
      </Button>
      <input
        type="range"
        aria-label="Preview volume"
        className="w-20 min-w-12 accent-primary"
        min={0}
        max={100}
        step={1}
        value={Math.round(volume * 100)}
        onChange={(event) => store.setVolume(Number(event.target.value) / 100)}
      />
      <LevelMeter analyser={analyser} />
    </div>
  );
}
