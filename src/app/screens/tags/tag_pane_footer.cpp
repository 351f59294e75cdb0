/*
 * Places two icon buttons at opposite ends of a row and turns their clicks into calls to the
 * callbacks given at construction. The buttons are children of the strip and the callbacks live in
 * the click connections, so both last as long as the strip does.
 */
#include "app/screens/tags/tag_pane_footer.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "app/widgets/icon_tool_button.h"
#include "app/widgets/theme_colors.h"

TagPaneFooter::TagPaneFooter(std::function<void()> onSettings, std::function<void(QWidget*)> onImportExport,
                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("tagPaneFooter"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 6);
  row->setSpacing(0);
  const QColor color = ThemeColors::current().muted();
  _settings = iconToolButton(this, AppIcon::settings, color, QStringLiteral("Settings"), QStringLiteral("footerSettings"),
                             18, 30);
  _importExport = iconToolButton(this, AppIcon::importExport, color, QStringLiteral("Import / Export"),
                                 QStringLiteral("footerImportExport"), 18, 30);
  row->addWidget(_settings);
  // The stretch takes up the spare width and so pushes the second button to the right edge.
  row->addStretch(1);
  row->addWidget(_importExport);
  connect(_settings, &QToolButton::clicked, this, [onSettings = std::move(onSettings)] {
    if (onSettings) onSettings();
  });
  connect(_importExport, &QToolButton::clicked, this, [this, onImportExport = std::move(onImportExport)] {
    if (onImportExport) onImportExport(_importExport);
  });
}
