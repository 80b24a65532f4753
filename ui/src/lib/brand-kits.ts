// The brand kit service the editor host hands the clip editor: the kits to
// choose from, one kit adopted with its files prepared, and a caption look
// saved as a new kit.
import { listBrandKitChoices, prepareBrandKit, saveBrandKit, showBrandKit } from "./bridge/commands";
import { toAssetUrl } from "./bridge/ipc";
import type { JsonObject } from "./bridge/types";

export interface KitChoice {
  id: number;
  name: string;
  isDefault: boolean;
}

export interface PreparedFile {
  path: string;
  url: string;
}

export interface AdoptedKit {
  kit: JsonObject;
  logo: PreparedFile | null;
  music: PreparedFile | null;
}

export interface CaptionLook {
  kitId: number | null;
  name: string;
  captionStyle: string | null;
  text: string | null;
  highlight: string | null;
  outline: string | null;
  uppercase: boolean | null;
  scale: number | null;
}

export interface BrandKits {
  choices(): Promise<KitChoice[]>;
  adopt(id: number): Promise<AdoptedKit>;
  saveLook(look: CaptionLook): Promise<KitChoice>;
}

const asChoice = (kit: JsonObject): KitChoice => ({
  id: Number(kit.id),
  name: String(kit.name ?? ""),
  isDefault: kit.is_default === true,
});

const present = (value: unknown) => value !== null && value !== undefined;

function prepared(answer: JsonObject, collection: "logo" | "music"): PreparedFile | null {
  const path = answer[collection];
  return typeof path === "string" ? { path, url: toAssetUrl(path) } : null;
}

export const brandKits: BrandKits = {
  async choices() {
    const answer = await listBrandKitChoices<{ kits?: JsonObject[] }>();
    return Array.isArray(answer?.kits) ? answer.kits.map(asChoice) : [];
  },

  async adopt(id) {
    const { kit } = await showBrandKit(id);
    const files = (["logo", "music"] as const)
      .filter((collection) => present(kit[`${collection}_uuid`]) && present(kit[`${collection}_name`]))
      .map((collection) => ({ collection, uuid: String(kit[`${collection}_uuid`]), name: String(kit[`${collection}_name`]) }));
    const answer = files.length > 0 ? ((await prepareBrandKit(id, files)) as JsonObject) : {};
    return { kit, logo: prepared(answer, "logo"), music: prepared(answer, "music") };
  },

  async saveLook(look) {
    const members: Record<string, unknown> = {
      name: look.name,
      caption_style: look.captionStyle,
      text: look.text,
      highlight: look.highlight,
      outline: look.outline,
      uppercase: look.uppercase,
      scale: look.scale,
    };
    const fields = Object.fromEntries(Object.entries(members).filter(([, value]) => present(value)));
    return asChoice(await saveBrandKit(look.kitId, fields, null, null));
  },
};
