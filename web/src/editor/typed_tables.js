// A pipe table typed line by line: the delimiter row, closed with Return, turns the line
// above into the header of a table, and the rows typed after it go into the table's last
// row, the pipes moving from cell to cell.
import { Extension } from "@tiptap/core";
import { Plugin, TextSelection } from "@tiptap/pm/state";

const DELIMITER_CELL = /^:?-+:?$/;
const CELL_TYPES = new Set(["tableCell", "tableHeader"]);

// One character for every position of a paragraph's content.
function textOf(paragraph) {
  return paragraph.textBetween(0, paragraph.content.size, null, "\ufffc");
}

// The trimmed [from, to) of every cell of a pipe row, or null when it has no pipe.
function cellRanges(text) {
  const bars = [];
  for (let i = 0; i < text.length; i++) if (text[i] === "|" && text[i - 1] !== "\\") bars.push(i);
  if (!bars.length) return null;
  const edges = [-1, ...bars, text.length];
  const ranges = [];
  for (let k = 0; k + 1 < edges.length; k++) ranges.push([edges[k] + 1, edges[k + 1]]);
  const blank = ([a, b]) => !text.slice(a, b).trim();
  if (blank(ranges[0])) ranges.shift();
  if (ranges.length && blank(ranges[ranges.length - 1])) ranges.pop();
  return ranges.map(([a, b]) => {
    while (a < b && /\s/.test(text[a])) a++;
    while (b > a && /\s/.test(text[b - 1])) b--;
    return [a, b];
  });
}

// The columns' alignments of a delimiter row, or null when the text is none.
function delimiterRow(text) {
  const ranges = cellRanges(text);
  if (!ranges || !ranges.length) return null;
  const cells = ranges.map(([a, b]) => text.slice(a, b));
  if (!cells.every((c) => DELIMITER_CELL.test(c))) return null;
  return cells.map((c) => (c.startsWith(":") && c.endsWith(":") ? "center" : c.endsWith(":") ? "right" : c.startsWith(":") ? "left" : null));
}

function emptyCell(cell) {
  return cell.childCount === 1 && cell.firstChild.isTextblock && cell.firstChild.content.size === 0;
}

function emptyRow(schema, like) {
  const cells = [];
  like.forEach((cell) => cells.push(schema.nodes.tableCell.create({ align: cell.attrs.align }, schema.nodes.paragraph.create())));
  return schema.nodes.tableRow.create(null, cells);
}

// Return at the end of a delimiter row under a header row of as many cells.
function headerFromDelimiter(state, dispatch) {
  const { $from, empty } = state.selection;
  const para = $from.parent;
  if (!empty || para.type.name !== "paragraph" || $from.parentOffset !== para.content.size) return false;
  const depth = $from.depth;
  const index = $from.index(depth - 1);
  const parent = $from.node(depth - 1);
  if (index === 0) return false;
  const above = parent.child(index - 1);
  const { schema } = state;
  if (above.type.name !== "paragraph" || !schema.nodes.table) return false;
  const aligns = delimiterRow(textOf(para));
  const heads = aligns && !/\n/.test(above.textContent) ? cellRanges(textOf(above)) : null;
  if (!heads || heads.length !== aligns.length) return false;
  if (!parent.canReplaceWith(index - 1, index + 1, schema.nodes.table)) return false;
  const header = schema.nodes.tableRow.create(
    null,
    heads.map(([a, b], k) =>
      schema.nodes.tableHeader.create({ align: aligns[k] }, schema.nodes.paragraph.create(null, above.content.cut(a, b))),
    ),
  );
  const table = schema.nodes.table.create(null, [header, emptyRow(schema, header)]);
  const from = $from.before(depth) - above.nodeSize;
  const tr = state.tr.replaceWith(from, $from.after(depth), table);
  // Into the first cell of the row under the header.
  tr.setSelection(TextSelection.create(tr.doc, from + 1 + header.nodeSize + 3));
  dispatch(tr.scrollIntoView());
  return true;
}

// Where the caret stands in the last row of a table, at the end of a cell's text.
function inLastRow(state, pos) {
  const $pos = state.doc.resolve(pos);
  const depth = $pos.depth;
  if (depth < 4 || !CELL_TYPES.has($pos.node(depth - 1).type.name)) return null;
  const table = $pos.node(depth - 3);
  if ($pos.index(depth - 3) !== table.childCount - 1) return null;
  return {
    $pos,
    depth,
    cell: $pos.node(depth - 1),
    row: $pos.node(depth - 2),
    col: $pos.index(depth - 2),
    rowIndex: $pos.index(depth - 3),
    atCellEnd: $pos.index(depth - 1) === $pos.node(depth - 1).childCount - 1 && $pos.parentOffset === $pos.parent.content.size,
  };
}

// Drops the white space at the end of the caret's cell text; answers how much.
function trimCellEnd(tr, at) {
  const text = at.$pos.parent.textContent;
  const trailing = text.length - text.replace(/\s+$/, "").length;
  if (trailing) tr.delete(at.$pos.pos - trailing, at.$pos.pos);
  return trailing;
}

// Return in the last row opens a row under it; Return in an empty last row below the
// header leaves the table, for the text after it.
function nextRow(state, dispatch) {
  const { empty, from } = state.selection;
  const at = empty && inLastRow(state, from);
  if (!at) return false;
  const { $pos, depth, row } = at;
  const { schema } = state;
  const tr = state.tr;
  let rowEnd = $pos.after(depth - 2);
  if (at.rowIndex > 0 && row.childCount && [...Array(row.childCount).keys()].every((k) => emptyCell(row.child(k)))) {
    const tableEnd = $pos.after(depth - 3);
    const rowStart = $pos.before(depth - 2);
    tr.delete(rowStart, rowEnd);
    const after = tableEnd - row.nodeSize;
    const next = tr.doc.resolve(after).nodeAfter;
    if (next && next.type.name === "paragraph") tr.setSelection(TextSelection.create(tr.doc, after + 1));
    else {
      tr.insert(after, schema.nodes.paragraph.create());
      tr.setSelection(TextSelection.create(tr.doc, after + 1));
    }
    dispatch(tr.scrollIntoView());
    return true;
  }
  if (at.atCellEnd) rowEnd -= trimCellEnd(tr, at);
  tr.insert(rowEnd, emptyRow(schema, row));
  tr.setSelection(TextSelection.create(tr.doc, rowEnd + 3));
  dispatch(tr.scrollIntoView());
  return true;
}

// The row whose opening pipe was just taken: a second pipe there is an empty first cell.
let openedRow = null;

// In the last row, at the end of a cell with only empty cells after it: a pipe ends the
// cell (the row's first one opens the row, the last one closes it) and spaces before a
// cell's text are the row's layout, not text.
function typedIntoRow(view, from, to, text) {
  if ((text !== "|" && text !== " ") || from !== to) return false;
  const { state } = view;
  const at = inLastRow(state, from);
  if (!at || !at.atCellEnd) return false;
  const { row, col, cell, $pos, depth } = at;
  for (let k = col + 1; k < row.childCount; k++) if (!emptyCell(row.child(k))) return false;
  if (text === " ") return emptyCell(cell);
  if (col === 0 && emptyCell(cell) && openedRow !== row) {
    const allEmpty = [...Array(row.childCount).keys()].every((k) => emptyCell(row.child(k)));
    if (allEmpty) {
      openedRow = row;
      return true;
    }
  }
  openedRow = null;
  const tr = state.tr;
  const trimmed = trimCellEnd(tr, at);
  if (col < row.childCount - 1) tr.setSelection(TextSelection.create(tr.doc, $pos.after(depth - 1) - trimmed + 2));
  if (tr.docChanged || col < row.childCount - 1) view.dispatch(tr.scrollIntoView());
  return true;
}

export const TypedTables = Extension.create({
  name: "typedTables",
  priority: 1000,
  addKeyboardShortcuts() {
    return {
      Enter: ({ editor }) => {
        // Return then picks a suggestion.
        const suggestions = document.querySelector(".suggest");
        if (suggestions && !suggestions.hidden) return false;
        return headerFromDelimiter(editor.state, editor.view.dispatch) || nextRow(editor.state, editor.view.dispatch);
      },
    };
  },
  addProseMirrorPlugins() {
    return [new Plugin({ props: { handleTextInput: typedIntoRow } })];
  },
});
