#pragma once

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/state/notice.h"

class QLabel;
class QPushButton;
class QToolButton;

// The small map of a note's place: the image of the point, a pin over it, a ring while
// it loads and a map icon when it cannot. A click opens the place in the maps.
class NoteMapPreview : public QWidget {
  Q_OBJECT
 public:
  explicit NoteMapPreview(QWidget* parent = nullptr);

  enum class State { loading, loaded, failed };
  // The image of a place: a new address loads a new image; the same one keeps what is shown.
  void setSource(const QString& url);
  const QString& source() const { return _url; }
  State state() const { return _state; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width * 3 / 7; }
  QSize sizeHint() const override { return QSize(268, heightForWidth(268)); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString _url;
  State _state = State::loading;
  QImage _image;
  int _spin = 0;
};

// Where the note was written, on the "Note info" card: the place on a small map with its
// coordinates and time, and a button that sets the place to where the device is now.
class NoteLocationSection : public QWidget {
  Q_OBJECT
 public:
  using SetLocation = std::function<QFuture<void>(double lat, double lon)>;
  using MapImageUrl = std::function<QString(double lat, double lon)>;

  // Where the preview's image comes from: staticMapUrl, unless replaced (tests).
  static MapImageUrl& mapImageUrl();

  NoteLocationSection(QWidget* host, std::optional<double> lat, std::optional<double> lon,
                      std::optional<QDateTime> locationTime, QString title, SetLocation setLocation,
                      QWidget* parent = nullptr);

  bool busy() const { return _busy; }
  bool hasPosition() const { return _lat && _lon; }
  std::optional<double> latitude() const { return _lat; }
  std::optional<double> longitude() const { return _lon; }
  QPushButton* setHereButton() const { return _button; }
  QLabel* placeLabel() const { return _place; }
  QLabel* errorLabel() const { return _error; }
  NoteMapPreview* preview() const { return _preview; }

  // "Set location here": the device's position becomes the note's.
  void setHere();

 private:
  void refresh();
  void openMaps();

  QPointer<QWidget> _host;
  std::optional<double> _lat, _lon;
  std::optional<QDateTime> _time;
  QString _title;
  SetLocation _setLocation;
  bool _busy = false;
  std::optional<QString> _errorText;
  QToolButton* _open = nullptr;
  NoteMapPreview* _preview = nullptr;
  QLabel* _place = nullptr;
  QPushButton* _button = nullptr;
  QLabel* _error = nullptr;
};
