#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>

class CorvelClient;
class Home;
class KeyValueStore;
class LocalStore;
class Messenger;
class RootNavigator;

// The root view: the app theme of the current appearance around the root navigator,
// whose first route is the home controller. It owns neither the client nor the store.
class CorvelApp : public QWidget {
  Q_OBJECT
 public:
  CorvelApp(Messenger* messenger, CorvelClient* client, std::shared_ptr<LocalStore> store, KeyValueStore& prefs,
            QWidget* parent = nullptr);
  ~CorvelApp() override;

  RootNavigator* navigator() const { return _navigator; }
  Home* home() const { return _home; }
  // The cross-fade of the latest change of theme, while it runs.
  QVariantAnimation* themeTransition() const { return _transition; }

 protected:
  // Tab and Shift+Tab go through the window in reading order (ReadingOrder).
  bool focusNextPrevChild(bool next) override;

 private:
  void applyAppearance(bool animate);

  RootNavigator* _navigator = nullptr;
  Home* _home = nullptr;
  QPointer<QVariantAnimation> _transition;
};
