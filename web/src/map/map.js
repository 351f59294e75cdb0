// The notes map: base tiles, note markers (clustered or not) and the camera, driven by
// the app's map pane.
//
// App -> page (each answers at once; "camera" is {lat, lng, zoom, width, height}):
//   mapInit({lat, lng, zoom, minZoom, maxZoom}) -> camera   creates the map
//   mapSetBasemap({key, url, subdomains, maxZoom, attribution,
//                  overlay: {key, url, maxZoom} | null}) -> true
//   mapSetMarkers({looks: [look], markers: [marker], clustered, badge: {fill, text}})
//       -> count plotted
//       look: {size, inner, fill, border, borderWidth, content, shadow, task, opacity, z}
//       marker: [id, lat, lng, index into looks, mono]
//   mapMoveTo(lat, lng, zoom) -> camera                      no animation
//   mapFitBounds(south, west, north, east, margin) -> camera  no animation
//   mapCamera() -> camera
//   mapState() -> {layers: [key], markers, clustered, attribution, clusters, loading, tilesMissing}
//       loading: clustered markers are still being added (in chunks, between frames)
//       tilesMissing: no tile of the base layer came in and some failed; a line says so
//   mapPoint(lat, lng) -> {x, y}                              container pixels
//
// Page -> app (channel calls):
//   ready()                          functions above are defined
//   camera(kind, lat, lng, zoom)     a move the user made ended; kind "moveEnd",
//                                    "flingEnd", "wheelZoom" or "doubleTapZoom"
//   mapTap()                         a tap on the map itself
//   markerTap(id)                    a tap on a note marker
//   markerHint(id) -> text           a marker's hint, asked when it is first hovered
//   clusterTap([id])                 a tap on a cluster; the map then zooms to it
import * as L from "leaflet";
import { MarkerClusterGroup } from "leaflet.markercluster";
import { callApp, connectToApp, tellApp } from "../editor/bridge.js";

const CLUSTER_RADIUS = 48;
const CLUSTER_SIZE = 40;
const CLUSTER_MAX_ZOOM = 17;
const HINT_DELAY_MS = 350;
const HINT_SHOWN_MS = 6000;
const BADGE_HINT_DELAY_MS = 400;
// Clustering thousands of markers is done in chunks of about this long, so that the page
// keeps drawing and taking input meanwhile.
const CLUSTER_CHUNK_MS = 40;
// A move that ends this long after the drag let go was carried on by inertia.
const FLING_AFTER_MS = 40;

let map = null;
let baseLayer = null;
let overlayLayer = null;
let basemapKeys = [];
let attributionText = "";
let markerLayer = null;
let clustered = true;
let plotted = 0;
let loading = false;
let badge = { fill: "#7aa2f7", text: "#101218" };
// Moves made by the app are not reported back.
let quiet = 0;
let gesture = null;
let dragEndedAt = 0;

function camera() {
  const c = map.getCenter();
  const size = map.getSize();
  return { lat: c.lat, lng: c.lng, zoom: map.getZoom(), width: size.x, height: size.y };
}

function quietly(action) {
  quiet++;
  try {
    action();
  } finally {
    quiet--;
  }
  return camera();
}

// A hint shown after hovering a while and hidden again after a few seconds. `text` may
// be a promise (a marker's is asked of the app); a hint that never comes is not shown.
function delayedHint(layer, text, delayMs) {
  let showTimer = 0;
  let hideTimer = 0;
  const bound = Promise.resolve(text).then((value) => {
    // As text: a string would be taken as HTML, and a note's title is the user's.
    const content = document.createElement("div");
    content.textContent = String(value);
    layer.bindTooltip(content, { className: "note-hint", direction: "top", offset: [0, -18], permanent: false });
    // The tooltip opens on our own timer, not at once on hover.
    layer.off("mouseover", layer._openTooltip, layer);
  });
  bound.catch(() => {});
  layer.on("mouseover", () => {
    clearTimeout(showTimer);
    showTimer = setTimeout(() => {
      bound.then(() => {
        if (!layer._map) return;
        layer.openTooltip();
        clearTimeout(hideTimer);
        hideTimer = setTimeout(() => layer.closeTooltip(), HINT_SHOWN_MS);
      }, () => {});
    }, delayMs);
  });
  layer.on("mouseout", () => {
    clearTimeout(showTimer);
    clearTimeout(hideTimer);
    layer.closeTooltip();
  });
}

const CHECK_SVG_NS = "http://www.w3.org/2000/svg";
function checkIcon(color) {
  const svg = document.createElementNS(CHECK_SVG_NS, "svg");
  svg.setAttribute("viewBox", "0 0 24 24");
  const circle = document.createElementNS(CHECK_SVG_NS, "circle");
  circle.setAttribute("cx", "12");
  circle.setAttribute("cy", "12");
  circle.setAttribute("r", "9");
  const tick = document.createElementNS(CHECK_SVG_NS, "path");
  tick.setAttribute("d", "M7.5 12.5l3 3 6-6.5");
  for (const part of [circle, tick]) {
    part.setAttribute("fill", "none");
    part.setAttribute("stroke", color);
    part.setAttribute("stroke-width", "2");
    part.setAttribute("stroke-linecap", "round");
    part.setAttribute("stroke-linejoin", "round");
    svg.appendChild(part);
  }
  return svg;
}

function markerElement(look, id, mono) {
  const box = document.createElement("div");
  box.className = "box";
  box.dataset.id = id;
  const s = box.style;
  s.width = `${look.inner}px`;
  s.height = `${look.inner}px`;
  s.backgroundColor = look.fill;
  s.borderColor = look.border;
  s.borderWidth = `${look.borderWidth}px`;
  s.color = look.content;
  s.boxShadow = look.shadow;
  s.opacity = String(look.opacity);
  if (look.task) box.appendChild(checkIcon(look.content));
  else box.textContent = mono;
  return box;
}

// The icon's element is made only when the marker is drawn: most markers of a large map
// sit inside clusters and never are. Markers of one look share its options; each marker's
// icon adds only its note.
const NoteIcon = L.DivIcon.extend({
  createIcon(oldIcon) {
    const div = L.DivIcon.prototype.createIcon.call(this, oldIcon);
    div.replaceChildren(markerElement(this.options.look, this.noteId, this.mono));
    return div;
  },
});

function lookOf(look) {
  const icon = new NoteIcon({
    className: "note-marker",
    html: false,
    look,
    iconSize: [look.size, look.size],
    iconAnchor: [look.size / 2, look.size / 2],
  });
  return { icon, z: look.z || 0 };
}

function noteMarker(look, id, lat, lng, mono) {
  const icon = Object.create(look.icon);
  icon.noteId = id;
  icon.mono = mono;
  const marker = L.marker([lat, lng], { icon, zIndexOffset: look.z, keyboard: false });
  marker.noteId = id;
  return marker;
}

// Taps and hovers of the markers reach the layer that holds them, rather than each
// marker getting handlers of its own.
function listenToMarkers(layer) {
  layer.on("click", (e) => {
    const marker = e.layer;
    if (marker && marker.noteId !== undefined) tellApp("markerTap", marker.noteId);
  });
  layer.on("mouseover", (e) => {
    const marker = e.layer;
    if (!marker || marker.noteId === undefined || marker._corvelHint) return;
    // The hint is asked for and bound on the first hover, not for every marker up front.
    marker._corvelHint = true;
    delayedHint(marker, callApp("markerHint", marker.noteId), HINT_DELAY_MS);
    marker.fire("mouseover");
  });
}

function clusterIcon(cluster) {
  const count = cluster.getChildCount();
  const dot = document.createElement("div");
  dot.className = "dot";
  dot.style.backgroundColor = badge.fill;
  dot.style.color = badge.text;
  dot.textContent = String(count);
  dot.title = "";
  const icon = L.divIcon({
    className: "cluster-badge",
    html: dot,
    iconSize: [CLUSTER_SIZE, CLUSTER_SIZE],
    iconAnchor: [CLUSTER_SIZE / 2, CLUSTER_SIZE / 2],
  });
  return icon;
}

function makeClusterGroup() {
  const group = new MarkerClusterGroup({
    maxClusterRadius: CLUSTER_RADIUS,
    showCoverageOnHover: false,
    zoomToBoundsOnClick: false,
    spiderfyOnMaxZoom: false,
    removeOutsideVisibleBounds: true,
    animate: true,
    iconCreateFunction: clusterIcon,
    chunkedLoading: true,
    chunkInterval: CLUSTER_CHUNK_MS,
    chunkDelay: 0,
    chunkProgress: (done, total) => {
      if (group === markerLayer && done === total) loading = false;
    },
  });
  group.on("clusterclick", (e) => {
    const ids = e.layer.getAllChildMarkers().map((m) => m.noteId);
    tellApp("clusterTap", ids);
    map.fitBounds(e.layer.getBounds(), { padding: [0, 0], maxZoom: CLUSTER_MAX_ZOOM, animate: true });
  });
  group.on("clustermouseover", (e) => {
    const cluster = e.layer;
    if (cluster._corvelHint) return;
    cluster._corvelHint = true;
    const n = cluster.getChildCount();
    delayedHint(cluster, n === 1 ? "1 note" : `${n} notes`, BADGE_HINT_DELAY_MS);
    cluster.fire("mouseover");
  });
  return group;
}

function reportMove() {
  if (quiet > 0) {
    gesture = null;
    return;
  }
  let kind = gesture || "moveEnd";
  if (kind === "drag") kind = Date.now() - dragEndedAt > FLING_AFTER_MS ? "flingEnd" : "moveEnd";
  gesture = null;
  const c = map.getCenter();
  tellApp("camera", kind, c.lat, c.lng, map.getZoom());
}

window.mapInit = function mapInit(options) {
  if (map) return camera();
  map = L.map("map", {
    center: [options.lat, options.lng],
    zoom: options.zoom,
    minZoom: options.minZoom,
    maxZoom: options.maxZoom,
    zoomControl: false,
    attributionControl: false,
    zoomSnap: 0,
    zoomDelta: 1,
    wheelPxPerZoomLevel: 120,
    worldCopyJump: true,
    fadeAnimation: false,
  });
  L.control.attribution({ position: "bottomright", prefix: false }).addTo(map);
  map.on("dragstart", () => {
    gesture = "drag";
  });
  map.on("dragend", () => {
    dragEndedAt = Date.now();
  });
  map.on("dblclick", () => {
    gesture = "doubleTapZoom";
  });
  map.getContainer().addEventListener("wheel", () => {
    gesture = "wheelZoom";
  }, { passive: true, capture: true });
  map.on("moveend", reportMove);
  map.on("click", () => tellApp("mapTap"));
  return camera();
};

// Tiles of the current base layer that came in, and that failed. While none came in and
// some failed, a line over the map says so; the markers keep working under it.
let tilesLoaded = 0;
let tilesFailed = 0;
let tileNotice = null;

function showTileNotice() {
  const failed = tilesFailed > 0 && tilesLoaded === 0;
  if (failed && !tileNotice) {
    tileNotice = document.createElement("div");
    tileNotice.className = "tile-notice";
    tileNotice.setAttribute("role", "status");
    tileNotice.textContent = "The map's tiles could not be loaded.";
    document.body.appendChild(tileNotice);
  }
  if (tileNotice) tileNotice.hidden = !failed;
}

function tileLayer(url, options) {
  // A tile that fails to load stays blank; the markers keep working.
  const layer = L.tileLayer(url, { ...options, crossOrigin: false, errorTileUrl: "" });
  layer.on("tileload", () => {
    if (layer !== baseLayer) return;
    tilesLoaded++;
    showTileNotice();
  });
  layer.on("tileerror", () => {
    if (layer !== baseLayer) return;
    tilesFailed++;
    showTileNotice();
  });
  return layer;
}

window.mapSetBasemap = function mapSetBasemap(style) {
  if (baseLayer) map.removeLayer(baseLayer);
  if (overlayLayer) map.removeLayer(overlayLayer);
  baseLayer = tileLayer(style.url, {
    subdomains: style.subdomains && style.subdomains.length ? style.subdomains : "abc",
    maxZoom: style.maxZoom,
    maxNativeZoom: style.maxZoom,
  });
  baseLayer.corvelKey = style.key;
  tilesLoaded = 0;
  tilesFailed = 0;
  showTileNotice();
  baseLayer.addTo(map);
  basemapKeys = [style.key];
  overlayLayer = null;
  if (style.overlay) {
    overlayLayer = tileLayer(style.overlay.url, { maxZoom: style.overlay.maxZoom, maxNativeZoom: style.overlay.maxZoom });
    overlayLayer.corvelKey = style.overlay.key;
    overlayLayer.addTo(map);
    basemapKeys.push(style.overlay.key);
  }
  const control = map.attributionControl;
  if (attributionText) control.removeAttribution(attributionText);
  attributionText = style.attribution;
  control.addAttribution(attributionText);
  if (markerLayer) markerLayer.bringToFront && markerLayer.bringToFront();
  return true;
};

window.mapSetMarkers = function mapSetMarkers(payload) {
  if (payload.badge) badge = payload.badge;
  if (markerLayer) map.removeLayer(markerLayer);
  clustered = Boolean(payload.clustered);
  markerLayer = clustered ? makeClusterGroup() : L.featureGroup();
  listenToMarkers(markerLayer);
  const looks = payload.looks.map(lookOf);
  const layers = [];
  for (const [id, lat, lng, lookIndex, mono] of payload.markers) {
    const look = looks[lookIndex];
    if (!look || !Number.isFinite(lat) || !Number.isFinite(lng) || Math.abs(lat) > 90 || Math.abs(lng) > 180) continue;
    layers.push(noteMarker(look, id, lat, lng, mono));
  }
  if (clustered) markerLayer.addLayers(layers);
  else for (const layer of layers) markerLayer.addLayer(layer);
  loading = clustered;
  markerLayer.addTo(map);
  plotted = layers.length;
  return plotted;
};

window.mapMoveTo = function mapMoveTo(lat, lng, zoom) {
  return quietly(() => map.setView([lat, lng], zoom, { animate: false }));
};

window.mapFitBounds = function mapFitBounds(south, west, north, east, margin) {
  return quietly(() =>
    map.fitBounds(
      [
        [south, west],
        [north, east],
      ],
      { padding: [margin, margin], animate: false },
    ),
  );
};

window.mapCamera = function mapCamera() {
  return map ? camera() : null;
};

window.mapPoint = function mapPoint(lat, lng) {
  const p = map.latLngToContainerPoint([lat, lng]);
  return { x: p.x, y: p.y };
};

window.mapState = function mapState() {
  let clusters = 0;
  if (markerLayer && clustered) {
    map.eachLayer((layer) => {
      if (layer instanceof L.Marker && typeof layer.getChildCount === "function") clusters++;
    });
  }
  const tilesMissing = Boolean(tileNotice && !tileNotice.hidden);
  return { layers: basemapKeys.slice(), markers: plotted, clustered, attribution: attributionText, clusters, loading, tilesMissing };
};

// The page is driven from the app only; without the channel there is nothing to show.
// Escape on the map belongs to the cover around it.
document.addEventListener("keydown", (event) => {
  if (event.key !== "Escape") return;
  event.preventDefault();
  tellApp("escape");
});

connectToApp(() => tellApp("ready"));
