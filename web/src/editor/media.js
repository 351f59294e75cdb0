// Media embeds. The Markdown always keeps the note's own paths ("/attachments/..."); only
// what is shown on screen goes through the app's media scheme.
import { Node, mergeAttributes } from "@tiptap/core";
import { Plugin } from "@tiptap/pm/state";
import Image from "@tiptap/extension-image";
import createDOMPurify from "dompurify";

let mediaBase = "corvelmedia://m";

export function setMediaBase(base) {
  if (typeof base === "string" && base) mediaBase = base.replace(/\/+$/, "");
}

export function isAttachmentPath(value) {
  return typeof value === "string" && value.startsWith("/attachments/") && !value.includes("..");
}

// A shown URL back to the note's path; any other text unchanged.
export function attachPath(value) {
  if (typeof value !== "string") return value;
  const prefix = mediaBase + "/attachments/";
  if (value.startsWith(prefix)) return value.slice(mediaBase.length);
  const m = /^corvelmedia:\/\/[^/]*(\/attachments\/.*)$/.exec(value);
  return m ? m[1] : value;
}

export function mediaUrl(src, width) {
  if (!isAttachmentPath(src)) return src;
  const url = mediaBase + src;
  return width ? `${url}${url.includes("?") ? "&" : "?"}w=${width}` : url;
}

function escapeAttr(value) {
  return String(value).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
}

// Raw HTML inside a note keeps only media tags whose sources are attachment paths.
const purify = createDOMPurify(window);
purify.addHook("uponSanitizeAttribute", (node, data) => {
  if ((data.attrName === "src" || data.attrName === "poster") && !isAttachmentPath(attachPath(data.attrValue))) {
    data.keepAttr = false;
  }
});
purify.addHook("afterSanitizeAttributes", (node) => {
  if (!node.tagName) return;
  const tag = node.tagName.toLowerCase();
  if ((tag === "img" || tag === "source") && !node.getAttribute("src")) node.remove();
  if ((tag === "video" || tag === "audio") && !node.getAttribute("src") && !node.querySelector("source[src]")) {
    // Children are sanitised after their parent: look at their raw sources.
    const any = [...node.querySelectorAll("source")].some((s) => isAttachmentPath(attachPath(s.getAttribute("src"))));
    if (!any) node.remove();
  }
});

export function sanitizeRawHtml(html) {
  return purify.sanitize(html, {
    ALLOWED_TAGS: ["video", "audio", "source", "img"],
    ALLOWED_ATTR: ["src", "controls", "alt", "title", "type", "poster"],
    ALLOW_DATA_ATTR: false,
    KEEP_CONTENT: true,
  });
}

export const MediaImage = Image.extend({
  addAttributes() {
    return {
      src: {
        default: null,
        parseHTML: (el) => attachPath(el.getAttribute("src")),
        renderHTML: (attrs) => ({ src: mediaUrl(attrs.src), "data-src": attrs.src }),
      },
      alt: { default: null },
      title: { default: null },
    };
  },
  parseHTML() {
    return [{ tag: "img[src]" }];
  },
}).configure({ inline: true });

function mediaNode(name) {
  return Node.create({
    name,
    group: "block",
    atom: true,
    draggable: true,
    selectable: true,
    addAttributes() {
      return {
        src: {
          default: null,
          parseHTML: (el) => {
            const own = el.getAttribute("src");
            const source = el.querySelector("source[src]");
            return attachPath(own || (source && source.getAttribute("src")) || null);
          },
          renderHTML: (attrs) => ({ src: mediaUrl(attrs.src), "data-src": attrs.src }),
        },
      };
    },
    parseHTML() {
      return [{ tag: name }];
    },
    renderHTML({ HTMLAttributes }) {
      return [name, mergeAttributes(HTMLAttributes, { controls: "", preload: "metadata" })];
    },
    addStorage() {
      return {
        markdown: {
          serialize(state, node) {
            state.write(`<${name} src="${escapeAttr(node.attrs.src || "")}" controls></${name}>`);
            state.closeBlock(node);
          },
          parse: {},
        },
      };
    },
  });
}

export const MediaVideo = mediaNode("video");
export const MediaAudio = mediaNode("audio");

// A file embed is a "preview" block holding "[name](src)": its source is in its text.
export function previewHolds(node, src) {
  return node.type.name === "codeBlock" && node.attrs.language === "preview" && node.textContent.includes(`](${src})`);
}

// Gives the preview block at `pos` (of the transaction's document) another source.
export function replacePreviewSrc(node, pos, tr, from, to) {
  const text = node.textContent.split(`](${from})`).join(`](${to})`);
  tr.replaceWith(pos + 1, pos + node.nodeSize - 1, text ? node.type.schema.text(text) : []);
}

const FILE_ICON =
  '<svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" stroke-width="1.8" ' +
  'stroke-linejoin="round"><path d="M6 3h8l5 5v13H6z"/><path d="M14 3v5h5"/></svg>';
const PREVIEW_LINK = /\[([^\]]*)\]\(([^)\s]+)\)/;

// The file a "preview" block embeds, as { name, src }, or null for any other block.
export function previewFile(node) {
  if (node.type.name !== "codeBlock" || node.attrs.language !== "preview") return null;
  const m = PREVIEW_LINK.exec(node.textContent);
  return m ? { name: m[1], src: m[2] } : null;
}

// A file embed is shown as a chip with the file's name, not as the code of its block; every
// other code block is drawn as the schema draws it.
export function filePreviewPlugin() {
  return new Plugin({
    props: {
      nodeViews: {
        codeBlock: (node) => {
          if (!previewFile(node)) return null;
          const dom = document.createElement("div");
          dom.className = "file-chip";
          dom.contentEditable = "false";
          const icon = document.createElement("span");
          icon.className = "file-chip-icon";
          icon.innerHTML = FILE_ICON;
          const name = document.createElement("span");
          name.className = "file-chip-name";
          dom.append(icon, name);
          const show = (n) => {
            const file = previewFile(n);
            name.textContent = file.name || "file";
            dom.title = file.name || "file";
          };
          show(node);
          return {
            dom,
            update: (next) => {
              if (!previewFile(next)) return false;
              show(next);
              return true;
            },
            ignoreMutation: () => true,
          };
        },
      },
    },
  });
}
