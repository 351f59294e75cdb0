// Completion pop-up: "#" completes known tags, "[[" links to a note (or makes one).
import { Plugin, PluginKey } from "@tiptap/pm/state";

export const suggestKey = new PluginKey("corvelSuggest");

export const lists = {
  tags: [], // tag paths
  notes: [], // {id, title}
};

const MAX_ITEMS = 8;

function findTrigger(state) {
  const sel = state.selection;
  if (!sel.empty) return null;
  const $from = sel.$from;
  const parent = $from.parent;
  if (!parent.isTextblock || parent.type.spec.code) return null;
  if ($from.marks().some((m) => m.type.name === "code")) return null;
  const before = parent.textBetween(Math.max(0, $from.parentOffset - 200), $from.parentOffset, undefined, "\ufffc");
  let m = /(?:^|[\s(])#([\p{L}\p{N}_][\p{L}\p{N}_/-]*)$/u.exec(before);
  if (m) return { kind: "tag", query: m[1], from: sel.from - m[1].length - 1, to: sel.from };
  m = /\[\[([^[\]\ufffc]*)$/.exec(before);
  if (m) return { kind: "note", query: m[1], from: sel.from - m[1].length - 2, to: sel.from };
  return null;
}

function tagItems(query) {
  const q = query.toLowerCase();
  const starts = [];
  const contains = [];
  for (const tag of lists.tags) {
    const t = tag.toLowerCase();
    if (t === q) continue;
    if (t.startsWith(q)) starts.push(tag);
    else if (t.includes(q)) contains.push(tag);
    if (starts.length >= MAX_ITEMS) break;
  }
  return [...starts, ...contains].slice(0, MAX_ITEMS).map((tag) => ({ label: "#" + tag, tag }));
}

function noteItems(query) {
  const q = query.trim().toLowerCase();
  const items = [];
  for (const note of lists.notes) {
    const title = note.title || "Untitled";
    if (!q || title.toLowerCase().includes(q)) items.push({ label: title, note: { id: note.id, title } });
    if (items.length >= MAX_ITEMS) break;
  }
  if (q) {
    items.push({ label: `New note “${query.trim()}”`, create: "createNote", title: query.trim() });
    items.push({ label: `New subtask “${query.trim()}”`, create: "createSubtask", title: query.trim() });
  }
  return items;
}

// `actions` = { insertTag(range, tag), insertNote(range, note), createNote(range, kind, title) }
export function suggestPlugin(actions) {
  const box = document.createElement("div");
  box.className = "suggest";
  box.hidden = true;
  box.setAttribute("role", "listbox");
  let current = null; // {trigger, items, index}
  let dismissedAt = null;

  function close() {
    current = null;
    box.hidden = true;
  }

  function choose(view, item) {
    const range = { from: current.trigger.from, to: current.trigger.to };
    close();
    if (item.tag) actions.insertTag(range, item.tag);
    else if (item.note) actions.insertNote(range, item.note);
    else if (item.create) actions.createNote(range, item.create, item.title);
    view.focus();
  }

  function render(view) {
    box.replaceChildren();
    current.items.forEach((item, i) => {
      const row = document.createElement("div");
      row.className = i === current.index ? "item active" : "item";
      row.textContent = item.label;
      row.setAttribute("role", "option");
      row.addEventListener("mousedown", (e) => {
        e.preventDefault();
        choose(view, item);
      });
      box.appendChild(row);
    });
    const at = view.coordsAtPos(current.trigger.from);
    box.style.left = `${Math.round(at.left)}px`;
    box.style.top = `${Math.round(at.bottom + 4 + window.scrollY)}px`;
    box.hidden = false;
  }

  function update(view) {
    const trigger = findTrigger(view.state);
    if (!trigger || !view.hasFocus() || (dismissedAt !== null && dismissedAt === trigger.from)) {
      if (!trigger) dismissedAt = null;
      close();
      return;
    }
    const items = trigger.kind === "tag" ? tagItems(trigger.query) : noteItems(trigger.query);
    if (!items.length) {
      close();
      return;
    }
    const index = current && current.trigger.kind === trigger.kind ? Math.min(current.index, items.length - 1) : 0;
    current = { trigger, items, index };
    render(view);
  }

  return new Plugin({
    key: suggestKey,
    // The view is made anew whenever the editor state is replaced (each note load).
    view: () => {
      document.body.appendChild(box);
      return { update, destroy: () => box.remove() };
    },
    props: {
      handleKeyDown(view, event) {
        if (!current) return false;
        if (event.key === "ArrowDown" || event.key === "ArrowUp") {
          const n = current.items.length;
          current.index = (current.index + (event.key === "ArrowDown" ? 1 : n - 1)) % n;
          render(view);
          return true;
        }
        if (event.key === "Enter" || event.key === "Tab") {
          choose(view, current.items[current.index]);
          return true;
        }
        if (event.key === "Escape") {
          dismissedAt = current.trigger.from;
          close();
          return true;
        }
        return false;
      },
      handleDOMEvents: {
        blur: () => {
          close();
          return false;
        },
      },
    },
  });
}
