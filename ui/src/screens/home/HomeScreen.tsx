import { LayoutTemplateIcon, type LucideIcon, ScissorsIcon, SparklesIcon } from "lucide-react";
import type { ReactNode } from "react";
import { Page, PageHeader } from "@/components/page";
import { Button } from "@/components/ui/button";
import { Card, CardSection } from "@/components/ui/card";
import { useDownloads, useLibrary } from "@/jobs/JobsProvider";
import { projectRowView } from "@/lib/project-rows";
import { useNavigate } from "@/navigation/navigation";
import type { Screen } from "@/navigation/screens";
import { EmptyState } from "@/screens/projects/EmptyState";
import { NewProjectMenu } from "@/screens/projects/NewProjectMenu";
import { ProjectListCard } from "@/screens/projects/ProjectCard";

const QUICK_ACTIONS: { title: string; text: string; action: string; to: Screen; icon: LucideIcon }[] = [
  {
    title: "Clip Generator",
    text: "Upload or import a recording and let the engine find the moments",
    action: "Create project",
    to: { name: "new" },
    icon: SparklesIcon,
  },
  {
    title: "Clip editor",
    text: "Edit one whole recording yourself, start to finish",
    action: "Open the editor",
    to: { name: "edit-recording" },
    icon: ScissorsIcon,
  },
  {
    title: "Templates",
    text: "Start from a saved set of options and make it yours",
    action: "Browse templates",
    to: { name: "templates" },
    icon: LayoutTemplateIcon,
  },
];

function greeting(accountName: string): string {
  const first = accountName.trim().split(/\s+/)[0];
  // This edition has no account, so no name: a welcome that is true on the first start too.
  return first ? `Welcome back, ${first} 👋` : "Welcome to QueskCut";
}

/** A section of the home screen under its heading, with an action beside the heading. */
function HomeSection({ id, title, action, children }: { id: string; title: string; action?: ReactNode; children: ReactNode }) {
  return (
    <section aria-labelledby={id} className="mt-8">
      <div className="mb-3 flex items-center justify-between">
        <h2 id={id} className="text-lg font-semibold">
          {title}
        </h2>
        {action}
      </div>
      {children}
    </section>
  );
}

export function HomeScreen({ accountName }: { accountName: string }) {
  const navigate = useNavigate();
  const { digest } = useLibrary();
  const downloads = useDownloads();
  return (
    <Page>
      <PageHeader title={greeting(accountName)} description="Ready to make something today?" actions={<NewProjectMenu />} />
      <div className="grid gap-4 lg:grid-cols-[2fr_1fr]">
        <Card className="rounded-xl p-6">
          <p className="text-xs font-medium tracking-wide text-muted-foreground uppercase">Your creative workspace</p>
          <h2 className="mt-2 text-3xl font-semibold tracking-tight">
            Create clips <span className="text-info">faster</span>
          </h2>
          <p className="mt-2 max-w-lg text-sm text-muted-foreground">
            Find highlights, add captions, and turn your recordings into clips worth sharing.
          </p>
          <Button size="lg" className="mt-5" onClick={() => navigate({ name: "new" })}>
            Start a project
          </Button>
        </Card>
        <CardSection aria-labelledby="clips-created" className="flex flex-col justify-center rounded-xl p-6">
          <h2 id="clips-created" className="text-sm text-muted-foreground">
            Clips created
          </h2>
          <p className="text-4xl font-semibold tabular-nums">{digest?.clips_made ?? 0}</p>
        </CardSection>
      </div>

      <HomeSection id="quick-actions" title="Quick actions">
        <div className="grid gap-3 md:grid-cols-3">
          {QUICK_ACTIONS.map(({ title, text, action, to, icon: Icon }) => (
            <Card key={title} className="flex flex-col gap-2 p-4">
              <Icon aria-hidden="true" className="size-5 text-muted-foreground" />
              <h3 className="font-medium">{title}</h3>
              <p className="flex-1 text-sm text-muted-foreground">{text}</p>
              <Button variant="outline" size="sm" className="self-start" onClick={() => navigate(to)}>
                {action}
              </Button>
            </Card>
          ))}
        </div>
      </HomeSection>

      <HomeSection
        id="recent-projects"
        title="Recent projects"
        action={
          digest &&
          digest.total > 0 && (
            <Button variant="link" size="sm" onClick={() => navigate({ name: "projects" })}>
              View all
            </Button>
          )
        }
      >
        {digest &&
          (digest.recent.length === 0 ? (
            <EmptyState
              title="Nothing here yet"
              text="Upload a podcast, an interview or a talk, and the engine will find the moments worth clipping."
            >
              <Button onClick={() => navigate({ name: "new" })}>Create your first project</Button>
            </EmptyState>
          ) : (
            <div className="flex flex-col gap-2">
              {digest.recent.map((row) => (
                <ProjectListCard key={row.id} card={projectRowView(row, downloads)} />
              ))}
            </div>
          ))}
      </HomeSection>
    </Page>
  );
}
