// The "pixel" painter: a grid of cells painted with a palette, an eraser, undo and clear.
// Its content is {width, height, palette, rows}: one text per row, a palette index per
// cell in base 32, "." for an empty cell.
const SIZE = 32;
const PALETTE = [
  "#000000", "#ffffff", "#9e9e9e", "#616161", "#e53935", "#fb8c00", "#fdd835", "#43a047",
  "#00897b", "#1e88e5", "#3949ab", "#8e24aa", "#d81b60", "#6d4c41", "#ffccbc", "#b3e5fc",
];
const EMPTY = -1;
const UNDO_DEPTH = 100;

export class PixelPainter {
  constructor(root) {
    this.width = SIZE;
    this.height = SIZE;
    this.palette = PALETTE.slice();
    this.cells = new Int8Array(SIZE * SIZE).fill(EMPTY);
    this.colour = 0;
    this.erasing = false;
    this.undoStack = [];
    this.opened = this.key();
    this._build(root);
    this._render();
  }

  // Takes the content of a saved drawing; anything unreadable starts an empty grid.
  open(content) {
    if (content && Number.isInteger(content.width) && Number.isInteger(content.height) && Array.isArray(content.rows)) {
      const width = Math.min(Math.max(content.width, 1), 128);
      const height = Math.min(Math.max(content.height, 1), 128);
      this.width = width;
      this.height = height;
      if (Array.isArray(content.palette) && content.palette.every((c) => /^#[0-9a-f]{6}$/i.test(c))) {
        this.palette = content.palette.slice(0, 32);
      }
      this.cells = new Int8Array(width * height).fill(EMPTY);
      for (let y = 0; y < height; y++) {
        const row = String(content.rows[y] || "");
        for (let x = 0; x < width; x++) {
          const index = parseInt(row[x], 32);
          if (Number.isInteger(index) && index < this.palette.length) this.cells[y * width + x] = index;
        }
      }
    }
    this.undoStack = [];
    this.opened = this.key();
    this._buildPalette();
    this._render();
  }

  content() {
    const rows = [];
    for (let y = 0; y < this.height; y++) {
      let row = "";
      for (let x = 0; x < this.width; x++) {
        const cell = this.cells[y * this.width + x];
        row += cell === EMPTY ? "." : cell.toString(32);
      }
      rows.push(row);
    }
    return { width: this.width, height: this.height, palette: this.palette.slice(), rows };
  }

  key() {
    return Array.from(this.cells).join(",");
  }

  isEmpty() {
    return this.cells.every((c) => c === EMPTY);
  }

  changed() {
    return this.key() !== this.opened;
  }

  // One rect per run of equal cells in a row; crisp at any scale.
  svg() {
    const cell = 8;
    const parts = [];
    for (let y = 0; y < this.height; y++) {
      let x = 0;
      while (x < this.width) {
        const value = this.cells[y * this.width + x];
        let end = x + 1;
        while (end < this.width && this.cells[y * this.width + end] === value) end++;
        if (value !== EMPTY) {
          parts.push(`<rect x="${x * cell}" y="${y * cell}" width="${(end - x) * cell}" height="${cell}" fill="${this.palette[value]}"/>`);
        }
        x = end;
      }
    }
    const w = this.width * cell;
    const h = this.height * cell;
    return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}" shape-rendering="crispEdges">${parts.join("")}</svg>`;
  }

  // Paints (or erases, with `colour` null) the cells of one stroke: one undo step.
  stroke(points, colour) {
    this._beginStroke();
    for (const [x, y] of points) this._set(x, y, colour);
    this._render();
  }

  undo() {
    const previous = this.undoStack.pop();
    if (!previous) return;
    this.cells = previous;
    this._render();
  }

  clear() {
    if (this.isEmpty()) return;
    this._beginStroke();
    this.cells.fill(EMPTY);
    this._render();
  }

  _beginStroke() {
    this.undoStack.push(this.cells.slice());
    if (this.undoStack.length > UNDO_DEPTH) this.undoStack.shift();
  }

  _set(x, y, colour) {
    if (x < 0 || y < 0 || x >= this.width || y >= this.height) return;
    this.cells[y * this.width + x] = colour === null || colour === undefined ? EMPTY : colour;
  }

  _build(root) {
    root.classList.add("pixel");
    const bar = document.createElement("div");
    bar.className = "pixel-bar";
    this.paletteRow = document.createElement("div");
    this.paletteRow.className = "pixel-palette";
    bar.append(this.paletteRow);
    const tool = (label, title, action) => {
      const button = document.createElement("button");
      button.type = "button";
      button.className = "pixel-tool";
      button.textContent = label;
      button.title = title;
      button.setAttribute("aria-label", title);
      button.addEventListener("click", action);
      bar.append(button);
      return button;
    };
    this.eraserButton = tool("Eraser", "Eraser", () => this._setErasing(!this.erasing));
    tool("Undo", "Undo", () => this.undo());
    tool("Clear", "Clear", () => this.clear());
    this.canvas = document.createElement("canvas");
    this.canvas.className = "pixel-canvas";
    root.append(bar, this.canvas);
    this._buildPalette();

    let last = null;
    const cellAt = (event) => {
      const rect = this.canvas.getBoundingClientRect();
      return [
        Math.floor(((event.clientX - rect.left) / rect.width) * this.width),
        Math.floor(((event.clientY - rect.top) / rect.height) * this.height),
      ];
    };
    this.canvas.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      this.canvas.setPointerCapture(event.pointerId);
      last = cellAt(event);
      this.stroke([last], this._brush());
    });
    this.canvas.addEventListener("pointermove", (event) => {
      if (!last) return;
      const here = cellAt(event);
      for (const point of line(last, here)) this._set(point[0], point[1], this._brush());
      last = here;
      this._render();
    });
    const end = () => {
      last = null;
    };
    this.canvas.addEventListener("pointerup", end);
    this.canvas.addEventListener("pointercancel", end);
    document.addEventListener("keydown", (event) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "z") {
        event.preventDefault();
        this.undo();
      }
    });
    new ResizeObserver(() => this._render()).observe(root);
  }

  _buildPalette() {
    this.paletteRow.replaceChildren();
    this.palette.forEach((colour, index) => {
      const swatch = document.createElement("button");
      swatch.type = "button";
      swatch.className = "pixel-swatch";
      swatch.style.background = colour;
      swatch.title = colour;
      swatch.setAttribute("aria-label", `Colour ${colour}`);
      swatch.addEventListener("click", () => {
        this.colour = index;
        this._setErasing(false);
      });
      this.paletteRow.append(swatch);
    });
    this._markTools();
  }

  _brush() {
    return this.erasing ? null : this.colour;
  }

  _setErasing(flag) {
    this.erasing = flag;
    this._markTools();
  }

  _markTools() {
    [...this.paletteRow.children].forEach((swatch, index) => {
      swatch.classList.toggle("chosen", !this.erasing && index === this.colour);
    });
    if (this.eraserButton) this.eraserButton.classList.toggle("chosen", this.erasing);
  }

  _render() {
    const box = this.canvas.parentElement.getBoundingClientRect();
    const room = Math.max(64, Math.min(box.width - 32, box.height - 96));
    const cell = Math.max(2, Math.floor(room / Math.max(this.width, this.height)));
    const ratio = window.devicePixelRatio || 1;
    const w = cell * this.width;
    const h = cell * this.height;
    this.canvas.style.width = `${w}px`;
    this.canvas.style.height = `${h}px`;
    this.canvas.width = Math.round(w * ratio);
    this.canvas.height = Math.round(h * ratio);
    const g = this.canvas.getContext("2d");
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, w, h);
    for (let y = 0; y < this.height; y++) {
      for (let x = 0; x < this.width; x++) {
        const value = this.cells[y * this.width + x];
        if (value === EMPTY) continue;
        g.fillStyle = this.palette[value];
        g.fillRect(x * cell, y * cell, cell, cell);
      }
    }
    g.strokeStyle = "rgba(128,128,128,0.35)";
    g.lineWidth = 1;
    g.beginPath();
    for (let x = 0; x <= this.width; x++) {
      g.moveTo(x * cell + 0.5, 0);
      g.lineTo(x * cell + 0.5, h);
    }
    for (let y = 0; y <= this.height; y++) {
      g.moveTo(0, y * cell + 0.5);
      g.lineTo(w, y * cell + 0.5);
    }
    g.stroke();
  }
}

// The cells between two cells (Bresenham), both ends included.
function line([x0, y0], [x1, y1]) {
  const points = [];
  const dx = Math.abs(x1 - x0);
  const dy = -Math.abs(y1 - y0);
  const sx = x0 < x1 ? 1 : -1;
  const sy = y0 < y1 ? 1 : -1;
  let err = dx + dy;
  for (;;) {
    points.push([x0, y0]);
    if (x0 === x1 && y0 === y1) return points;
    const e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}
