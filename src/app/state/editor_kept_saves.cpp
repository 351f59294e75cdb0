/*
 * Note texts that could not be stored, or whose write still waits, are held here by key until the
 * store takes them. A single-shot timer starts each retry pass: the open note is handed back to
 * the editor by a signal, another one goes to the writer and comes back through a future to
 * _settle. Held and refused entries share one list, and _waiting marks the held ones, so the
 * counts of the two must change together. settleBeforeQuit has to run before destruction if the
 * last retries are to be waited for.
 */
#include "app/state/editor_kept_saves.h"

#include <QDebug>
#include <QException>
#include <QPointer>

#include "app/data/local_store.h"
#include "app/state/note_save_writer.h"
#include "app/util/futures.h"

namespace {
// A key such as "note:42" gives the note id "42"; under a key of another form the id stays unset.
UnsavedNotes::Entry entryOf(const QString& key, const QString& markdown, const QStringList& tags, const QString& base) {
  UnsavedNotes::Entry entry;
  entry.key = key;
  if (key.startsWith(QLatin1String("note:"))) entry.noteId = key.mid(5);
  entry.markdown = markdown;
  entry.tags = tags;
  entry.baseMarkdown = base;
  return entry;
}
}  // namespace

EditorKeptSaves::EditorKeptSaves(std::shared_ptr<LocalStore> store, std::function<NoteSaveWriter&()> writer,
                                 std::function<bool(const QString&)> openHeld, QObject* parent)
    : QObject(parent),
      _store(std::move(store)),
      _writer(std::move(writer)),
      _openHeld(std::move(openHeld)),
      _unsaved(_store->filePath()) {
  // Single shot, so a pass must start the timer again itself and two passes never overlap through
  // it.
  _timer.setSingleShot(true);
  _timer.setInterval(kRetryMs);
  connect(&_timer, &QTimer::timeout, this, &EditorKeptSaves::_retryAll);
  if (!_unsaved.isEmpty()) _timer.start();
}

EditorKeptSaves::~EditorKeptSaves() { _timer.stop(); }

QString EditorKeptSaves::errorText(const std::exception& error) {
  // An exception that is not a QException leaves a future wrapped, and the wrapper's own text says
  // nothing of the cause, so the inner one is rethrown to read its message.
  if (const auto* wrapped = dynamic_cast<const QUnhandledException*>(&error); wrapped && wrapped->exception()) {
    try {
      std::rethrow_exception(wrapped->exception());
    } catch (const std::exception& inner) {
      return QString::fromUtf8(inner.what());
    } catch (...) {
    }
  }
  return QString::fromUtf8(error.what());
}

void EditorKeptSaves::keep(const QString& key, const QString& markdown, const QStringList& tags, const QString& base,
                           const QString& error) {
  qWarning().noquote() << QStringLiteral("editor: saving the note failed, it is kept and tried again: ") + error;
  const UnsavedNotes::Entry entry = entryOf(key, markdown, tags, base);
  // The three states are read before anything changes, as the signal below goes out only on a
  // difference.
  const bool wasFailing = failing();
  const bool wasInFile = keptInFile();
  const bool wasReadOnly = _readOnly;
  // Leaving _waiting is what turns a held entry into a refused one for failing().
  _waiting.remove(key);
  _unsaved.keep(entry);
  _readOnly = _unsaved.folderReadOnly() || error.contains(QLatin1String("readonly"), Qt::CaseInsensitive) ||
              error.contains(QLatin1String("read-only"), Qt::CaseInsensitive);
  // A running timer is left alone: restarting it on each refusal would keep pushing the next pass
  // back.
  if (!_timer.isActive()) _timer.start();
  if (!wasFailing || wasInFile != keptInFile() || wasReadOnly != _readOnly) emit changed();
}

void EditorKeptSaves::hold(const QString& key, const QString& markdown, const QStringList& tags, const QString& base) {
  const std::optional<UnsavedNotes::Entry> held = _unsaved.entry(key);
  // The same text and tags again cost no write of the recovery file; a differing base alone
  // changes nothing.
  if (held && held->markdown == markdown && held->tags == tags) return;
  const UnsavedNotes::Entry entry = entryOf(key, markdown, tags, base);
  const bool wasInFile = keptInFile();
  // Only a new key starts as waiting. An entry already refused stays refused although its text is
  // replaced.
  if (!held) _waiting.insert(key);
  _unsaved.keep(entry);
  if (wasInFile != keptInFile()) emit changed();
}

void EditorKeptSaves::forget(const QString& key) {
  _waiting.remove(key);
  if (!_unsaved.drop(key)) return;
  // Held entries alone do not keep the timer going: with two entries left and both waiting, 2 > 2
  // is false and it stops.
  if (!failing()) _timer.stop();
  emit changed();
}

void EditorKeptSaves::settled(const QString& key, const QString& markdown, const QString& noteId) {
  std::optional<UnsavedNotes::Entry> entry = _unsaved.entry(key);
  if (!entry || entry->markdown == markdown) return forget(key);
  // Read before forget(), which clears the mark. The entry itself is a copy, so it outlives the
  // drop.
  const bool wasWaiting = _waiting.contains(key);
  forget(key);
  // The newer text moves to the stored note's key, so that its next write edits that note. If "A"
  // was stored while "AB" was held, "AB" stays with "A" as its base.
  entry->key = QStringLiteral("note:") + noteId;
  entry->noteId = noteId;
  entry->baseMarkdown = markdown;
  // The editor saves the open note's newer text itself; another one's is retried here.
  if (wasWaiting && _openHeld(entry->key)) return hold(entry->key, entry->markdown, entry->tags, markdown);
  keep(entry->key, entry->markdown, entry->tags, markdown, QStringLiteral("a newer edit waits to be stored"));
}

void EditorKeptSaves::_retryAll() {
  // A copy, since the slots and retries reached from the loop may change the kept entries.
  const QList<UnsavedNotes::Entry> kept = _unsaved.entries();
  for (const UnsavedNotes::Entry& entry : kept) {
    // The open note: its newest text is saved, as any edit is.
    if (_openHeld(entry.key)) emit openNoteDue();
    else _retry(entry.key);
  }
  if (failing()) _timer.start();
}

void EditorKeptSaves::_retry(const QString& key) {
  // One write per key at a time. The pass also visits entries that are only held, and _writing is
  // what leaves those alone while the editor's write runs.
  if (_retries.contains(key) || (_writing && _writing(key))) return;
  const std::optional<UnsavedNotes::Entry> entry = _unsaved.entry(key);
  if (!entry) return;
  auto retry = std::make_shared<Retry>();
  // The text as sent, by which _settle tells whether a newer one was kept meanwhile.
  retry->markdown = entry->markdown;
  retry->future = _writer().writeKept(*entry);
  _retries.insert(key, retry);
  QPointer<EditorKeptSaves> self(this);
  Futures::then(retry->future, this, [self, key, retry](QFuture<Note>) {
    if (self) self->_settle(key, retry);
  });
}

void EditorKeptSaves::_settle(const QString& key, const std::shared_ptr<Retry>& retry) {
  // Both the future's continuation and settleBeforeQuit come here for the same retry; the first
  // one does the work.
  if (std::exchange(retry->settled, true)) return;
  // Removed before result() can throw, so a failed retry leaves its key free for the next pass.
  if (_retries.value(key) == retry) _retries.remove(key);
  try {
    const Note stored = retry->future.result();
    _store->noteWrittenElsewhere(stored.id);
    const std::optional<UnsavedNotes::Entry> entry = _unsaved.entry(key);
    // A text that changed during the write stays kept for a later pass.
    if (entry && entry->markdown == retry->markdown) forget(key);
    emit this->stored(true);
  } catch (const std::exception& error) {
    qDebug().noquote() << QStringLiteral("editor: a kept note could not be saved yet: ") + errorText(error);
  }
}

void EditorKeptSaves::settleBeforeQuit() {
  _timer.stop();
  // A copy, because _settle removes from _retries during the loop.
  const auto retries = _retries;
  for (auto it = retries.cbegin(); it != retries.cend(); ++it) {
    it.value()->future.waitForFinished();
    _settle(it.key(), it.value());
  }
  // The open note's save was just tried; the others once more, until one fails: the
  // store refuses them all then, and the recovery file holds them for the next start.
  for (const UnsavedNotes::Entry& entry : QList<UnsavedNotes::Entry>(_unsaved.entries())) {
    if (_openHeld(entry.key)) continue;
    try {
      UnsavedNotes::write(*_store, entry);
      forget(entry.key);
      emit stored(false);
    } catch (const std::exception& error) {
      qWarning().noquote() << QStringLiteral("editor: unsaved notes stay in the recovery file: ") + errorText(error);
      break;
    }
  }
}
