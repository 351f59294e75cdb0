#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/util/app_icons.h"

class CorvelClient;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class SettingsContext;
class SettingsPage;
class SyncEngine;

// The one settings screen, a full page: every configurable area in named sections, as a
// sidebar and a content pane on windows at least 760 wide, or as a list of pages below
// that. The choice follows the window live; a section's body is built once, the first
// time it is shown, and then moves between the two layouts, so what was typed into it
// stays while the screen is open.
class SettingsScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideMinWidth = 760;

  struct Section {
    QString id;
    QString title;
    AppIcon icon;
    bool needsServer = false;  // listed only while the client is configured
    std::function<QWidget*(SettingsContext*)> build;
  };

  SettingsScreen(CorvelClient* client, SyncEngine* engine, std::function<void()> onConfigChanged,
                 QWidget* parent = nullptr);
  ~SettingsScreen() override;

  // Shows the page over the whole window of `context`, following its size, until Back.
  void showOver(QWidget* context);

  SettingsContext* context() const { return _ctx; }
  // The sections listed now, in order.
  QList<Section> visibleSections() const;
  bool wide() const { return _wide; }
  // The section the wide layout shows (the first listed when the chosen one is not).
  QString shownSection() const;
  // Chooses a section: in the wide layout it is shown; in the phone layout its page opens.
  void openSection(const QString& id);
  // The phone layout's open page, if any.
  std::optional<QString> phonePage() const { return _phonePage; }
  void closePhonePage();
  // The body of a section when it has been built.
  QWidget* sectionBody(const QString& id) const { return _bodies.value(id); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  static QList<Section> allSections();
  QWidget* bodyFor(const Section& section);
  void rebuild();
  static QStringList sectionIds(const QList<Section>& sections);
  void rebuildWide(const QList<Section>& sections);
  void _focusShownRow();
  void rebuildPhone(const QList<Section>& sections);
  // The window width the layout choice reads.
  int windowWidth() const;

  SettingsContext* _ctx = nullptr;
  QList<Section> _all;
  QHash<QString, QPointer<QWidget>> _bodies;
  QString _section = QStringLiteral("general");
  std::optional<QString> _phonePage;
  bool _wide = true;
  bool _rebuilding = false;
  // What the last rebuild showed: the sections listed and the wide layout's open one.
  QStringList _builtSections;
  QString _wideShown;

  QLabel* _title = nullptr;
  QStackedLayout* _modes = nullptr;
  QWidget* _widePage = nullptr;
  QVBoxLayout* _sidebar = nullptr;
  QScrollArea* _content = nullptr;
  QWidget* _phonePageHost = nullptr;
  QVBoxLayout* _phoneList = nullptr;
  QWidget* _phoneListPage = nullptr;
  SettingsPage* _phoneSection = nullptr;
};
