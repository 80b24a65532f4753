import { type ComponentProps, type ReactNode, useId } from "react";
import { CardSection } from "@/components/ui/card";
import { Label } from "@/components/ui/label";
import { cn } from "@/lib/utils";

export function Page({ narrow = false, className, ...props }: ComponentProps<"div"> & { narrow?: boolean }) {
  return (
    <div
      data-slot="page"
      className={cn("mx-auto w-full px-4 py-6 md:px-7 lg:px-8", narrow ? "max-w-3xl" : "max-w-[1600px]", className)}
      {...props}
    />
  );
}

/** Text with its icon, if any, on a tile before it; `tile` sizes and colours the tile. */
function WithIcon({ icon, tile, children }: { icon?: ReactNode; tile: string; children: ReactNode }) {
  return (
    <div className="flex min-w-0 items-start gap-3">
      {icon && <div className={cn("flex shrink-0 items-center justify-center", tile)}>{icon}</div>}
      <div className="min-w-0">{children}</div>
    </div>
  );
}

export function PageHeader({
  icon,
  above,
  title,
  description,
  actions,
}: {
  icon?: ReactNode;
  above?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  actions?: ReactNode;
}) {
  return (
    <header data-slot="page-header" className="mb-6 flex flex-wrap items-start justify-between gap-4">
      <WithIcon icon={icon} tile="size-11 rounded-lg bg-primary/10 text-primary [&_svg]:size-5">
        {above}
        <h1 className="text-3xl font-semibold tracking-tight md:text-4xl">{title}</h1>
        {description && <p className="mt-1 text-sm text-muted-foreground">{description}</p>}
      </WithIcon>
      {actions && <div className="flex flex-wrap items-center gap-2">{actions}</div>}
    </header>
  );
}

export function SettingsSection({
  title,
  description,
  actions,
  children,
  className,
}: {
  title: ReactNode;
  description?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
  className?: string;
}) {
  const headingId = useId();
  return (
    <CardSection data-slot="settings-section" aria-labelledby={headingId} className={cn("space-y-5", className)}>
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <h2 id={headingId} className="text-base font-semibold">
            {title}
          </h2>
          {description && <p className="mt-1 text-sm text-muted-foreground">{description}</p>}
        </div>
        {actions && <div className="flex items-center gap-2">{actions}</div>}
      </div>
      {children}
    </CardSection>
  );
}

export function SettingRow({
  label,
  controlId,
  description,
  icon,
  stacked = false,
  children,
}: {
  label: ReactNode;
  controlId?: string;
  description?: ReactNode;
  icon?: ReactNode;
  stacked?: boolean;
  children?: ReactNode;
}) {
  return (
    <div data-slot="setting-row" className={cn("flex gap-3", stacked ? "flex-col" : "flex-wrap items-center justify-between")}>
      <WithIcon icon={icon} tile="size-9 rounded-md bg-muted text-muted-foreground [&_svg]:size-4">
        {controlId ? <Label htmlFor={controlId}>{label}</Label> : <p className="text-sm font-medium">{label}</p>}
        {description && <div className="mt-0.5 text-sm text-muted-foreground">{description}</div>}
      </WithIcon>
      {children}
    </div>
  );
}
