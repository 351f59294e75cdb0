// The force layout of a large graph on a thread of its own: one tick of tens of thousands
// of nodes takes longer than many frames, and here it holds none of the page's.
//
// Page -> worker: {type: "start", generation, xy, links, cooldownMs}, where xy holds each
// node's x and y in turn and links each link's source and target node index in turn;
// {type: "pause"}, {type: "resume"}, {type: "stop"}. Worker -> page: {generation, xy} after
// every tick.
import { forceCenter, forceLink, forceManyBody, forceSimulation } from "d3-force";

let simulation = null;
let generation = 0;
let stopAt = 0;
let pausedLeft = -1;
let pending = null;

function schedule() {
  if (!pending) pending = setTimeout(step, 0);
}

function step() {
  pending = null;
  if (!simulation || pausedLeft >= 0) return;
  if (Date.now() > stopAt) {
    simulation = null;
    return;
  }
  simulation.tick();
  const nodes = simulation.nodes();
  const xy = new Float64Array(nodes.length * 2);
  for (let i = 0; i < nodes.length; i++) {
    xy[2 * i] = nodes[i].x;
    xy[2 * i + 1] = nodes[i].y;
  }
  self.postMessage({ generation, xy }, [xy.buffer]);
  schedule();
}

self.onmessage = ({ data }) => {
  if (data.type === "start") {
    generation = data.generation;
    const nodes = [];
    for (let i = 0; i < data.xy.length; i += 2) nodes.push({ x: data.xy[i], y: data.xy[i + 1] });
    const links = [];
    for (let i = 0; i < data.links.length; i += 2) links.push({ source: data.links[i], target: data.links[i + 1] });
    // The same forces and rates as the page's own layout of smaller graphs; it stops by
    // its cooldown alone.
    simulation = forceSimulation(nodes)
      .stop()
      .alphaMin(0)
      .force("link", forceLink(links))
      .force("charge", forceManyBody())
      .force("center", forceCenter());
    stopAt = Date.now() + data.cooldownMs;
    pausedLeft = -1;
    schedule();
  } else if (data.type === "pause") {
    if (pausedLeft < 0) pausedLeft = Math.max(0, stopAt - Date.now());
  } else if (data.type === "resume") {
    if (pausedLeft >= 0) stopAt = Date.now() + pausedLeft;
    pausedLeft = -1;
    schedule();
  } else if (data.type === "stop") {
    simulation = null;
  }
};
