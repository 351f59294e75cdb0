/*
 * Keeps provisional media sources out of the store while their uploads run. storableBody splits a
 * text into what may be stored and the full version, remember holds the full one by note id, and
 * settle finds that note by its provisional path when the upload ends, then updates the held text
 * and, where it can, the stored note.
 */
#include "app/state/editor_pending_media.h"

#include <QDebug>

#include "app/data/local_store.h"
#include "app/services/media_links.h"

QString EditorPendingMedia::storableBody(const QString& markdown, QString* json, QString* withPending) {
  withPending->clear();
  if (!hasPendingMedia(markdown)) return markdown;
  *withPending = markdown;
  json->clear();
  return withoutPendingMedia(markdown);
}

void EditorPendingMedia::remember(const QString& noteId, const QString& withPending) {
  if (withPending.isEmpty()) _bodies.remove(noteId);
  else _bodies.insert(noteId, withPending);
}

std::optional<QString> EditorPendingMedia::noteAwaiting(const QString& pendingPath) const {
  for (auto it = _bodies.cbegin(); it != _bodies.cend(); ++it)
    if (it.value().contains(pendingPath)) return it.key();
  return std::nullopt;
}

EditorPendingMedia::Settled EditorPendingMedia::settle(LocalStore& store, const QString& pendingPath,
                                                       const QString& finalUrl, const QString& finalEmbed) {
  const std::optional<QString> id = noteAwaiting(pendingPath);
  if (!id) return Settled::noNote;
  const QString full = _bodies.value(*id);
  const QString settled =
      finalEmbed.isEmpty() ? withoutPendingMedia(full, pendingPath) : QString(full).replace(pendingPath, finalUrl);
  // One path is settled at a time: with two uploads in a note, the first to end leaves the other's
  // embed here, so the note stays remembered until the second ends.
  remember(*id, hasPendingMedia(settled) ? settled : QString());
  if (finalEmbed.isEmpty()) return Settled::kept;
  try {
    const std::optional<Note> stored = store.getNote(*id);
    if (!stored) return Settled::kept;
    if (store.isNoteDeleted(*id)) return Settled::kept;
    // The new body is stripped as well, so embeds still uploading stay out of the store.
    const QString body = stored->body.value_or(QString());
    // Changed since (elsewhere, or by a sync): the attachment goes at its end instead.
    const QString next = body == withoutPendingMedia(full) ? withoutPendingMedia(settled) : body + finalEmbed;
    LocalStore::UpsertOptions options;
    options.id = *id;
    options.bodyJson = QString();
    store.upsertNoteLocal(next, stored->tags, options);
    return Settled::stored;
  } catch (const std::exception& error) {
    qDebug().noquote() << QStringLiteral("editor: storing an attachment's source failed: ") + QString::fromUtf8(error.what());
  }
  return Settled::kept;
}
