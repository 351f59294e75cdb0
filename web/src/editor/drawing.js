// Drawings in a note: a "drawing" fenced block holding the drawing's text (one JSON line,
// see ../draw/drawing_format.js), shown as its rendering. A click reopens it in its
// painter; the drawing page's saved text comes back through applyDrawing().
import { Node } from "@tiptap/core";
import { readDrawing, svgDataUrl, utf8ToB64 } from "../draw/drawing_format.js";
import { callApp, tellApp } from "./bridge.js";

export const DRAWING_LANGUAGE = "drawing";

// A drawing block only for a text this version reads: anything else stays a code block,
// so nothing of a newer drawing is lost.
function drawingAttrs(text) {
  const data = String(text || "").trim();
  return readDrawing(data) ? { data } : false;
}

export const DrawingBlock = Node.create({
  name: "drawing",
  group: "block",
  atom: true,
  selectable: true,
  draggable: true,
  addAttributes() {
    return { data: { default: "", rendered: false } };
  },
  parseHTML() {
    return [
      {
        tag: "pre",
        priority: 1000,
        getAttrs: (el) => {
          const code = el.querySelector("code");
          return code && code.classList.contains(`language-${DRAWING_LANGUAGE}`) ? drawingAttrs(code.textContent) : false;
        },
      },
      { tag: "figure.drawing", getAttrs: (el) => drawingAttrs(el.getAttribute("data-drawing")) },
    ];
  },
  renderHTML({ node }) {
    const drawing = readDrawing(node.attrs.data);
    return [
      "figure",
      { class: "drawing", "data-drawing": node.attrs.data, "data-painter": drawing ? drawing.painter : "" },
      ["img", { src: drawing ? svgDataUrl(drawing.svg) : "", alt: "Drawing", draggable: "false" }],
    ];
  },
  addStorage() {
    return {
      markdown: {
        serialize(state, node) {
          state.write("```" + DRAWING_LANGUAGE + "\n" + node.attrs.data + "\n```");
          state.closeBlock(node);
        },
        parse: {},
      },
    };
  },
});

let target = null; // what the drawing being edited replaces: {pos} of a block, or {src} of an SVG image

export function openDrawingNode(node, pos) {
  const drawing = readDrawing(node.attrs.data);
  if (!drawing) return false;
  target = { pos, data: node.attrs.data };
  tellApp("openDraw", { kind: drawing.painter, svgB64: utf8ToB64(node.attrs.data) });
  return true;
}

// An SVG image of the note's attachments opens in the sketching painter, which reads a
// scene the SVG carries; saving turns it into a drawing block.
export function openSvgImage(src) {
  callApp("fetchMediaB64", src)
    .then((media) => {
      target = { src };
      tellApp("openDraw", { kind: "excalidraw", svgB64: media && typeof media.b64 === "string" ? media.b64 : "" });
    })
    .catch(() => {});
}

export function newDrawing(kind) {
  target = null;
  tellApp("openDraw", { kind: kind === "pixel" ? "pixel" : "excalidraw", svgB64: "" });
  return true;
}

export function cancelDrawing() {
  target = null;
  return true;
}

// Puts a saved drawing where it was opened from, or at the cursor for a new one.
export function applyDrawing(editor, saved) {
  const edited = target;
  target = null;
  const data = typeof saved === "string" ? saved.trim() : "";
  if (!readDrawing(data)) return false;
  const { state } = editor;
  const type = state.schema.nodes.drawing;
  if (edited && edited.pos !== undefined) {
    const node = state.doc.nodeAt(edited.pos);
    if (node && node.type === type && node.attrs.data === edited.data) {
      editor.view.dispatch(state.tr.setNodeMarkup(edited.pos, undefined, { data }));
      return true;
    }
  }
  if (edited && edited.src) {
    let at = null;
    state.doc.descendants((node, pos) => {
      if (at === null && node.type.name === "image" && node.attrs.src === edited.src) at = { pos, size: node.nodeSize };
      return at === null;
    });
    if (at) {
      editor.chain().focus().insertContentAt({ from: at.pos, to: at.pos + at.size }, { type: "drawing", attrs: { data } }).run();
      return true;
    }
  }
  // The first line is the note's title: a new drawing goes below it.
  const first = state.doc.firstChild;
  if (first && state.selection.from <= first.nodeSize) {
    editor.chain().focus().insertContentAt(first.nodeSize, { type: "drawing", attrs: { data } }).run();
    return true;
  }
  editor.chain().focus().insertContent({ type: "drawing", attrs: { data } }).run();
  return true;
}

// The drawing's rendering as PNG bytes (base64), drawn at twice its size.
export function drawingPngB64(data) {
  const drawing = readDrawing(data);
  if (!drawing) return Promise.resolve(null);
  return new Promise((resolve) => {
    const img = new Image();
    img.onload = () => {
      const scale = 2;
      const canvas = document.createElement("canvas");
      canvas.width = Math.max(1, Math.round((img.naturalWidth || 512) * scale));
      canvas.height = Math.max(1, Math.round((img.naturalHeight || 512) * scale));
      const g = canvas.getContext("2d");
      g.drawImage(img, 0, 0, canvas.width, canvas.height);
      const url = canvas.toDataURL("image/png");
      resolve(url.slice(url.indexOf(",") + 1));
    };
    img.onerror = () => resolve(null);
    img.src = svgDataUrl(drawing.svg);
  });
}

// Shares a drawing's rendering from its context menu (with a modifier held, as for images).
export function shareDrawingOnContextMenu(dom) {
  dom.addEventListener("contextmenu", (event) => {
    const figure = event.target && event.target.closest && event.target.closest("figure.drawing");
    if (!figure || !(event.ctrlKey || event.metaKey || event.shiftKey)) return;
    event.preventDefault();
    drawingPngB64(figure.getAttribute("data-drawing")).then((b64) => {
      if (b64) tellApp("sharePng", { b64, name: "drawing.png" });
    });
  });
}
