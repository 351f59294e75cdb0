// Decorations drawn over the document: hashtags, note links (known or missing) and the
// check boxes of linked tasks.
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";

export const decoKey = new PluginKey("corvelDecorations");

export const NOTE_LINK_PREFIX = "corvel://note/";
const HASHTAG = /(^|[\s(])#([\p{L}\p{N}_][\p{L}\p{N}_/-]*)/gu;

export function noteIdOf(href) {
  if (typeof href !== "string") return null;
  const m = /^corvel:\/\/note\/([^/?#\s]+)/i.exec(href.trim());
  return m ? decodeURIComponent(m[1]) : null;
}

// What the decorations depend on besides the document.
export const overlay = {
  knownIds: null, // Set of ids, or null before the app sent any
  linkedTasks: new Map(), // id -> done
  onTaskToggle: null,
};

function taskBox(id, done) {
  return () => {
    const box = document.createElement("input");
    box.type = "checkbox";
    box.className = "linked-task";
    box.checked = done;
    box.contentEditable = "false";
    box.setAttribute("aria-label", "Linked task");
    box.addEventListener("mousedown", (e) => e.preventDefault());
    box.addEventListener("click", (e) => {
      e.preventDefault();
      const next = !overlay.linkedTasks.get(id);
      overlay.linkedTasks.set(id, next);
      box.checked = next;
      if (overlay.onTaskToggle) overlay.onTaskToggle(id, next);
    });
    return box;
  };
}

// The decorations of the nodes `walk` visits (descendants or nodesBetween), into `decos`.
function collect(doc, walk, decos) {
  const taskSeen = new Set();
  walk((node, pos, parent) => {
    if (node.type.spec.code) {
      // A file embed: a "preview" block holding the file's link.
      if (node.attrs.language === "preview") decos.push(Decoration.node(pos, pos + node.nodeSize, { class: "file-preview" }));
      return false;
    }
    if (!node.isText) return true;
    if (parent && parent.type.spec.code) return false;
    const text = node.text;
    const inCode = node.marks.some((m) => m.type.name === "code");
    if (!inCode) {
      HASHTAG.lastIndex = 0;
      let m;
      while ((m = HASHTAG.exec(text))) {
        const start = pos + m.index + m[1].length;
        const tag = m[2].replace(/[/-]+$/, "");
        decos.push(
          Decoration.inline(start, start + 1 + m[2].length, { class: "hashtag", "data-tag": tag }),
        );
      }
    }
    const link = node.marks.find((m) => m.type.name === "link");
    const id = link && noteIdOf(link.attrs.href);
    if (id) {
      const missing = overlay.knownIds && !overlay.knownIds.has(id);
      decos.push(Decoration.inline(pos, pos + node.nodeSize, { class: missing ? "note-link missing" : "note-link" }));
      // One box per link run: only before the first text node of that link.
      const key = `${id}@${pos}`;
      const before = pos > 0 ? doc.resolve(pos).nodeBefore : null;
      const continues = before && before.isText && before.marks.some((m) => m.type.name === "link" && noteIdOf(m.attrs.href) === id);
      if (overlay.linkedTasks.has(id) && !continues && !taskSeen.has(key)) {
        taskSeen.add(key);
        decos.push(Decoration.widget(pos, taskBox(id, overlay.linkedTasks.get(id)), { side: -1, key: `task-${id}-${overlay.linkedTasks.get(id)}`, ignoreSelection: true }));
      }
    }
    return false;
  });
}

function build(doc) {
  const decos = [];
  collect(doc, (visit) => doc.descendants(visit), decos);
  return DecorationSet.create(doc, decos);
}

// After an edit only the top-level blocks it touched are looked at again, so a keystroke
// costs the same in a long note as in a short one.
function rebuildChanged(tr, old) {
  const doc = tr.doc;
  const ranges = [];
  tr.mapping.maps.forEach((map, i) => {
    const rest = tr.mapping.slice(i + 1);
    map.forEach((_from, _to, start, end) => ranges.push([rest.map(start, -1), rest.map(end, 1)]));
  });
  // A change without a range (an attribute) may change any decoration of its node.
  if (!ranges.length) return build(doc);
  const size = doc.content.size;
  const blocks = ranges
    .map(([start, end]) => {
      const $from = doc.resolve(Math.max(0, Math.min(start, size)));
      const $to = doc.resolve(Math.max(0, Math.min(end, size)));
      return [$from.depth ? $from.before(1) : $from.pos, $to.depth ? $to.after(1) : $to.pos];
    })
    .sort((a, b) => a[0] - b[0]);
  const merged = [];
  for (const range of blocks) {
    const last = merged[merged.length - 1];
    if (last && range[0] <= last[1]) last[1] = Math.max(last[1], range[1]);
    else merged.push(range);
  }
  let set = old.map(tr.mapping, doc);
  const decos = [];
  for (const [from, to] of merged) {
    set = set.remove(set.find(from, to).filter((d) => d.from >= from && d.to <= to));
    collect(doc, (visit) => doc.nodesBetween(from, to, visit), decos);
  }
  return set.add(doc, decos);
}

export function decorationsPlugin() {
  return new Plugin({
    key: decoKey,
    state: {
      init: (_config, state) => build(state.doc),
      apply(tr, old) {
        if (tr.getMeta(decoKey)) return build(tr.doc);
        return tr.docChanged ? rebuildChanged(tr, old) : old;
      },
    },
    props: {
      decorations(state) {
        return decoKey.getState(state);
      },
    },
  });
}

// Redraws after a change of the overlay data.
export function refreshDecorations(view) {
  view.dispatch(view.state.tr.setMeta(decoKey, true).setMeta("addToHistory", false));
}
