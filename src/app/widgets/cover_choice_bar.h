/*
 * Builds push buttons from the fields its owner hands in and reports presses back through
 * onChanged. A press does not change the stored value: the selection moves only when the owner
 * answers with setFields(). Since that may be called on every redraw, the buttons are replaced
 * only when the value or the choices differ, or when a resize switches between the wide and
 * compact forms. In the wide form paintEvent() draws the outline and dividers around the cells.
 */
#pragma once

#include <QHBoxLayout>
#include <QList>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "app/util/cover_window_forms.h"
#include "app/widgets/cover_choice.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/window_size_watcher.h"

// A small chooser of a cover's mode. Wide: the choices as cells of one outlined group, the
// current one in the primary colour; pressing another calls onChanged with its value.
// Compact (a window narrower than 560): one button labelled with the current choice that
// chooses the next one, the first after the last. The cover calls setFields() on every
// redraw.
template <typename T>
class CoverChoiceBar : public QWidget {
 public:
  struct Fields {
    T value{};
    QList<CoverChoice<T>> choices;
    std::function<void(const T&)> onChanged;
  };

  explicit CoverChoiceBar(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("coverChoiceBar"));
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(1, 1, 1, 1);
    _row->setSpacing(0);
    _window = new WindowSizeWatcher(this, [this] {
      // Resizes that stay on one side of the threshold keep the present buttons.
      if (_compact != isCoverCompact(_window->windowSize().width())) _rebuild();
    });
    // With no choices yet this makes no buttons; it only records which form the window calls for.
    _rebuild();
  }

  void setFields(Fields fields) {
    // Compared before the move replaces the old fields. onChanged is left out of the comparison
    // because the buttons look it up when pressed, so a new callback works without a rebuild.
    const bool same = _sameChoices(fields);
    _fields = std::move(fields);
    if (!same) _rebuild();
  }
  const Fields& fields() const { return _fields; }
  bool compact() const { return _compact; }
  // The cells in the wide form, the one button in the compact form.
  const QList<QPushButton*>& buttons() const { return _buttons; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (_compact || _buttons.size() < 1) return;
    const ThemeColors& theme = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.outline, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-pixel pen on whole pixels and keeps it inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    for (int i = 1; i < _buttons.size(); ++i) {
      // Dividers follow the laid-out cells, each at the left edge of a cell after the first.
      const int x = _buttons[i]->geometry().left();
      p.drawLine(QPointF(x, 1), QPointF(x, height() - 1));
    }
  }

 private:
  bool _sameChoices(const Fields& other) const {
    // Having no buttons counts as a difference, so the first choices to arrive are built even if
    // the value equals the default one.
    if (_buttons.isEmpty() || !(other.value == _fields.value) || other.choices.size() != _fields.choices.size())
      return false;
    for (int i = 0; i < other.choices.size(); ++i) {
      const CoverChoice<T>& a = other.choices[i];
      const CoverChoice<T>& b = _fields.choices[i];
      if (!(a.value == b.value) || a.label != b.label || a.tooltip != b.tooltip) return false;
    }
    return true;
  }

  int _currentIndex() const {
    for (int i = 0; i < _fields.choices.size(); ++i)
      if (_fields.choices[i].value == _fields.value) return i;
    // A value found among none of the choices falls back to the first, which gives the compact
    // button a label and a starting point.
    return 0;
  }

  QPushButton* _cell(const QString& label, const QString& tooltip, bool current) {
    const ThemeColors& theme = ThemeColors::current();
    auto* b = new QPushButton(label, this);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tooltip);
    b->setFont(uiFont(12, current ? 700 : 500));
    const QColor fg = current ? theme.primary : theme.muted();
    const QString bg = current ? withAlpha(theme.primary, 0.14).name(QColor::HexArgb) : QStringLiteral("transparent");
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 7px;"
                                    " min-height: 26px; padding: 0 10px; }")
                         .arg(bg, fg.name(QColor::HexArgb)));
    b->setProperty("current", current);
    return b;
  }

  void _rebuild() {
    _compact = isCoverCompact(_window->windowSize().width());
    // A cell may be the sender of the press that got here: it goes once the press is done.
    for (QPushButton* old : _buttons) {
      _row->removeWidget(old);
      old->hide();
      old->setParent(nullptr);
      old->deleteLater();
    }
    _buttons.clear();
    if (_fields.choices.isEmpty()) return;
    if (_compact) {
      const int at = _currentIndex();
      // The remainder wraps round: with three choices, index 2 leads to (2 + 1) % 3 = 0. The
      // button shows the current label but the next choice's tooltip.
      const CoverChoice<T>& next = _fields.choices[(at + 1) % _fields.choices.size()];
      QPushButton* b = _cell(_fields.choices[at].label, next.tooltip, false);
      b->setProperty("corvelRole", QStringLiteral("text"));
      // Drops the sheet _cell() has just set, leaving its font, cursor and tooltip.
      b->setStyleSheet(QString());
      // Copied because the reference points into _fields, which setFields() may replace while the
      // button lives.
      const T value = next.value;
      connect(b, &QPushButton::clicked, this, [this, value] {
        if (_fields.onChanged) _fields.onChanged(value);
      });
      _row->addWidget(b);
      _buttons.append(b);
    } else {
      const int at = _currentIndex();
      for (int i = 0; i < _fields.choices.size(); ++i) {
        const CoverChoice<T>& choice = _fields.choices[i];
        // The second test matters when the value matches no choice: _currentIndex() then gives 0,
        // yet the first cell must not look chosen.
        const bool current = i == at && choice.value == _fields.value;
        QPushButton* b = _cell(choice.label, choice.tooltip, current);
        const T value = choice.value;
        connect(b, &QPushButton::clicked, this, [this, value] {
          // Pressing the current cell does nothing, so onChanged hears only of a different value.
          if (value == _fields.value) return;
          if (_fields.onChanged) _fields.onChanged(value);
        });
        _row->addWidget(b);
        _buttons.append(b);
      }
    }
    update();
  }

  Fields _fields;
  bool _compact = false;
  WindowSizeWatcher* _window = nullptr;
  QHBoxLayout* _row = nullptr;
  QList<QPushButton*> _buttons;
};
