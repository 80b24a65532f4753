// The metrics drawing.json gives each typeface are those of the files the page and the engine load:
// a package update that changes a face's line height would move the stage's captions off the file's.
import { readFileSync } from "node:fs";
import { brotliDecompressSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { faceFileName, TYPEFACES } from "./typeface-files";

// WOFF2's table tags by index (its specification's "known tags"), as far as the tables read here.
const KNOWN_TAGS = ["cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2", "post", "cvt ", "fpgm", "glyf", "loca", "prep"];

/** The tables of a WOFF2 file, untransformed ones readable as they are. */
function woff2Tables(bytes: Buffer): Map<string, Buffer> {
  let at = 48;
  const base128 = () => {
    let value = 0;
    for (;;) {
      const byte = bytes[at++];
      value = value * 128 + (byte & 127);
      if (!(byte & 128)) return value;
    }
  };
  const entries: { tag: string; length: number }[] = [];
  for (let count = bytes.readUInt16BE(12); count > 0; count--) {
    const flags = bytes[at++];
    let tag = KNOWN_TAGS[flags & 63] ?? `#${flags & 63}`;
    if ((flags & 63) === 63) {
      tag = bytes.toString("latin1", at, at + 4);
      at += 4;
    }
    const original = base128();
    const version = flags >> 6;
    const transformed = tag === "glyf" || tag === "loca" ? version === 0 : version !== 0;
    entries.push({ tag, length: transformed ? base128() : original });
  }
  const data = brotliDecompressSync(bytes.subarray(at));
  const tables = new Map<string, Buffer>();
  let offset = 0;
  for (const { tag, length } of entries) {
    tables.set(tag, data.subarray(offset, offset + length));
    offset += length;
  }
  return tables;
}

/** The line height libass sizes the face by, and how far below the page's baseline it draws, in em. */
function lineMetrics(file: string) {
  const tables = woff2Tables(readFileSync(file));
  const [head, os2, hhea] = ["head", "OS/2", "hhea"].map((tag) => tables.get(tag) as Buffer);
  const em = head.readUInt16BE(18);
  const winAscent = os2.readUInt16BE(74) / em;
  const cell = winAscent + os2.readUInt16BE(76) / em;
  // Chromium places glyphs by the typographic metrics when the face asks for them, else by hhea's.
  const typographic = (os2.readUInt16BE(62) & 128) !== 0;
  const ascent = (typographic ? os2.readInt16BE(68) : hhea.readInt16BE(4)) / em;
  const descent = -(typographic ? os2.readInt16BE(70) : hhea.readInt16BE(6)) / em;
  return { cell, drop: winAscent - ((cell - ascent - descent) / 2 + ascent) };
}

describe("drawing.json", () => {
  it.each(TYPEFACES.flatMap((typeface) => typeface.faces.map((face) => [typeface.label, typeface, face] as const)))(
    "gives %s the line metrics of its files",
    (_label, typeface, { files }) => {
      const measured = lineMetrics(`node_modules/${files.packageName}/files/${faceFileName(files, files.subsets[0])}`);
      expect(typeface.cell).toBeCloseTo(measured.cell, 3);
      expect(typeface.drop).toBeCloseTo(measured.drop, 3);
    },
  );
});
