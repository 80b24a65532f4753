// A video site for the browser tests, served on 127.0.0.1: a watch page that
// names its video and length the way video pages do (JSON-LD), and the video
// itself, sent at a chosen rate so that a download can be watched. The page
// takes only links to named sites, so the site answers under the name
// `host` to a program that uses it as its HTTP proxy (http_proxy).
import { once } from "node:events";
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";

export async function startVideoSite(video, { host, title, seconds, bytesPerSecond = 0 }) {
  const size = statSync(video).size;
  const base = `http://${host}`;
  const server = createServer((request, response) => {
    // A proxied request names the whole address.
    const path = new URL(request.url, base).pathname;
    if (path === "/watch") {
      const described = { "@context": "https://schema.org", "@type": "VideoObject", name: title, contentUrl: `${base}/video.mp4`, duration: `PT${seconds}S`, uploadDate: "2024-01-01" };
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      response.end(`<!doctype html><html><head><title>${title}</title><script type="application/ld+json">${JSON.stringify(described)}</script></head><body></body></html>`);
      return;
    }
    if (path !== "/video.mp4") {
      response.writeHead(404).end();
      return;
    }
    const from = Number(/bytes=(\d+)-/.exec(request.headers.range ?? "")?.[1] ?? 0);
    response.writeHead(from > 0 ? 206 : 200, {
      "Content-Type": "video/mp4",
      "Accept-Ranges": "bytes",
      "Content-Length": size - from,
      ...(from > 0 ? { "Content-Range": `bytes ${from}-${size - 1}/${size}` } : {}),
    });
    if (request.method === "HEAD") return response.end();
    const stream = createReadStream(video, { start: from, highWaterMark: 16 * 1024 });
    if (!bytesPerSecond) return stream.pipe(response);
    // Pieces of 16 KiB, each after its share of a second.
    stream.on("data", (piece) => {
      stream.pause();
      response.write(piece);
      setTimeout(() => stream.resume(), (piece.length / bytesPerSecond) * 1000);
    });
    stream.on("end", () => response.end());
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return {
    watchAddress: `${base}/watch`,
    proxy: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((done) => server.close(done)),
  };
}
