import { describe, expect, it } from "vitest";
import { middleTile } from "./library-previews";

describe("a sheet's middle frame", () => {
  it("is the frame halfway through, counted across rows", () => {
    const cases = [
      { columns: 10, rows: 1, column: 5, row: 0 },
      { columns: 1, rows: 1, column: 0, row: 0 },
      { columns: 3, rows: 1, column: 1, row: 0 },
      { columns: 4, rows: 4, column: 0, row: 2 },
      { columns: 5, rows: 3, column: 2, row: 1 },
    ];
    for (const { columns, rows, column, row } of cases) {
      expect(middleTile({ columns, rows }), `${columns}×${rows}`).toEqual({ column, row });
    }
  });
});
