import { type Dispatch, type SetStateAction, useEffect, useState } from "react";
import { listBrandKitChoices } from "@/lib/bridge/commands";
import type { JsonObject } from "@/lib/bridge/types";
import {
  type BrandKitChoice,
  brandKitOptionsById,
  fitOptionsToChoices,
  type RunOptions,
  STANDARD_CHOICES,
} from "@/lib/run-options";
import { useLatest } from "@/lib/use-answer";
import { isObject, type Opening } from "./opening";

/**
 * The brand kits the form offers. Once they are known, a restored draft
 * keeps only a kit that is still there, and a template's kit is applied,
 * or else, to a fresh form, the kit marked default.
 */
export function useBrandKitChoices(
  opening: Opening,
  template: JsonObject | undefined,
  setOptions: Dispatch<SetStateAction<RunOptions>>,
): BrandKitChoice[] {
  const [kits, setKits] = useState<BrandKitChoice[]>([]);
  const latest = useLatest();

  useEffect(() => {
    latest(listBrandKitChoices)
      .then((answer) => {
        const known = isObject(answer) && Array.isArray(answer.kits) ? (answer.kits as BrandKitChoice[]) : [];
        setKits(known);
        if (opening.stored) {
          setOptions((was) => fitOptionsToChoices(was, { ...STANDARD_CHOICES, brand_kits: known }, opening.first));
        }
        // A template's kit, else the kit marked default unless the user's kept draft named its own.
        const named = template?.brand_kit_id;
        const kit =
          typeof named === "number" && known.some(({ id }) => id === named)
            ? named
            : opening.stored
              ? undefined
              : known.find((choice) => choice.is_default === true)?.id;
        if (kit === undefined) return;
        return latest(() => brandKitOptionsById(kit)).then((members) => setOptions((was) => ({ ...was, ...members })));
      })
      .catch(() => undefined);
  }, [opening, template, setOptions, latest]);

  return kits;
}
