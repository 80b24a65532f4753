// Runs before the first paint (the page's policy allows no inline script), so
// a dark desktop never sees a light frame.
(function () {
  var setting = null;
  try {
    setting = localStorage.getItem("appearance");
  } catch {
    // Storage that refuses to be read leaves the desktop's own appearance.
  }
  var dark =
    setting === "dark" ||
    ((setting === null || setting === "system") && window.matchMedia("(prefers-color-scheme: dark)").matches);
  var root = document.documentElement;
  root.classList.toggle("dark", dark);
  root.style.colorScheme = dark ? "dark" : "light";
})();
