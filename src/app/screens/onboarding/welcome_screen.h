#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class CorvelClient;
class PairedConnectionController;
class LocalStore;
class QAbstractButton;

// The first-run screen: four ways in (join the cloud, claim a prepared library, pair this
// device, just write locally) and a quieter fifth (a self-hosted server). Each ends in the
// same finishing step: the starter notes when asked for, the welcome marked seen, and the
// home told to show the main window.
class WelcomeScreen : public QWidget {
  Q_OBJECT
 public:
  WelcomeScreen(CorvelClient* client, std::shared_ptr<LocalStore> store, std::function<void()> onConfigChanged,
                std::function<void()> onFinished, QWidget* parent = nullptr);

  bool isBusy() const { return _busy; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void cloud();
  void claim();
  void pair();
  void selfHost();
  void finish(bool seed);
  void setBusy(bool busy);
  // Pushes `page` unless a page of this screen is open already.
  bool open(QWidget* page);

  CorvelClient* _client;
  std::shared_ptr<LocalStore> _store;
  std::function<void()> _onConfigChanged;
  PairedConnectionController* _connection;
  std::function<void()> _onFinished;
  bool _busy = false;
  bool _finished = false;
  QList<QAbstractButton*> _choices;
  QPointer<QWidget> _openPage;
};
