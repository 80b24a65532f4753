// Takes care of the startup screen that index.html draws before the bundle loads.

const FADE_LIMIT_MS = 400;

const screen = () => document.getElementById("startup");

export function setStartupStatus(text: string) {
  const status = screen()?.querySelector("[data-startup-status]");
  if (status) status.textContent = text;
}

export function showStartupFailure(text: string) {
  const element = screen();
  if (!element) return;
  element.dataset.state = "failed";
  const status = element.querySelector("[data-startup-status]");
  if (status) {
    status.setAttribute("role", "alert");
    status.textContent = text;
  }
  element.querySelector("[data-startup-advice]")?.removeAttribute("hidden");
}

export function takeDownStartup() {
  const element = screen();
  if (!element || element.dataset.state === "done") return;
  element.dataset.state = "done";
  if (window.matchMedia("(prefers-reduced-motion: reduce)").matches) {
    element.remove();
    return;
  }
  const remove = () => element.remove();
  element.addEventListener("transitionend", remove, { once: true });
  window.setTimeout(remove, FADE_LIMIT_MS);
}
