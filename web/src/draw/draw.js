// The drawing page: opens a drawing in its painter when the app calls openDraw(painter,
// svgB64, theme) and answers closeDraw() with "drawSave" (the drawing's text) or
// "drawCancel" (nothing new to keep).
import { tellApp, connectToApp } from "../editor/bridge.js";
import { b64ToUtf8, makeDrawing, readDrawing } from "./drawing_format.js";
import { PixelPainter } from "./pixel_painter.js";
import "./draw.css";

// Excalidraw takes its fonts from beside this page: never from anywhere else.
window.EXCALIDRAW_ASSET_PATH = new URL("./", document.baseURI).href;

const host = document.getElementById("draw");
const state = { painter: null, kind: "", svgB64: "", theme: "", opening: null, closing: false };

async function openPainter(kind, svgB64, theme) {
  const text = svgB64 ? b64ToUtf8(svgB64) : null;
  const drawing = readDrawing(text);
  // A saved drawing reopens in the painter that made it.
  const painterKind = drawing ? drawing.painter : kind;
  document.documentElement.dataset.theme = theme;
  if (painterKind === "pixel") {
    const painter = new PixelPainter(host);
    if (drawing) painter.open(drawing.pixels);
    return painter;
  }
  const { ExcalidrawPainter } = await import("./excalidraw_painter.js");
  const painter = new ExcalidrawPainter(host, theme);
  await painter.open(drawing ? drawing.scene : null, drawing ? null : text);
  return painter;
}

async function save() {
  const painter = await state.opening;
  if (!painter || !painter.changed() || (painter.isEmpty() && !state.svgB64)) return null;
  const svg = await painter.svg();
  return makeDrawing(state.kind, painter.content(), svg);
}

window.openDraw = function openDraw(painter, svgB64, theme) {
  if (state.opening) return false;
  state.svgB64 = typeof svgB64 === "string" ? svgB64 : "";
  state.theme = theme === "dark" ? "dark" : "light";
  state.opening = openPainter(painter === "pixel" ? "pixel" : "excalidraw", state.svgB64, state.theme)
    .then((made) => {
      state.painter = made;
      state.kind = made instanceof PixelPainter ? "pixel" : "excalidraw";
      return made;
    })
    .catch((error) => {
      console.error("drawing failed to open: " + error);
      return null;
    });
  return true;
};

window.closeDraw = function closeDraw() {
  if (state.closing) return false;
  state.closing = true;
  save()
    .then((text) => (text ? tellApp("drawSave", text) : tellApp("drawCancel")))
    .catch((error) => {
      console.error("drawing failed to save: " + error);
      tellApp("drawCancel");
    })
    .finally(() => {
      state.closing = false;
    });
  return true;
};

// What the app's tests read and drive.
window.CorvelDraw = {
  opened: () => ({ painter: state.kind, svgB64: state.svgB64, theme: state.theme }),
  painter: () => state.opening,
};

connectToApp(() => tellApp("drawReady"));
