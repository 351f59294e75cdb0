#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "app/util/app_icons.h"
#include "app/widgets/glass_card.h"
#include "app/widgets/hover_button.h"
#include "app/widgets/widgets_layout.h"

class ModalLayer;
class QKeyEvent;

// One row of an actions popup. Callers use text values; equal values are not told apart.
template <typename T = QString>
struct PopupAction {
  T value;
  QString label;
  std::optional<AppIcon> icon = std::nullopt;
  std::optional<AppIcon> trailing = std::nullopt;
  std::optional<QString> subtitle = std::nullopt;
  bool destructive = false;
  bool dividerBefore = false;
};

struct PopupOptions {
  std::optional<QPointF> anchor;    // a point in window coordinates (right-click)
  std::optional<QRectF> anchorRect; // the control that opened the menu; wins over anchor
  std::optional<QString> title;
};

// A row of the card: icon, label with an optional subtitle, trailing icon.
class PopupRow : public HoverButton {
  Q_OBJECT
 public:
  PopupRow(const PopupAction<int>& action, QWidget* parent);

  const PopupAction<int>& action() const { return _action; }
  // Width on one line, before the card's limits apply.
  int naturalWidth() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int textWidth(int width) const;
  PopupAction<int> _action;
};

// The card of an actions popup: the title line, then the rows with their dividers.
class ActionsCard : public GlassCard {
  Q_OBJECT
 public:
  ActionsCard(const std::optional<QString>& title, const QList<PopupAction<int>>& rows, QWidget* parent = nullptr);

  QList<PopupRow*> rows() const { return _rows; }
  const std::optional<QString>& title() const { return _title; }
  QSize sizeHint() const override;
  // Keys of a menu, taken while the focus is anywhere on the popup: arrows and Home/End
  // move, a letter moves to the next row it starts. True when the key was one of them.
  bool navigate(const QKeyEvent& event);

 signals:
  void chosen(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int layoutRows(int width, bool apply);
  std::optional<QString> _title;
  QList<PopupRow*> _rows;
  QList<int> _dividersAt;  // y of each divider line, from the last layout
  int _width = WidgetsLayout::kPopupMinWidth;
};

// Opens the popup over the window of `context`; `done` gets the chosen index or none.
ModalLayer* showActionsPopupIndexed(QWidget* context, const QList<PopupAction<int>>& rows,
                                    const PopupOptions& options, std::function<void(std::optional<int>)> done);

// Opens the popup and completes `done` with the chosen row's value, or none when it
// was dismissed (click outside, Escape).
template <typename T>
ModalLayer* showActionsPopup(QWidget* context, const QList<PopupAction<T>>& actions, const PopupOptions& options,
                             std::function<void(std::optional<T>)> done) {
  QList<PopupAction<int>> rows;
  QList<T> values;
  for (const auto& a : actions) {
    rows.append({int(values.size()), a.label, a.icon, a.trailing, a.subtitle, a.destructive, a.dividerBefore});
    values.append(a.value);
  }
  return showActionsPopupIndexed(context, rows, options, [values, done = std::move(done)](std::optional<int> i) {
    if (done) done(i ? std::optional<T>(values.at(*i)) : std::nullopt);
  });
}
