import { describe, expect, it } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { brandKits } from "./brand-kits";

const UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";

describe("the brand kit service", () => {
  it("offers every kit with whether it is the default", async () => {
    installFakeBridge({
      list_brand_kit_choices: () => ({
        kits: [
          { id: 1, name: "One", is_default: true },
          { id: 2, name: "Two" },
        ],
      }),
    });
    expect(await brandKits.choices()).toEqual([
      { id: 1, name: "One", isDefault: true },
      { id: 2, name: "Two", isDefault: false },
    ]);
  });

  it.each([
    [
      "both files",
      { logo_uuid: UUID, logo_name: "mark.png", music_uuid: UUID, music_name: "bed.wav" },
      [
        { collection: "logo", uuid: UUID, name: "mark.png" },
        { collection: "music", uuid: UUID, name: "bed.wav" },
      ],
    ],
    [
      "a watermark without its name",
      { logo_uuid: UUID, logo_name: null, music_uuid: UUID, music_name: "bed.wav" },
      [{ collection: "music", uuid: UUID, name: "bed.wav" }],
    ],
    ["no files", { logo_uuid: null, music_uuid: null }, null],
  ])("adopts a kit with %s", async (_, members, files) => {
    const fake = installFakeBridge({
      show_brand_kit: () => ({ kit: { id: 4, name: "Studio", ...members } }),
      prepare_brand_kit: () => ({ logo: "/brand/4/u/mark.png", music: "/brand/4/u/bed.wav" }),
    });
    const adopted = await brandKits.adopt(4);
    expect(fake.callsOf("prepare_brand_kit")).toEqual(files ? [{ kit: 4, files }] : []);
    expect(adopted.kit.name).toBe("Studio");
    if (files)
      expect(adopted.logo).toEqual({ path: "/brand/4/u/mark.png", url: `/asset/${encodeURIComponent("/brand/4/u/mark.png")}` });
    else expect(adopted).toMatchObject({ logo: null, music: null });
  });

  it("saves a look with only the members it has", async () => {
    const fake = installFakeBridge({ save_brand_kit: () => ({ id: 9, name: "My captions", is_default: false }) });
    const saved = await brandKits.saveLook({
      kitId: null,
      name: "My captions",
      captionStyle: "neon",
      text: "#ffffff",
      highlight: null,
      outline: null,
      uppercase: false,
      scale: 1.1,
    });
    expect(saved).toEqual({ id: 9, name: "My captions", isDefault: false });
    expect(fake.callsOf("save_brand_kit")).toEqual([
      {
        kit: null,
        fields: { name: "My captions", caption_style: "neon", text: "#ffffff", uppercase: false, scale: 1.1 },
        logo: null,
        music: null,
      },
    ]);
  });
});
