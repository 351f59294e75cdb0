#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

// The bottom strip of the tag pane: a settings button at the left and the import/export
// button at the right. Stateless: the pane supplies both actions.
class TagPaneFooter : public QWidget {
  Q_OBJECT
 public:
  // `onImportExport` gets the button, so that its menu can anchor to it.
  TagPaneFooter(std::function<void()> onSettings, std::function<void(QWidget* button)> onImportExport,
                QWidget* parent = nullptr);

  QToolButton* settingsButton() const { return _settings; }
  QToolButton* importExportButton() const { return _importExport; }

 private:
  QToolButton* _settings = nullptr;
  QToolButton* _importExport = nullptr;
};
