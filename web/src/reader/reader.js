// The reading page: shows one note read-only and tells the app when it is laid out.
import { renderMarkdownInto } from "../shared/markdown.js";

// An image that never answers must not hold the page back for ever.
const IMAGE_WAIT_MS = 5000;

window.__renderReady = false;
let renderSeq = 0;

function settled(img) {
  return new Promise((resolve) => {
    img.addEventListener("load", resolve, { once: true });
    img.addEventListener("error", resolve, { once: true });
  });
}

function nextFrame() {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

// renderDoc(markdown, baseUrl, docJson): every argument is a text. The Markdown body is
// what is shown; the document JSON is the editor's form of the same note.
window.renderDoc = function renderDoc(markdown, baseUrl, docJson) {
  const seq = ++renderSeq;
  window.__renderReady = false;
  const root = document.getElementById("doc");
  void docJson;
  const pending = renderMarkdownInto(root, String(markdown ?? ""), String(baseUrl ?? ""));
  const images = Promise.all(pending.map(settled));
  const timeout = new Promise((resolve) => setTimeout(resolve, IMAGE_WAIT_MS));
  const fonts = document.fonts ? document.fonts.ready : Promise.resolve();
  Promise.all([Promise.race([images, timeout]), fonts])
    .then(nextFrame)
    .then(() => {
      if (seq === renderSeq) window.__renderReady = true;
    });
  return true;
};
