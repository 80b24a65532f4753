// The metrics drawing.json gives each typeface are those of the files the page and the engine load:
// a package update that changes a face's line height would move the stage's captions off the file's.
import { readFileSync } from "node:fs";
import { brotliDecompressSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import drawing from "./drawing.json";

// The table tags a WOFF2 file names by index in its directory, as far as the tables read here.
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

/** The names a face gives itself (by the name table's ids) from its Windows records. */
function faceNames(tables: Map<string, Buffer>): Map<number, string> {
  const table = tables.get("name") as Buffer;
  const strings = table.readUInt16BE(4);
  const names = new Map<number, string>();
  for (let record = 0; record < table.readUInt16BE(2); record++) {
    const at = 6 + record * 12;
    if (table.readUInt16BE(at) !== 3) continue;
    const start = strings + table.readUInt16BE(at + 10);
    const raw = table.subarray(start, start + table.readUInt16BE(at + 8));
    names.set(table.readUInt16BE(at + 6), raw.swap16().toString("utf16le"));
  }
  return names;
}

/** The line height libass sizes the face by, how far below the page's baseline it draws, in em, and its names. */
function faceFacts(file: string) {
  const tables = woff2Tables(readFileSync(file));
  const [head, os2, hhea] = ["head", "OS/2", "hhea"].map((tag) => tables.get(tag) as Buffer);
  const em = head.readUInt16BE(18);
  const winAscent = os2.readUInt16BE(74) / em;
  const cell = winAscent + os2.readUInt16BE(76) / em;
  // Chromium places glyphs by the typographic metrics when the face asks for them, else by hhea's.
  const typographic = (os2.readUInt16BE(62) & 128) !== 0;
  const ascent = (typographic ? os2.readInt16BE(68) : hhea.readInt16BE(4)) / em;
  const descent = -(typographic ? os2.readInt16BE(70) : hhea.readInt16BE(6)) / em;
  const names = faceNames(tables);
  return {
    cell,
    drop: winAscent - ((cell - ascent - descent) / 2 + ascent),
    family: names.get(1),
    postscript: names.get(6),
    weight: os2.readUInt16BE(4),
  };
}

describe("drawing.json", () => {
  const files = drawing.typefaces.flatMap((typeface) =>
    typeface.faces.flatMap((face) =>
      typeface.subsets.map((subset) => [`${typeface.stem}-${subset}-${face.weight}-normal.woff2`, typeface, face] as const),
    ),
  );
  it.each(files)("names %s by the names, weight and line metrics the file holds", (file, typeface, face) => {
    const facts = faceFacts(`node_modules/${typeface.package}/files/${file}`);
    // libass finds a face by these names, and the engine hears which one it took by the last.
    expect({ family: facts.family, postscript: facts.postscript, weight: facts.weight }).toEqual({
      family: face.name,
      postscript: face.postscript,
      weight: face.weight,
    });
    expect(typeface.cell).toBeCloseTo(facts.cell, 3);
    expect(typeface.drop).toBeCloseTo(facts.drop, 3);
  });

  it.each(drawing.fallbacks.map((fallback) => [fallback.label, fallback] as const))(
    "names the fallback face %s by the family and weight each of its files gives itself",
    (_, fallback) => {
      // The engine's fontconfig file prefers the fallback faces by this name.
      const subsets = [...Array.from({ length: fallback.numberedSubsets }, (_, index) => String(index)), ...fallback.subsets];
      const named = subsets.map((subset) => {
        const facts = faceFacts(`node_modules/${fallback.package}/files/${fallback.stem}-${subset}-${fallback.weight}-normal.woff2`);
        return `${facts.family} ${facts.weight}`;
      });
      expect([...new Set(named)]).toEqual([`${fallback.name} ${fallback.weight}`]);
    },
  );
});
