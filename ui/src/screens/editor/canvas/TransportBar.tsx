// Under the stage: play and pause, where the playhead is in the clip, and how
// loud the deck's sound is.
import { Pause, Play } from "lucide-react";
import { useEffect, useState, useSyncExternalStore } from "react";
import { Button } from "@/components/ui/button";
import { useEditor, useSnapshot } from "../frame/EditorContext";
import { clipDuration } from "../session/EditorStore";
import { formatTimecode } from "../model/timecode";
import { FLOOR_DB, levelDb, meterShare } from "./level";
import { usePlayhead } from "./Stage";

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
      className="h-2 w-24 overflow-hidden rounded bg-muted"
    >
      <div className="h-full bg-emerald-500" style={{ width: `${meterShare(db) * 100}%` }} />
    </div>
  );
}

export function TransportBar({ analyser }: { analyser: AnalyserNode | null }) {
  const { playback } = useEditor();
  const { view } = useSnapshot();
  const t = usePlayhead();
  const playing = useSyncExternalStore(
    (changed) => playback.subscribe(changed),
    () => playback.state.playing,
  );
  // Space reaches the same toggle through the key map.
  const toggle = () => (playback.state.playing ? playback.pause() : playback.play());

  const rate = view.source.frameRate;
  return (
    <div className="flex items-center gap-3 border-t px-3 py-1.5">
      <Button variant="ghost" size="icon" aria-label={playing ? "Pause" : "Play"} title="Space" onClick={toggle}>
        {playing ? <Pause aria-hidden /> : <Play aria-hidden />}
      </Button>
      <span data-slot="transport-time" className="font-mono text-xs tabular-nums">
        {formatTimecode(t, rate)} / {formatTimecode(clipDuration(view), rate)}
      </span>
      <div className="flex-1" />
      <LevelMeter analyser={analyser} />
    </div>
  );
}
