#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>

class KeyValueStore;
class QWidget;

// Where the window stood when it last closed (its size, position and whether it was
// maximised), kept in a small file of its own and given back at the next start, moved
// onto the screens attached now. The first start keeps the window's own centred size.
class WindowPlacement : public QObject {
  Q_OBJECT
 public:
  // "<config>/corvel/window.conf", beside the preferences.
  static QString defaultPath();

  // Follows `window` from now on; restore() before it is shown.
  WindowPlacement(QWidget* window, const QString& filePath = defaultPath(), QObject* parent = nullptr);
  ~WindowPlacement() override;

  // Puts the window where it last closed, maximised when it was; nothing on a first start.
  void restore();
  // Writes where the window stands now (its normal place when maximised).
  void save();

  // `saved` on the screens `available` (their free areas), or null when it cannot stand
  // there: a window whose top strip lies on no screen is centred on `primary` instead,
  // and one larger than the screen it lands on is shrunk to it, no smaller than `minimum`.
  static QRect fit(const QRect& saved, const QList<QRect>& available, const QRect& primary, const QSize& minimum);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> _window;
  std::unique_ptr<KeyValueStore> _store;
};
