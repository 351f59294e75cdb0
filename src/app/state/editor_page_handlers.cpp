/*
 * Registers on the page bridge one handler for each message the editor page can send, and turns
 * these messages into changes of EditorCore's state, signals and calls to the workspace or store.
 * Arguments come as a JSON array whose length and types are not assumed: a handler refuses them,
 * converts them or falls back to an empty value. Many handlers reply first and then act, while
 * those with a result or a completion to report reply afterwards. What a message may do often
 * depends on whether the note is shown and whether the plain-text view has it. The handlers hold a
 * plain pointer to the core, which must outlive their use.
 */
#include "app/state/editor_page_handlers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaMethod>
#include <QUrl>
#include <cmath>
#include <utility>

#include "app/data/local_store.h"
#include "app/models/note_link.h"
#include "app/services/linked_tasks.h"
#include "app/state/editor_core.h"
#include "app/state/editor_selection_loader.h"
#include "app/state/editor_tagging.h"
#include "app/state/workspace_controller.h"

namespace {

// A missing argument reads as JSON null, so the type checks of the handlers fail on it just as on
// a wrong type.
QJsonValue arg(const QJsonArray& args, int index) { return index < args.size() ? args.at(index) : QJsonValue(); }

// A text argument: missing counts as empty; other values by their text form.
QString textArg(const QJsonArray& args, int index) {
  const QJsonValue value = arg(args, index);
  switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // The default format keeps six significant digits: 3 gives "3", but 1234567 gives
    // "1.23457e+06".
    case QJsonValue::Double: return QString::number(value.toDouble());
    case QJsonValue::Array:
    case QJsonValue::Object: return EditorPageBridge::jsonLiteral(value);
    default: return {};
  }
}

// Only a JSON true counts; 1, "true" and a missing argument are all false.
bool flagArg(const QJsonArray& args, int index) { return arg(args, index) == QJsonValue(true); }

}  // namespace

void EditorPageHandlers::install(EditorCore* core) {
  using Reply = EditorPageBridge::Reply;
  auto on = [core](const char* name, EditorPageBridge::Handler handler) {
    core->_bridge->setHandler(QString::fromLatin1(name), std::move(handler));
  };
  on("ready", [core](const QJsonArray&, const Reply& reply) {
    reply();
    // A page that (re)loaded holds no lists yet, and counts keys from naught.
    core->_tagging->forgetPageLists();
    // The count so far becomes the base line from which this page's own keys are told apart.
    if (core->_hooks.keysSentToPage) core->_keysBeforePage = core->_hooks.keysSentToPage();
    // The change is told once. A reload finds the flag set and only mounts again.
    if (!core->_editorReady) {
      core->_editorReady = true;
      emit core->stateChanged();
    }
    core->_loader->mountIfNeeded();
  });
  on("onChange", [core](const QJsonArray& args, const Reply& reply) {
    // Refused rather than converted: a missing argument read as empty text would replace the
    // note's content with nothing.
    if (!arg(args, 0).isString()) return reply.fail(QStringLiteral("onChange needs a text"));
    // Noted before the text is handled, and also in the plain-text view, where the text itself is
    // dropped.
    core->_notePageInput(arg(args, 1));
    // The page holds no note while the plain-text view shows it.
    if (!core->_plainView) core->_onEditorChanged(arg(args, 0).toString());
    reply();
  });
  on("onEdit", [core](const QJsonArray& args, const Reply& reply) {
    core->_notePageInput(arg(args, 0));
    reply();
    if (core->_plainView) return;
    // This message carries no text; it only marks when the last edit happened and that there was
    // one. The text comes with onChange.
    core->_lastEditAt = core->_clockNow();
    ++core->_editSerial;
  });
  on("newNote", [core](const QJsonArray&, const Reply& reply) {
    reply();
    if (core->_workspace) core->_workspace->composeNew();
  });
  on("navNote", [core](const QJsonArray& args, const Reply& reply) {
    if (!arg(args, 0).isDouble()) return reply.fail(QStringLiteral("navNote needs a number"));
    // Fractions are cut toward zero: 1.9 moves one note on, and -0.5 does not move at all.
    const double step = std::trunc(arg(args, 0).toDouble());
    reply();
    if (step != 0 && core->_workspace) core->_workspace->selectAdjacent(int(step));
  });
  on("onFiles", [core](const QJsonArray& args, const Reply& reply) {
    reply();
    // A list means files were handed over; without one the page asks for files to be chosen.
    if (arg(args, 0).isArray()) emit core->filesOffered(arg(args, 0).toArray());
    else emit core->attachRequested();
  });
  on("activeMarks", [core](const QJsonArray& args, const Reply& reply) {
    reply();
    if (!arg(args, 0).isObject()) return;
    QSet<QString> marks;
    const QJsonObject map = arg(args, 0).toObject();
    // Marks sent as false are left out: bold true and italic false give a set of bold alone.
    for (auto it = map.begin(); it != map.end(); ++it)
      if (it.value() == QJsonValue(true)) marks.insert(it.key());
    // Sets compare without regard to order, so a repeated report of the same marks raises no
    // signal.
    if (core->_shown && marks != core->_activeMarks) {
      core->_activeMarks = marks;
      emit core->activeMarksChanged();
    }
  });
  on("tagTap", [core](const QJsonArray& args, const Reply& reply) {
    reply();
    const QString tag = textArg(args, 0).trimmed();
    if (!tag.isEmpty() && core->_workspace) core->_workspace->selectTag(tag);
  });
  on("tagRemove", [core](const QJsonArray& args, const Reply& reply) {
    const QString tag = textArg(args, 0).trimmed();
    if (tag.isEmpty()) return reply();
    // The reply goes along as the completion, so the page hears back only when the removal reports
    // that it is done.
    core->removeTag(tag, [reply] { reply(); });
  });
  on("tagAdd", [core](const QJsonArray& args, const Reply& reply) {
    const QString tag = textArg(args, 0).trimmed();
    if (tag.isEmpty()) return reply();
    core->addTag(tag, [reply] { reply(); });
  });
  on("fetchMediaB64", [core](const QJsonArray& args, const Reply& reply) {
    const QString text = textArg(args, 0).trimmed();
    // An empty reply means there is nothing to show, here as for a missing lookup or resource;
    // only an unreadable address is an error.
    if (text.isEmpty()) return reply();
    const QUrl url(text);
    if (!url.isValid()) return reply.fail(QStringLiteral("unreadable URL"));
    const auto& lookup = core->_bridge->mediaScheme()->lookup();
    if (!lookup) return reply();
    // Only the path is looked up, without host or query. The reply is captured by value, as the
    // lookup may answer after this handler has returned.
    lookup(url.path(), std::nullopt, std::nullopt, [reply](std::optional<EditorMediaScheme::Resource> resource) {
      if (!resource) return reply();
      reply(QJsonObject{{"b64", QString::fromLatin1(resource->bytes.toBase64())}, {"contentType", resource->contentType}});
    });
  });
  on("openAttachment", [core](const QJsonArray& args, const Reply& reply) {
    reply();
    const QString url = textArg(args, 0).trimmed();
    const QString name = args.size() >= 2 ? textArg(args, 1).trimmed() : QString();
    if (!url.isEmpty()) _openAttachment(core, url, name);
  });
  on("titleHidden", [core](const QJsonArray& args, const Reply& reply) {
    reply();
    const bool hidden = flagArg(args, 0);
    if (hidden != core->_titleHidden) {
      core->_titleHidden = hidden;
      emit core->stateChanged();
    }
  });
  on("findOpen", [core](const QJsonArray& args, const Reply& reply) {
    reply();
    const bool open = flagArg(args, 0);
    // Find searches the page, which holds none of a note in the plain-text view.
    if (open && core->_plainView) return;
    // Opening again while open changes no state, yet still asks for the find field below.
    if (open != core->_findOpen) {
      core->_findOpen = open;
      emit core->stateChanged();
    }
    if (open) emit core->findRequested();
  });
  on("linkedTaskToggle", [core](const QJsonArray& args, const Reply& reply) {
    const QJsonObject map = arg(args, 0).toObject();
    const QString id = map.value("id").isString() ? map.value("id").toString() : QString();
    if (id.isEmpty()) return reply();
    // The store is changed before the tasks are pushed, so the page gets the new status; its reply
    // waits for that push. A missing "done" counts as not done.
    toggleLinkedTaskStatus(*core->_localStore, id, map.value("done") == QJsonValue(true));
    core->_kick();
    core->_pushLinkedTasks([reply] { reply(); });
  });
  // Builds both creating handlers, which differ only in the store function they call. The current
  // note's tags go along, and the reply carries the id and title of what was made.
  auto create = [core](bool subtask) {
    return [core, subtask](const QJsonArray& args, const Reply& reply) {
      const QString title = textArg(args, 0);
      const QVariantMap made = subtask ? createSubtaskNote(*core->_localStore, title, core->_tags)
                                       : createLinkedNote(*core->_localStore, title, core->_tags);
      core->_kick();
      reply(QJsonObject{{"id", made.value("id").toString()}, {"title", made.value("title").toString()}});
    };
  };
  on("createSubtask", create(true));
  on("createNote", create(false));
  on("openDraw", [core](const QJsonArray& args, const Reply& reply) {
    reply();
    const QJsonObject map = arg(args, 0).toObject();
    // Values of another type count as empty, and the request still goes out, so a listener must
    // accept an empty kind and drawing.
    const QString kind = map.value("kind").isString() ? map.value("kind").toString() : QString();
    const QString svg = map.value("svgB64").isString() ? map.value("svgB64").toString() : QString();
    emit core->drawingRequested(kind, svg);
  });
  on("collabActive", [core](const QJsonArray& args, const Reply& reply) {
    reply();
    const bool active = flagArg(args, 0);
    // An end always counts, shown or not: autosave must not stay paused for a session
    // that is over.
    if (active && !core->_shown) return;
    // Worked out before the flag is overwritten. A second "inactive" report is no end and
    // schedules no save.
    const bool ended = core->_collabActive && !active;
    core->_collabActive = active;
    // What was typed live is saved as any edit is.
    if (ended && core->_pageHoldsNote) core->_scheduleSave();
    emit core->stateChanged();
  });
  on("collabReload", [core](const QJsonArray&, const Reply& reply) {
    reply();
    if (!core->_noteId) return;
    const std::optional<Note> note = core->_localStore->getNote(*core->_noteId);
    if (!note || !core->_shown) return;
    // Taken before the stored body replaces it, as it is the only copy to fall back on if the page
    // does not apply the new content.
    const QString pageText = core->_markdown;
    // Current and saved text are set alike, and the save key follows from them, so the reloaded
    // content does not look like an unsaved edit.
    core->_markdown = core->_savedMarkdown = note->body.value_or(QString());
    core->_bodyJson = note->bodyJson.value_or(QString());
    core->_savedKey = EditorCore::contentSaveKey(core->_markdown, core->_bodyJson);
    core->_present(core->_markdown, core->_bodyJson, [core, pageText](bool applied) {
      if (!applied) core->_keepPageText(pageText);
    }, core->_pageInput);
  });
  on("sharePng", [core](const QJsonArray& args, const Reply& reply) {
    reply();
    const QJsonObject map = arg(args, 0).toObject();
    const QString b64 = map.value("b64").isString() ? map.value("b64").toString() : QString();
    if (b64.isEmpty() || !core->_shown) return;
    const QString name = map.value("name").isString() ? map.value("name").toString() : QStringLiteral("drawing.png");
    emit core->pngShareRequested(QByteArray::fromBase64(b64.toLatin1()), name);
  });
  on("askLinkAddress", [core](const QJsonArray&, const Reply& reply) {
    // An earlier question still open goes unanswered: the page asks anew.
    if (core->_linkAsk) (*std::exchange(core->_linkAsk, std::nullopt))();
    // With no listener connected nobody could ever answer, so the page gets an empty reply at once
    // instead of waiting.
    if (!core->_shown || !core->isSignalConnected(QMetaMethod::fromSignal(&EditorCore::linkAddressRequested)))
      return reply();
    // Stored before the signal, so that a slot answering directly finds it.
    core->_linkAsk = reply;
    emit core->linkAddressRequested();
  });
  on("editorFocus", [core](const QJsonArray& args, const Reply& reply) {
    reply();
    const bool focused = flagArg(args, 0);
    // A report that comes after the keyboard went elsewhere (a click on another field, a
    // dialog over the window) is old news: the page does not win the keyboard back.
    if (focused && !core->_mayTakeKeyboard()) return runOrNot(core->_hooks.keyboardRefused);
    // A loss of focus is passed on without the check above; only a gain can be refused.
    if (core->_workspace) core->_workspace->setEditorFocused(focused);
    if (focused) {
      // The app's own field lets go first, then the native focus moves to the editor.
      emit core->dropAppFocusRequested();
      runOrNot(core->_hooks.focusEditorNative);
    }
  });
}

// Sorts a tapped link into one of three kinds, tried in this order: a link to a note, an
// attachment path, an outside address. The first match ends the search.
void EditorPageHandlers::_openAttachment(EditorCore* core, const QString& url, const QString& name) {
  if (const std::optional<QString> id = noteLinkId(url)) {
    // A note in the trash is not edited through a link: only a live row opens.
    if (!core->_localStore->noteSummaries({*id}).isEmpty()) {
      if (core->_workspace) core->_workspace->selectNote(*id);
    } else {
      emit core->message(QStringLiteral("That linked note no longer exists."));
    }
    return;
  }
  // This comes before the look at the scheme, so a web address with this part in its path also
  // goes out as an attachment.
  if (url.contains(QLatin1String("/attachments/"))) {
    QString path = url;
    // An address in the app's media scheme is cut down to its path, such as "/attachments/a.png";
    // other forms are passed on whole.
    if (path.startsWith(QLatin1String("corvelmedia://"), Qt::CaseInsensitive)) path = QUrl(url).path();
    emit core->attachmentOpenRequested(path, name);
    return;
  }
  // Only ordinary web and mail links leave the app: no files, no other programs' schemes.
  const QUrl target(url);
  const QString scheme = target.scheme().toLower();
  // Anything else ends here without a message to the user, including a relative address, whose
  // scheme is empty.
  if (!target.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) return;
  if (core->_hooks.openExternalUrl) core->_hooks.openExternalUrl(target);
}

