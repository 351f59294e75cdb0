// Markdown to sanitised HTML, shared by the pages that show a note.
import MarkdownIt from "markdown-it";
import DOMPurify from "dompurify";

const md = new MarkdownIt({ html: true, linkify: true, breaks: false });

// Attachment paths ("/attachments/...") live on the connected server.
function resolveUrl(url, baseUrl) {
  if (!url || !baseUrl || !url.startsWith("/") || url.startsWith("//")) return url;
  return baseUrl.replace(/\/+$/, "") + url;
}

// Task bullets ("[ ] " or "[x] " at the start of an item) become disabled check boxes.
function markTaskItems(root) {
  for (const li of root.querySelectorAll("li")) {
    const host = li.firstElementChild && li.firstElementChild.tagName === "P" ? li.firstElementChild : li;
    const first = host.firstChild;
    if (!first || first.nodeType !== Node.TEXT_NODE) continue;
    const m = /^\[([ xX])\]\s/.exec(first.nodeValue);
    if (!m) continue;
    first.nodeValue = first.nodeValue.slice(m[0].length);
    const box = document.createElement("input");
    box.type = "checkbox";
    box.disabled = true;
    box.checked = m[1] !== " ";
    host.insertBefore(box, first);
    li.classList.add("task");
    if (li.parentElement) li.parentElement.classList.add("tasks");
  }
}

// Renders into `root` and answers the images that are still loading.
export function renderMarkdownInto(root, markdown, baseUrl) {
  const clean = DOMPurify.sanitize(md.render(markdown || ""), { USE_PROFILES: { html: true } });
  root.innerHTML = clean;
  for (const img of root.querySelectorAll("img")) {
    const src = img.getAttribute("src");
    const resolved = resolveUrl(src, baseUrl);
    if (resolved !== src) img.setAttribute("src", resolved);
  }
  for (const a of root.querySelectorAll("a[href]")) {
    a.setAttribute("href", resolveUrl(a.getAttribute("href"), baseUrl));
  }
  markTaskItems(root);
  return [...root.querySelectorAll("img")].filter((img) => !img.complete);
}
