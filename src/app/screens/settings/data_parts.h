#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/util/app_icons.h"

class QLabel;
class QPushButton;

// Pieces the data screens (downloads, restore, packs, bucket backups, the move) share on
// top of SettingsParts: coloured lines, buttons in four looks and a framed box, all
// following the app's appearance.
namespace DataParts {

enum class Tone { muted, onSurface, primary, error, onErrorContainer, onSecondaryContainer };
QColor colour(Tone tone);

// A wrapping line in `tone`.
QLabel* line(const QString& text, double pixels, int weight, Tone tone, QWidget* parent = nullptr);

enum class Look { filled, outlined, text, tonal, danger };
QPushButton* button(const QString& text, Look look, std::optional<AppIcon> icon = std::nullopt,
                    QWidget* parent = nullptr);

// A box with a rounded border (radius 8) in a tone, or the outline colour.
class Frame : public QFrame {
 public:
  explicit Frame(QWidget* parent = nullptr, int padding = 14);
  void setBorder(std::optional<Tone> tone, double width = 1);
  // A filled box instead of a border: the container colour of `tone`.
  void setFill(std::optional<Tone> tone);
  double borderWidth() const { return _width; }
  std::optional<Tone> borderTone() const { return _tone; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<Tone> _tone;
  std::optional<Tone> _fill;
  double _width = 1;
};

// A small round icon in front of a line, as the banners and status boxes have.
QWidget* iconLabel(AppIcon icon, Tone tone, int size, QWidget* parent = nullptr);

// One file from the platform's picker (`filters` as "Backups (*.zip)"); `picked` runs
// only when one was chosen, and only while `context` lives.
void pickFile(QWidget* context, const QString& title, const QStringList& filters,
              std::function<void(const QString& path)> picked);

// Pushes a page over the window that holds `from`.
void pushPage(QWidget* from, QWidget* page);

// A notice at the bottom of the window that holds `from`.
void notify(QWidget* from, const QString& text);

}  // namespace DataParts
