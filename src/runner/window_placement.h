#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>

class KeyValueStore;
class QWidget;

// Where the window stood when it last closed (its size, position and whether it was
// maximised), kept in a small file of its own and given back at the next start, moved
// onto the screens attached now. The first start takes the window's own size, centred, as
// far as the screen's free area holds it.
class WindowPlacement : public QObject {
  Q_OBJECT
 public:
  // "<config>/corvel/window.conf", beside the preferences.
  static QString defaultPath();

  // Follows `window` from now on; restore() before it is shown.
  WindowPlacement(QWidget* window, const QString& filePath = defaultPath(), QObject* parent = nullptr);
  ~WindowPlacement() override;

  // Puts the window where it last closed, maximised when it was; on a first start, centred
  // on the primary screen at its own size or as much of it as the screen holds.
  void restore();
  // Writes where the window stands now (its normal place when maximised).
  void save();

  // `saved` on the screens `available` (their free areas), or null when it cannot stand
  // there: a window whose top strip lies on no screen is centred on `primary` instead,
  // and one larger than the screen it lands on is shrunk to it, no smaller than `minimum`.
  // `frame` is what the desktop's decorations add round the window: the rects are the
  // window's own, and the frame is what must fit.
  static QRect fit(const QRect& saved, const QList<QRect>& available, const QRect& primary, const QSize& minimum,
                   const QMargins& frame = {});

  // The first start's place in the free area `available`: `preferred` where its frame fits,
  // else as much as fits but no less than `minimum`, unless even that does not fit, when
  // the area wins; centred. With the smallest size the window may then be given.
  struct First {
    QRect geometry;
    QSize minimum;
  };
  static First firstPlace(const QRect& available, const QSize& preferred, const QSize& minimum,
                          const QMargins& frame = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The desktop's frame is known only once the window is shown and framed: the place is
  // checked again then, once. `activated`: the desktop has just activated the window.
  void refitToFrame(bool activated);

  QPointer<QWidget> _window;
  std::unique_ptr<KeyValueStore> _store;
  bool _framed = false;
};
