#include "app/state/editor_tagging.h"

#include <QDebug>
#include <QMetaMethod>
#include <QPointer>

#include "app/data/local_store.h"
#include "app/state/editor_core.h"
#include "app/state/editor_selection_loader.h"
#include "app/state/editor_store_reader.h"
#include "app/state/workspace_controller.h"
#include "app/util/futures.h"
#include "app/util/tag_rules.h"

EditorTagging::EditorTagging(EditorCore* core) : QObject(core), _core(core) {}

void EditorTagging::autoTagFromBody(const QString& markdown, bool settled) {
  addHashtags(extractCommittedHashtags(markdown, settled));
}

void EditorTagging::addHashtags(const QStringList& hashtags) {
  QStringList next = _core->_tags;
  bool added = false;
  for (const QString& hashtag : hashtags) {
    const QString tag = hashtag.toLower();
    if (tag.isEmpty() || next.contains(tag)) continue;
    next << tag;
    added = true;
  }
  if (!added) return;
  _core->_tags = next;
  if (_core->_shown) emit _core->stateChanged();
}

void EditorTagging::refreshFromStore() {
  // The store changed (a tag renamed, moved or deleted, a note dropped on a tag): the open
  // note's tags are taken from it again, or the next save would write the old ones back.
  // Tags of a note not saved yet live only here, and a change of our own is on its way.
  if (!_core->_noteId || !_core->_pageHoldsNote || _tagWrites > 0) return;
  std::optional<Note> note;
  try {
    note = _core->_localStore->getNote(*_core->_noteId);
  } catch (const std::exception&) {
    return;
  }
  if (!note || note->tags == _core->_tags) return;
  _core->_tags = note->tags;
  _core->_bridge->callPage(QStringLiteral("setTags"), {EditorPageBridge::jsonList(_core->_tags)});
  pushSuggestions();
  emit _core->stateChanged();
}

void EditorTagging::addTag(const QString& tag, std::function<void()> done) {
  const QStringList next = addTagToList(_core->_tags, tag);
  if (next == _core->_tags) return runOrNot(done);
  applyTags(next, std::move(done));
}

void EditorTagging::removeTag(const QString& tag, std::function<void()> done) {
  QStringList next;
  for (const QString& t : _core->_tags)
    if (t.compare(tag, Qt::CaseInsensitive) != 0) next << t;
  if (next == _core->_tags) return runOrNot(done);
  applyTags(next, std::move(done));
}

void EditorTagging::applyTags(const QStringList& tags, std::function<void()> done) {
  _core->_tags = tags;
  emit _core->stateChanged();
  QPointer<EditorTagging> self(this);
  ++_tagWrites;
  _core->_bridge->callPage(QStringLiteral("setTags"), {EditorPageBridge::jsonList(tags)}, [self, tags, done](const QVariant&) {
    if (!self) return;
    --self->_tagWrites;
    if (self->_core->_noteId) {
      try {
        self->_core->_localStore->setNoteTagsLocal(*self->_core->_noteId, tags);
        self->_core->_kick();
        self->_core->_bump();
      } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("editor: storing the tags failed: ") + QString::fromUtf8(error.what());
      }
    }
    self->pushSuggestions();
    runOrNot(done);
  });
}

void EditorTagging::pushSuggestions() {
  // The lists change only with the store: read again after a write or a change of the
  // library's data, never for the mere open of another note.
  const std::pair<qint64, int> key{_core->_localStore->noteChangeMark(), _core->_workspace ? _core->_workspace->dataRevision() : 0};
  if (_suggestionsKey == key) return;
  _suggestionsKey = key;
  QPointer<EditorTagging> self(this);
  Futures::then(_core->_loader->storeReader().lists(), this,
                [self, key](QFuture<EditorStoreReader::Lists> read) {
                  // A newer read is on its way: its lists are the ones to send.
                  if (!self || self->_suggestionsKey != key) return;
                  EditorStoreReader::Lists lists;
                  try {
                    lists = read.result();
                  } catch (const std::exception&) {
                    // The page keeps its older lists; the next push reads again.
                    self->_suggestionsKey.reset();
                    return;
                  }
                  // Each list is sent only when it differs from what the page already has.
                  auto send = [&self](const char* function, const QString& text) {
                    QString& last = self->_sentLists[QString::fromLatin1(function)];
                    if (text == last) return;
                    last = text;
                    self->_core->_bridge->runScript(QString::fromLatin1(function) + QLatin1Char('(') + text +
                                                    QLatin1Char(')'));
                  };
                  send("setSuggestions", lists.tagPaths);
                  send("setNoteSuggestions", lists.linkNotes);
                  send("setKnownNoteIds", lists.noteIds);
                });
}

void EditorTagging::openTags() {
  QStringList recent;
  try {
    recent = _core->_localStore->recentTags();
  } catch (const std::exception&) {
  }
  if (!_core->_shown) return;
  QPointer<EditorTagging> self(this);
  _core->_bridge->callPage(QStringLiteral("blurEditor"), {}, [self, recent](const QVariant&) {
    if (!self || !self->_core->_shown) return;
    if (!self->_core->isSignalConnected(QMetaMethod::fromSignal(&EditorCore::tagEditorRequested)))
      return self->_core->refocusEditor();
    emit self->_core->tagEditorRequested(self->_core->_tags, recent);
  });
}
