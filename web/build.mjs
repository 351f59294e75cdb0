// Bundles every page and script of ../assets from src/. One entry per output: add a
// page by adding a line to `pages` (its HTML and CSS are copied beside the bundle).
import * as esbuild from "esbuild";
import { copyFile, cp, mkdir, readFile } from "node:fs/promises";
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
    copy: ["src/graph/graph.html", "src/graph/graph.css"], options: { plugins: [workerSource()] } },
  // The drawing page carries the sketching component: it alone loads it.
  { name: "draw", dir: "editor", entry: "src/draw/draw.js", copy: ["src/draw/draw.html"],
    options: { plugins: [excalidrawOffline()], conditions: ["production"],
               define: { "process.env.NODE_ENV": '"production"' } },
    after: copyExcalidrawFonts },
];

// An import of "script.js?worker" is the bundled text of that script, for a worker the
// page starts from it: a page opened from a file may start no worker from another file.
function workerSource() {
  return {
    name: "worker-source",
    setup(build) {
      build.onResolve({ filter: /\?worker$/ }, (args) => ({
        path: path.resolve(args.resolveDir, args.path.slice(0, -"?worker".length)),
        namespace: "worker-source",
      }));
      build.onLoad({ filter: /.*/, namespace: "worker-source" }, async (args) => {
        const worker = await esbuild.build({
          ...common, entryPoints: [args.path], write: false, format: "iife", target: "chrome102", minify: true,
        });
        return { contents: worker.outputFiles[0].text, loader: "text" };
      });
    },
  };
}

// Excalidraw stays offline: its fonts come from beside the page (the CSS keeps their
// relative URLs), the CDN it would fall back to is replaced by the page's own folder, and
// only the English texts are bundled, without diagrams from Mermaid text.
function excalidrawOffline() {
  return {
    name: "excalidraw-offline",
    setup(build) {
      build.onResolve({ filter: /^\.\/fonts\// }, (args) =>
        args.kind === "url-token" ? { path: args.path, external: true } : undefined);
      build.onResolve({ filter: /\/locales\/[^/]+\.js$/ }, (args) =>
        /\/locales\/(en-|percentages)/.test(args.path) ? undefined : { path: args.path, namespace: "no-locale" });
      // Diagrams from Mermaid text would bring a second, larger library than the painter.
      build.onResolve({ filter: /^@excalidraw\/mermaid-to-excalidraw$/ }, () => ({ path: "mermaid", namespace: "no-mermaid" }));
      build.onLoad({ filter: /.*/, namespace: "no-mermaid" }, () => ({
        contents: 'export async function parseMermaidToExcalidraw() { throw new Error("Diagrams from text are not available."); }',
        loader: "js",
      }));
      build.onLoad({ filter: /.*/, namespace: "no-locale" }, () => ({ contents: "export default {};", loader: "js" }));
      // An embedded post stays the quote and link it is drawn from: the social networks'
      // scripts that would replace it are not fetched.
      const networkScript = /<script[^>]*\ssrc="https:\/\/(?:platform\.twitter\.com|embed\.reddit\.com)\/widgets\.js"[^>]*><\\\/script>/g;
      build.onLoad({ filter: /@excalidraw[\\/]excalidraw[\\/]dist[\\/]prod[\\/].*\.js$/ }, async (args) => {
        const source = await readFile(args.path, "utf8");
        const cdn = /"ASSETS_FALLBACK_URL",`https:\/\/esm\.sh\/.*?\/dist\/prod\/`/;
        const contents = source.replace(cdn, '"ASSETS_FALLBACK_URL",window.EXCALIDRAW_ASSET_PATH').replace(networkScript, "");
        return contents === source ? undefined : { contents, loader: "js" };
      });
    },
  };
}

// The fonts the sketching component loads by name; the large CJK face stays out (such
// text is drawn in the system's fonts).
async function copyExcalidrawFonts(outdir) {
  const fonts = path.join(here, "node_modules/@excalidraw/excalidraw/dist/prod/fonts");
  await cp(fonts, path.join(outdir, "fonts"), {
    recursive: true,
    filter: (source) => !source.includes(`${path.sep}Xiaolai`),
  });
}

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
    ...(page.options || {}),
  });
  if (page.after) await page.after(outdir);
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
