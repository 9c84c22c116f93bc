// Inlined into every page by the build: paints the stored theme on the first frame, before any
// UI script runs. Reads the theme's own small key ("hma.theme.v1", kept in step with the
// document); only where that is missing (a mirror written by an older version) the mirror
// itself. Any error leaves the page light.
(function () {
  try {
    var theme = localStorage.getItem("hma.theme.v1");
    if (theme !== "dark" && theme !== "light") {
      var doc = JSON.parse(localStorage.getItem("hma.state.v1"));
      theme = doc && doc.settings && doc.settings.theme;
    }
    if (theme === "dark" || theme === "light") document.documentElement.setAttribute("data-theme", theme);
  } catch (e) {}
})();
