#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/util/app_icons.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class WindowSizeWatcher;

// The title bar of a cover: the "Tags" button, the cover's icon and title, the search
// field, the status text, the cover's own controls, "Fit all" and "Show notes list". The
// cover calls setFields() on every redraw with what it shows now. The search field is the
// bar's own and lives as long as the bar, so its text, cursor and focus stay across
// updates: the cover reads and sets the text through searchField(), and gives it focus
// there. Below a window width of 560 the bar is compact: no icon, title or status text.
class CoverTitleBar : public QWidget {
  Q_OBJECT
 public:
  struct Fields {
    AppIcon icon = AppIcon::hub;
    QString title;
    std::function<void(const QString&)> onChanged;  // every edit, with the field's text
    std::function<void()> onSubmitted;              // Enter in the field
    std::function<void()> onEscape;                 // Escape while the field has focus
    QString status;                                 // may be empty
    std::function<void()> onFitAll;
    std::function<void()> onShowNotesList;
    std::function<void()> onClear;  // the clear button is shown only when given
    bool offline = false;
    bool showTagsButton = false;
    std::function<void()> onShowTags;
    // Extra controls in their order. The bar takes them over; one left out of a later
    // update is deleted, one given again stays as it is.
    QList<QWidget*> actions;
    QString hint;  // empty: the default hint of the form
  };

  explicit CoverTitleBar(QWidget* parent = nullptr);

  void setFields(Fields fields);
  const Fields& fields() const { return _fields; }

  QLineEdit* searchField() const { return _field; }
  bool compact() const { return _compact; }

  // For tests: the parts by what they show.
  QToolButton* button(const QString& tooltip) const;
  QLabel* titleLabel() const { return _title; }
  QLabel* iconLabel() const { return _icon; }
  QLabel* statusLabel() const { return _status; }
  QLabel* offlineMarker() const { return _offline; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void _apply();
  void _placeActions(const QList<QWidget*>& actions);

  Fields _fields;
  bool _compact = false;
  WindowSizeWatcher* _window = nullptr;
  QHBoxLayout* _row = nullptr;
  QToolButton* _tags = nullptr;
  QLabel* _icon = nullptr;
  QLabel* _title = nullptr;
  QWidget* _fieldBox = nullptr;
  QLineEdit* _field = nullptr;
  QLabel* _offline = nullptr;
  QToolButton* _clear = nullptr;
  QLabel* _status = nullptr;
  QHBoxLayout* _actionRow = nullptr;
  QList<QPointer<QWidget>> _actions;
  QToolButton* _fitAll = nullptr;
  QToolButton* _notesList = nullptr;
};
