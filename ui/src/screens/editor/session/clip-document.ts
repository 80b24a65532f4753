// The members of the editable clip document that the session and the frame read.
export interface ClipDocument {
  origin: "manual_upload" | "generated_clip";
  clip: { id: string; rank: number; title: string | null; score: number; scored: boolean };
  project: { id: string; name: string };
  revision: number;
  editedAtMs: number | null;
  preparing: string | null;
  render: {
    needsRender: boolean;
    url: string | null;
    coverUrl: string | null;
    failure: string | null;
    working: boolean;
    progress: number | null;
  };
  capabilities: { rerenderable: boolean; canPreview: boolean } & Record<string, boolean>;
  [member: string]: unknown;
}

/** A change as the engine takes it: every member optional. */
export type WireChange = Record<string, unknown>;
