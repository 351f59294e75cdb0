/*
 * Stacks the title bar above a main area that starts empty and is reached through mainArea().
 */
#include "app/screens/corvel_app.h"

#include <QVBoxLayout>

#include "app/widgets/mac_title_bar.h"

CorvelApp::CorvelApp(Messenger* messenger, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("corvelApp"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _titleBar = new MacTitleBar(messenger, this);
  layout->addWidget(_titleBar);
  _mainArea = new QWidget(this);
  _mainArea->setObjectName(QStringLiteral("mainArea"));
  // The stretch of 1 gives this area the height the title bar leaves.
  layout->addWidget(_mainArea, 1);
}
