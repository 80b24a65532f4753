import { Tabs as TabsPrimitive } from "radix-ui";
import { type ComponentProps, createContext, useContext } from "react";
import { cn } from "@/lib/utils";

type TabsLook = "pills" | "underline";
const LookContext = createContext<TabsLook>("pills");

export function Tabs({ className, look = "pills", ...props }: ComponentProps<typeof TabsPrimitive.Root> & { look?: TabsLook }) {
  return (
    <LookContext.Provider value={look}>
      <TabsPrimitive.Root data-slot="tabs" className={cn("flex flex-col gap-2", className)} {...props} />
    </LookContext.Provider>
  );
}

export function TabsList({ className, ...props }: ComponentProps<typeof TabsPrimitive.List>) {
  const look = useContext(LookContext);
  return (
    <TabsPrimitive.List
      data-slot="tabs-list"
      className={cn(
        look === "pills"
          ? "inline-flex h-9 w-fit items-center rounded-lg bg-muted p-[3px] text-muted-foreground"
          : "flex w-full items-center gap-4 border-b text-muted-foreground",
        className,
      )}
      {...props}
    />
  );
}

export function TabsTrigger({ className, ...props }: ComponentProps<typeof TabsPrimitive.Trigger>) {
  const look = useContext(LookContext);
  return (
    <TabsPrimitive.Trigger
      data-slot="tabs-trigger"
      className={cn(
        "inline-flex items-center justify-center gap-1.5 whitespace-nowrap text-sm font-medium transition-colors disabled:pointer-events-none disabled:opacity-50 [&_svg]:size-4",
        look === "pills"
          ? "h-full flex-1 rounded-md px-3 data-[state=active]:bg-primary data-[state=active]:text-primary-foreground"
          : "-mb-px border-b-2 border-transparent px-1 pb-2 data-[state=active]:border-primary data-[state=active]:text-foreground",
        className,
      )}
      {...props}
    />
  );
}

export function TabsContent({ className, ...props }: ComponentProps<typeof TabsPrimitive.Content>) {
  return <TabsPrimitive.Content data-slot="tabs-content" className={cn("flex-1", className)} {...props} />;
}
