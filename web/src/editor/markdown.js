// Markdown in and out: tiptap-markdown with the note's own rules for raw HTML, highlights,
// tables with aligned columns and plain text.
import { Extension } from "@tiptap/core";
import Highlight from "@tiptap/extension-highlight";
import { Table, TableRow, TableHeader, TableCell } from "@tiptap/extension-table";
import markPlugin from "markdown-it-mark";
import { sanitizeRawHtml } from "./media.js";

const patched = new WeakSet();
const TASK_BOX = /^<input class="task-list-item-checkbox"( checked="")? disabled="" type="checkbox">$/;

export const NoteMarkdownRules = Extension.create({
  name: "noteMarkdownRules",
  addStorage() {
    return {
      markdown: {
        parse: {
          setup(md) {
            if (patched.has(md)) return;
            patched.add(md);
            md.use(markPlugin);
            md.renderer.rules.html_block = (tokens, idx) => sanitizeRawHtml(tokens[idx].content);
            md.renderer.rules.html_inline = (tokens, idx) => {
              const html = tokens[idx].content;
              // The task-list rule marks items with a check box of its own making.
              return TASK_BOX.test(html) ? html : sanitizeRawHtml(html);
            };
          },
        },
      },
    };
  },
});

// Text: Markdown escapes, and "<" or "&" only where they would start a tag or an entity.
export function escapeText(state, text) {
  const escaped = state.inTable ? state.esc(text).replace(/\|/g, "\\|") : state.esc(text);
  return escaped.replace(/<(?=[A-Za-z/!?])/g, "\\<").replace(/&(?=#?\w+;)/g, "\\&");
}

export const NoteHighlight = Highlight.extend({
  addStorage() {
    return {
      markdown: {
        serialize: { open: "==", close: "==", mixable: true, expelEnclosingWhitespace: true },
        parse: {},
      },
    };
  },
});

function alignMarker(align) {
  if (align === "center") return ":---:";
  if (align === "right") return "---:";
  if (align === "left") return ":---";
  return "---";
}

export const NoteTable = Table.extend({
  addStorage() {
    return {
      markdown: {
        serialize(state, node) {
          // Always a pipe table, so nothing is lost on the way back: the first row is the
          // header, and the blocks of one cell share its line.
          state.inTable = true;
          node.forEach((row, _p, i) => {
            if (i) state.ensureNewLine();
            state.write("| ");
            row.forEach((cell, _p2, j) => {
              if (j) state.write(" | ");
              let first = true;
              cell.forEach((block) => {
                if (!block.textContent.trim() && !block.childCount) return;
                if (!first) state.write(" ");
                first = false;
                if (block.isTextblock) state.renderInline(block);
                else state.write(block.textContent.replace(/\n/g, " "));
              });
            });
            state.write(" |");
            if (!i) {
              const markers = [];
              row.forEach((cell) => markers.push(alignMarker(cell.attrs.align)));
              state.ensureNewLine();
              state.write(`| ${markers.join(" | ")} |`);
            }
          });
          state.closeBlock(node);
          state.inTable = false;
        },
        parse: {},
      },
    };
  },
}).configure({ resizable: false });

export { TableRow, TableHeader, TableCell };
