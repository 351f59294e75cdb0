// A drawing as a note keeps it: one JSON text naming its painter, carrying what that
// painter reopens (the scene or the pixels) and an SVG rendering that others show.
// Readers of a later version refuse it rather than lose what they cannot hold.
export const DRAWING_FORMAT = "corvel-drawing";
export const DRAWING_VERSION = 1;
export const PAINTERS = ["excalidraw", "pixel"];

export function makeDrawing(painter, content, svg) {
  const drawing = { format: DRAWING_FORMAT, version: DRAWING_VERSION, painter };
  if (painter === "pixel") drawing.pixels = content;
  else drawing.scene = content;
  drawing.svg = svg;
  return JSON.stringify(drawing);
}

// The drawing a text holds, or null when it holds none this version reads.
export function readDrawing(text) {
  if (typeof text !== "string" || !text.trim().startsWith("{")) return null;
  let drawing;
  try {
    drawing = JSON.parse(text);
  } catch {
    return null;
  }
  if (!drawing || drawing.format !== DRAWING_FORMAT) return null;
  if (!Number.isInteger(drawing.version) || drawing.version < 1 || drawing.version > DRAWING_VERSION) return null;
  if (!PAINTERS.includes(drawing.painter) || typeof drawing.svg !== "string") return null;
  const content = drawing.painter === "pixel" ? drawing.pixels : drawing.scene;
  if (!content || typeof content !== "object") return null;
  return drawing;
}

export function utf8ToB64(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

// The text of standard base64, or null when it is not base64 of UTF-8.
export function b64ToUtf8(b64) {
  try {
    const binary = atob(b64);
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

export function svgDataUrl(svg) {
  return "data:image/svg+xml;base64," + utf8ToB64(svg);
}
