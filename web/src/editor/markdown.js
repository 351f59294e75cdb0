// Markdown in and out: tiptap-markdown with the note's own rules for raw HTML, highlights,
// tables with aligned columns, plain text and the marks and lists it writes.
import { Extension, InputRule, Mark } from "@tiptap/core";
import Paragraph from "@tiptap/extension-paragraph";
import Highlight from "@tiptap/extension-highlight";
import Strike from "@tiptap/extension-strike";
import Link from "@tiptap/extension-link";
import { OrderedList } from "@tiptap/extension-list";
import { Table, TableRow, TableHeader, TableCell } from "@tiptap/extension-table";
import markPlugin from "markdown-it-mark";
import { MarkdownSerializerState } from "prosemirror-markdown";
import { TextSelection } from "@tiptap/pm/state";
import { sanitizeRawHtml } from "./media.js";
import { rawBlockHtml, rawInlineHtml, escapeHtml } from "./raw_html.js";

const patched = new WeakSet();
const TASK_BOX = /^<input class="task-list-item-checkbox"( checked="")? disabled="" type="checkbox">$/;
const MEDIA_TAG = /<\/?(img|video|audio|source)\b[^>]*>/gi;
const MEDIA_OPEN = /^<(video|audio)\b/i;
const MEDIA_CLOSE = /^<\/(video|audio|source)\s*>$/i;

// Media the page shows, or null when the HTML is more than attachment media.
function shownMedia(html) {
  const clean = sanitizeRawHtml(html);
  if (!/<(img|video|audio)\b/i.test(clean)) return null;
  return html.replace(MEDIA_TAG, "").trim() ? null : clean;
}

// A closing media tag belongs to the media opened before it in the same line of text.
function closesShownMedia(tokens, idx) {
  for (let i = idx - 1; i >= 0; i--) {
    const t = tokens[i];
    if (t.type !== "html_inline") continue;
    if (MEDIA_CLOSE.test(t.content.trim())) continue;
    return MEDIA_OPEN.test(t.content) && shownMedia(t.content) !== null;
  }
  return false;
}

function linkSource(token) {
  const title = token.attrGet("title");
  return `[](${token.attrGet("href") || ""}${title ? ` "${title.replace(/"/g, '\\"')}"` : ""})`;
}

// A bullet whose text opens with a box ("- [ ] ", "- [x] ") is a task: the item becomes a
// task of a task list of its own, between the bullets before and after it.
const BOX_TYPED = /^\[([ xX])\]\s$/;
function bulletToTask(tr, from, to, checked) {
  const $start = tr.doc.resolve(from);
  const depth = $start.depth;
  if (depth < 3 || from !== $start.start()) return false;
  const item = $start.node(depth - 1);
  const list = $start.node(depth - 2);
  const { taskList, taskItem } = tr.doc.type.schema.nodes;
  if (item.type.name !== "listItem" || list.type.name !== "bulletList" || $start.index(depth - 1) !== 0) return false;
  if (!taskList || !taskItem) return false;
  tr.delete(from, to);
  const $item = tr.doc.resolve(from);
  const index = $item.index(depth - 2);
  if (index < list.childCount - 1) tr.split($item.after(depth - 1), 1);
  let caret = from;
  if (index > 0) {
    tr.split($item.before(depth - 1), 1);
    caret += 2;
  }
  const $caret = tr.doc.resolve(caret);
  const listPos = $caret.before(depth - 2);
  const task = taskItem.create({ checked }, $caret.node(depth - 1).content);
  tr.replaceWith(listPos, $caret.after(depth - 2), taskList.create(null, task));
  tr.setSelection(TextSelection.create(tr.doc, caret));
  return true;
}

export const NoteMarkdownRules = Extension.create({
  name: "noteMarkdownRules",
  addInputRules() {
    return [
      new InputRule({
        find: BOX_TYPED,
        handler: ({ state, range, match }) => (bulletToTask(state.tr, range.from, range.to, match[1] !== " ") ? undefined : null),
      }),
    ];
  },
  addStorage() {
    return {
      markdown: {
        parse: {
          setup(md) {
            if (patched.has(md)) return;
            patched.add(md);
            // Extensions set their plugins up on every parse: a plugin used twice would run
            // twice, and every load of a note would make the next one slower.
            const used = new Set();
            const use = md.use.bind(md);
            md.use = (plugin, ...options) => {
              if (used.has(plugin)) return md;
              used.add(plugin);
              return use(plugin, ...options);
            };
            md.use(markPlugin);
            // An item that is nothing but its box ("- [ ] ") is a task still to be written; the
            // task-list rule only knows boxes followed by text, so it read as "[ ]" in a bullet.
            md.core.ruler.push("empty_task_items", (state) => {
              const tokens = state.tokens;
              for (let i = 2; i < tokens.length; i++) {
                const t = tokens[i];
                const box = t.type === "inline" && /^\[([ xX])\]$/.exec(t.content);
                if (!box || tokens[i - 1].type !== "paragraph_open" || tokens[i - 2].type !== "list_item_open") continue;
                const input = new state.Token("html_inline", "", 0);
                input.content = `<input class="task-list-item-checkbox"${box[1] === " " ? "" : ' checked=""'} disabled="" type="checkbox">`;
                t.children = [input];
                t.content = "";
                tokens[i - 2].attrJoin("class", "task-list-item");
                for (let j = i - 3; j >= 0; j--) {
                  if (tokens[j].level === tokens[i - 2].level - 1) {
                    if (!/\bcontains-task-list\b/.test(tokens[j].attrGet("class") || "")) tokens[j].attrJoin("class", "contains-task-list");
                    break;
                  }
                }
              }
            });
            // Bullets and tasks in one Markdown list are two lists on the page: a task list holds
            // only tasks, and a bullet put in one was wrapped in a task of its own, drawn as an
            // empty check box above the bullets.
            md.core.ruler.push("split_mixed_lists", (state) => {
              const tokens = state.tokens;
              const out = [];
              const open = [];
              for (const t of tokens) {
                if (t.type === "bullet_list_open") open.push({ token: t, kind: null });
                if (t.type === "list_item_open" && open.length && t.level === open[open.length - 1].token.level + 1) {
                  const list = open[open.length - 1];
                  const kind = /\btask-list-item\b/.test(t.attrGet("class") || "") ? "task" : "bullet";
                  if (list.kind && list.kind !== kind) {
                    const close = new state.Token("bullet_list_close", "ul", -1);
                    close.level = list.token.level;
                    close.markup = list.token.markup;
                    close.block = true;
                    const again = new state.Token("bullet_list_open", "ul", 1);
                    again.level = list.token.level;
                    again.markup = list.token.markup;
                    again.block = true;
                    again.map = t.map;
                    if (kind === "task") again.attrSet("class", "contains-task-list");
                    out.push(close, again);
                    list.token = again;
                  } else if (!list.kind && kind === "bullet" && list.token.attrGet("class")) {
                    // The list's first run is bullets: only a later run is the task list.
                    list.token.attrs = (list.token.attrs || []).filter(([name]) => name !== "class");
                  }
                  list.kind = kind;
                }
                if (t.type === "bullet_list_close") open.pop();
                out.push(t);
              }
              state.tokens = out;
            });
            // Emphasis inside emphasis of its kind ("*(*foo*)*") is a mark of its own: the
            // editor's marks do not nest in themselves.
            md.core.ruler.push("inner_emphasis", (state) => {
              for (const block of state.tokens) {
                if (block.type !== "inline" || !block.children) continue;
                const open = { em: 0, strong: 0 };
                for (const t of block.children) {
                  const kind = /^(em|strong)_(open|close)$/.exec(t.type);
                  if (!kind) continue;
                  if (kind[2] === "close") {
                    open[kind[1]]--;
                    continue;
                  }
                  if (open[kind[1]] > 0) t.attrSet("data-inner", "");
                  open[kind[1]]++;
                }
              }
            });
            // A bullet list keeps its marker: "- a" and "+ b" after it are two lists. A tight
            // list says so: a loose list inside it would make it read as loose.
            md.core.ruler.push("bullet_markers", (state) => {
              const tokens = state.tokens;
              tokens.forEach((t, i) => {
                if (t.type === "bullet_list_open") t.attrSet("data-bullet", t.markup);
                if (t.type !== "bullet_list_open" && t.type !== "ordered_list_open") return;
                for (let j = i + 1; j < tokens.length && tokens[j].level > t.level; j++) {
                  if (tokens[j].type !== "paragraph_open" || tokens[j].level !== t.level + 2) continue;
                  if (tokens[j].hidden) t.attrSet("data-tight", "true");
                  break;
                }
              });
            });
            // A paragraph with a code span edged by spaces, or opening with a space written as a
            // character reference, keeps its spaces: the reader of the HTML would drop them at
            // the paragraph's ends and fold the break after the span.
            md.core.ruler.push("spaced_code", (state) => {
              const tokens = state.tokens;
              for (let i = 1; i < tokens.length; i++) {
                const t = tokens[i];
                if (t.type !== "inline" || tokens[i - 1].type !== "paragraph_open" || !t.children || !t.children.length) continue;
                const first = t.children[0];
                if (
                  (first.type === "text" && /^\s/.test(first.content)) ||
                  t.children.some((c) => c.type === "code_inline" && /^\s|\s$/.test(c.content))
                ) {
                  tokens[i - 1].attrSet("data-spaces", "");
                }
              }
            });
            // A code span's spaces are its text: the reader of the HTML would fold them.
            md.renderer.rules.code_inline = (tokens, idx, _options, _env, self) =>
              `<code${self.renderAttrs(tokens[idx])} style="white-space: pre-wrap">${escapeHtml(tokens[idx].content)}</code>`;
            // A soft line break is a space: as a newline, the clean-up of the Markdown's HTML
            // would drop it after an element ("*a*\nb" would read "ab").
            md.renderer.rules.softbreak = () => " ";
            md.renderer.rules.html_block = (tokens, idx) => {
              const html = tokens[idx].content;
              return shownMedia(html) ?? rawBlockHtml(html);
            };
            md.renderer.rules.html_inline = (tokens, idx) => {
              const html = tokens[idx].content;
              // The task-list rule marks items with a check box of its own making.
              if (TASK_BOX.test(html)) return html;
              if (MEDIA_CLOSE.test(html.trim())) return closesShownMedia(tokens, idx) ? "" : rawInlineHtml(html);
              return shownMedia(html) ?? rawInlineHtml(html);
            };
            // A link without text has nothing to carry it: it is kept as its source.
            const linkOpen = md.renderer.rules.link_open || ((t, i, o, e, self) => self.renderToken(t, i, o));
            const linkClose = md.renderer.rules.link_close || ((t, i, o, e, self) => self.renderToken(t, i, o));
            md.renderer.rules.link_open = (tokens, idx, options, env, self) =>
              tokens[idx + 1] && tokens[idx + 1].type === "link_close"
                ? rawInlineHtml(linkSource(tokens[idx]))
                : linkOpen(tokens, idx, options, env, self);
            md.renderer.rules.link_close = (tokens, idx, options, env, self) =>
              tokens[idx - 1] && tokens[idx - 1].type === "link_open" ? "" : linkClose(tokens, idx, options, env, self);
          },
        },
      },
    };
  },
});

// Whether `text` opens with a character reference the reader would decode.
let entityProbe = null;
function isEntity(text) {
  const m = /^&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{0,31});/.exec(text);
  if (!m) return false;
  if (m[1][0] === "#") return true;
  entityProbe = entityProbe || document.createElement("textarea");
  entityProbe.innerHTML = m[0];
  return entityProbe.value !== m[0];
}

// Text gets the escapes it needs and only those: what would start Markdown syntax is
// escaped, characters that cannot are left alone (so previews and snippets stay clean).
function escapeInline(text, startOfLine, state, inLink) {
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    const prev = i > 0 ? text[i - 1] : "";
    const next = i + 1 < text.length ? text[i + 1] : "";
    let esc = false;
    if (c === "\\" || c === "`" || c === "[") esc = true;
    else if (c === "]") esc = inLink;
    else if (c === "*" || c === "~") esc = !(/\s/.test(prev) && /\s/.test(next)) || !prev || !next;
    else if (c === "_") esc = !(/[\p{L}\p{N}]/u.test(prev) && /[\p{L}\p{N}]/u.test(next));
    else if (c === "=") esc = next === "=" || prev === "=";
    else if (c === "<") esc = /[A-Za-z/!?]/.test(next);
    else if (c === "&") esc = isEntity(text.slice(i));
    else if (c === "|") esc = state.inTable;
    out += esc ? "\\" + c : c;
  }
  if (startOfLine) {
    // Spaces opening a paragraph would be dropped on reading (or make it code): they are
    // written as character references.
    out = out
      .replace(/^[ \t]+/, (run) => run.replace(/\t/g, "&#9;").replace(/ /g, "&#32;"))
      .replace(/^([ \t]*)([-+*>])(?=[ \t]|$)/, "$1\\$2")
      .replace(/^([ \t]*)(#{1,6})(?=[ \t]|$)/, "$1\\$2")
      .replace(/^([ \t]*\d{1,9})([.)])(?=[ \t]|$)/, "$1\\$2")
      .replace(/^([ \t]*)(-{2,}|_{3,}|\*{3,}|=+)[ \t]*$/, (m, lead, run) => `${lead}\\${run}`);
  }
  return out;
}

// Marks that open on the same text open the one reaching further first, so each closes
// where it ends: "***a** b*" is strong inside emphasis, not emphasis split around a strong.
function byReach(state, parent) {
  const reach = (from, mark) => {
    let to = from;
    while (to < parent.childCount && mark.isInSet(parent.child(to).marks)) to++;
    return to;
  };
  const children = [];
  let changed = false;
  parent.forEach((child, _offset, index) => {
    let mixable = 0;
    while (mixable < child.marks.length && state.getMark(child.marks[mixable].type.name)?.mixable) mixable++;
    const ranked = child.marks.slice(0, mixable).map((mark) => [reach(index, mark), mark]);
    ranked.sort((a, b) => b[0] - a[0]);
    const marks = ranked.map((r) => r[1]).concat(child.marks.slice(mixable));
    if (marks.some((m, i) => m !== child.marks[i])) {
      changed = true;
      children.push(child.mark(marks));
    } else children.push(child);
  });
  return changed ? parent.copy(parent.content.constructor.fromArray(children)) : parent;
}
const renderInline = MarkdownSerializerState.prototype.renderInline;
MarkdownSerializerState.prototype.renderInline = function (parent, fromBlockStart) {
  return renderInline.call(this, byReach(this, parent), fromBlockStart);
};

// The serializer's text: the escapes above in place of the library's blanket ones.
export function writeText(state, node) {
  const inLink = node.marks.some((m) => m.type.name === "link");
  const esc = state.esc;
  // Every line of a text with line breaks (pasted lines) starts a line of the Markdown, and
  // so does a text after a hard break.
  let line = 0;
  const afterBreak = () => state.out.endsWith("\n" + (state.delim || ""));
  state.esc = (str, startOfLine) => escapeInline(str, line++ > 0 || startOfLine || afterBreak(), state, inLink);
  try {
    state.text(node.text, !state.inAutolink);
  } finally {
    state.esc = esc;
  }
}

// A heading whose text ends in "#" after a word would lose that run as a closing sequence:
// it is escaped. A heading of nothing but "#" stays as typed (a blank note, not saved).
export function writeHeading(state, node) {
  state.write(state.repeat("#", node.attrs.level) + " ");
  const start = state.out.length;
  state.renderInline(node, false);
  const m = /(\S[ \t]+)#+[ \t]*$/.exec(state.out.slice(start));
  if (m) {
    const at = start + m.index + m[1].length;
    state.out = state.out.slice(0, at) + "\\" + state.out.slice(at);
  }
  state.closeBlock(node);
}

// The fence is longer than any fence-like line inside the code, so none closes it early.
export function writeCodeBlock(state, node) {
  const text = node.textContent;
  let length = 3;
  for (const run of text.match(/^[ \t]*`{3,}/gm) || []) length = Math.max(length, run.trim().length + 1);
  const fence = "`".repeat(length);
  state.write(fence + (node.attrs.language || "") + "\n");
  state.text(text, false);
  state.ensureNewLine();
  state.write(fence);
  state.closeBlock(node);
}

// Inline code gets a run of backticks that does not occur in it, and the spaces that keep
// its own first and last characters (a backtick, or a space the reader would strip).
function codeDelimiter(node, closing) {
  const text = node.isText ? node.text : "";
  const runs = new Set((text.match(/`+/g) || []).map((run) => run.length));
  let length = 1;
  while (runs.has(length)) length++;
  const padded = /^`|`$/.test(text) || (/^ [\s\S]* $/.test(text) && /[^ ]/.test(text));
  const ticks = "`".repeat(length);
  if (!padded) return ticks;
  return closing ? " " + ticks : ticks + " ";
}
export const writeCode = {
  open: (_state, _mark, parent, index) => codeDelimiter(parent.child(index), false),
  close: (_state, _mark, parent, index) => codeDelimiter(parent.child(index - 1), true),
  escape: false,
};

// Typed Markdown link syntax becomes a link, as in every Markdown editor.
const LINK_TYPED = /(^|[^!\\])\[([^\[\]]+)\]\(([^()\s]*)\)$/;

// Any scheme the Markdown reader takes as a link stays one (it refuses the unsafe ones).
const SCHEME = /^[a-z][a-z0-9+.-]{1,31}:/i;
const UNSAFE_SCHEME = /^(javascript|vbscript|file|data):/i;
const AUTOLINK = /^[a-z][a-z0-9+.-]{1,31}:[^\s<>]*$/i;

// A link whose text is its address is written as an autolink, "<scheme:...>".
function isAutolink(mark, parent, index) {
  const href = mark.attrs.href || "";
  if (mark.attrs.title || !AUTOLINK.test(href)) return false;
  const content = parent.child(index);
  if (!content.isText || content.marks[content.marks.length - 1] !== mark) return false;
  if (content.text !== href && !(href === `mailto:${content.text}` && /^[^\s<>@]+@[^\s<>@]+$/.test(content.text))) return false;
  return index === parent.childCount - 1 || !mark.isInSet(parent.child(index + 1).marks);
}

export const NoteLink = Link.extend({
  addOptions() {
    return {
      ...this.parent(),
      isAllowedUri: (url, ctx) => ctx.defaultValidate(url) || (SCHEME.test(url) && !UNSAFE_SCHEME.test(url)),
    };
  },
  addStorage() {
    return {
      markdown: {
        serialize: {
          open(state, mark, parent, index) {
            state.inAutolink = isAutolink(mark, parent, index);
            return state.inAutolink ? "<" : "[";
          },
          close(state, mark) {
            const autolink = state.inAutolink;
            state.inAutolink = undefined;
            if (autolink) return ">";
            const title = mark.attrs.title ? ` "${mark.attrs.title.replace(/"/g, '\\"')}"` : "";
            return `](${(mark.attrs.href || "").replace(/[()"]/g, "\\$&")}${title})`;
          },
          mixable: true,
        },
        parse: {},
      },
    };
  },
  parseHTML() {
    return [{ tag: 'a[href=""]', priority: 60 }, ...this.parent()];
  },
  addInputRules() {
    return [
      new InputRule({
        find: LINK_TYPED,
        handler: ({ state, range, match }) => {
          const from = range.from + match[1].length;
          const mark = this.type.create({ href: match[3] });
          state.tr.replaceWith(from, range.to, state.schema.text(match[2], [mark])).removeStoredMark(this.type);
        },
      }),
    ];
  },
});

// Strike nests with emphasis like bold and italic do.
export const NoteStrike = Strike.extend({
  addStorage() {
    return {
      markdown: {
        serialize: { open: "~~", close: "~~", mixable: true, expelEnclosingWhitespace: true },
        parse: {},
      },
    };
  },
});

export const BulletMarkers = Extension.create({
  name: "bulletMarkers",
  addGlobalAttributes() {
    return [
      {
        types: ["bulletList"],
        attributes: {
          bullet: { default: null, parseHTML: (el) => el.getAttribute("data-bullet"), renderHTML: () => ({}) },
        },
      },
    ];
  },
});

// The marker a bullet list is written with: its own, unless the list just before it has
// that one (the two would read as one list).
function bulletOf(parent, index) {
  let first = index;
  while (first > 0 && parent.child(first - 1).type === parent.child(index).type) first--;
  let bullet = null;
  for (let i = first; i <= index; i++) {
    const own = parent.child(i).attrs.bullet || "-";
    bullet = own === bullet ? (bullet === "-" ? "*" : "-") : own;
  }
  return bullet;
}

export function writeBulletList(state, node, parent, index) {
  const bullet = bulletOf(parent, index);
  state.renderList(node, "  ", () => bullet + " ");
}

// In a tight list an item's blocks follow each other line by line where the next one starts
// anew of itself (a blank line between them would make the whole list loose).
const STARTS_ANEW = new Set(["blockquote", "bulletList", "orderedList", "taskList", "codeBlock", "heading"]);
const ENDS_CLOSED = new Set(["heading", "codeBlock"]);
function joinsLineByLine(before, after) {
  if (after.type.name === "paragraph") return ENDS_CLOSED.has(before.type.name);
  return STARTS_ANEW.has(after.type.name) && !(after.type === before.type && after.type.name === "blockquote");
}

export function writeListItem(state, node) {
  if (!state.inTightList) return state.renderContent(node);
  node.forEach((child, _offset, i) => {
    if (i && state.closed && joinsLineByLine(node.child(i - 1), child)) state.flushClose(1);
    state.render(child, node, i);
  });
}

// A list keeps its own start number, 0 included.
export const NoteOrderedList = OrderedList.extend({
  addStorage() {
    return {
      markdown: {
        serialize(state, node, parent, index) {
          const start = Number.isInteger(node.attrs.start) ? node.attrs.start : 1;
          const width = String(start + node.childCount - 1).length;
          let adjacent = 0;
          while (index - adjacent > 0 && parent.child(index - adjacent - 1).type === node.type) adjacent++;
          const separator = adjacent % 2 ? ") " : ". ";
          state.renderList(node, " ".repeat(width + 2), (i) => {
            const n = String(start + i);
            return " ".repeat(width - n.length) + n + separator;
          });
        },
        parse: {},
      },
    };
  },
});

export { escapeHtml };

// A paragraph marked by the reader as holding spaced code keeps its whitespace as written.
export const NoteParagraph = Paragraph.extend({
  parseHTML() {
    return [{ tag: "p[data-spaces]", preserveWhitespace: true, priority: 60 }, ...this.parent()];
  },
});

// Emphasis written inside emphasis of its kind, with the other delimiter so that it reads
// back nested.
function innerEmphasis(name, tag, delimiter) {
  return Mark.create({
    name,
    parseHTML() {
      return [{ tag: `${tag}[data-inner]`, priority: 60 }];
    },
    renderHTML() {
      return [tag, { "data-inner": "" }, 0];
    },
    addStorage() {
      return {
        markdown: {
          serialize: { open: delimiter, close: delimiter, mixable: true, expelEnclosingWhitespace: true },
          parse: {},
        },
      };
    },
  });
}
export const InnerItalic = innerEmphasis("innerItalic", "em", "_");
export const InnerBold = innerEmphasis("innerBold", "strong", "__");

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

// Always a pipe table, so nothing is lost on the way back: the first row is the header,
// and the blocks of one cell share its line.
function writeTableRows(state, node) {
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
        else state.write(block.textContent.replace(/\n/g, " ").replace(/\|/g, "\\|"));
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
}

export const NoteTable = Table.extend({
  addStorage() {
    return {
      markdown: {
        serialize(state, node) {
          state.inTable = true;
          // In a row every pipe not escaped ends a cell, in code and addresses too (the reader
          // takes "\|" back as "|" before it reads the cell): what is written raw escapes it.
          const text = state.text;
          state.text = function (content, escape) {
            return text.call(this, escape === false ? content.replace(/\|/g, "\\|") : content, escape);
          };
          try {
            writeTableRows(state, node);
          } finally {
            delete state.text;
            state.inTable = false;
          }
          state.closeBlock(node);
        },
        parse: {},
      },
    };
  },
}).configure({ resizable: false });

export { TableRow, TableHeader, TableCell };
