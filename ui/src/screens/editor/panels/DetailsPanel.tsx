import { useId, useState } from "react";
import { Input } from "@/components/ui/input";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { heldReason } from "../model/held";
import { holdOf } from "../session/held-now";
import { Section } from "../kit/Section";
import { hashtagsOf } from "./wording";

type Field = "title" | "description" | "hashtags";

/** The clip's title, description and hashtags, each sent when its field is left. */
export function DetailsPanel() {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const { clip } = snapshot.view;
  // What a clip is called can be changed anywhere, even where it cannot be rendered.
  const held = heldReason({ ...holdOf(snapshot), editable: true });
  const [typed, setTyped] = useState<Partial<Record<Field, string>>>({});
  const ids = { title: useId(), description: useId(), hashtags: useId() };
  const shown: Record<Field, string> = {
    title: clip.title ?? "",
    description: clip.description ?? "",
    hashtags: clip.hashtags.map((tag) => `#${tag}`).join(" "),
  };
  const value = (field: Field) => typed[field] ?? shown[field];

  const leave = (field: Field) => {
    if (typed[field] !== undefined && typed[field] !== shown[field]) {
      const text = (name: Field) => value(name).trim() || null;
      store.run({
        kind: "wording",
        title: text("title"),
        description: text("description"),
        hashtags: hashtagsOf(value("hashtags")),
      });
    }
    setTyped(({ [field]: _left, ...rest }) => rest);
  };

  const field = (name: Field, label: string, multiline = false) => {
    const props = {
      id: ids[name],
      value: value(name),
      disabled: held !== null,
      onChange: (event: { target: { value: string } }) => setTyped((now) => ({ ...now, [name]: event.target.value })),
      onBlur: () => leave(name),
    };
    return (
      <div className="flex flex-col gap-1">
        <label htmlFor={ids[name]} className="text-xs">
          {label}
        </label>
        {multiline ? (
          <textarea {...props} rows={5} className="rounded-md border bg-background px-2 py-1 text-sm disabled:opacity-50" />
        ) : (
          <Input {...props} />
        )}
      </div>
    );
  };

  return (
    <Section title="Details">
      {held && <p className="text-xs text-muted-foreground">{held}</p>}
      {field("title", "Title")}
      {field("description", "Description", true)}
      {field("hashtags", "Hashtags")}
      <p className="text-xs text-muted-foreground">{clip.excerpt}</p>
    </Section>
  );
}
