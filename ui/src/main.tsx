import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { TopLevel } from "./app/TopLevel";
import { PageFileChooser } from "./components/file-chooser";
import { FocusKeeper } from "./components/focus";
import { PageReopened } from "./components/page-reopened";
import { ProgramWatch } from "./components/program-watch";
import { Toaster } from "./components/ui/toaster";
import { TooltipProvider } from "./components/ui/tooltip";
import { keepPlayersMoving } from "./lib/stalled-players";
import { initTheme } from "./lib/theme";
import "./theme.css";

const element = document.getElementById("root");
if (!element) throw new Error("the window has no root element to mount into");

initTheme();
keepPlayersMoving(document);

createRoot(element).render(
  <StrictMode>
    <TooltipProvider delayDuration={0}>
      <TopLevel />
      <Toaster />
      <PageFileChooser />
      <ProgramWatch />
      <PageReopened />
      <FocusKeeper />
    </TooltipProvider>
  </StrictMode>,
);
