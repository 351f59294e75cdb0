// Plain text from the clipboard. Text written in Markdown is read by the note's own
// Markdown reader, so that it is stored as it was written; any other text, and every
// paste as plain text (Ctrl+Shift+V), is taken as it is. Either way its lines stay lines
// of one paragraph, and only a blank line starts a new one. (HTML and pastes into code
// have ProseMirror's own handling.)
import { Plugin } from "@tiptap/pm/state";
import { Fragment, Slice } from "@tiptap/pm/model";
import { parseWithSources } from "./source_blocks.js";

// Lines that open Markdown blocks, and inline syntax that is hardly ever plain text.
const MARKDOWN = [
  /^ {0,3}#{1,6}[ \t]+\S/m,
  /^[ \t]*[-*+][ \t]+\S/m,
  /^[ \t]*\d{1,9}[.)][ \t]+\S/m,
  /^ {0,3}>/m,
  /^ {0,3}(`{3,}|~{3,})/m,
  /^[ \t]*\|?[ \t]*:?-+:?[ \t]*\|/m,
  /\*\*\S([^\n]*?\S)?\*\*/,
  /__\S([^\n]*?\S)?__/,
  /~~\S([^\n]*?\S)?~~/,
  /(^|[\s(])([*_])[^\s*_]([^\n]*?[^\s*_])?\2(?=[\s.,;:!?)]|$)/m,
  /`[^`\n]+`/,
  /\[[^\]\n]+\]\([^)\s]*\)/,
  /<[a-z][a-z0-9+.-]{1,31}:[^\s<>]*>/i,
];
function readsAsMarkdown(text) {
  return MARKDOWN.some((re) => re.test(text));
}

// Stands for a soft line break while the reader runs: one character its clean-up of
// white space leaves alone.
const LINE = "\ufdd0";

function withLines(fragment, schema) {
  const nodes = [];
  fragment.forEach((node) => {
    if (node.isText) nodes.push(node.text.includes(LINE) ? schema.text(node.text.split(LINE).join("\n"), node.marks) : node);
    else nodes.push(node.copy(withLines(node.content, schema)));
  });
  return Fragment.fromArray(nodes);
}

// The source of each block pasted as Markdown, by the block, for the blocks whose source
// alone reads back as the block: the writer gives them back as they were written.
const sources = new Map(); // type and size -> [{node, source}]
const MOST_KEPT_BLOCKS = 200;
function keyOf(node) {
  return node.type.name + ":" + node.content.size;
}
export function pastedSource(node) {
  const known = sources.get(keyOf(node));
  const hit = known && known.find((k) => k.node === node || k.node.eq(node));
  return hit ? hit.source : null;
}
// A document loaded anew has none of them.
export function forgetPastedSources() {
  sources.clear();
}
function keepSources(editor, parsed, text, nodes) {
  const blocks = parsed.kept.blocks;
  if (blocks.length > MOST_KEPT_BLOCKS || blocks.length !== nodes.length) return;
  blocks.forEach((block, i) => {
    if (block.nodes.length !== 1) return;
    const source = text.slice(block.from, block.to).replace(/(\r\n?|\n)+$/, "");
    const alone = parseWithSources(editor, source);
    if (!alone || alone.doc.childCount !== 1 || !alone.doc.firstChild.eq(block.nodes[0])) return;
    const node = nodes[i];
    const key = keyOf(node);
    if (!sources.has(key)) sources.set(key, []);
    sources.get(key).push({ node, source });
  });
}

function markdownBlocks(editor, text) {
  const parser = editor.storage.markdown.parser;
  // Sets the reader's own rules up first, so that the one below is not written over.
  parser.parse("");
  const rules = parser.md.renderer.rules;
  const softbreak = rules.softbreak;
  rules.softbreak = () => LINE;
  let blocks = null;
  try {
    const parsed = parseWithSources(editor, text);
    if (parsed) {
      blocks = withLines(parsed.doc.content, editor.schema);
      const nodes = [];
      blocks.forEach((node) => nodes.push(node));
      keepSources(editor, parsed, text, nodes);
    }
  } catch (err) {
    console.error("pasted markdown could not be read: " + err.message);
  } finally {
    rules.softbreak = softbreak;
  }
  return blocks;
}

function plainBlocks(schema, text, marks) {
  const paragraphs = text
    .split(/\n(?:[ \t]*\n)+/)
    .filter((p) => p)
    .map((p) => schema.nodes.paragraph.create(null, schema.text(p, marks)));
  return Fragment.fromArray(paragraphs);
}

// A heading holds one line: the lines after the first one of the first paragraph go
// into a paragraph of their own.
function firstLineApart(fragment) {
  const first = fragment.firstChild;
  if (!first || first.type.name !== "paragraph") return fragment;
  const at = first.textBetween(0, first.content.size, null, "\ufffc").indexOf("\n");
  if (at < 0) return fragment;
  const nodes = [first.cut(0, at), first.cut(at + 1)];
  for (let i = 1; i < fragment.childCount; i++) nodes.push(fragment.child(i));
  return Fragment.fromArray(nodes);
}

export function pastePlugin(editor) {
  return new Plugin({
    props: {
      clipboardTextParser(text, $context, plainText) {
        const clean = text.replace(/\r\n?/g, "\n");
        const { schema } = editor;
        let blocks = !plainText && readsAsMarkdown(clean) ? markdownBlocks(editor, clean) : null;
        if (!blocks) blocks = plainBlocks(schema, clean, $context.marks());
        if (!blocks.childCount) return Slice.empty;
        if ($context.parent.type.name === "heading") blocks = firstLineApart(blocks);
        return new Slice(blocks, 0, 0);
      },
    },
  });
}
