// The "excalidraw" painter: the sketching component, its scene kept as the drawing's
// content and exported as SVG.
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { Excalidraw, convertToExcalidrawElements, exportToSvg, getSceneVersion, loadFromBlob, restore, serializeAsJSON } from "@excalidraw/excalidraw";
import "@excalidraw/excalidraw/index.css";

export class ExcalidrawPainter {
  constructor(root, theme) {
    this.root = root;
    this.theme = theme;
    this.api = null;
    this.openedVersion = 0;
    this._apiReady = new Promise((resolve) => {
      this._resolveApi = resolve;
    });
  }

  // `scene` is a saved scene, or an SVG text that may carry one, or null for a new drawing.
  async open(scene, svgText) {
    let initialData = null;
    if (scene) {
      initialData = restore(scene, null, null);
    } else if (svgText) {
      try {
        initialData = await loadFromBlob(new Blob([svgText], { type: "image/svg+xml" }), null, null);
      } catch {
        initialData = null;
      }
    }
    const appState = { ...(initialData ? initialData.appState : {}), theme: this.theme };
    const data = initialData ? { elements: initialData.elements, appState, files: initialData.files } : { appState };
    this.openedVersion = getSceneVersion((initialData && initialData.elements) || []);
    createRoot(this.root).render(
      createElement(
        "div",
        { className: "excalidraw-host" },
        createElement(Excalidraw, {
          initialData: data,
          theme: this.theme,
          excalidrawAPI: (api) => {
            this.api = api;
            this._resolveApi(api);
          },
          UIOptions: { canvasActions: { loadScene: false, saveToActiveFile: false, export: false, saveAsImage: false } },
        })
      )
    );
    await this._apiReady;
  }

  // Adds elements given in the component's skeleton form ({type, x, y, ...}).
  add(skeletons) {
    const added = convertToExcalidrawElements(skeletons);
    this.api.updateScene({ elements: [...this.api.getSceneElements(), ...added] });
    return added.map((element) => element.id);
  }

  elements() {
    return this.api ? this.api.getSceneElements() : [];
  }

  isEmpty() {
    return this.elements().length === 0;
  }

  changed() {
    return getSceneVersion(this.elements()) !== this.openedVersion;
  }

  content() {
    const api = this.api;
    return JSON.parse(serializeAsJSON(api.getSceneElements(), api.getAppState(), api.getFiles(), "local"));
  }

  async svg() {
    const api = this.api;
    const svg = await exportToSvg({
      elements: api.getSceneElements(),
      appState: { ...api.getAppState(), exportBackground: true, exportWithDarkMode: false },
      files: api.getFiles(),
      // The rendering carries the glyphs it uses: an image sees no fonts of the page.
      skipInliningFonts: false,
    });
    return new XMLSerializer().serializeToString(svg);
  }
}
