// The "Ideas" of the B-roll and Audio panels: one request to the account service answers both,
// so what it answered is kept per editor, and each panel lists the ideas of its own kind.
import { useSyncExternalStore } from "react";
import { Button } from "@/components/ui/button";
import { Spinner } from "@/components/ui/spinner";
import { errorText } from "@/lib/bridge/ipc";
import { useEditor } from "../../kit/EditorContext";
import type { EditorPlatform } from "../../host/platform";
import { type Idea, type IdeaKind, ideasAsk, ideasFrom } from "../../model/clip-ideas";
import { minutesSeconds } from "../broll/broll-rules";
import { Section } from "../../kit/Section";

type Intelligence = NonNullable<EditorPlatform["intelligence"]>;

interface IdeasState {
  asking: boolean;
  ideas: Idea[] | null;
  failure: string | null;
}

/** The ideas of one open editor, shared by its panels. */
class ClipIdeas {
  private state: IdeasState = { asking: false, ideas: null, failure: null };
  private listeners = new Set<() => void>();

  constructor(private readonly platform: EditorPlatform) {}

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  snapshot = () => this.state;

  private set(changes: Partial<IdeasState>) {
    this.state = { ...this.state, ...changes };
    for (const listener of this.listeners) listener();
  }

  async ask(intelligence: Intelligence) {
    if (this.state.asking) return;
    this.set({ asking: true, failure: null });
    try {
      // Asked about the clip as it is kept now, not as this editor last drew it.
      const ask = ideasAsk(await this.platform.reload());
      this.set({ ideas: ideasFrom(await intelligence.suggestions(ask), ask.durationMs) });
    } catch (failure) {
      this.set({ failure: errorText(failure) });
    } finally {
      this.set({ asking: false });
    }
  }

  dismiss(id: string) {
    this.set({ ideas: this.state.ideas?.filter((idea) => idea.id !== id) ?? null });
  }
}

const kept = new WeakMap<EditorPlatform, ClipIdeas>();
const ideasOf = (platform: EditorPlatform) => {
  if (!kept.has(platform)) kept.set(platform, new ClipIdeas(platform));
  return kept.get(platform)!;
};

const EMPTY: Record<IdeaKind, string> = {
  footage: "Nothing here needs footage over it.",
  sound: "Nothing here is asking for a sound.",
};

export function IdeasSection({ kind, intelligence }: { kind: IdeaKind; intelligence: Intelligence }) {
  const { platform, playback } = useEditor();
  const ideas = ideasOf(platform);
  const { asking, ideas: answered, failure } = useSyncExternalStore(ideas.subscribe, ideas.snapshot);
  const mine = answered?.filter((idea) => idea.kind === kind) ?? null;
  return (
    <Section title="Ideas">
      <Button variant="outline" size="sm" disabled={asking} onClick={() => void ideas.ask(intelligence)}>
        {asking && <Spinner className="size-3" />}
        {answered === null ? "Ask for ideas" : "Ask again"}
      </Button>
      {failure && <p className="text-xs text-destructive">{failure}</p>}
      {mine?.length === 0 && <p className="text-xs text-muted-foreground">{EMPTY[kind]}</p>}
      {mine && mine.length > 0 && (
        <ul aria-label={`Ideas for ${kind}`} className="flex flex-col gap-2">
          {mine.map((idea) => (
            <li key={idea.id} className="flex items-start gap-2 text-xs">
              <div className="min-w-0 flex-1">
                <Button variant="link" size="sm" className="h-auto px-0 text-xs" onClick={() => playback.seek(idea.range.start)}>
                  {minutesSeconds(idea.range.start)} – {minutesSeconds(idea.range.end)}
                </Button>
                <p>{idea.what}</p>
                {idea.why && <p className="text-muted-foreground">{idea.why}</p>}
                {idea.keywords.length > 0 && <p className="text-muted-foreground">{idea.keywords.join(", ")}</p>}
              </div>
              <Button variant="ghost" size="sm" aria-label={`Dismiss ${idea.what}`} onClick={() => ideas.dismiss(idea.id)}>
                ×
              </Button>
            </li>
          ))}
        </ul>
      )}
    </Section>
  );
}
