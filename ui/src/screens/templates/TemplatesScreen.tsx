// The templates gallery, and the form when the screen carries a template to edit or duplicate.
import { LayoutTemplateIcon, PlusIcon } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { toast } from "sonner";
import { Page, PageHeader } from "@/components/page";
import { ReadFailure } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { SearchBox } from "@/components/ui/search-box";
import { Skeleton } from "@/components/ui/skeleton";
import { deleteTemplate, listBrandKitChoices, listTemplates, saveTemplate } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import type { JsonObject, TemplatePage } from "@/lib/bridge/types";
import type { BrandKitChoice } from "@/lib/run-options";
import { usePager } from "@/lib/use-pager";
import { cn } from "@/lib/utils";
import { useNavigate } from "@/navigation/navigation";
import type { ScreenOf } from "@/navigation/screens";
import { TemplateCard } from "./TemplateCard";
import { TemplateForm } from "./TemplateForm";
import {
  ALL_CATEGORIES,
  CATEGORY_TABS,
  emptyGallery,
  formFromTemplate,
  savedText,
  type TemplateForm as Form,
  tabCount,
  templateFields,
} from "./template-form";

/** The kits a template may name; a failure leaves only "Leave to the project form". */
function useKitChoices(): BrandKitChoice[] {
  const [kits, setKits] = useState<BrandKitChoice[]>([]);
  useEffect(() => {
    let live = true;
    listBrandKitChoices<{ kits?: BrandKitChoice[] }>()
      .then((answer) => live && setKits(Array.isArray(answer?.kits) ? answer.kits : []))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);
  return kits;
}

/** Opening a template, using it, and deleting it, from the gallery and from a template's page. */
export function useTemplateActions() {
  const navigate = useNavigate();
  return {
    open: (template: JsonObject) => navigate({ name: "template", id: String(template.id) }),
    use: (template: JsonObject) => navigate({ name: "new", options: (template.options ?? {}) as JsonObject }),
    remove: (template: JsonObject, then: () => void) =>
      deleteTemplate(String(template.id)).then(
        () => {
          toast.success("Template deleted.");
          then();
        },
        (failure) => toast.error(errorText(failure)),
      ),
  };
}

export function TemplatesScreen({ screen }: { screen: ScreenOf<"templates"> }) {
  const navigate = useNavigate();
  const kits = useKitChoices();
  const [category, setCategory] = useState(ALL_CATEGORIES);
  const [counts, setCounts] = useState<unknown>({});
  const [creating, setCreating] = useState(false);
  const [saving, setSaving] = useState(false);
  const editing = screen.edit ?? null;
  const target = editing ?? screen.duplicate ?? null;
  const formOpen = creating || target !== null;

  const load = useCallback(
    async (cursor: string | null, query: string) => {
      const page = await listTemplates({ cursor, query, category });
      setCounts(page.counts);
      return page;
    },
    [category],
  );
  const { items, query, setQuery, loading, failure, reload, sentinel } = usePager<JsonObject, TemplatePage>(load, {
    enabled: !formOpen,
  });
  const actions = useTemplateActions();

  const closeForm = () => {
    setCreating(false);
    if (target) navigate({ name: "templates" });
  };

  const save = (form: Form) => {
    setSaving(true);
    saveTemplate(editing ? String(editing.id) : null, templateFields(form))
      .then(
        () => {
          toast.success(savedText(form.name));
          closeForm();
          reload();
        },
        (failure) => toast.error(errorText(failure)),
      )
      .finally(() => setSaving(false));
  };

  if (formOpen) {
    return (
      <TemplateForm
        key={target ? JSON.stringify(target) : "new"}
        start={formFromTemplate(target)}
        editing={editing !== null}
        brandKits={kits}
        saving={saving}
        onSave={save}
        onCancel={closeForm}
      />
    );
  }

  const empty = emptyGallery(query, category);
  const clearFilters = () => {
    setQuery("");
    setCategory(ALL_CATEGORIES);
  };

  return (
    <Page>
      <PageHeader
        icon={<LayoutTemplateIcon />}
        title="Templates"
        description="Start with a template. Customise it and make it yours."
        actions={
          <Button onClick={() => setCreating(true)}>
            <PlusIcon />
            New template
          </Button>
        }
      />
      <div className="mb-4 flex flex-wrap items-center gap-3">
        <SearchBox label="Search templates…" placeholder="Search templates…" value={query} onChange={setQuery} />
      </div>
      <div role="tablist" aria-label="Template category" className="mb-5 flex flex-wrap gap-2">
        {CATEGORY_TABS.map((tab) => (
          <button
            key={tab.value}
            type="button"
            role="tab"
            aria-selected={category === tab.value}
            className={cn(
              "rounded-full border px-3 py-1 text-sm",
              category === tab.value ? "border-primary bg-primary text-primary-foreground" : "hover:bg-accent",
            )}
            onClick={() => setCategory(tab.value)}
          >
            {tab.label} <span className="ml-1 tabular-nums opacity-80">{tabCount(counts, tab.value)}</span>
          </button>
        ))}
      </div>
      {failure && items === null ? (
        <ReadFailure title="Could not read your templates" failure={failure} onRetry={reload} />
      ) : items === null ? (
        <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3">
          {Array.from({ length: 8 }, (_, index) => (
            <Skeleton key={index} className="h-48" />
          ))}
        </div>
      ) : items.length === 0 && !loading ? (
        <div className="rounded-lg border border-dashed p-10 text-center">
          <h2 className="text-lg font-semibold">{empty.title}</h2>
          <p className="mt-1 text-sm text-muted-foreground">{empty.text}</p>
          {empty.clearable && (
            <Button variant="outline" className="mt-4" onClick={clearFilters}>
              Clear filters
            </Button>
          )}
        </div>
      ) : (
        <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3">
          {items.map((template) => (
            <TemplateCard
              key={String(template.id)}
              template={template}
              onOpen={() => actions.open(template)}
              onUse={() => actions.use(template)}
              onDelete={() => actions.remove(template, reload)}
            />
          ))}
          <div ref={sentinel} aria-hidden="true" />
        </div>
      )}
    </Page>
  );
}
