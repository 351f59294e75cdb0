#pragma once

#include <QWidget>
#include <functional>

class SettingsContext;

// The settings section of the server's optional AI features: one tile per feature,
// each opening a page with that feature's provider settings; the Read Aloud page also
// holds this device's choice of voice.
class SettingsAiSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsAiSection(SettingsContext* ctx, QWidget* parent = nullptr);

  // The voices of reading aloud, in the order offered: value ("" is the server's
  // default voice) and label.
  static QList<QPair<QString, QString>> voices();

 private:
  // Pushes a page titled `title` whose body `build` makes.
  void pushFeature(const QString& title, std::function<QWidget*()> build);
  QWidget* cleanupBody() const;
  QWidget* readAloudBody() const;
  QWidget* dictationBody() const;
  QWidget* ocrBody() const;

  SettingsContext* _ctx;
};
