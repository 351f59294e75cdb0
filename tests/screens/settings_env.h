#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/screens/settings/settings_screen.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/notice_area.h"
#include "app_env.h"

// A server that the settings can talk to: the feed and stream of Server, plus the
// version, the hosting answer, the token list and the note list the test asks.
struct SettingsServer : Server {
  QJsonArray tokens;
  QJsonObject version{{"version", "1.4.0"}, {"managed", false}};
  int notesStatus = 200;

  SettingsServer() {
    http.route("GET", QStringLiteral("/version"), [this](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(version);
    });
    http.route("GET", QStringLiteral("/api/tokens"), [this](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(tokens);
    });
    http.route("GET", QStringLiteral("/api/email-address"), [](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QJsonObject{{"address", ""}});
    });
    http.route("DELETE", QStringLiteral("/api/tokens/self"), [](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QByteArray("{}"));
    });
  }
};

namespace SettingsUi {

// Opens the settings as the menu does and waits until they show.
inline SettingsScreen* open(AppEnv& env) {
  env.menu(QStringLiteral("openSettings"));
  auto* settings = qobject_cast<SettingsScreen*>(env.nav()->top());
  if (settings && !TestWait::until([&] { return settings->isVisible(); }, 5000)) return nullptr;
  return settings;
}

// Clicks the section's sidebar tile (wide) or list row (phone), as a user does.
inline bool openSection(SettingsScreen* settings, const QString& id) {
  const QString name = (settings->wide() ? QStringLiteral("settingsTile_") : QStringLiteral("settingsRow_")) + id;
  auto* row = settings->findChild<QWidget*>(name);
  if (!row) return false;
  QTest::mouseClick(row, Qt::LeftButton);
  return TestWait::until(
      [&] {
        QWidget* body = settings->sectionBody(id);
        return body && body->isVisible();
      },
      5000);
}

template <typename T = QPushButton>
T* find(QWidget* in, const QString& name) {
  for (T* w : in->findChildren<T*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

inline bool click(QWidget* in, const QString& name) {
  auto* b = find<QAbstractButton>(in, name);
  if (!b || !b->isEnabled()) return false;
  QTest::mouseClick(b, Qt::LeftButton);
  return true;
}

// The open dialog, once it has settled.
inline ModalLayer* dialog(AppEnv& env) {
  ModalLayer* layer = nullptr;
  if (!TestWait::until([&] { return (layer = env.dialog()) && layer->isSettled(); }, 5000)) return nullptr;
  return layer;
}

inline QString dialogText(ModalLayer* layer) {
  QStringList out;
  for (QLabel* l : layer->content()->findChildren<QLabel*>()) out << l->text();
  return out.join(QLatin1Char('\n'));
}

// Answers the open dialog with its filled action or "Cancel".
inline bool answer(AppEnv& env, bool confirm) {
  ModalLayer* layer = dialog(env);
  if (!layer) return false;
  auto* b = layer->content()->findChild<QPushButton*>(confirm ? QStringLiteral("confirmButton")
                                                              : QStringLiteral("cancelButton"));
  if (!b) return false;
  b->click();
  return TestWait::until([&] { return !env.dialog() || env.dialog() != layer || layer->isClosing(); }, 5000);
}

// The texts of the notices shown so far in the window.
inline QString lastNotice(AppEnv& env) {
  NoticeArea* area = NoticeArea::of(env.window);
  return area ? area->current().text : QString();
}

}  // namespace SettingsUi
