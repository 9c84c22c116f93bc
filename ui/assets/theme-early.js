// Inlined into every page by the build: paints the stored theme on the first frame,
// before any UI script runs. Reads the local-storage mirror only; any error leaves the page light.
(function () {
  try {
    var doc = JSON.parse(localStorage.getItem("hma.state.v1"));
    var theme = doc && doc.settings && doc.settings.theme;
    if (theme === "dark" || theme === "light") document.documentElement.setAttribute("data-theme", theme);
  } catch (e) {}
})();
