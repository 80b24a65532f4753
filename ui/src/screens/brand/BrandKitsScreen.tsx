// The brand kits: a searchable list of cards, and one form at a time.
import { PaletteIcon, PlusIcon } from "lucide-react";
import { useCallback, useState } from "react";
import { toast } from "sonner";
import { Page, PageHeader } from "@/components/page";
import { ReadFailure } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { SearchBox } from "@/components/ui/search-box";
import { Skeleton } from "@/components/ui/skeleton";
import { deleteBrandKit, listBrandKits, saveBrandKit } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import type { JsonObject } from "@/lib/bridge/types";
import { usePager } from "@/lib/use-pager";
import { KitCard } from "./KitCard";
import { type KitChoices, KitForm } from "./KitForm";
import { type KitForm as Form, kitFields, kitForm, NAME_FIRST, savedKitText } from "./brand-kit-form";

type KitPage = JsonObject & { assets?: JsonObject[]; next_cursor?: string | null };

function choicesOf(page: JsonObject): KitChoices | null {
  const { caption_styles, corners, limits } = page;
  if (!Array.isArray(caption_styles) || !Array.isArray(corners) || typeof limits !== "object" || limits === null) return null;
  return { caption_styles, corners, limits } as KitChoices;
}

export function BrandKitsScreen() {
  const [choices, setChoices] = useState<KitChoices | null>(null);
  const [target, setTarget] = useState<"new" | number | null>(null);
  const [saving, setSaving] = useState(false);
  const load = useCallback(async (cursor: string | null, query: string) => {
    const page = (await listBrandKits({ cursor, query })) as KitPage;
    setChoices(choicesOf(page));
    return page;
  }, []);
  const { items, query, setQuery, loading, failure, reload, sentinel } = usePager<JsonObject, KitPage>(load);
  const kits = items ?? [];
  const trimmed = query.trim();

  const save = (form: Form, kit: JsonObject | null) => {
    if (form.name.trim() === "") {
      toast.error(NAME_FIRST);
      return;
    }
    setSaving(true);
    saveBrandKit(kit ? Number(kit.id) : null, kitFields(form), form.logo?.path ?? null, form.music?.path ?? null)
      .then(
        () => {
          toast.success(savedKitText(form.name));
          setTarget(null);
          reload();
        },
        (failure) => toast.error(errorText(failure)),
      )
      .finally(() => setSaving(false));
  };
  const remove = (kit: JsonObject) =>
    deleteBrandKit(Number(kit.id)).then(
      () => {
        toast.success("Brand kit deleted.");
        reload();
      },
      (failure) => toast.error(errorText(failure)),
    );

  const form = (kit: JsonObject | null) =>
    choices && (
      <KitForm
        key={kit ? String(kit.id) : "new"}
        kit={kit}
        start={kitForm(kit, kits.length === 0 && trimmed === "")}
        choices={choices}
        saving={saving}
        onSave={(values) => save(values, kit)}
        onClose={() => setTarget(null)}
      />
    );

  let body;
  if (failure && items === null) {
    body = <ReadFailure title="Could not read your brand kits" failure={failure} onRetry={reload} />;
  } else if (items === null || choices === null) {
    body = (
      <div className="space-y-3">
        <Skeleton className="h-24" />
        <Skeleton className="h-24" />
      </div>
    );
  } else if (kits.length === 0 && target !== "new" && !loading) {
    body =
      trimmed === "" ? (
        <div className="rounded-lg border border-dashed p-10 text-center">
          <h2 className="text-lg font-semibold">No brand kits yet</h2>
          <p className="mt-1 text-sm text-muted-foreground">
            Caption colours, a watermark, a music bed and a hook card — chosen once and applied to every run.
          </p>
          <Button className="mt-4" onClick={() => setTarget("new")}>
            Make one
          </Button>
        </div>
      ) : (
        <div className="rounded-lg border border-dashed p-10 text-center">
          <h2 className="text-lg font-semibold">Nothing matches</h2>
          <p className="mt-1 text-sm text-muted-foreground">No brand kit matches “{trimmed}”.</p>
          <Button variant="outline" className="mt-4" onClick={() => setQuery("")}>
            Clear search
          </Button>
        </div>
      );
  } else {
    body = (
      <div className="space-y-3">
        {target === "new" && form(null)}
        {kits.map((kit) =>
          target === kit.id ? (
            form(kit)
          ) : (
            <KitCard key={String(kit.id)} kit={kit} onEdit={() => setTarget(Number(kit.id))} onDelete={() => void remove(kit)} />
          ),
        )}
        <div ref={sentinel} aria-hidden="true" />
      </div>
    );
  }

  return (
    <Page>
      <PageHeader
        icon={<PaletteIcon />}
        title="Brand Kit"
        description="One look, applied to every run that wants it."
        actions={
          <Button disabled={choices === null} onClick={() => setTarget("new")}>
            <PlusIcon />
            New brand kit
          </Button>
        }
      />
      {(kits.length > 1 || query !== "") && (
        <SearchBox
          label="Search brand kits"
          placeholder="Search brand kits…"
          value={query}
          onChange={setQuery}
          className="mb-4"
        />
      )}
      {body}
    </Page>
  );
}
