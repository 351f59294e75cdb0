// A reading page that renders but never says it is ready.
window.renderDoc = function (markdown) {
  document.getElementById("doc").textContent = "NEVER READY " + markdown;
};
