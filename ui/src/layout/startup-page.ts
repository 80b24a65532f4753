// Fills the startup screen of index.html at build time from the theme and the
// mark, so neither is written down twice.
import { QUESK_MARK_PATH } from "./app-logo";

const STARTUP_VARIABLES = ["--accent-hue", "--background", "--primary", "--foreground", "--muted-foreground", "--border"];

/** The declarations of `names` inside the first block of `css` opened by `selector`. */
export function declarationsOf(css: string, selector: string, names: readonly string[]): string {
  const start = css.indexOf(`${selector} {`);
  if (start < 0) throw new Error(`the theme has no ${selector} block`);
  const block = css.slice(start, css.indexOf("}", start));
  return names
    .flatMap((name) => {
      const found = new RegExp(`(?:^|[\\s;{])${name}:\\s*([^;]+);`).exec(block);
      return found ? [`${name}: ${found[1].trim()};`] : [];
    })
    .join(" ");
}

export function startupColours(themeCss: string): string {
  const light = declarationsOf(themeCss, ":root", STARTUP_VARIABLES);
  const dark = declarationsOf(themeCss, ".dark", STARTUP_VARIABLES);
  return `.startup { ${light} } .dark .startup { ${dark} }`;
}

export function startupMark(): string {
  return (
    `<svg class="startup-mark" viewBox="${QUESK_MARK_PATH.viewBox}" aria-hidden="true">` +
    `<path d="${QUESK_MARK_PATH.body}" fill="currentColor" fill-rule="evenodd"/>` +
    `<path class="startup-mark-tail" d="${QUESK_MARK_PATH.tail}" fill="currentColor"/></svg>`
  );
}

/** The window's and the tab's icon: the mark, dark on a light desktop and light on a dark one. */
export function faviconSvg(): string {
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${QUESK_MARK_PATH.viewBox}">` +
    `<style>path{fill:#18181b}@media (prefers-color-scheme:dark){path{fill:#fafafa}}</style>` +
    `<path d="${QUESK_MARK_PATH.body}" fill-rule="evenodd"/><path d="${QUESK_MARK_PATH.tail}"/></svg>`
  );
}

export function fillStartupPage(html: string, themeCss: string): string {
  return html.replace("/*startup-colours*/", startupColours(themeCss)).replace("<!--startup-mark-->", startupMark());
}
