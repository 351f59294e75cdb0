#pragma once

#include <QString>

class EditorCore;

// The table of what the editor's page may ask of the app, one handler per call. Each
// reads and changes the editor's state as the page reports typing, focus, marks, tags,
// links and files; it changes when the page's calls do.
class EditorPageHandlers {
 public:
  static void install(EditorCore* core);

 private:
  // A link the page opened: a note of this library, an attachment, or a web or mail link.
  static void _openAttachment(EditorCore* core, const QString& url, const QString& name);
};
