// The note's own Markdown, kept: every top-level block remembers the source it was parsed
// from, and a write gives that source back byte for byte for every block the user left
// alone. Only the blocks that changed are written anew, with the joins around them.
//
// Blocks are recognised by identity: a ProseMirror edit keeps the node objects of every
// top-level block it does not touch.
import { Fragment, DOMParser as PMDOMParser } from "@tiptap/pm/model";
import { elementFromString } from "@tiptap/core";
import DiffMatchPatch from "diff-match-patch";

const NEWLINE = /\r\n?|\n/g;
const CLOSING_FENCE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;

function lineOffsets(text) {
  const starts = [0];
  NEWLINE.lastIndex = 0;
  for (let m; (m = NEWLINE.exec(text));) starts.push(m.index + m[0].length);
  return (line) => (line < starts.length ? starts[line] : text.length);
}

// Top-level token groups: each opens at nesting depth 0 and closes when it returns there.
function topLevelGroups(tokens) {
  const groups = [];
  let depth = 0;
  for (const token of tokens) {
    if (depth === 0) {
      if (token.map || !groups.length) groups.push({ tokens: [], map: token.map, first: token });
    }
    groups[groups.length - 1].tokens.push(token);
    depth += token.nesting;
  }
  return groups.filter((g) => g.map);
}

// An unclosed fence runs to the end of the note: anything written after it needs a closer.
function openFenceOf(group, source) {
  const token = group.first;
  if (token.type !== "fence" || group.tokens.length !== 1) return null;
  const lines = source.split(NEWLINE);
  while (lines.length > 1 && lines[lines.length - 1] === "") lines.pop();
  const last = lines.length > 1 ? CLOSING_FENCE.exec(lines[lines.length - 1]) : null;
  const closed = last && last[1][0] === token.markup[0] && last[1].length >= token.markup.length;
  return closed ? null : token.markup;
}

// The nodes of one block. Content the schema cannot hold as it stands (a list item that
// opens with a heading) is fitted the way a whole document would be.
function blockNodes(domParser, container, editor) {
  const content = domParser.parseSlice(container, editor.options.parseOptions).content;
  const own = [];
  content.forEach((node) => own.push(node));
  try {
    if (own.length) editor.schema.topNodeType.createChecked(null, content);
    return own;
  } catch {
    const fitted = [];
    domParser.parse(container, editor.options.parseOptions).forEach((node) => fitted.push(node));
    return fitted;
  }
}

// Drops the text nodes of nothing but a line break between elements, as the editor's own
// reader of HTML text does.
function withoutBreakWhitespace(node) {
  const children = node.childNodes;
  for (let i = children.length - 1; i >= 0; i--) {
    const child = children[i];
    if (child.nodeType === 3 && child.nodeValue && /^(\n\s\s|\n)$/.test(child.nodeValue)) node.removeChild(child);
    else if (child.nodeType === 1) withoutBreakWhitespace(child);
  }
  return node;
}

// Parses `text` with the editor's own Markdown pipeline, one DOM container per block, and
// answers the document with the source of each of its blocks (null when the document
// cannot be built block by block). `references`: link definitions the text is read with, as
// one block of a note is read with the definitions of the whole note.
export function parseWithSources(editor, text, references) {
  const reader = readBlocks(editor, text, references);
  return reader.read(Infinity) ? reader.result() : null;
}

// The same parse in parts: the whole text is read into blocks at once (a link definition
// at its end changes a link at its start), and their nodes are built by read(), the first
// blocks up to `chars` of source at a time, so that the start of a long note can be shown
// before the rest is built. read() answers false when the blocks cannot be built one by
// one; result() answers the whole document once every block is read.
export function readBlocks(editor, text, references) {
  const parser = editor.storage.markdown.parser;
  const md = parser.md;
  // The parser's own pass sets up every extension's rules first.
  parser.parse("");
  const env = references ? { references: { ...references } } : {};
  const groups = topLevelGroups(md.parse(text, env));
  const domParser = PMDOMParser.fromSchema(editor.schema);
  const offset = lineOffsets(text);
  const blocks = [];
  const nodes = [];
  let next = 0;
  let end = 0;
  const docOf = (nodes) =>
    nodes.length
      ? editor.schema.topNodeType.createChecked(null, Fragment.fromArray(nodes.slice()))
      : editor.schema.topNodeType.createAndFill();
  return {
    done: () => next >= groups.length,
    // The document of the blocks read so far.
    docSoFar: () => docOf(nodes),
    read(chars) {
      const first = next;
      const limit = offset(groups.length > next ? groups[next].map[0] : 0) + chars;
      do next++;
      while (next < groups.length && offset(groups[next].map[0]) < limit);
      const part = groups.slice(first, next);
      const containers = shape(parser, text, part, env);
      if (containers.length !== part.length) return false;
      part.forEach((group, i) => {
        const from = Math.max(end, offset(group.map[0]));
        const to = Math.max(from, offset(group.map[1]));
        end = to;
        const own = blockNodes(domParser, containers[i], editor);
        // A block that gives no node (nothing to show) stays in the text between blocks.
        if (!own.length) return;
        blocks.push({ from, to, nodes: own, openFence: openFenceOf(group, text.slice(from, to)) });
        nodes.push(...own);
      });
      return true;
    },
    result: () => ({ doc: docOf(nodes), kept: new KeptSource(text, blocks, { editor, references: env.references }) }),
  };
}

// The rest of the parser's pipeline (its DOM hooks and clean-up) on blocks as rendered:
// one container element for each group. The element is taken as it leaves the clean-up,
// not read back from the HTML text the parser answers, which would parse it a second time.
function shape(parser, text, groups, env) {
  const md = parser.md;
  const html = groups
    .map((g) => `<div data-corvel-block="">${md.renderer.render(g.tokens, md.options, env)}</div>`)
    .join("");
  const render = md.render;
  const normalize = parser.normalizeDOM;
  let shaped;
  let element = null;
  md.render = () => html;
  parser.normalizeDOM = function normalizeAndKeep(node, options) {
    element = normalize.call(this, node, options);
    return element;
  };
  try {
    shaped = parser.parse(text);
  } finally {
    md.render = render;
    delete parser.normalizeDOM;
    if (parser.normalizeDOM !== normalize) parser.normalizeDOM = normalize;
  }
  return [...(element ? withoutBreakWhitespace(element) : elementFromString(shaped)).children];
}

// Whether `text` ends with a blank line (or holds nothing before its last newline).
function endsBlank(text) {
  let i = text.length - 1;
  if (i < 0 || text[i] !== "\n") return false;
  for (i--; i >= 0 && (text[i] === " " || text[i] === "\t"); i--);
  return i < 0 || text[i] === "\n";
}
const ONLY_BLANK = /^[ \t\r\n]*$/;

// Blocks whose line breaks inside are soft: the reader takes them for spaces, so the
// writer gives one long line. The user's wrapping is their layout, not the meaning.
const WRAPPED_BLOCKS = new Set(["paragraph", "blockquote", "bulletList", "orderedList", "taskList"]);
const SOFT_BREAK = /[ \t]*(\r\n?|\n)[ \t>]*/g;
let differ = null;

// `fresh`, the block written anew, with the line breaks of `old`, its source before the
// edit, put back wherever the text around them is unchanged and the writer put a space.
function withSourceBreaks(old, fresh) {
  const body = old.replace(/(\r\n?|\n)+$/, "");
  if (!/\r|\n/.test(body) || /^ {0,3}(`{3,}|~{3,})/m.test(fresh)) return fresh;
  const breaks = [];
  const flat = body.replace(SOFT_BREAK, (run, _eol, at) => {
    breaks.push({ at: at - breaks.reduce((n, b) => n + b.run.length - 1, 0), run });
    return " ";
  });
  differ = differ || new DiffMatchPatch();
  const diffs = differ.diff_main(flat, fresh, false);
  // Where each unchanged stretch of the old text stands in the new one.
  const same = [];
  let inOld = 0;
  let inNew = 0;
  for (const [op, text] of diffs) {
    if (op === 0) same.push({ old: inOld, fresh: inNew, length: text.length });
    if (op !== 1) inOld += text.length;
    if (op !== -1) inNew += text.length;
  }
  let out = "";
  let from = 0;
  let k = 0;
  for (const b of breaks) {
    while (k < same.length && same[k].old + same[k].length <= b.at) k++;
    const run = same[k];
    // Only a space left unchanged where the source broke its line, between two words, with
    // the text after it unchanged too.
    if (!run || run.old > b.at || b.at + 1 >= run.old + run.length) continue;
    const to = run.fresh + (b.at - run.old);
    if (to < 1 || to < from || fresh[to] !== " " || !/\S/.test(fresh[to - 1]) || !/\S/.test(fresh[to + 1])) continue;
    out += fresh.slice(from, to) + b.run;
    from = to + 1;
  }
  return out + fresh.slice(from);
}

// `source` with the changes that turn `before` into `after`, where `before` is what the
// writer makes of the source's block: each change goes where the writer's text and the
// source agree around it, before the source's own text there (`late`: after it). Null when
// the changes cannot be placed in order.
function editedSource(source, before, after, late) {
  differ = differ || new DiffMatchPatch();
  const toSource = differ.diff_main(before, source, false);
  const body = source.replace(/(\r\n?|\n)+$/, "").length;
  const place = (at) => {
    if (late && at >= before.length) return body;
    let inBefore = 0;
    let inSource = 0;
    for (const [op, text] of toSource) {
      if (op === 1) {
        inSource += text.length;
        continue;
      }
      if (late ? at < inBefore + text.length : at <= inBefore + text.length) return op === 0 ? inSource + (at - inBefore) : inSource;
      inBefore += text.length;
      if (op === 0) inSource += text.length;
    }
    return Math.min(inSource, body);
  };
  const changes = [];
  let at = 0;
  for (const [op, text] of differ.diff_main(before, after, false)) {
    if (op === 0) {
      at += text.length;
      continue;
    }
    const last = changes[changes.length - 1];
    const joined = last && last.to === at ? last : null;
    if (op === -1) {
      if (joined) joined.to += text.length;
      else changes.push({ from: at, to: at + text.length, text: "" });
      at += text.length;
    } else if (joined) joined.text += text;
    else changes.push({ from: at, to: at, text });
  }
  let out = "";
  let done = 0;
  for (const change of changes) {
    const from = place(change.from);
    const to = Math.max(from, change.to === change.from ? from : place(change.to));
    if (from < done) return null;
    out += source.slice(done, from) + change.text;
    done = to;
  }
  return out + source.slice(done);
}

export class KeptSource {
  constructor(text, blocks, reader) {
    this.text = text;
    this.blocks = blocks;
    this.reader = reader || null;
    this.rewrites = new WeakMap();
    this.firstNode = new Map(blocks.map((b, i) => [b.nodes[0], i]));
  }

  // Block i's source with the change from its nodes to `nodes` applied, or null when that
  // does not read back as `nodes` alone (read with the note's link definitions).
  rewritten(i, nodes, writeFresh) {
    const known = this.rewrites.get(nodes[0]);
    if (known && known.nodes.every((node, n) => node === nodes[n])) return known.out;
    let out = null;
    const block = this.blocks[i];
    const source = this.text.slice(block.from, block.to);
    const before = this.reader ? writeFresh(block.nodes) : null;
    const after = this.reader ? writeFresh(nodes) : null;
    for (const late of this.reader ? [false, true] : []) {
      const text = editedSource(source, before, after, late);
      if (text === null) continue;
      const back = parseWithSources(this.reader.editor, text, this.reader.references);
      const same = back && back.doc.childCount === nodes.length && nodes.every((node, n) => back.doc.child(n).eq(node));
      if (!same) continue;
      out = { text: text.replace(/(\r\n?|\n)+$/, ""), openFence: back.kept.blocks[back.kept.blocks.length - 1].openFence };
      break;
    }
    this.rewrites.set(nodes[0], { nodes, out });
    return out;
  }

  // The text between block i and the next one (i = -1: before the first block).
  gap(i) {
    const from = i < 0 ? 0 : this.blocks[i].to;
    const to = i + 1 < this.blocks.length ? this.blocks[i + 1].from : this.text.length;
    return this.text.slice(from, to);
  }

  // The Markdown of `doc`: kept blocks as their source, the rest from `writeFresh(nodes)`.
  write(doc, writeFresh) {
    const kids = [];
    doc.forEach((node) => kids.push(node));
    const pieces = [];
    const used = new Set();
    for (let k = 0; k < kids.length;) {
      const i = this.firstNode.get(kids[k]);
      const block = i === undefined ? null : this.blocks[i];
      if (block && !used.has(i) && block.nodes.every((node, j) => kids[k + j] === node)) {
        used.add(i);
        pieces.push({ block: i });
        k += block.nodes.length;
        continue;
      }
      const last = pieces[pieces.length - 1];
      if (last && last.fresh) last.fresh.push(kids[k]);
      else pieces.push({ fresh: [kids[k]] });
      k++;
    }
    // New blocks that stand one for one where blocks of their kind stood are those blocks
    // edited: each is its own source with the edit applied, when that reads back as the
    // block, else it is written anew keeping the line breaks of its source.
    const resolved = [];
    pieces.forEach((piece, p) => {
      if (!piece.fresh) return resolved.push(piece);
      const before = pieces.slice(0, p).reverse().find((q) => q.block !== undefined);
      const next = pieces.slice(p + 1).find((q) => q.block !== undefined);
      const replaced = [];
      for (let s = before ? before.block + 1 : 0; s < (next ? next.block : this.blocks.length); s++) if (!used.has(s)) replaced.push(s);
      const olds = replaced.map((s) => this.blocks[s]);
      const oldNodes = olds.flatMap((b) => b.nodes);
      if (oldNodes.length !== piece.fresh.length || oldNodes.some((old, j) => old.type !== piece.fresh[j].type))
        return resolved.push(piece);
      let taken = 0;
      const own = olds.map((b, j) => {
        const nodes = piece.fresh.slice(taken, (taken += b.nodes.length));
        if (nodes.every((node, n) => node.eq(b.nodes[n]))) return { block: replaced[j] };
        const rewrite = this.rewritten(replaced[j], nodes, writeFresh);
        return rewrite && { fresh: nodes, ...rewrite };
      });
      if (own.every(Boolean)) {
        own.forEach((q) => q.block !== undefined && used.add(q.block));
        return resolved.push(...own);
      }
      if (piece.fresh.length === 1 && WRAPPED_BLOCKS.has(olds[0].nodes[0].type.name))
        piece.source = this.text.slice(olds[0].from, olds[0].to);
      resolved.push(piece);
    });
    pieces.splice(0, pieces.length, ...resolved);

    // Written in parts, with the last characters kept apart: reading a character of one long
    // concatenated string would flatten it again for every block.
    const parts = [];
    let tail = "";
    const emit = (text) => {
      if (!text) return;
      parts.push(text);
      tail = (text.length >= 256 ? text : tail + text).slice(-256);
    };
    let openFence = null;
    let after = null; // the kept block whose source and gap end the output, when nothing followed it
    const gapDone = new Set();
    const separate = () => {
      if (!parts.length) return;
      if (openFence) {
        emit((tail.endsWith("\n") ? "" : "\n") + openFence + "\n");
        openFence = null;
      }
      if (!tail.endsWith("\n")) emit("\n");
      if (!endsBlank(tail)) emit("\n");
    };
    const putGap = (i) => {
      if (gapDone.has(i)) return;
      gapDone.add(i);
      const gap = this.gap(i);
      if (!gap) return;
      // Blank lines stay with the block before them; blocks are kept apart by separate().
      if (ONLY_BLANK.test(gap)) {
        if (after === i) emit(gap);
        return;
      }
      // Reference definitions and the like: never lost, never glued to a new neighbour.
      if (after !== i) {
        separate();
        emit(gap.replace(/^([ \t]*(\r\n?|\n))+/, ""));
      } else {
        emit(gap);
      }
    };
    const putBlock = (text, neighbour) => {
      if (!neighbour) separate();
      emit(text);
    };

    after = -1;
    putGap(-1);
    let cursor = -1;
    for (const piece of pieces) {
      if (piece.fresh) {
        let text = piece.text;
        if (text === undefined) text = piece.source ? withSourceBreaks(piece.source, writeFresh(piece.fresh)) : writeFresh(piece.fresh);
        if (!text) continue;
        putBlock(text, false);
        openFence = piece.openFence || null;
        after = null;
        continue;
      }
      const i = piece.block;
      for (let s = cursor + 1; s < i; s++) if (!used.has(s)) putGap(s);
      cursor = Math.max(cursor, i);
      const block = this.blocks[i];
      putBlock(this.text.slice(block.from, block.to), after === i - 1);
      openFence = block.openFence;
      after = i;
      putGap(i);
    }
    for (let s = cursor + 1; s < this.blocks.length; s++) if (!used.has(s)) putGap(s);
    for (let s = 0; s < this.blocks.length; s++) putGap(s);
    const t = this.text;
    if ((t.endsWith("\n") || t.endsWith("\r")) && !tail.endsWith("\n") && !tail.endsWith("\r")) emit("\n");
    return parts.join("");
  }
}
