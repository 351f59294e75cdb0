// Raw HTML the page does not render (everything but attachment media) stays in the note as
// its own source: shown as code-like text and written back exactly as it was.
import { Node } from "@tiptap/core";

export function escapeHtml(value) {
  return String(value).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// What the Markdown renderer emits for a raw block or a raw inline run.
export function rawBlockHtml(source) {
  return `<pre data-raw-html="">${escapeHtml(source.replace(/\n$/, ""))}</pre>`;
}
export function rawInlineHtml(source) {
  return `<code data-raw-html="${escapeHtml(source)}">${escapeHtml(source)}</code>`;
}

export const RawHtmlBlock = Node.create({
  name: "rawHtmlBlock",
  group: "block",
  content: "text*",
  marks: "",
  code: true,
  defining: true,
  parseHTML() {
    return [{ tag: "pre[data-raw-html]", preserveWhitespace: "full", priority: 60 }];
  },
  renderHTML() {
    return ["pre", { "data-raw-html": "", class: "raw-html" }, 0];
  },
  addStorage() {
    return {
      markdown: {
        serialize(state, node) {
          state.text(node.textContent, false);
          state.closeBlock(node);
        },
        parse: {},
      },
    };
  },
});

export const RawHtmlInline = Node.create({
  name: "rawHtmlInline",
  group: "inline",
  inline: true,
  atom: true,
  selectable: true,
  addAttributes() {
    return {
      html: {
        default: "",
        parseHTML: (el) => el.getAttribute("data-raw-html") || "",
        renderHTML: () => ({}),
      },
    };
  },
  parseHTML() {
    // Above the code mark, which would take the element as inline code.
    return [{ tag: "code[data-raw-html]", priority: 60 }];
  },
  renderHTML({ node }) {
    return ["code", { "data-raw-html": node.attrs.html, class: "raw-html" }, node.attrs.html];
  },
  renderText({ node }) {
    return node.attrs.html;
  },
  addStorage() {
    return {
      markdown: {
        serialize(state, node) {
          state.write(node.attrs.html);
        },
        parse: {},
      },
    };
  },
});
