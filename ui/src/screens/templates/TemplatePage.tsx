// The page of one template: what it decides, and what can be done with it.
import { ArrowLeftIcon, CheckIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { Page } from "@/components/page";
import { ReadFailure } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Skeleton } from "@/components/ui/skeleton";
import { showTemplate } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import type { JsonObject } from "@/lib/bridge/types";
import { useLatest } from "@/lib/use-answer";
import { useNavigate } from "@/navigation/navigation";
import type { ScreenOf } from "@/navigation/screens";
import { DeleteTemplateDialog, TemplateCard, TemplatePreview } from "./TemplateCard";
import { useTemplateActions } from "./TemplatesScreen";
import { duplicateOf, isBuiltIn } from "./template-form";

const NOTHING_INCLUDED = "This template decides nothing on its own — it is a starting point with everything left to the form.";

const strings = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];
const objects = (value: unknown): JsonObject[] =>
  Array.isArray(value) ? value.filter((item): item is JsonObject => typeof item === "object" && item !== null) : [];

export function TemplatePage({ screen }: { screen: ScreenOf<"template"> }) {
  const navigate = useNavigate();
  const actions = useTemplateActions();
  const latest = useLatest();
  const [asks, setAsks] = useState(0);
  const [held, setHeld] = useState<{ asked: string; answer?: JsonObject; failure?: string } | null>(null);
  const [deleting, setDeleting] = useState(false);
  const asked = `${screen.id}#${asks}`;

  useEffect(() => {
    latest(() => showTemplate(screen.id)).then(
      (answer) => setHeld({ asked, answer }),
      (failed) => setHeld({ asked, failure: errorText(failed) }),
    );
  }, [screen.id, asked, latest]);
  // An answer to an earlier question is not shown while the new one is on its way.
  const current = held?.asked === asked ? held : null;
  const answer = current?.answer ?? null;
  const failure = current?.failure ?? null;

  const back = (
    <Button variant="link" size="sm" className="mb-2 px-0" onClick={() => navigate({ name: "templates" })}>
      <ArrowLeftIcon />
      Templates
    </Button>
  );
  if (failure) {
    return (
      <Page narrow>
        {back}
        <ReadFailure title="Could not read that template" failure={failure} onRetry={() => setAsks((count) => count + 1)} />
      </Page>
    );
  }
  const template = answer && typeof answer.template === "object" ? (answer.template as JsonObject) : null;
  if (!template) {
    return (
      <Page narrow>
        {back}
        <div className="grid gap-4 md:grid-cols-2">
          <Skeleton className="h-64" />
          <Skeleton className="h-64" />
        </div>
      </Page>
    );
  }

  const name = String(template.name ?? "");
  const included = strings(template.included);
  const platforms = strings(template.platforms);
  const related = objects(answer?.related);
  return (
    <Page narrow>
      {back}
      <h1 className="mb-6 text-3xl font-semibold tracking-tight">{name}</h1>
      <div className="flex flex-col gap-6 md:flex-row">
        <TemplatePreview template={template} width={190} />
        <div className="min-w-0 flex-1 space-y-4">
          {typeof template.description === "string" && <p>{template.description}</p>}
          {platforms.length > 0 && (
            <div className="flex flex-wrap gap-2">
              {platforms.map((platform) => (
                <Badge key={platform} variant="outline">
                  {platform}
                </Badge>
              ))}
            </div>
          )}
          <Card>
            <h2 className="mb-2 font-semibold">What’s included</h2>
            {included.length > 0 ? (
              <ul className="space-y-1 text-sm">
                {included.map((line) => (
                  <li key={line} className="flex gap-2">
                    <CheckIcon className="size-4 text-success" aria-hidden="true" />
                    {line}
                  </li>
                ))}
              </ul>
            ) : (
              <p className="text-sm text-muted-foreground">{NOTHING_INCLUDED}</p>
            )}
          </Card>
          <div className="flex flex-wrap gap-2">
            <Button onClick={() => actions.use(template)}>Use this template</Button>
            <Button variant="outline" onClick={() => navigate({ name: "templates", duplicate: duplicateOf(template) })}>
              Duplicate
            </Button>
            {!isBuiltIn(template) && (
              <>
                <Button variant="outline" onClick={() => navigate({ name: "templates", edit: template })}>
                  Edit
                </Button>
                <Button variant="outline" onClick={() => setDeleting(true)}>
                  Delete
                </Button>
              </>
            )}
          </div>
          <p className="text-sm text-muted-foreground">
            Using a template fills in the project form. Everything it decides can still be changed before the run starts.
          </p>
        </div>
      </div>
      {related.length > 0 && (
        <section className="mt-8">
          <h2 className="mb-3 text-lg font-semibold">More like this</h2>
          <div className="grid gap-4 md:grid-cols-2">
            {related.map((other) => (
              <TemplateCard
                key={String(other.id)}
                template={other}
                onOpen={() => actions.open(other)}
                onUse={() => actions.use(other)}
              />
            ))}
          </div>
        </section>
      )}
      <DeleteTemplateDialog
        name={name}
        open={deleting}
        onOpenChange={setDeleting}
        onConfirm={() => actions.remove(template, () => navigate({ name: "templates" }))}
      />
    </Page>
  );
}
