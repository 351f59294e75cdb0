// Find and replace inside the document. Every function answers {count, index} at once;
// index is the 1-based position of the current match, 0 when there is none.
import { TextSelection } from "@tiptap/pm/state";
import { closeHistory } from "@tiptap/pm/history";
import { overlay, refreshDecorations } from "./decorations.js";

let query = "";
let caseSensitive = false;

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

function collect(doc) {
  const found = [];
  if (!query) return found;
  const re = new RegExp(escapeRegExp(query), caseSensitive ? "g" : "gi");
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    // One string per text block, with a map from string offsets to document positions.
    let text = "";
    const offsets = [];
    node.forEach((child, offset) => {
      const start = pos + 1 + offset;
      if (child.isText) {
        for (let i = 0; i < child.text.length; i++) offsets.push(start + i);
        text += child.text;
      } else {
        offsets.push(start);
        text += "\ufffc";
      }
    });
    offsets.push(pos + 1 + node.content.size);
    let m;
    while ((m = re.exec(text))) {
      if (!m[0].length) {
        re.lastIndex++;
        continue;
      }
      found.push({ from: offsets[m.index], to: offsets[m.index + m[0].length - 1] + 1 });
    }
    return false;
  });
  return found;
}

function answer() {
  return JSON.stringify({ count: overlay.matches.length, index: overlay.current >= 0 ? overlay.current + 1 : 0 });
}

function show(editor, scroll) {
  refreshDecorations(editor.view);
  const m = overlay.matches[overlay.current];
  if (m && scroll) {
    const tr = editor.view.state.tr.setSelection(TextSelection.create(editor.view.state.doc, m.from, m.to)).scrollIntoView();
    editor.view.dispatch(tr.setMeta("addToHistory", false));
  }
}

function rerun(editor, keepIndex) {
  overlay.matches = collect(editor.state.doc);
  if (!overlay.matches.length) overlay.current = -1;
  else overlay.current = Math.min(Math.max(keepIndex, 0), overlay.matches.length - 1);
}

export function createFind(editor) {
  return {
    search(text, matchCase) {
      query = typeof text === "string" ? text : "";
      caseSensitive = matchCase === true;
      rerun(editor, 0);
      show(editor, true);
      return answer();
    },
    next() {
      if (overlay.matches.length) overlay.current = (overlay.current + 1) % overlay.matches.length;
      show(editor, true);
      return answer();
    },
    prev() {
      const n = overlay.matches.length;
      if (n) overlay.current = (overlay.current + n - 1) % n;
      show(editor, true);
      return answer();
    },
    replace(replacement) {
      const m = overlay.matches[overlay.current];
      if (m) {
        const at = overlay.current;
        editor.view.dispatch(closeHistory(editor.state.tr.insertText(String(replacement ?? ""), m.from, m.to)));
        rerun(editor, at);
        show(editor, true);
      }
      return answer();
    },
    replaceAll(replacement) {
      if (overlay.matches.length) {
        // One undo step of its own, not merged into the typing before it.
        const tr = closeHistory(editor.state.tr);
        for (const m of [...overlay.matches].reverse()) tr.insertText(String(replacement ?? ""), m.from, m.to);
        editor.view.dispatch(tr);
        rerun(editor, 0);
        show(editor, false);
      }
      return answer();
    },
    clear() {
      query = "";
      overlay.matches = [];
      overlay.current = -1;
      refreshDecorations(editor.view);
    },
  };
}

// After an edit the matches follow the text.
overlay.recollect = (doc) => {
  if (!query) return;
  overlay.matches = collect(doc);
  if (!overlay.matches.length) overlay.current = -1;
  else overlay.current = Math.min(Math.max(overlay.current, 0), overlay.matches.length - 1);
};
