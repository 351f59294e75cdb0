#pragma once

#include <QObject>
#include <QString>

// The screen a user action runs from. The action reports through its short notices at
// the bottom of the window, and only while the screen is still shown; the screen's
// owner implements this (a destroyed screen counts as not shown).
class ActionScreen : public QObject {
 public:
  using QObject::QObject;

  virtual bool isShown() const = 0;
  // A short notice that stays 4 s, replacing the one shown.
  virtual void showNotice(const QString& text) = 0;
  // Hides the notice shown now.
  virtual void hideNotice() = 0;
};
