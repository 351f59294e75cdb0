// Bundles every page and script of ../assets from src/. One entry per output: add a
// page by adding a line to `pages` (its HTML and CSS are copied beside the bundle).
import * as esbuild from "esbuild";
import { copyFile, mkdir } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const assets = path.resolve(here, "../assets");

// name: output base name; dir: folder under assets/; entry: script; copy: files copied as they are.
const pages = [
  { name: "reader", dir: "editor", entry: "src/reader/reader.js",
    copy: ["src/reader/reader.html", "src/reader/reader.css"] },
  { name: "editor", dir: "editor", entry: "src/editor/editor.js",
    copy: ["src/editor/editor.html", "src/editor/editor.css"] },
  { name: "map", dir: "map", entry: "src/map/map.js",
    copy: ["src/map/map.html", "src/map/map-page.css", "node_modules/leaflet/dist/leaflet.css"] },
  { name: "graph", dir: "graph", entry: "src/graph/graph.js",
    copy: ["src/graph/graph.html", "src/graph/graph.css"] },
];

// Plain scripts evaluated by QJSEngine: one global object, no DOM.
const scripts = [
  { name: "diff", dir: "js", entry: "src/diff/diff.js", globalName: "CorvelDiff" },
];

// Paths in the output are relative to web/, wherever the build is started from.
const common = { bundle: true, legalComments: "eof", logLevel: "warning", absWorkingDir: here };

for (const page of pages) {
  const outdir = path.join(assets, page.dir);
  await mkdir(outdir, { recursive: true });
  await esbuild.build({
    ...common,
    entryPoints: [path.join(here, page.entry)],
    outfile: path.join(outdir, `${page.name}.js`),
    format: "iife",
    target: "chrome102",
    minify: true,
  });
  for (const file of page.copy) {
    await copyFile(path.join(here, file), path.join(outdir, path.basename(file)));
  }
}

for (const script of scripts) {
  const outdir = path.join(assets, script.dir);
  await mkdir(outdir, { recursive: true });
  await esbuild.build({
    ...common,
    entryPoints: [path.join(here, script.entry)],
    outfile: path.join(outdir, `${script.name}.js`),
    format: "iife",
    globalName: script.globalName,
    // QJSEngine speaks ES2016 reliably; the reference diff code is ES5 anyway.
    target: "es2016",
  });
}
