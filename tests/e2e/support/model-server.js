// A local server of generated model files, as the public model hosts serve
// them: whole, or from the byte a Range asks for; optionally throttled, and
// able to cut a download off part-way once.
import { createHash } from "node:crypto";
import { writeFile } from "node:fs/promises";
import { createServer } from "node:http";
import { join } from "node:path";

export const MODEL_NAMES = ["ggml-large-v3.bin", "face-detector.onnx", "subject-detector.onnx", "word-aligner.onnx"];

/** Bytes that differ from model to model and from place to place. */
function generated(size, seed) {
  const bytes = Buffer.alloc(size);
  let state = seed * 2654435761;
  for (let i = 0; i < size; i += 1) {
    state = (state * 1103515245 + 12345) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

/**
 * Serves one generated file per model at /models/<n>.bin, `size(n)` bytes each.
 * `bytesPerSecond` throttles every answer; `cut` ({model, after}) ends the
 * first answer of that model after `after` bytes. Answers {url, requests, writeTable, close}.
 */
export async function startModelServer({ size = () => 64 * 1024, bytesPerSecond = 0, cut = null } = {}) {
  const files = MODEL_NAMES.map((_, n) => generated(size(n), n + 1));
  const requests = [];
  let cutDone = false;
  const server = createServer((request, response) => {
    const n = Number(/^\/models\/(\d)\.bin$/.exec(request.url)?.[1] ?? -1);
    requests.push({ url: request.url, range: request.headers.range ?? null });
    const file = files[n];
    if (!file) {
      response.writeHead(404).end();
      return;
    }
    const from = Number(/^bytes=(\d+)-$/.exec(request.headers.range ?? "")?.[1] ?? 0);
    if (from >= file.length) {
      response.writeHead(416, { "Content-Range": `bytes */${file.length}` }).end();
      return;
    }
    const headers = { "Content-Type": "application/octet-stream", "Content-Length": file.length - from };
    if (request.headers.range) headers["Content-Range"] = `bytes ${from}-${file.length - 1}/${file.length}`;
    response.writeHead(request.headers.range ? 206 : 200, headers);
    const stopAt = cut && cut.model === n && !cutDone ? ((cutDone = true), from + cut.after) : file.length;
    const slice = bytesPerSecond ? Math.max(1, Math.floor(bytesPerSecond / 20)) : file.length;
    let at = from;
    const sendMore = () => {
      if (response.destroyed) return;
      if (at >= stopAt) {
        if (stopAt < file.length) response.destroy();
        else response.end();
        return;
      }
      const end = Math.min(at + slice, stopAt);
      response.write(file.subarray(at, end));
      at = end;
      if (bytesPerSecond) setTimeout(sendMore, 50);
      else setImmediate(sendMore);
    };
    sendMore();
  });
  await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    requests,
    files,
    /** A model table naming this server and the files' digests; answers its path. */
    async writeTable(folder) {
      const table = MODEL_NAMES.map((name, n) => ({
        name,
        url: `${origin}/models/${n}.bin`,
        sha256: createHash("sha256").update(files[n]).digest("hex"),
      }));
      const path = join(folder, "models.json");
      await writeFile(path, JSON.stringify(table));
      return path;
    },
    close: () =>
      new Promise((closed) => {
        server.closeAllConnections();
        server.close(closed);
      }),
  };
}
