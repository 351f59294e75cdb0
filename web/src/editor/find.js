// Find and replace inside the document. Every function answers {count, index} at once;
// index is the 1-based position of the current match, 0 when there is none. The matches
// are decorations of a plugin of their own, drawn only around what is in view (and the
// current one): a long note with hundreds of matches would otherwise be redrawn whole on
// every keystroke of the query. Scrolling draws the matches that come into view.
import { Plugin, PluginKey, TextSelection } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { closeHistory } from "@tiptap/pm/history";

const findKey = new PluginKey("corvelFind");

const state = {
  query: "",
  caseSensitive: false,
  matches: [], // [{from, to}]
  current: -1,
  drawn: null, // [from, to]: the document range whose matches are drawn; null for all
};

// Document positions drawn beyond the edges of the view.
const DRAW_MARGIN = 3000;

function viewRange(view) {
  const box = view.dom.getBoundingClientRect();
  if (!box.width || !box.height) return null;
  const x = box.left + box.width / 2;
  const top = view.posAtCoords({ left: x, top: Math.max(box.top, 0) + 1 });
  const bottom = view.posAtCoords({ left: x, top: Math.min(box.bottom, window.innerHeight) - 1 });
  if (!top || !bottom) return null;
  return [Math.max(0, top.pos - DRAW_MARGIN), bottom.pos + DRAW_MARGIN];
}

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

function collect(doc) {
  const found = [];
  if (!state.query) return found;
  const re = new RegExp(escapeRegExp(state.query), state.caseSensitive ? "g" : "gi");
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    // One string per text block; `starts` holds where each child begins in it, so that
    // an offset maps back to a document position.
    let text = "";
    const starts = [];
    node.forEach((child, offset) => {
      starts.push([text.length, pos + 1 + offset]);
      text += child.isText ? child.text : "\ufffc";
    });
    const toPos = (at) => {
      let lo = 0;
      let hi = starts.length - 1;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (starts[mid][0] <= at) lo = mid;
        else hi = mid - 1;
      }
      return starts[lo][1] + (at - starts[lo][0]);
    };
    let m;
    while ((m = re.exec(text))) {
      if (!m[0].length) {
        re.lastIndex++;
        continue;
      }
      found.push({ from: toPos(m.index), to: toPos(m.index + m[0].length - 1) + 1 });
    }
    return false;
  });
  return found;
}

function decoration(m, current) {
  return Decoration.inline(m.from, m.to, { class: current ? "find-match current" : "find-match" });
}

function decorate(doc) {
  const range = state.drawn;
  const decos = [];
  state.matches.forEach((m, i) => {
    if (i === state.current || !range || (m.to >= range[0] && m.from <= range[1])) decos.push(decoration(m, i === state.current));
  });
  return DecorationSet.create(doc, decos);
}

function settle(keepIndex) {
  if (!state.matches.length) state.current = -1;
  else state.current = Math.min(Math.max(keepIndex, 0), state.matches.length - 1);
}

export function findPlugin() {
  return new Plugin({
    key: findKey,
    state: {
      init: () => DecorationSet.empty,
      apply(tr, set) {
        const meta = tr.getMeta(findKey);
        if (tr.docChanged && state.query) {
          // After an edit the matches follow the text.
          state.matches = collect(tr.doc);
          settle(state.current);
          return decorate(tr.doc);
        }
        if (!meta) return tr.docChanged ? set.map(tr.mapping, tr.doc) : set;
        if (meta.step === undefined) return decorate(tr.doc);
        // A step: only the old and the new current match are drawn anew.
        const was = state.matches[meta.step];
        const now = state.matches[state.current];
        let next = set;
        for (const m of [was, now]) {
          if (m) next = next.remove(next.find(m.from, m.to).filter((d) => d.from === m.from && d.to === m.to));
        }
        const added = [];
        if (was && was !== now) added.push(decoration(was, false));
        if (now) added.push(decoration(now, true));
        return next.add(tr.doc, added);
      },
    },
    props: {
      decorations(editorState) {
        return findKey.getState(editorState);
      },
    },
  });
}

function answer() {
  return JSON.stringify({ count: state.matches.length, index: state.current >= 0 ? state.current + 1 : 0 });
}

// Brings the current match into view, then draws the matches around the view.
function show(editor, meta, scroll) {
  const { view } = editor;
  const m = state.matches[state.current];
  if (m && scroll) {
    const tr = view.state.tr.setSelection(TextSelection.create(view.state.doc, m.from, m.to)).scrollIntoView();
    view.dispatch(tr.setMeta("addToHistory", false));
  }
  if (meta.step === undefined) state.drawn = state.matches.length ? viewRange(view) : null;
  view.dispatch(view.state.tr.setMeta(findKey, meta).setMeta("addToHistory", false));
}

function covers(drawn, range) {
  return !drawn || (range && drawn[0] <= range[0] + DRAW_MARGIN / 2 && drawn[1] >= range[1] - DRAW_MARGIN / 2);
}

// Scrolling far enough draws the matches that come into view, once per frame.
function watchScrolling(editor) {
  let due = false;
  window.addEventListener(
    "scroll",
    () => {
      if (due || !state.matches.length || !state.drawn) return;
      due = true;
      requestAnimationFrame(() => {
        due = false;
        const range = viewRange(editor.view);
        if (!state.matches.length || covers(state.drawn, range)) return;
        state.drawn = range;
        editor.view.dispatch(editor.view.state.tr.setMeta(findKey, {}).setMeta("addToHistory", false));
      });
    },
    { capture: true, passive: true },
  );
}

function step(editor, by) {
  const n = state.matches.length;
  if (!n) return answer();
  const was = state.current;
  state.current = (state.current + by + n) % n;
  show(editor, { step: was }, true);
  return answer();
}

export function createFind(editor) {
  watchScrolling(editor);
  return {
    search(text, matchCase) {
      state.query = typeof text === "string" ? text : "";
      state.caseSensitive = matchCase === true;
      state.matches = collect(editor.state.doc);
      settle(0);
      show(editor, {}, true);
      return answer();
    },
    next: () => step(editor, 1),
    prev: () => step(editor, -1),
    replace(replacement) {
      const m = state.matches[state.current];
      if (m) {
        const at = state.current;
        // The plugin collects the matches again from the edited document.
        editor.view.dispatch(closeHistory(editor.state.tr.insertText(String(replacement ?? ""), m.from, m.to)));
        settle(at);
        show(editor, {}, true);
      }
      return answer();
    },
    replaceAll(replacement) {
      if (state.matches.length) {
        // One undo step of its own, not merged into the typing before it.
        const tr = closeHistory(editor.state.tr);
        for (const m of [...state.matches].reverse()) tr.insertText(String(replacement ?? ""), m.from, m.to);
        editor.view.dispatch(tr);
        settle(0);
        show(editor, {}, false);
      }
      return answer();
    },
    clear() {
      const had = state.matches.length > 0;
      state.query = "";
      state.matches = [];
      state.current = -1;
      if (had) show(editor, {}, false);
    },
  };
}
