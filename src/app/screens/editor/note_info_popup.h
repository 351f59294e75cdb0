#pragma once

#include <QDateTime>
#include <QFrame>
#include <QFuture>
#include <QPointer>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/screens/editor/note_location_section.h"
#include "app/widgets/modal_layer.h"

class NoteIndexSection;
class NoteInfoRow;
class QVBoxLayout;

// What the editor hands the "Note info" card. The note id and the callbacks come only for
// a saved note; the index status only when a server is configured as well.
struct NoteInfoInputs {
  QString body;
  QString title;
  int tagCount = 0;
  int backlinkCount = 0;
  std::optional<QDateTime> created;
  std::optional<QDateTime> updated;
  std::optional<QDateTime> published;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<QDateTime> locationTime;
  std::optional<QString> noteId;
  std::optional<QFuture<nlohmann::ordered_json>> indexStatus;
  std::function<void()> openBacklinks;
  std::function<QFuture<void>(const QDateTime& local)> setCreated;
  std::function<QFuture<void>(const QDateTime& local)> setPublished;
  NoteLocationSection::SetLocation setLocation;
  std::function<QFuture<void>()> reindex;
  std::function<QFuture<void>()> reextract;
};

// The card itself: dates, place, backlinks, counts, the short id and the index state.
class NoteInfoCard : public QFrame {
  Q_OBJECT
 public:
  NoteInfoCard(QWidget* host, NoteInfoInputs inputs, QWidget* parent = nullptr);

  // The row with this label, or null.
  NoteInfoRow* row(const QString& label) const;
  QList<NoteInfoRow*> rows() const;
  NoteLocationSection* locationSection() const { return _location; }
  NoteIndexSection* indexSection() const { return _index; }
  void setLayer(ModalLayer* layer) { _layer = layer; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  NoteInfoRow* addRow(const QString& label, const QString& value, bool last, std::function<void()> onTap = {});
  void editDate(bool publish);
  void copyShortId();
  bool open() const;
  void close();
  void notifyHost(const QString& text);

  QPointer<QWidget> _host;
  NoteInfoInputs _in;
  QPointer<ModalLayer> _layer;
  QVBoxLayout* _rows = nullptr;
  NoteLocationSection* _location = nullptr;
  NoteIndexSection* _index = nullptr;
};

// Opens the card at the window's top right over a dimmed barrier; `done` runs when it closes.
ModalLayer* showNoteInfoPopup(QWidget* context, NoteInfoInputs inputs, std::function<void()> done = {});
