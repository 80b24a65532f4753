// Frames taken from a video for filmstrips when its media has no thumbnail sheet: one hidden player per
// address, one seek at a time, each frame kept as a small JPEG.
const WAIT_MS = 5000;
const FRAME_WIDTH = 128;
const FRAME_HEIGHT = 72;

type Listener = () => void;

class Grabber {
  private readonly frames = new Map<number, string>();
  private readonly wanted = new Set<number>();
  private readonly listeners = new Set<Listener>();
  private video: HTMLVideoElement | null = null;
  private busy = false;

  constructor(private readonly address: string) {}

  frame(atMs: number): string | undefined {
    return this.frames.get(atMs);
  }

  /** Asks for frames, taken in the order asked. */
  want(times: readonly number[]) {
    for (const ms of times) if (!this.frames.has(ms)) this.wanted.add(ms);
    void this.next();
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private player(): HTMLVideoElement {
    if (!this.video) {
      this.video = document.createElement("video");
      this.video.muted = true;
      this.video.preload = "auto";
      this.video.src = this.address;
    }
    return this.video;
  }

  private async next() {
    if (this.busy) return;
    const [atMs] = this.wanted;
    if (atMs === undefined) return;
    this.busy = true;
    this.wanted.delete(atMs);
    try {
      const frame = await this.grab(atMs);
      if (frame) {
        this.frames.set(atMs, frame);
        for (const listener of this.listeners) listener();
      }
    } catch (error) {
      console.error("Taking a filmstrip frame failed", error);
    } finally {
      this.busy = false;
      void this.next();
    }
  }

  private async grab(atMs: number): Promise<string | null> {
    const video = this.player();
    if (video.readyState < HTMLMediaElement.HAVE_METADATA && !(await settle(video, "loadedmetadata"))) return null;
    video.currentTime = atMs / 1000;
    if (!(await settle(video, "seeked"))) return null;
    const canvas = document.createElement("canvas");
    canvas.width = FRAME_WIDTH;
    canvas.height = FRAME_HEIGHT;
    const context = canvas.getContext("2d");
    if (!context) return null;
    context.drawImage(video, 0, 0, FRAME_WIDTH, FRAME_HEIGHT);
    return canvas.toDataURL("image/jpeg", 0.5);
  }
}

/** Whether the event came within 5 s (false on an error or a timeout). */
function settle(video: HTMLVideoElement, event: "loadedmetadata" | "seeked"): Promise<boolean> {
  return new Promise((resolve) => {
    const done = (ok: boolean) => {
      clearTimeout(timer);
      video.removeEventListener(event, onEvent);
      video.removeEventListener("error", onError);
      resolve(ok);
    };
    const onEvent = () => done(true);
    const onError = () => done(false);
    const timer = setTimeout(() => done(false), WAIT_MS);
    video.addEventListener(event, onEvent);
    video.addEventListener("error", onError);
  });
}

const grabbers = new Map<string, Grabber>();

/** The one frame grabber of a video address. */
export function grabberOf(address: string): Grabber {
  let grabber = grabbers.get(address);
  if (!grabber) {
    grabber = new Grabber(address);
    grabbers.set(address, grabber);
  }
  return grabber;
}
