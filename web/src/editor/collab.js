// Live editing of one note with others: a Yjs document per note, joined over a WebSocket
// at the server's "/api/collab" with the Hocuspocus protocol. The device token goes only
// into the protocol's authentication message; it is kept in this closure, never in a URL,
// on `window`, in the page or in a log line.
import { getExtensionField } from "@tiptap/core";
import { keymap } from "@tiptap/pm/keymap";
import { Collaboration } from "@tiptap/extension-collaboration";
import { CollaborationCaret } from "@tiptap/extension-collaboration-caret";
import { undo, redo, prosemirrorToYXmlFragment } from "@tiptap/y-tiptap";
import { HocuspocusProvider } from "@hocuspocus/provider";
import * as Y from "yjs";

// A join that is neither synced nor refused by then has failed.
const JOIN_LIMIT_MS = 15000;
const CARET_COLORS = ["#e5484d", "#f76b15", "#ffc53d", "#30a46c", "#12a594", "#0090ff", "#6e56cf", "#d6409f"];

// The room's address for a server base URL: ws for http, wss for https; none for anything else.
export function collabUrl(baseUrl) {
  let url;
  try {
    url = new URL(String(baseUrl ?? ""));
  } catch {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  url.protocol = url.protocol === "https:" ? "wss:" : "ws:";
  url.pathname = url.pathname.replace(/\/+$/, "") + "/api/collab";
  url.search = "";
  url.hash = "";
  url.username = "";
  url.password = "";
  return url.toString();
}

function caretColor(name) {
  let hash = 0;
  for (const ch of name) hash = (hash * 31 + ch.codePointAt(0)) >>> 0;
  return CARET_COLORS[hash % CARET_COLORS.length];
}

// The ProseMirror plugins a configured TipTap extension brings, for an editor that is
// already running (the page's editor is made once, without live editing).
function pluginsOf(extension, editor) {
  const context = {
    name: extension.name,
    options: extension.options,
    storage: getExtensionField(extension, "addStorage", { name: extension.name, options: extension.options })?.() ?? {},
    editor,
    type: null,
  };
  const add = getExtensionField(extension, "addProseMirrorPlugins", context);
  return add ? add().filter(Boolean) : [];
}

// `hooks.active()` runs when the session is live; `hooks.ended()` when a live session ends.
export function createCollab(editor, hooks) {
  let session = null;

  function bind(s) {
    const fragment = s.ydoc.getXmlFragment("default");
    // An empty room starts from the note as this page holds it.
    if (fragment.length === 0) prosemirrorToYXmlFragment(editor.state.doc, fragment);
    const collaboration = Collaboration.configure({ document: s.ydoc, field: "default" });
    const caret = CollaborationCaret.configure({
      provider: s.provider,
      user: { name: s.owner, color: caretColor(s.owner) },
    });
    // The shared document's own undo: the page's history would undo the others' typing.
    const undoKeys = keymap({ "Mod-z": undo, "Mod-y": redo, "Shift-Mod-z": redo });
    s.plugins = [undoKeys, ...pluginsOf(collaboration, editor), ...pluginsOf(caret, editor)];
    editor.registerPlugin(s.plugins[0], (_first, existing) => [...s.plugins, ...existing]);
    s.active = true;
    hooks.active();
  }

  function stop() {
    const s = session;
    if (!s) return false;
    session = null;
    clearTimeout(s.limit);
    if (s.plugins.length) {
      const mine = new Set(s.plugins);
      editor.view.updateState(editor.state.reconfigure({ plugins: editor.state.plugins.filter((p) => !mine.has(p)) }));
    }
    try {
      s.provider.destroy();
    } catch {
      // already closed
    }
    s.ydoc.destroy();
    if (s.active) hooks.ended();
    return true;
  }

  function start(baseUrl, noteId, token, owner) {
    stop();
    const url = collabUrl(baseUrl);
    const name = String(noteId ?? "");
    if (!url || !name) return false;
    const s = {
      ydoc: new Y.Doc(),
      owner: String(owner ?? "").trim() || "Me",
      provider: null,
      plugins: [],
      active: false,
      limit: 0,
    };
    session = s;
    const mine = () => session === s;
    s.provider = new HocuspocusProvider({
      url,
      name,
      document: s.ydoc,
      token: String(token ?? ""),
      onSynced: () => {
        if (mine() && !s.active) {
          clearTimeout(s.limit);
          bind(s);
        }
      },
      // Refused, unreachable or dropped: the note goes on in ordinary local editing.
      onAuthenticationFailed: () => mine() && stop(),
      onClose: () => mine() && stop(),
      onDisconnect: () => mine() && stop(),
    });
    s.limit = setTimeout(() => mine() && !s.active && stop(), JOIN_LIMIT_MS);
    return true;
  }

  return {
    start,
    stop,
    get active() {
      return Boolean(session && session.active);
    },
  };
}
