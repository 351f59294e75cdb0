// The note editor page. The app drives it through the global functions below (each answers
// at once) and hears from it through the handlers of bridge.js.
import { Editor, Extension } from "@tiptap/core";
import { EditorState, Selection, TextSelection } from "@tiptap/pm/state";
import { selectedRect } from "@tiptap/pm/tables";
import StarterKit from "@tiptap/starter-kit";
import { TaskList, TaskItem } from "@tiptap/extension-list";
import { Markdown } from "tiptap-markdown";
import { callApp, tellApp, connectToApp } from "./bridge.js";
import { MediaImage, MediaVideo, MediaAudio, setMediaBase, attachPath, isAttachmentPath } from "./media.js";
import { previewHolds, replacePreviewSrc, previewFile, filePreviewPlugin } from "./media.js";
import {
  NoteMarkdownRules, NoteHighlight, NoteTable, TableRow, TableHeader, TableCell, NoteLink, NoteStrike, NoteOrderedList, writeText,
  writeHeading, writeCodeBlock, writeCode, writeBulletList, writeListItem, BulletMarkers, InnerItalic, InnerBold, NoteParagraph,
} from "./markdown.js";
import { RawHtmlBlock, RawHtmlInline } from "./raw_html.js";
import { TypedTables } from "./typed_tables.js";
import { pastePlugin, pastedSource, forgetPastedSources } from "./paste.js";
import { parseWithSources, readBlocks } from "./source_blocks.js";
import { decorationsPlugin, refreshDecorations, overlay, noteIdOf, NOTE_LINK_PREFIX } from "./decorations.js";
import { suggestPlugin, lists } from "./suggest.js";
import { createFind, findPlugin } from "./find.js";
import { createCollab } from "./collab.js";
import * as drawings from "./drawing.js";

// ---- document state -------------------------------------------------------------------
// The page answers the Markdown it was given, unchanged, until the user edits: a load and
// a save without edits must never rewrite a note.
const doc = {
  loadedMarkdown: "",
  kept: null, // the source of every block as loaded (none after a load from document JSON)
  fromJson: false,
  loaded: null, // the document as loaded; equal to it again (undo) counts as unedited
  edited: false,
  // false while the page holds nothing it could save (before a load, or a load that failed).
  usable: false,
};
let sourceMode = false;
let applying = 0; // > 0 while the app's own calls change the document

// Task lists are written tight, like the other lists.
const TightTaskLists = Extension.create({
  name: "tightTaskLists",
  addGlobalAttributes() {
    return [
      {
        types: ["taskList"],
        attributes: {
          tight: {
            default: true,
            parseHTML: (el) => el.getAttribute("data-tight") === "true" || !el.querySelector("p"),
            renderHTML: (attrs) => ({ "data-tight": attrs.tight ? "true" : null }),
          },
        },
      },
    ];
  },
});

const PageSetup = Extension.create({
  name: "corvelPage",
  addStorage() {
    return {
      markdown: {
        parse: {},
      },
    };
  },
  addProseMirrorPlugins() {
    return [
      decorationsPlugin(),
      filePreviewPlugin(),
      findPlugin(),
      pastePlugin(this.editor),
      suggestPlugin({
        insertTag: (range, tag) => {
          editor.chain().focus().insertContentAt(range, `#${tag} `).run();
        },
        insertNote: (range, note) => insertNoteLink(range, note.id, note.title),
        createNote: (range, kind, title) => {
          callApp(kind, title)
            .then((reply) => {
              if (reply && typeof reply.id === "string") insertNoteLink(range, reply.id, String(reply.title ?? title));
            })
            .catch(() => {});
        },
      }),
    ];
  },
});

// While the app's sticky title bar stands over the page's top edge (once the title is
// scrolled away), the caret is scrolled into view below it, not under it.
const STICKY_BAR_HEIGHT = 44;
const scrollMargin = { top: 5, right: 5, bottom: 5, left: 5 };
const scrollThreshold = { top: 0, right: 0, bottom: 0, left: 0 };
function keepCaretBelowStickyBar(barShown) {
  scrollThreshold.top = barShown ? STICKY_BAR_HEIGHT : 0;
  scrollMargin.top = scrollThreshold.top + 5;
}

const editor = new Editor({
  element: document.getElementById("editor"),
  extensions: [
    StarterKit.configure({
      underline: false,
      // It would add a paragraph behind a closing heading or list: an edit nobody made.
      trailingNode: false,
      link: false,
      strike: false,
      orderedList: false,
      paragraph: false,
    }),
    NoteParagraph,
    NoteLink.configure({
      openOnClick: false,
      autolink: true,
      protocols: ["corvel", "mailto"],
      HTMLAttributes: { rel: null, target: null },
    }),
    NoteStrike,
    InnerItalic,
    InnerBold,
    BulletMarkers,
    NoteOrderedList,
    RawHtmlBlock,
    RawHtmlInline,
    TaskList,
    TightTaskLists,
    TaskItem.configure({ nested: true }),
    NoteTable,
    TableRow,
    TableHeader,
    TableCell,
    TypedTables,
    NoteHighlight,
    MediaImage,
    MediaVideo,
    MediaAudio,
    drawings.DrawingBlock,
    NoteMarkdownRules,
    Markdown.configure({ html: true, tightLists: true, linkify: false, breaks: false }),
    PageSetup,
  ],
  content: "",
  editable: false,
  // What is pasted is read once, by the page's own readers: the marks' rules would read
  // Markdown again in text that is literal (Ctrl+Shift+V, escaped characters).
  enablePasteRules: false,
  editorProps: {
    attributes: { class: "doc", spellcheck: "false" },
    scrollMargin,
    scrollThreshold,
    handlePaste: (_view, event) => handleFiles(event.clipboardData && event.clipboardData.files, event),
    handleDrop: (_view, event) => handleFiles(event.dataTransfer && event.dataTransfer.files, event),
    handleKeyPress: (view, event) => typeKey(view, event),
    handleKeyDown: (view, event) => keyMovesCaret(view) || toDocumentEdge(view, event),
    handleClick: (view, pos, event) => clickLink(view, pos, event),
    // A file chip opened on its first click: the second one of a double click is no second open.
    handleDoubleClickOn: (_view, _pos, node) => (previewFile(node) ? true : openMediaNode(node)),
    // A file chip opens its file on a click.
    handleClickOn: (_view, _pos, node, nodePos) =>
      node.type.name === "drawing" ? drawings.openDrawingNode(node, nodePos) : Boolean(previewFile(node)) && openMediaNode(node),
  },
});

// Plain text goes out with the few escapes it needs, not as HTML entities. The writers of
// nodes and marks are gathered once: the serializer would ask every extension for them
// again at each write.
{
  const serializer = editor.storage.markdown.serializer;
  const proto = Object.getPrototypeOf(serializer);
  const nodesOf = Object.getOwnPropertyDescriptor(proto, "nodes").get;
  const marksOf = Object.getOwnPropertyDescriptor(proto, "marks").get;
  let nodes = null;
  let marks = null;
  Object.defineProperty(serializer, "nodes", {
    get() {
      if (!nodes) {
        nodes = nodesOf.call(this);
        nodes.text = writeText;
        nodes.heading = writeHeading;
        nodes.codeBlock = writeCodeBlock;
        nodes.bulletList = writeBulletList;
        nodes.listItem = writeListItem;
      }
      return nodes;
    },
  });
  Object.defineProperty(serializer, "marks", {
    get() {
      if (!marks) {
        marks = marksOf.call(this);
        marks.code = writeCode;
      }
      return marks;
    },
  });
}

// Typed characters go into the document as transactions of their own, not by the
// browser's editing of the page: keys that arrive in a burst (a busy page catches up on
// what was typed meanwhile) would otherwise meet a page the previous key's input rule or
// Enter had just redrawn, and land elsewhere, or as a second Enter.
function typeKey(view, event) {
  if (event.ctrlKey && !event.altKey) return false;
  if (event.metaKey) return false;
  const text = keyText(event);
  // Enter is the keymap's on its key press; a key press of it that still comes is no edit.
  if (text === "\r" || text === "\n") return true;
  if (!text) return false;
  const { selection } = view.state;
  const { from, to } = selection;
  // Over a whole-document or node selection the text replaces the selection, and the caret
  // goes after it: mapped, such a selection would still hold the text, and the next key
  // would replace it again.
  const inOneBlock = selection instanceof TextSelection && selection.$from.sameParent(selection.$to);
  const deflt = () => (inOneBlock ? view.state.tr.insertText(text, from, to) : view.state.tr.insertText(text)).scrollIntoView();
  if (!view.someProp("handleTextInput", (f) => f(view, from, to, text, deflt))) view.dispatch(deflt());
  return true;
}

// The character a key press types. The engine gives a character outside the Basic
// Multilingual Plane (an emoji) whole as the key, but its charCode keeps only the low 16
// bits of it (U+1F642 came as U+F642).
function keyText(event) {
  if (!event.charCode) return "";
  const key = event.key || "";
  const point = key.codePointAt(0);
  if (point !== undefined && String.fromCodePoint(point) === key && (point & 0xffff) === (event.charCode & 0xffff)) return key;
  return String.fromCodePoint(event.charCode);
}

// The view takes a caret at the document's start, seen soon after the editor got the focus,
// for the browser's reset at focus, and puts back its own. Once a key is down, a move of the
// caret is that key's (Ctrl+Home), however soon it comes: the keys held through a note switch
// come that soon, in a burst. What the browser did before this key was read before the handlers ran.
function keyMovesCaret(view) {
  if (view.input) view.input.lastFocus = 0;
  return false;
}

// Ctrl+Home and Ctrl+End (with Shift, selecting) go by the document, not by the page's
// layout: blocks out of view are not laid out (content-visibility), and the browser's own
// move stopped at the start of the last one.
function toDocumentEdge(view, event) {
  if (!event.ctrlKey || event.altKey || event.metaKey || (event.key !== "Home" && event.key !== "End")) return false;
  const { state } = view;
  const edge = event.key === "End" ? Selection.atEnd(state.doc) : Selection.atStart(state.doc);
  const selection = event.shiftKey ? TextSelection.between(state.selection.$anchor, edge.$head) : edge;
  view.dispatch(state.tr.setSelection(selection).scrollIntoView());
  return true;
}

function serialized(nodes) {
  const { schema } = editor;
  return editor.storage.markdown.serializer.serialize(schema.topNodeType.create(null, nodes));
}

// Blocks pasted as Markdown are written as they were pasted, the others by the writer.
function freshMarkdown(nodes) {
  const runs = [];
  for (const node of nodes) {
    const source = pastedSource(node);
    const last = runs[runs.length - 1];
    if (source !== null) runs.push({ source });
    else if (last && last.nodes) last.nodes.push(node);
    else runs.push({ nodes: [node] });
  }
  if (runs.length === 1 && runs[0].nodes) return serialized(runs[0].nodes);
  return runs.map((run) => run.source ?? serialized(run.nodes)).join("\n\n");
}

// Blocks the user did not touch keep their source; only changed blocks are written anew.
function markdownNow() {
  const current = editor.state.doc;
  if (!doc.kept) return freshMarkdown(current.content.content);
  return doc.kept.write(current, freshMarkdown);
}

function currentMarkdown() {
  refreshEdited();
  return doc.edited ? markdownNow() : doc.loadedMarkdown;
}

const find = createFind(editor);

// Edited: the document differs from the one loaded, or its source was typed in the
// Markdown view (where even a change that renders the same is the user's text).
function refreshEdited() {
  const same = doc.loaded && editor.state.doc.eq(doc.loaded);
  doc.edited = !same || Boolean(doc.kept && doc.kept.text !== doc.loadedMarkdown);
}

// The app hears of changes after the frame that shows them, once for all the changes of
// that frame: writing and sending a long note's Markdown must not delay the keystroke's
// paint. Whoever needs the text at once (a save, a quit) asks getDocPair.
let changeReported = true;
function reportChange() {
  if (changeReported) return;
  changeReported = true;
  tellApp("onChange", currentMarkdown(), userInput);
}

editor.on("update", () => {
  if (applying) return;
  if (changeReported) {
    changeReported = false;
    requestAnimationFrame(() => setTimeout(reportChange, 0));
    // A page out of view draws no frames.
    setTimeout(reportChange, 100);
  }
  updateTitleWatch();
});

// The toolbar's marks follow after the frame as well, once for all of its transactions.
let marksDue = false;
function reportMarksSoon() {
  if (marksDue) return;
  marksDue = true;
  const run = () => {
    if (!marksDue) return;
    marksDue = false;
    reportMarks();
  };
  requestAnimationFrame(() => setTimeout(run, 0));
  setTimeout(run, 100);
}
// Where the caret last stood below the title, followed through every change.
let bodyCaret = null;
// The selection the toolbar's link was asked for while the app asks for its address; the
// document may change meanwhile (a sync, a reload), so it is followed too.
let linkAsk = null;
editor.on("transaction", ({ transaction }) => {
  if (bodyCaret !== null && transaction.docChanged) bodyCaret = transaction.mapping.map(bodyCaret);
  if (linkAsk && transaction.docChanged) {
    linkAsk.from = transaction.mapping.map(linkAsk.from, 1);
    linkAsk.to = Math.max(linkAsk.from, transaction.mapping.map(linkAsk.to, -1));
  }
  const { selection, doc: current } = editor.state;
  const titleEnd = current.firstChild ? current.firstChild.nodeSize : 0;
  if (editor.view.hasFocus() && selection.from > titleEnd) bodyCaret = selection.head;
});
editor.on("selectionUpdate", reportMarksSoon);
editor.on("transaction", reportMarksSoon);
editor.on("focus", () => reportFocus(true));
editor.on("blur", () => reportFocus(false));

// Any key the user presses counts as an edit in progress, even before the text changes.
// The last one of a burst is always told, with the count of the user's inputs so far.
let lastEditSent = 0;
let editReportDue = false;
function noteEdit() {
  const now = Date.now();
  if (now - lastEditSent < 250) {
    if (!editReportDue) {
      editReportDue = true;
      setTimeout(() => {
        editReportDue = false;
        lastEditSent = Date.now();
        tellApp("onEdit", userInput);
      }, 250 - (now - lastEditSent));
    }
    return;
  }
  lastEditSent = now;
  tellApp("onEdit", userInput);
}

// Counts what the user does in the document: keys, typing, pastes, drops and presses of
// the pointer. The app's calls that would move the caret or replace the document answer
// to it: one made before the user's latest input is refused, however late it arrives, so
// that nothing the app sends moves or rewrites what is being typed.
let userInput = 0;
// The count when the page last loaded a document.
let inputAtLoad = 0;
function countInput() {
  userInput++;
}
for (const target of [editor.view.dom, document.getElementById("source")]) {
  for (const type of ["keydown", "beforeinput", "compositionstart", "paste", "drop", "mousedown", "touchstart"])
    target.addEventListener(type, countInput, { capture: true, passive: true });
}
// Every key the page was given, wherever in it: the app waits until the page has seen all
// the keys it passed on before it asks for the document of a note being left.
let keysSeen = 0;
document.addEventListener("keydown", () => keysSeen++, { capture: true, passive: true });
// A call that carries the count the app knew is stale when the user did more since.
function staleCall(seen) {
  return typeof seen === "number" && userInput > seen;
}

editor.view.dom.addEventListener("keydown", (e) => {
  if (!e.ctrlKey && !e.metaKey && !e.altKey) noteEdit();
});
editor.view.dom.addEventListener("compositionstart", noteEdit);

// Loads without telling the app: what the app sent is what it already has.
function silently(fn) {
  applying++;
  try {
    return fn();
  } finally {
    applying--;
  }
}

// A long note is drawn in two steps: its first blocks at once, in a frame of their own, the
// rest right after that frame. Until the rest is in, nothing may read or change the
// document: every call of the app that does, and every input of the user, first builds it
// (completeLoad), so that what they see is the whole note, as if it had been drawn at once.
const FIRST_PART_CHARS = 6000;
const PARTS_FROM_CHARS = 4 * FIRST_PART_CHARS;
let pendingRest = null;

function loadMarkdown(markdown) {
  const text = typeof markdown === "string" ? markdown : "";
  // The rest of a note shown before is no part of this one.
  pendingRest = null;
  let parsed = null;
  let reader = null;
  if (text.length >= PARTS_FROM_CHARS && !sourceMode) {
    try {
      reader = readBlocks(editor, text);
      if (!reader.read(FIRST_PART_CHARS) || reader.done()) reader = null;
      else parsed = { doc: reader.docSoFar(), kept: null };
    } catch {
      // Read again in one step, where a failure has its own answer.
      reader = null;
    }
  }
  if (!parsed) {
    try {
      parsed = parseWithSources(editor, text);
    } catch (err) {
      console.error("markdown could not be kept block by block: " + err.message);
    }
  }
  // The blocks go straight into the fresh state of afterLoad(): drawn once, not twice.
  if (!parsed) silently(() => editor.commands.setContent(text, { emitUpdate: false }));
  doc.kept = parsed ? parsed.kept : null;
  doc.fromJson = false;
  doc.loadedMarkdown = text;
  doc.edited = false;
  doc.usable = true;
  afterLoad(parsed && parsed.doc);
  if (reader && !reader.done()) {
    const rest = { reader, text };
    pendingRest = rest;
    const run = () => {
      if (pendingRest === rest) completeLoad();
    };
    // After the frame that shows the first blocks; a page out of view draws no frames.
    requestAnimationFrame(() => setTimeout(run, 0));
    setTimeout(run, 100);
  }
}

// Builds the rest of the note being shown, if any, into a state as fresh as a load in one
// step gives: the caret, the only thing that may have changed meanwhile, stays.
function completeLoad() {
  const rest = pendingRest;
  if (!rest) return;
  pendingRest = null;
  let parsed = null;
  try {
    if (rest.reader.read(Infinity)) parsed = rest.reader.result();
  } catch (err) {
    console.error("markdown could not be kept block by block: " + err.message);
  }
  if (!parsed) silently(() => editor.commands.setContent(rest.text, { emitUpdate: false }));
  doc.kept = parsed ? parsed.kept : null;
  const { state, view } = editor;
  const full = parsed ? parsed.doc : state.doc;
  let selection;
  try {
    selection = parsed ? Selection.fromJSON(full, state.selection.toJSON()) : undefined;
  } catch {
    selection = undefined;
  }
  view.updateState(EditorState.create({ doc: full, selection, plugins: state.plugins }));
  doc.loaded = editor.state.doc;
  updateTitleWatch();
}
// Input reaches a whole note, and so does a script that takes the editor from its element.
for (const type of ["keydown", "beforeinput", "compositionstart", "paste", "drop", "mousedown", "touchstart", "wheel"])
  window.addEventListener(type, completeLoad, { capture: true, passive: true });
Object.defineProperty(editor.view.dom, "editor", {
  configurable: true,
  get() {
    completeLoad();
    return editor;
  },
});

function loadJson(jsonText) {
  pendingRest = null;
  let parsed = null;
  try {
    parsed = JSON.parse(String(jsonText));
    silently(() => editor.commands.setContent(parsed, { emitUpdate: false, errorOnInvalidContent: true }));
  } catch (err) {
    // A document the page cannot read must not be replaced by an empty one at the next save.
    console.error("document JSON could not be loaded: " + err.message);
    silently(() => editor.commands.setContent("", { emitUpdate: false }));
    doc.kept = null;
    doc.usable = false;
    doc.edited = false;
    afterLoad();
    return;
  }
  doc.kept = null;
  doc.fromJson = true;
  doc.loadedMarkdown = "";
  doc.edited = false;
  doc.usable = true;
  afterLoad();
}

function afterLoad(built) {
  // A change of the previous document not reported yet is no change of this one.
  changeReported = true;
  forgetPastedSources();
  inputAtLoad = userInput;
  bodyCaret = null;
  // An address asked for the previous document is no link of this one.
  linkAsk = null;
  editor.setEditable(doc.usable, false);
  const { state, view } = editor;
  // A fresh document has no undo history of the previous note. The blocks are the very
  // nodes whose sources were kept.
  view.updateState(EditorState.create({ doc: built || state.doc, plugins: state.plugins }));
  doc.loaded = doc.usable ? editor.state.doc : null;
  if (sourceMode) sourceBox.value = currentMarkdown();
  find.clear();
  updateTitleWatch();
  reportMarks(true);
}

// ---- markdown source view ---------------------------------------------------------------
const sourceBox = document.getElementById("source");
sourceBox.addEventListener("input", () => {
  const text = sourceBox.value;
  let parsed = null;
  try {
    parsed = parseWithSources(editor, text);
  } catch (err) {
    console.error("markdown could not be kept block by block: " + err.message);
  }
  silently(() => editor.commands.setContent(parsed ? parsed.doc : text, { emitUpdate: false }));
  doc.kept = parsed ? parsed.kept : null;
  refreshEdited();
  tellApp("onChange", currentMarkdown(), userInput);
});
sourceBox.addEventListener("keydown", noteEdit);

function toggleSource() {
  sourceMode = !sourceMode;
  if (sourceMode) {
    sourceBox.value = currentMarkdown();
    sourceBox.hidden = false;
    editor.view.dom.hidden = true;
    sourceBox.focus();
  } else {
    sourceBox.hidden = true;
    editor.view.dom.hidden = false;
    editor.commands.focus();
  }
  reportMarks(true);
}

// ---- links, media and files ---------------------------------------------------------------
function insertNoteLink(range, id, title) {
  const text = title && title.trim() ? title : "note";
  editor
    .chain()
    .focus()
    .insertContentAt(range, [
      { type: "text", text, marks: [{ type: "link", attrs: { href: NOTE_LINK_PREFIX + id } }] },
      { type: "text", text: " " },
    ])
    .run();
}

function linkAt(view, pos) {
  const $pos = view.state.doc.resolve(pos);
  const marks = [...$pos.marks(), ...((($pos.nodeAfter && $pos.nodeAfter.marks) || []))];
  const link = marks.find((m) => m.type.name === "link");
  if (!link) return null;
  const node = $pos.nodeAfter || $pos.nodeBefore;
  return { href: link.attrs.href, text: node && node.isText ? node.text : "" };
}

function clickLink(view, pos, event) {
  const hashtag = event.target && event.target.closest && event.target.closest(".hashtag");
  if (hashtag && (event.ctrlKey || event.metaKey)) {
    tellApp("tagTap", hashtag.getAttribute("data-tag") || "");
    return true;
  }
  const link = linkAt(view, pos);
  if (!link) return false;
  // Note links open on a plain click; other links only with Ctrl (or ⌘) held, so that a
  // click can still place the cursor inside them.
  if (noteIdOf(link.href) || event.ctrlKey || event.metaKey) {
    tellApp("openAttachment", link.href, link.text);
    return true;
  }
  return false;
}

// An attachment's embed text stands on lines of its own: the embed gets a paragraph of its own
// instead of joining the text at the cursor.
const EMBED_TEXT = /^\n(!\[[^\]\n]*\]\([^)\n]*\)|<(video|audio) src="[^"\n]*" controls><\/\2>|```preview\n[^\n]*\n```)\n$/;

// Puts the cursor in an empty paragraph where it stands, splitting the paragraph around it.
function openEmptyParagraph() {
  const { state } = editor;
  const { $from, empty } = state.selection;
  if (!empty || $from.parent.type.name !== "paragraph" || $from.parent.content.size === 0) return;
  const pos = $from.pos;
  const atStart = $from.parentOffset === 0;
  const atEnd = $from.parentOffset === $from.parent.content.size;
  const tr = state.tr.split(pos);
  if (!atStart && !atEnd) tr.split(pos);
  tr.setSelection(TextSelection.create(tr.doc, atStart ? pos : pos + 2));
  editor.view.dispatch(tr);
}

function openMediaNode(node) {
  if (node.type.name === "codeBlock" && node.attrs.language === "preview") {
    const file = previewFile(node);
    if (file) tellApp("openAttachment", file.src, file.name);
    return Boolean(file);
  }
  if (!["image", "video", "audio"].includes(node.type.name) || !node.attrs.src) return false;
  const src = node.attrs.src;
  if (node.type.name === "image" && /\.svg($|\?)/i.test(node.attrs.alt || src) && isAttachmentPath(src)) {
    drawings.openSvgImage(src);
    return true;
  }
  tellApp("openAttachment", src, node.attrs.alt || "");
  return true;
}

function readFile(file) {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result || "");
      resolve({ name: file.name || "file", b64: url.slice(url.indexOf(",") + 1), type: file.type || "" });
    };
    reader.onerror = () => resolve(null);
    reader.readAsDataURL(file);
  });
}

function handleFiles(files, event) {
  if (!files || !files.length) return false;
  event.preventDefault();
  Promise.all([...files].map(readFile)).then((items) => {
    const list = items.filter(Boolean);
    if (list.length) tellApp("onFiles", list);
  });
  return true;
}

// Share an image of the note as PNG from its context menu.
editor.view.dom.addEventListener("contextmenu", (event) => {
  const img = event.target && event.target.closest && event.target.closest("img[data-src]");
  if (!img || !(event.ctrlKey || event.metaKey || event.shiftKey)) return;
  event.preventDefault();
  const src = img.getAttribute("data-src");
  callApp("fetchMediaB64", src)
    .then((media) => {
      if (media && media.contentType === "image/png") {
        const name = (img.getAttribute("alt") || "image").replace(/\.png$/i, "") + ".png";
        tellApp("sharePng", { b64: media.b64, name });
      }
    })
    .catch(() => {});
});

drawings.shareDrawingOnContextMenu(editor.view.dom);

// ---- tag chips ------------------------------------------------------------------------------
const tagRow = document.getElementById("tags");
const tagInput = document.getElementById("tag-input");
const tagOptions = document.getElementById("tag-options");
let shownTags = [];

function renderTags() {
  for (const chip of [...tagRow.querySelectorAll(".chip")]) chip.remove();
  for (const tag of shownTags) {
    const chip = document.createElement("span");
    chip.className = "chip";
    const label = document.createElement("button");
    label.type = "button";
    label.className = "chip-label";
    label.textContent = "#" + tag;
    label.addEventListener("click", () => tellApp("tagTap", tag));
    const remove = document.createElement("button");
    remove.type = "button";
    remove.className = "chip-remove";
    remove.textContent = "×";
    remove.setAttribute("aria-label", `Remove tag ${tag}`);
    remove.addEventListener("click", () => tellApp("tagRemove", tag));
    chip.append(label, remove);
    tagRow.insertBefore(chip, tagInput);
  }
}

tagInput.addEventListener("keydown", (e) => {
  if (e.key === "Enter") {
    e.preventDefault();
    const value = tagInput.value.trim();
    tagInput.value = "";
    if (value) tellApp("tagAdd", value);
  } else if (e.key === "Escape") {
    tagInput.value = "";
    editor.commands.focus();
  }
});

// ---- title watch, marks and focus ----------------------------------------------------------
let titleHidden = false;
let titleObserver = null;
let watchedTitle = null;

function updateTitleWatch() {
  const first = editor.view.dom.firstElementChild;
  if (first === watchedTitle) return;
  watchedTitle = first;
  if (titleObserver) titleObserver.disconnect();
  if (!first) return;
  titleObserver = new IntersectionObserver((entries) => {
    const entry = entries[entries.length - 1];
    const hidden = !entry.isIntersecting && entry.boundingClientRect.bottom < 0;
    if (hidden !== titleHidden) {
      titleHidden = hidden;
      keepCaretBelowStickyBar(hidden);
      tellApp("titleHidden", hidden);
    }
  });
  titleObserver.observe(first);
}

let lastMarks = "";
function reportMarks(force) {
  const marks = {
    bold: editor.isActive("bold"),
    italic: editor.isActive("italic"),
    strike: editor.isActive("strike"),
    highlight: editor.isActive("highlight"),
    code: editor.isActive("code"),
    link: editor.isActive("link"),
    heading: editor.isActive("heading"),
    bullet: editor.isActive("bulletList"),
    ordered: editor.isActive("orderedList"),
    checkbox: editor.isActive("taskList"),
    quote: editor.isActive("blockquote"),
    codeblock: editor.isActive("codeBlock"),
    table: editor.isActive("table"),
    source: sourceMode,
  };
  const key = JSON.stringify(marks);
  if (key === lastMarks && !force) return;
  lastMarks = key;
  tellApp("activeMarks", marks);
}

let focused = false;
function reportFocus(flag) {
  // Focus moving between the document, the tag field and the source view is no change.
  // A gained focus is always told: the app drops its own idea of it as soon as one of its
  // widgets takes the keyboard, and a blur and focus in one turn would otherwise say nothing.
  setTimeout(() => {
    const inside = flag || document.hasFocus() && document.activeElement && document.activeElement !== document.body;
    if (inside !== focused || flag) {
      focused = inside;
      tellApp("editorFocus", inside);
    }
  }, 0);
}
tagInput.addEventListener("focus", () => reportFocus(true));
tagInput.addEventListener("blur", () => reportFocus(false));
sourceBox.addEventListener("focus", () => reportFocus(true));
sourceBox.addEventListener("blur", () => reportFocus(false));

// Keys that belong to the app while the page holds the keyboard.
document.addEventListener("keydown", (e) => {
  const mod = e.ctrlKey || e.metaKey;
  if (mod && !e.shiftKey && !e.altKey && e.key.toLowerCase() === "n") {
    e.preventDefault();
    tellApp("newNote");
  } else if (mod && e.altKey && (e.key === "ArrowDown" || e.key === "ArrowUp")) {
    e.preventDefault();
    tellApp("navNote", e.key === "ArrowDown" ? 1 : -1);
  } else if (mod && !e.altKey && e.key.toLowerCase() === "f") {
    e.preventDefault();
    findShown = true;
    tellApp("findOpen", true);
  } else if (e.key === "Escape" && findShown) {
    findShown = false;
    find.clear();
    tellApp("findOpen", false);
  }
});
let findShown = false;

// The page does not zoom (Ctrl + wheel, pinch).
window.addEventListener("wheel", (e) => {
  if (e.ctrlKey) e.preventDefault();
}, { passive: false });

// ---- commands --------------------------------------------------------------------------------
// The address is asked in the app's own dialog; the page goes on meanwhile.
function promptLink() {
  if (editor.isActive("link")) {
    editor.chain().focus().extendMarkRange("link").unsetLink().run();
    return;
  }
  const { from, to } = editor.state.selection;
  const ask = { from, to };
  linkAsk = ask;
  callApp("askLinkAddress").then(
    (url) => {
      if (linkAsk !== ask) return;
      linkAsk = null;
      const href = typeof url === "string" ? url.trim() : "";
      if (href && doc.usable) setLinkAt(href, ask);
    },
    () => {
      if (linkAsk === ask) linkAsk = null;
    },
  );
}

// A selection below the title becomes the link; a caret below it gets the address as
// the link's text. The title never takes one: from there the link goes into the body.
function setLinkAt(href, { from, to }) {
  const { doc: current } = editor.state;
  const titleEnd = current.firstChild ? current.firstChild.nodeSize : 0;
  const size = current.content.size;
  const linked = { type: "text", text: href, marks: [{ type: "link", attrs: { href } }] };
  if (from > titleEnd && to <= size) {
    if (from === to) editor.chain().focus().setTextSelection(from).insertContent(linked).run();
    else editor.chain().focus().setTextSelection({ from, to }).extendMarkRange("link").setLink({ href }).run();
    return;
  }
  insertInBody([linked]);
}

// Puts `content` where the caret last stood in the body (below the title), or at the
// body's end when it never stood there: a note opened from the list has its caret in
// the title without anyone having put it there.
function insertInBody(content) {
  const { state } = editor;
  const titleEnd = state.doc.firstChild ? state.doc.firstChild.nodeSize : 0;
  if (bodyCaret !== null && bodyCaret > titleEnd && bodyCaret <= state.doc.content.size) {
    editor.chain().focus().setTextSelection(bodyCaret).insertContent(content).run();
    return;
  }
  const last = state.doc.lastChild;
  if (state.doc.childCount > 1 && last && last.isTextblock && last.type.name === "paragraph") {
    // The end of the body's last paragraph, a space apart from its text.
    const end = state.doc.content.size - 1;
    const spaced = last.textContent && !/\s$/.test(last.textContent) ? [{ type: "text", text: " " }, ...content] : content;
    editor.chain().focus().setTextSelection(end).insertContent(spaced).run();
    return;
  }
  editor
    .chain()
    .focus()
    .insertContentAt(state.doc.content.size, { type: "paragraph", content })
    .run();
}

// Markdown aligns whole columns: every cell of the columns under the cursor or selection.
function alignColumns(align) {
  const { state } = editor;
  if (!editor.isActive("table")) return false;
  let rect;
  try {
    rect = selectedRect(state);
  } catch {
    return false;
  }
  const { map, tableStart, table } = rect;
  const tr = state.tr;
  const seen = new Set();
  for (let row = 0; row < map.height; row++) {
    for (let col = rect.left; col < rect.right; col++) {
      const pos = map.map[row * map.width + col];
      if (seen.has(pos)) continue;
      seen.add(pos);
      const cell = table.nodeAt(pos);
      if (cell) tr.setNodeMarkup(tableStart + pos, undefined, { ...cell.attrs, align });
    }
  }
  editor.view.dispatch(tr);
  editor.commands.focus();
  return true;
}

const commands = {
  bold: () => editor.chain().focus().toggleBold().run(),
  italic: () => editor.chain().focus().toggleItalic().run(),
  strike: () => editor.chain().focus().toggleStrike().run(),
  highlight: () => editor.chain().focus().toggleHighlight().run(),
  code: () => editor.chain().focus().toggleCode().run(),
  heading: () => editor.chain().focus().toggleHeading({ level: 2 }).run(),
  bullet: () => editor.chain().focus().toggleBulletList().run(),
  ordered: () => editor.chain().focus().toggleOrderedList().run(),
  checkbox: () => editor.chain().focus().toggleTaskList().run(),
  quote: () => editor.chain().focus().toggleBlockquote().run(),
  codeblock: () => editor.chain().focus().toggleCodeBlock().run(),
  link: promptLink,
  indent: () => editor.chain().focus().sinkListItem(editor.isActive("taskItem") ? "taskItem" : "listItem").run(),
  outdent: () => editor.chain().focus().liftListItem(editor.isActive("taskItem") ? "taskItem" : "listItem").run(),
  undo: () => editor.chain().focus().undo().run(),
  redo: () => editor.chain().focus().redo().run(),
  source: toggleSource,
  table: () => editor.chain().focus().insertTable({ rows: 3, cols: 3, withHeaderRow: true }).run(),
  "table-row-below": () => editor.chain().focus().addRowAfter().run(),
  "table-row-above": () => editor.chain().focus().addRowBefore().run(),
  "table-col-right": () => editor.chain().focus().addColumnAfter().run(),
  "table-col-left": () => editor.chain().focus().addColumnBefore().run(),
  "table-del-row": () => editor.chain().focus().deleteRow().run(),
  "table-del-col": () => editor.chain().focus().deleteColumn().run(),
  "table-toggle-header": () => editor.chain().focus().toggleHeaderRow().run(),
  "table-align-left": () => alignColumns("left"),
  "table-align-center": () => alignColumns("center"),
  "table-align-right": () => alignColumns("right"),
  "table-delete": () => editor.chain().focus().deleteTable().run(),
};

// ---- functions the app calls -----------------------------------------------------------------
function list(value) {
  if (Array.isArray(value)) return value;
  if (typeof value === "string") {
    try {
      const parsed = JSON.parse(value);
      return Array.isArray(parsed) ? parsed : [];
    } catch {
      return [];
    }
  }
  return [];
}

// A live session belongs to the note it was started for: any load ends it first.
const collab = createCollab(editor, {
  active: () => tellApp("collabActive", true),
  // What the others typed is this page's text now: the app saves it as an edit.
  ended: () => tellApp("collabActive", false),
});

const page = {
  mount(markdown, docJson, mediaBase, theme) {
    collab.stop();
    setMediaBase(mediaBase);
    document.documentElement.dataset.theme = theme === "dark" ? "dark" : "light";
    // The Markdown holds over the document JSON: it is what syncs and what other devices read.
    if (typeof markdown === "string" && markdown) loadMarkdown(markdown);
    else if (typeof docJson === "string" && docJson.trim()) loadJson(docJson);
    else loadMarkdown(markdown);
    return true;
  },
  setAppearance(payload) {
    const p = payload && typeof payload === "object" ? payload : {};
    const root = document.documentElement;
    if (p.theme) root.dataset.theme = p.theme === "dark" ? "dark" : "light";
    const vars = {
      background: "--bg", foreground: "--fg", primary: "--primary", accent: "--accent",
      muted: "--muted", surface: "--surface", outline: "--outline", fontFamily: "--font",
      headingFontFamily: "--heading-font", codeFontFamily: "--code-font", fontSize: "--font-size",
      lineHeight: "--line-height", paragraphSpacing: "--para-spacing", noteWidth: "--note-width",
      letterSpacing: "--letter-spacing",
    };
    for (const [key, name] of Object.entries(vars)) {
      if (typeof p[key] === "string" && p[key]) root.style.setProperty(name, p[key]);
    }
    // Tints of the two accent colours (the engine has no color-mix()).
    const tint = (hex, alpha) => {
      const m = /^#([0-9a-f]{6})$/i.exec(hex || "");
      if (!m) return null;
      const n = parseInt(m[1], 16);
      return `rgba(${n >> 16}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
    };
    for (const [name, key, alpha] of [["--primary-18", "primary", 0.18], ["--primary-25", "primary", 0.25],
      ["--primary-60", "primary", 0.6], ["--accent-30", "accent", 0.3], ["--accent-35", "accent", 0.35]]) {
      const value = tint(p[key], alpha);
      if (value) root.style.setProperty(name, value);
    }
    return true;
  },
  setSpellcheck(flag) {
    const on = flag === true;
    editor.view.dom.setAttribute("spellcheck", on ? "true" : "false");
    sourceBox.spellcheck = on;
    return true;
  },
  // With `seen` (a reload of the open note), "stale" when the user did something in the
  // page since the app's last word of it: the document stays as the user has it.
  setDoc(markdown, seen) {
    if (staleCall(seen)) return "stale";
    collab.stop();
    loadMarkdown(markdown);
    return true;
  },
  // False when the document could not be read: the app then sends the Markdown.
  setJSONDoc(docJson, seen) {
    if (staleCall(seen)) return "stale";
    collab.stop();
    loadJson(docJson);
    return doc.usable;
  },
  setTags(tags) {
    shownTags = list(tags).filter((t) => typeof t === "string");
    renderTags();
    return true;
  },
  setSuggestions(tags) {
    lists.tags = list(tags).filter((t) => typeof t === "string");
    tagOptions.replaceChildren(
      ...lists.tags.slice(0, 2000).map((t) => {
        const o = document.createElement("option");
        o.value = t;
        return o;
      }),
    );
    return true;
  },
  setNoteSuggestions(notes) {
    lists.notes = list(notes)
      .filter((n) => n && typeof n.id === "string")
      .map((n) => ({ id: n.id, title: typeof n.title === "string" ? n.title : "" }));
    return true;
  },
  setKnownNoteIds(ids) {
    overlay.knownIds = new Set(list(ids).filter((id) => typeof id === "string"));
    refreshDecorations(editor.view);
    return true;
  },
  setLinkedTasks(text) {
    const entries = list(text);
    overlay.linkedTasks = new Map(
      entries.filter((e) => e && typeof e.id === "string").map((e) => [e.id, e.done === true]),
    );
    refreshDecorations(editor.view);
    return true;
  },
  // With `onlyIfEdited`, a document the user has not changed since it was loaded answers
  // {same: true} and nothing is written.
  getDocPair(onlyIfEdited) {
    if (!doc.usable) return JSON.stringify({ md: null, json: null });
    refreshEdited();
    if (onlyIfEdited === true && !doc.edited) return JSON.stringify({ same: true });
    const json = JSON.stringify(editor.getJSON());
    // Opened from its document JSON and not edited: the app keeps the Markdown it has.
    if (doc.fromJson && !doc.edited) return JSON.stringify({ json });
    return JSON.stringify({ md: currentMarkdown(), json });
  },
  // The caret goes to the title's end unless the user already typed or clicked in this
  // document: then their caret stands, and only the focus is given.
  focusTitle() {
    if (userInput !== inputAtLoad) {
      editor.view.focus();
      return "stale";
    }
    if (sourceMode) toggleSource();
    const first = editor.state.doc.firstChild;
    const end = first ? first.nodeSize - 1 : 1;
    editor.commands.setTextSelection(Math.max(1, end));
    // At once, not a frame later: the keys the app passes on next must land here.
    editor.view.focus();
    return true;
  },
  keysSeen: () => keysSeen,
  refocusEditor() {
    if (sourceMode) sourceBox.focus();
    else editor.commands.focus();
    return true;
  },
  blurEditor() {
    editor.commands.blur();
    if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
    return true;
  },
  cmd(name) {
    const run = commands[String(name)];
    if (run && (doc.usable || name === "source")) run();
    return true;
  },
  insertAtCursor(markdown) {
    if (!doc.usable) return false;
    const text = String(markdown ?? "");
    if (EMBED_TEXT.test(text)) openEmptyParagraph();
    editor.chain().focus().insertContent(text).run();
    return true;
  },
  replaceMediaSrc(pending, finalUrl) {
    const to = attachPath(String(finalUrl));
    return changeMedia(String(pending), (node, pos, tr) => {
      if (node.type.name === "codeBlock") replacePreviewSrc(node, tr.mapping.map(pos), tr, String(pending), to);
      else tr.setNodeMarkup(tr.mapping.map(pos), undefined, { ...node.attrs, src: to });
    });
  },
  removeMediaSrc(pending) {
    return changeMedia(String(pending), (node, pos, tr) => {
      tr.delete(tr.mapping.map(pos), tr.mapping.map(pos + node.nodeSize));
    });
  },
  // The link goes into the body, never the title (see insertInBody).
  insertLink(url, title) {
    if (!doc.usable) return false;
    const href = String(url ?? "");
    const text = title && String(title).trim() ? String(title) : "note";
    insertInBody([
      { type: "text", text, marks: [{ type: "link", attrs: { href } }] },
      { type: "text", text: " " },
    ]);
    return true;
  },
  applyDrawing(saved) {
    if (!doc.usable) return drawings.cancelDrawing() && false;
    return drawings.applyDrawing(editor, saved);
  },
  cancelDrawing: () => drawings.cancelDrawing(),
  newDrawing: (kind) => doc.usable && drawings.newDrawing(kind),
  search: (query, matchCase) => find.search(query, matchCase),
  searchNext: () => find.next(),
  searchPrev: () => find.prev(),
  searchReplace: (text) => find.replace(text),
  searchReplaceAll: (text) => find.replaceAll(text),
  searchClear() {
    find.clear();
    findShown = false;
    return true;
  },
  setCoverPointerGuard(flag) {
    document.body.classList.toggle("cover-guard", flag === true);
    return true;
  },
  // Joins the note's live room; false when the address or the note cannot be used.
  startCollab: (baseUrl, noteId, token, owner) => collab.start(baseUrl, noteId, token, owner),
  stopCollab: () => collab.stop(),
};

function changeMedia(src, change) {
  const tr = editor.state.tr;
  let hit = false;
  editor.state.doc.descendants((node, pos) => {
    if ((["image", "video", "audio"].includes(node.type.name) && node.attrs.src === src) || previewHolds(node, src)) {
      change(node, pos, tr);
      hit = true;
    }
    return true;
  });
  if (hit) editor.view.dispatch(tr);
  return hit;
}

overlay.onTaskToggle = (id, done) => tellApp("linkedTaskToggle", { id, done });

// The calls that load a document of their own (the rest of the one before is dropped), and
// those that neither read nor change the document nor move the caret, leave the rest of a
// note being shown to come after its frame; every other call sees the whole note.
const WITHOUT_DOCUMENT = new Set([
  "mount", "setDoc", "setJSONDoc", "setAppearance", "setSpellcheck", "setTags", "setSuggestions",
  "setNoteSuggestions", "setKnownNoteIds", "setLinkedTasks", "keysSeen", "blurEditor", "searchClear",
  "setCoverPointerGuard", "cancelDrawing", "stopCollab",
]);
for (const [name, call] of Object.entries(page)) {
  if (WITHOUT_DOCUMENT.has(name)) continue;
  page[name] = (...args) => {
    completeLoad();
    return call(...args);
  };
}

Object.assign(window, page);

connectToApp(() => tellApp("ready"));
