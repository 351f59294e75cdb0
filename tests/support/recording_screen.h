#pragma once

#include <QStringList>

#include "app/services/action_screen.h"

// A screen that records its notices: "show <text>" and "hide", in order.
class RecordingScreen : public ActionScreen {
 public:
  using ActionScreen::ActionScreen;

  bool isShown() const override { return shown; }
  void showNotice(const QString& text) override { notices << QStringLiteral("show ") + text; }
  void hideNotice() override { notices << QStringLiteral("hide"); }

  bool shown = true;
  QStringList notices;
};
