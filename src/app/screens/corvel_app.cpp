#include "app/screens/corvel_app.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "platform/method_channel.h"

namespace {
// A drag on the title bar moves the window; a double-click zooms it.
class TitleArea : public QWidget {
 public:
  TitleArea(Messenger* messenger, QWidget* parent)
      : QWidget(parent), _window(messenger, QStringLiteral("corvel/window")) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) _window.invokeMethod(QStringLiteral("startDrag"));
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) _window.invokeMethod(QStringLiteral("zoom"));
  }

 private:
  MethodChannel _window;
};
}  // namespace

CorvelApp::CorvelApp(Messenger* messenger, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("corvelApp"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _titleBar = new TitleArea(messenger, this);
  _titleBar->setObjectName(QStringLiteral("titleBar"));
  _titleBar->setFixedHeight(38);
  auto* titleLayout = new QHBoxLayout(_titleBar);
  // The runner's window buttons stand in this gap.
  titleLayout->setContentsMargins(80, 0, 12, 0);
  titleLayout->addWidget(new QLabel(QStringLiteral("Corvel"), _titleBar));
  titleLayout->addStretch(1);
  layout->addWidget(_titleBar);
  _mainArea = new QWidget(this);
  _mainArea->setObjectName(QStringLiteral("mainArea"));
  layout->addWidget(_mainArea, 1);
}
