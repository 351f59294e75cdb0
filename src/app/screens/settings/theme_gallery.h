#pragma once

#include <QList>
#include <QWidget>

class ClientConnection;
class CorvelClient;
class QPushButton;
class ThemeTile;

// The appearances to choose from: every built-in, and the custom one while it is in
// use, as tiles that preview them; a click makes one the whole app's look at once. A
// button under the tiles opens the theme editor. Follows the current appearance.
class ThemeGallery : public QWidget {
  Q_OBJECT
 public:
  explicit ThemeGallery(CorvelClient* client, QWidget* parent = nullptr);

  // The tiles shown now, in order.
  QList<ThemeTile*> tiles() const;
  // Columns of the tile grid at its present width.
  int columns() const;
  QPushButton* customizeButton() const { return _customize; }

 private:
  void refresh();
  void choose(int index);
  void openEditor();

  // Follows the client: a choice after it has gone is kept on this device only.
  ClientConnection* _connection;
  QWidget* _grid = nullptr;
  QList<ThemeTile*> _tiles;  // the built-ins, then the custom tile
  QPushButton* _customize = nullptr;
};
