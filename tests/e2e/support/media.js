// Media the browser tests make for themselves.
import { spawnSync } from "node:child_process";
import { dirname, join } from "node:path";

const SPOKEN =
  "Why do people love short videos? Here is the secret that nobody tells you. First, keep it simple. " +
  "Second, show your face. Finally, stop talking when the point is made.";

function make(argv) {
  const run = spawnSync(argv[0], argv.slice(1), { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`${argv[0]} failed: ${run.stderr}`);
}

/** Faces cut from one photograph over a plain backdrop, as `placed` lays [1:v] over [0:v] into [v], with the sound of `sound`. */
function facesOverBackdrop(out, sound, placed) {
  make([
    "ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "color=c=0x336699:s=640x360:r=25",
    "-loop", "1", "-i", "file:/usr/share/doc/opencv-doc/examples/data/messi5.jpg", "-i", `file:${sound}`,
    "-filter_complex", placed,
    "-map", "[v]", "-map", "2:a", "-t", "12", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", `file:${out}`,
  ]);
  return out;
}

/** A talking video: a face moving over a plain background, with a spoken voice. */
export function makeVideo(folder, name = "my first talk.mp4") {
  const voice = join(folder, "voice.wav");
  make(["espeak-ng", "-s", "150", "-w", voice, "--", SPOKEN]);
  return facesOverBackdrop(
    join(folder, name),
    voice,
    "[1:v]crop=110:120:190:35,scale=260:-2[face];[0:v][face]overlay=x='100+80*sin(t)':y=40:shortest=1[v]",
  );
}

/** The same voice with two people side by side: the face on the left and its mirror image on the right. */
export function twoPeopleCopy(video, name = "two people talking.mp4") {
  return facesOverBackdrop(
    join(dirname(video), name),
    video,
    "[1:v]crop=110:120:190:35,scale=220:-2,split[left][flip];[flip]hflip[right];[0:v][left]overlay=x=50:y=60[one];[one][right]overlay=x=370:y=60:shortest=1[v]",
  );
}

/** The same video as FFV1 in Matroska, which the program's window cannot decode. */
export function undecodableCopy(video, name = "hard to play.mkv") {
  const copy = join(dirname(video), name);
  make(["ffmpeg", "-v", "error", "-nostdin", "-y", "-i", `file:${video}`, "-c:v", "ffv1", "-c:a", "flac", `file:${copy}`]);
  return copy;
}

/** A logo-sized picture and a two-second video, as a user would keep beside a talk. */
export function makePictureAndVideo(folder) {
  const ffmpeg = (...argv) => make(["ffmpeg", "-v", "error", "-nostdin", "-y", ...argv]);
  const picture = join(folder, "our logo.png");
  const video = join(folder, "city at night.mp4");
  ffmpeg("-f", "lavfi", "-i", "testsrc2=s=320x320", "-frames:v", "1", `file:${picture}`);
  ffmpeg("-f", "lavfi", "-i", "testsrc2=s=640x360:r=25", "-t", "2", "-c:v", "libx264", "-preset", "ultrafast", `file:${video}`);
  return [picture, video];
}

/** The length in milliseconds and the picture's size of a media file, as ffprobe reads them. */
export function probeMedia(path) {
  const read = spawnSync(
    "ffprobe",
    ["-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height:format=duration", "-of", "json", "--", path],
    { encoding: "utf8" },
  );
  if (read.status !== 0) throw new Error(`ffprobe failed: ${read.stderr}`);
  const { streams, format } = JSON.parse(read.stdout);
  return { ms: Number(format.duration) * 1000, width: streams[0].width, height: streams[0].height };
}

/** The frame of a video at `atMs`, as {width, height, data} with three bytes a pixel. */
export function grabFrame(path, atMs) {
  const { width, height } = probeMedia(path);
  const grab = spawnSync(
    "ffmpeg",
    ["-v", "error", "-nostdin", "-ss", String(atMs / 1000), "-i", `file:${path}`, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
    { maxBuffer: width * height * 3 + 1024 },
  );
  if (grab.status !== 0) throw new Error(`ffmpeg failed: ${grab.stderr}`);
  if (grab.stdout.length !== width * height * 3) throw new Error(`ffmpeg gave ${grab.stdout.length} bytes for a ${width} × ${height} frame`);
  return { width, height, data: grab.stdout };
}
