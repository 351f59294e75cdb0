#pragma once

#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// A full page of the settings: an app bar with a way back and the title, over a body
// that scrolls vertically with the settings' page padding (20, 16, 20, 40). The phone
// layout shows each section in one; screens that the sections push use it as their
// chrome. Back, or Escape at the root, closes (and deletes) the page.
class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsPage(const QString& title, QWidget* parent = nullptr);

  QString title() const;
  void setTitle(const QString& title);
  // The page takes `body` (replacing and deleting the one before).
  void setBody(QWidget* body);
  QWidget* body() const { return _body; }
  // Gives the body back to the caller without deleting it.
  QWidget* takeBody();
  // The column under the app bar, for pages that lay out their own body.
  QScrollArea* scrollArea() const { return _scroll; }

 signals:
  void backRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* _title = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _body = nullptr;
};
