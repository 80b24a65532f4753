// Runs before the first paint (the page's policy allows no inline script), so
// a dark desktop never sees a light frame.
(function () {
  var setting = null;
  try {
    setting = localStorage.getItem("appearance");
  } catch {
    // Storage that refuses to be read leaves the kept or the desktop's appearance.
  }
  // The window keeps no storage between starts; the program serves the setting it kept.
  var kept = document.querySelector('meta[name="appearance"]');
  if (setting === null && kept) setting = kept.getAttribute("content");
  var dark =
    setting === "dark" ||
    ((setting === null || setting === "system") && window.matchMedia("(prefers-color-scheme: dark)").matches);
  var root = document.documentElement;
  root.classList.toggle("dark", dark);
  root.style.colorScheme = dark ? "dark" : "light";
})();
