#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/models/share_state.h"

class CorvelClient;
class ModalLayer;
class QLabel;
class QVBoxLayout;
class ShareLinksController;

// The bottom sheet that lists the note's read-only and edit links on the server and
// creates, copies and revokes them. It loads when it opens and after every change and
// keeps nothing once closed.
class ShareLinksSheet : public QFrame {
  Q_OBJECT
 public:
  // `changed` runs after a link was created or revoked; `notify` shows a notice.
  ShareLinksSheet(CorvelClient* client, QString noteId, std::function<void()> changed,
                  std::function<void(const QString& text)> notify, QWidget* parent = nullptr);

  // Opens the sheet at the bottom of the window of `context`.
  static ModalLayer* open(QWidget* context, CorvelClient* client, const QString& noteId, std::function<void()> changed,
                          std::function<void(const QString& text)> notify);

  bool busy() const { return _busy; }
  const std::optional<ShareState>& loaded() const { return _loaded; }
  const std::optional<QString>& error() const { return _error; }
  static constexpr int kNoticeMs = 4000;
  // The notice the sheet shows, else empty.
  QString noticeText() const;
  // The last link of the loaded list with that permission.
  std::optional<ShareLinkInfo> linkFor(const QString& permission) const;

  void load(std::function<void()> then = {});
  void create(const QString& permission);
  void revoke(const ShareLinkInfo& link);
  void copy(const ShareLinkInfo& link);

 signals:
  // The sheet shows a new state (loaded, busy, failed).
  void refreshed();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void _render();
  QWidget* _row(const QString& permission, const QString& title, const QString& description, QWidget* parent);
  void _setBusy(bool on);
  void _notify(const QString& text);

  ShareLinksController* _links;
  std::function<void()> _changed;
  std::function<void(const QString&)> _notifyText;
  std::optional<ShareState> _loaded;
  bool _busy = false;
  std::optional<QString> _error;
  QVBoxLayout* _layout = nullptr;
  QLabel* _notice = nullptr;
  QTimer _noticeTimer;
  QWidget* _body = nullptr;
  QPointer<ModalLayer> _layer;
};
