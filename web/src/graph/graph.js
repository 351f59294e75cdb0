// The graph cover's page: a force layout of notes and tag hubs drawn on a 2D canvas.
//
// App -> page: window.CorvelGraph.setData(graph), setCamera(camera), setSelected(id, tag),
// setLabels({notes, tags}), setHighlight({hits, query}), focusNode(id, ms, lift), pause(),
// resume(), zoomToFit(). Page -> app: the channel object "corvel" has one slot,
// call(name, args), for the handlers graphReady, graphData, graphError, nodeClick,
// tagClick, emptyClick, cameraChange, focusSearch, escape and cycleHits.
//
// Camera. The app keeps a camera of six numbers {x, y, z, lx, ly, lz}; the canvas has a
// centre (cx, cy) in graph units and a zoom factor k (screen pixels per graph unit):
//   x = lx = cx,  y = ly = cy,  z = 1000 / k (a distance: larger is farther away),  lz = 0.
// Restoring reads the centre from lx, ly (x, y when the look-at point is all zero) and
// the zoom as 1000 / z; a z that is not positive leaves the zoom as it is.
import ForceGraph from "force-graph";

import layoutWorkerSource from "./layout_worker.js?worker";

const BACKGROUND = "#05060d";
const GROUP_COLOURS = [
  "#6ea8fe", "#f78fb3", "#7bd88f", "#f5b971", "#b39dfa", "#5fd7d7",
  "#ff8a80", "#c5e1a5", "#ffd54f", "#90caf9", "#ce93d8", "#80cbc4",
];
const UNTAGGED_COLOUR = "#8a90a6";
const HUB_COLOUR = "#f2f4ff";
const HIT_COLOURS = { keyword: "#ffcc4d", semantic: "#b388ff", both: "#4dd9ff", context: "#9aa3c7" };
const DIMMED_ALPHA = 0.16;
// Big graphs cool down sooner, so a settling layout never holds the page for long.
const COOLDOWN_MS = { small: 15000, large: 6000 };
// Above this many nodes a tick of the layout takes longer than a frame: the layout runs
// in a worker and the page only draws what it sends.
const LARGE_GRAPH = 4000;

let host = null;
const waiting = [];

function tellApp(name, ...args) {
  const send = () => {
    try {
      host.call(name, args);
    } catch (_) {
      // A channel that went away takes nothing more.
    }
  };
  if (host) send();
  else waiting.push(send);
}

function connectToApp(onConnected) {
  if (typeof qt === "undefined" || typeof QWebChannel === "undefined") return false;
  // eslint-disable-next-line no-undef
  new QWebChannel(qt.webChannelTransport, (channel) => {
    host = channel.objects.corvel;
    for (const send of waiting.splice(0)) send();
    onConnected();
  });
  return true;
}

function hashText(text) {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (h * 31 + text.charCodeAt(i)) | 0;
  return Math.abs(h);
}

function groupColour(group) {
  if (!group || group === "untagged") return UNTAGGED_COLOUR;
  return GROUP_COLOURS[hashText(group) % GROUP_COLOURS.length];
}

function withAlpha(hex, alpha) {
  const n = parseInt(hex.slice(1), 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
}

// The worker's layout: the nodes it places, in the order it was given them; a newer
// generation's positions replace an older one's.
const layout = { worker: undefined, generation: 0, nodes: [] };

function layoutWorker() {
  if (layout.worker !== undefined) return layout.worker;
  try {
    const url = URL.createObjectURL(new Blob([layoutWorkerSource], { type: "text/javascript" }));
    layout.worker = new Worker(url);
    layout.worker.onmessage = ({ data }) => {
      if (data.generation !== layout.generation) return;
      const { xy } = data;
      layout.nodes.forEach((node, i) => {
        // A node the user holds stays where the pointer has it.
        if (node.fx != null) return;
        node.x = xy[2 * i];
        node.y = xy[2 * i + 1];
      });
      redraw();
    };
  } catch (_) {
    // Without a worker the page lays the graph out itself.
    layout.worker = null;
  }
  return layout.worker;
}

// Hands the graph to the worker; false when there is none.
function startLayout(nodes, links) {
  const worker = layoutWorker();
  if (!worker) return false;
  const at = new Map(nodes.map((n, i) => [n.id, i]));
  const xy = new Float64Array(nodes.length * 2);
  nodes.forEach((n, i) => {
    // A node without a place gets the layout's first placement.
    xy[2 * i] = n.x === undefined ? NaN : n.x;
    xy[2 * i + 1] = n.y === undefined ? NaN : n.y;
  });
  const ends = new Int32Array(links.length * 2);
  links.forEach((l, i) => {
    ends[2 * i] = at.get(l.source);
    ends[2 * i + 1] = at.get(l.target);
  });
  layout.nodes = nodes;
  worker.postMessage({ type: "start", generation: ++layout.generation, xy, links: ends, cooldownMs: COOLDOWN_MS.large },
    [xy.buffer, ends.buffer]);
  if (state.paused) worker.postMessage({ type: "pause" });
  return true;
}

function stopLayout() {
  if (!layout.worker) return;
  ++layout.generation;
  layout.nodes = [];
  layout.worker.postMessage({ type: "stop" });
}

const state = {
  fg: null,
  nodesById: new Map(),
  selectedId: null,
  activeTag: null,
  labels: { notes: true, tags: true },
  hits: new Map(),
  query: "",
  paused: false,
};

function highlighting() {
  return state.hits.size > 0 || state.query !== "";
}

function nodeRadius(node) {
  return Math.sqrt(Math.max(node.val || 1, 0.1)) * 4;
}

function drawNode(node, ctx, scale) {
  const r = nodeRadius(node);
  const hit = state.hits.get(node.id);
  const dim = highlighting() && !hit;
  const isHub = node.kind === "tag";
  const base = isHub ? HUB_COLOUR : groupColour(node.group);
  ctx.globalAlpha = dim ? DIMMED_ALPHA : 1;

  if (isHub) {
    // A hub is a ring in its group's colour around a light core, so it never reads as a note.
    ctx.beginPath();
    ctx.arc(node.x, node.y, r, 0, 2 * Math.PI);
    ctx.fillStyle = withAlpha(groupColour(node.group), 0.25);
    ctx.fill();
    ctx.lineWidth = Math.max(1.5, 2.5 / scale);
    ctx.strokeStyle = groupColour(node.group);
    ctx.stroke();
    ctx.beginPath();
    ctx.arc(node.x, node.y, r * 0.45, 0, 2 * Math.PI);
    ctx.fillStyle = base;
    ctx.fill();
  } else {
    ctx.beginPath();
    ctx.arc(node.x, node.y, r, 0, 2 * Math.PI);
    ctx.fillStyle = base;
    ctx.fill();
    if (node.pinned) {
      ctx.lineWidth = 1 / scale;
      ctx.strokeStyle = "#ffffff";
      ctx.stroke();
    }
  }

  if (hit) {
    ctx.beginPath();
    ctx.arc(node.x, node.y, r + 3 / scale + 1, 0, 2 * Math.PI);
    ctx.lineWidth = hit === "context" ? 1 / scale : 2.5 / scale;
    ctx.strokeStyle = HIT_COLOURS[hit] || HIT_COLOURS.keyword;
    if (hit === "context") ctx.setLineDash([3 / scale, 2 / scale]);
    ctx.stroke();
    ctx.setLineDash([]);
  }

  const selected = node.id === state.selectedId || (isHub && state.activeTag !== null && node.tag === state.activeTag);
  if (selected) {
    ctx.beginPath();
    ctx.arc(node.x, node.y, r + 6 / scale + 1, 0, 2 * Math.PI);
    ctx.lineWidth = 2 / scale;
    ctx.strokeStyle = "#ffffff";
    ctx.stroke();
  }

  const showLabel = isHub ? state.labels.tags : state.labels.notes;
  // Note titles appear once zoomed in far enough to read them; hub labels sooner.
  if (showLabel && (selected || hit || scale >= (isHub ? 0.6 : 1.4))) {
    const text = isHub ? node.label || node.title : node.title;
    const size = Math.max(10, isHub ? 13 : 11) / scale;
    ctx.font = `${isHub ? "600 " : ""}${size}px system-ui, sans-serif`;
    ctx.textAlign = "center";
    ctx.textBaseline = "top";
    ctx.fillStyle = isHub ? "#f2f4ff" : "#c9cde0";
    ctx.fillText(text, node.x, node.y + r + 2 / scale);
  }
  ctx.globalAlpha = 1;
}

// A frame's nodes, gathered as force-graph hands them over and drawn after its links:
// the plain notes (no ring, no label) in one path a colour, then the others one by one on
// top. Tens of thousands of nodes drawn a path each hold a frame for long.
const frameNodes = { plain: new Map(), others: [] };

function isPlainNote(node, scale) {
  if (node.kind === "tag" || node.pinned || state.hits.has(node.id) || node.id === state.selectedId) return false;
  return !(state.labels.notes && scale >= 1.4);
}

function gatherNode(node, ctx, scale) {
  if (!isPlainNote(node, scale)) {
    frameNodes.others.push(node);
    return;
  }
  const key = groupColour(node.group);
  const batch = frameNodes.plain.get(key);
  if (batch) batch.push(node);
  else frameNodes.plain.set(key, [node]);
}

// A node's area on the canvas that finds what lies under the pointer, in the colour that
// names it; as wide as force-graph's own, which pads it by a pixel.
function drawHitArea(node, colour, ctx, scale) {
  const r = nodeRadius(node) + 1 / scale;
  ctx.fillStyle = colour;
  // A square for a node under two pixels across: one fill each of tens of thousands.
  if ((r - 1 / scale) * scale < 1) {
    ctx.fillRect(node.x - r, node.y - r, 2 * r, 2 * r);
    return;
  }
  ctx.beginPath();
  ctx.arc(node.x, node.y, r, 0, 2 * Math.PI);
  ctx.fill();
}

function drawFrameNodes(ctx, scale) {
  ctx.globalAlpha = highlighting() ? DIMMED_ALPHA : 1;
  for (const [colour, batch] of frameNodes.plain) {
    ctx.beginPath();
    for (const node of batch) {
      const r = nodeRadius(node);
      // A dot under two pixels across looks the same as a square, which costs less.
      if (r * scale < 1) {
        ctx.rect(node.x - r, node.y - r, 2 * r, 2 * r);
      } else {
        ctx.moveTo(node.x + r, node.y);
        ctx.arc(node.x, node.y, r, 0, 2 * Math.PI);
      }
    }
    ctx.fillStyle = colour;
    ctx.fill();
  }
  ctx.globalAlpha = 1;
  frameNodes.plain.clear();
  for (const node of frameNodes.others) drawNode(node, ctx, scale);
  frameNodes.others.length = 0;
}

function linkEnds(link) {
  const s = typeof link.source === "object" ? link.source.id : link.source;
  const t = typeof link.target === "object" ? link.target.id : link.target;
  return [s, t];
}

function linkColour(link) {
  if (highlighting()) {
    const [s, t] = linkEnds(link);
    if (!(state.hits.has(s) && state.hits.has(t))) return "rgba(150, 160, 200, 0.05)";
  }
  return link.taxonomy ? "rgba(242, 244, 255, 0.45)" : "rgba(150, 160, 200, 0.28)";
}

function cameraOf(fg) {
  const centre = fg.centerAt();
  const k = fg.zoom();
  if (!Number.isFinite(centre.x) || !Number.isFinite(centre.y) || !Number.isFinite(k) || k <= 0) return null;
  return { x: centre.x, y: centre.y, z: 1000 / k, lx: centre.x, ly: centre.y, lz: 0 };
}

// Only a camera the user moved is reported: the page's own fitting and the app's
// restoring are no choice of the user's to remember.
let userMoving = false;

function create(element) {
  const fg = new ForceGraph(element)
    .backgroundColor(BACKGROUND)
    .nodeId("id")
    .nodeVal("val")
    .nodeRelSize(4)
    .nodeLabel((node) => (node.snippet ? `${escapeHtml(node.title)}<br>${escapeHtml(node.snippet)}` : escapeHtml(node.title)))
    .nodeCanvasObject(gatherNode)
    .onRenderFramePost(drawFrameNodes)
    .linkColor(linkColour)
    .linkWidth((link) => (link.taxonomy ? 1.2 : 1))
    .linkLineDash((link) => (link.taxonomy ? [4, 3] : null))
    .cooldownTime(COOLDOWN_MS.small)
    .minZoom(0.02)
    .maxZoom(24)
    // Links take no clicks: the canvas that finds what lies under the pointer gets none
    // of them, which spares it tens of thousands of strokes.
    .linkPointerAreaPaint(() => {})
    .nodePointerAreaPaint(drawHitArea)
    .onNodeClick((node) => tellApp("nodeClick", String(node.id)))
    .onBackgroundClick(() => tellApp("emptyClick"))
    .onZoomEnd(() => {
      if (!userMoving) return;
      userMoving = false;
      const camera = cameraOf(fg);
      if (camera) tellApp("cameraChange", camera);
    });
  for (const type of ["wheel", "pointerdown"]) element.addEventListener(type, () => (userMoving = true), { capture: true, passive: true });
  const resize = () => fg.width(element.clientWidth).height(element.clientHeight);
  window.addEventListener("resize", resize);
  resize();
  return fg;
}

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
}

function redraw() {
  // A cooled-down canvas repaints only when told; setting the node size again asks for one
  // frame without touching the layout.
  if (state.fg) state.fg.nodeRelSize(state.fg.nodeRelSize());
}

const api = {
  setData(graph) {
    const fg = state.fg;
    const previous = state.nodesById;
    // The graph is the call's own, parsed from its script: its objects become the nodes and
    // links themselves, uncopied.
    const nodes = (graph && Array.isArray(graph.nodes) ? graph.nodes : []).map((node) => {
      const old = previous.get(node.id);
      // Nodes that stay keep their place, so a rebuild does not shake the whole layout.
      if (old && old.x !== undefined) {
        node.x = old.x;
        node.y = old.y;
        node.vx = 0;
        node.vy = 0;
      }
      return node;
    });
    state.nodesById = new Map(nodes.map((n) => [n.id, n]));
    const links = (graph && Array.isArray(graph.links) ? graph.links : []).filter(
      (l) => state.nodesById.has(l.source) && state.nodesById.has(l.target),
    );
    const large = nodes.length > LARGE_GRAPH && startLayout(nodes, links);
    if (!large) stopLayout();
    // While the worker lays a large graph out, the page's own layout makes no tick.
    fg.cooldownTicks(large ? 0 : Infinity);
    fg.cooldownTime(nodes.length > LARGE_GRAPH ? COOLDOWN_MS.large : COOLDOWN_MS.small);
    fg.graphData({ nodes, links });
    if (state.paused) fg.pauseAnimation();
    tellApp("graphData");
  },

  setCamera(camera) {
    if (!camera || typeof camera !== "object") return;
    const num = (v) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
    const lookAt = num(camera.lx) !== 0 || num(camera.ly) !== 0;
    const cx = lookAt ? num(camera.lx) : num(camera.x);
    const cy = lookAt ? num(camera.ly) : num(camera.y);
    if (num(camera.z) > 0) state.fg.zoom(1000 / num(camera.z));
    state.fg.centerAt(cx, cy);
  },

  setSelected(id, tag) {
    state.selectedId = typeof id === "string" ? id : null;
    state.activeTag = typeof tag === "string" ? tag : null;
    redraw();
  },

  setLabels(labels) {
    state.labels = { notes: !!(labels && labels.notes), tags: !!(labels && labels.tags) };
    redraw();
  },

  setHighlight(highlight) {
    const hits = highlight && highlight.hits && typeof highlight.hits === "object" ? highlight.hits : {};
    state.hits = new Map(Object.entries(hits).filter(([, kind]) => typeof kind === "string"));
    state.query = highlight && typeof highlight.query === "string" ? highlight.query : "";
    redraw();
  },

  // lift: screen pixels the node ends above the canvas's centre (a card covers the centre).
  focusNode(id, ms, lift) {
    const node = state.nodesById.get(id);
    if (!node || !Number.isFinite(node.x) || !Number.isFinite(node.y)) return;
    const duration = typeof ms === "number" ? ms : 450;
    const zoom = Math.max(state.fg.zoom(), 2);
    const dy = Number.isFinite(lift) && lift > 0 ? lift / zoom : 0;
    state.fg.centerAt(node.x, node.y + dy, duration);
    if (state.fg.zoom() < 2) state.fg.zoom(2, duration);
  },

  pause() {
    state.paused = true;
    state.fg.pauseAnimation();
    if (layout.worker) layout.worker.postMessage({ type: "pause" });
  },

  resume() {
    state.paused = false;
    state.fg.resumeAnimation();
    if (layout.worker) layout.worker.postMessage({ type: "resume" });
  },

  zoomToFit() {
    state.fg.zoomToFit(400, 40);
  },

  // Where a node is drawn, in page pixels; none for a node not placed yet.
  screenPoint(id) {
    const node = state.nodesById.get(id);
    if (!node || node.x === undefined) return null;
    return state.fg.graph2ScreenCoords(node.x, node.y);
  },
};

function onKey(event) {
  if (event.key === "Escape") {
    event.preventDefault();
    tellApp("escape");
  } else if (event.key === "/" || ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "f")) {
    event.preventDefault();
    tellApp("focusSearch");
  } else if (event.key === "n" || event.key === "N") {
    event.preventDefault();
    tellApp("cycleHits", event.shiftKey ? -1 : 1);
  }
}

function start() {
  try {
    const element = document.getElementById("graph");
    const probe = document.createElement("canvas").getContext("2d");
    if (!probe) throw new Error("This device could not open the graph view.");
    state.fg = create(element);
    window.CorvelGraph = api;
    document.addEventListener("keydown", onKey);
    tellApp("graphReady");
  } catch (error) {
    tellApp("graphError", error && error.message ? String(error.message) : "");
  }
}

if (!connectToApp(start)) start();
