#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/api/api_json.h"

class CorvelClient;
class QLabel;
class QVBoxLayout;
class ThemedButton;
class SiteFormField;

// The address half of the site panel: the permanent host, the friendly address with its
// availability check and claim, and the custom domains with the DNS records to set,
// verification and removal. Each part shows once its record has loaded; failed loads
// leave it out without a word.
class SiteAddressPanel : public QWidget {
  Q_OBJECT
 public:
  // The availability check waits this long after the last keystroke.
  static constexpr int kCheckDelayMs = 450;

  explicit SiteAddressPanel(CorvelClient* client, QWidget* parent = nullptr);

  // Loads the address record and the domain list, together.
  void start();

  bool addressLoaded() const { return _addressLoaded; }
  bool domainsLoaded() const { return _domainsLoaded; }
  bool hasContent() const { return _addressLoaded || _domainsLoaded; }
  QString addressName() const { return _name; }
  QString checkMessage() const { return _checkMessage; }
  bool available() const { return _available; }
  bool claiming() const { return _claiming; }
  bool domainBusy() const { return _domainBusy; }
  const JsonList& domains() const { return _domains; }
  // The hosted suffix shown after the address field, its dot included.
  QString hostedSuffix() const;

  SiteFormField* addressField() const { return _addressField; }
  ThemedButton* claimButton() const { return _claim; }
  SiteFormField* newDomainField() const { return _newDomain; }
  ThemedButton* addButton() const { return _add; }

  void addDomain();
  void verifyDomain(const QString& domain);
  void removeDomain(const QString& domain);
  void claimVhost();

 signals:
  // The address record or the domain list has loaded (again).
  void contentChanged();

 private:
  void loadVhost(std::function<void()> done = {});
  void loadDomains(std::function<void()> done = {});
  void onVhostChanged();
  void runCheck();
  void refreshAddress();
  void rebuildDomains();
  void setDomainBusy(bool busy);
  void snack(const QString& text);

  CorvelClient* _client;

  bool _addressLoaded = false;
  QString _name;
  QString _host;
  QString _permanentHost;
  std::optional<QString> _renameNotBefore;
  QTimer _checkTimer;
  // Tells a check's answer from one for a text typed since.
  quint64 _checkSerial = 0;
  QString _checkMessage;
  bool _available = false;
  bool _claiming = false;
  bool _domainsLoaded = false;
  JsonList _domains;
  bool _domainBusy = false;

  QWidget* _addressSection = nullptr;
  QLabel* _permanentLine = nullptr;
  QLabel* _friendlyLine = nullptr;
  SiteFormField* _addressField = nullptr;
  ThemedButton* _claim = nullptr;
  QLabel* _checkLine = nullptr;
  QLabel* _renameLine = nullptr;
  QWidget* _between = nullptr;
  QWidget* _domainsSection = nullptr;
  QVBoxLayout* _cards = nullptr;
  SiteFormField* _newDomain = nullptr;
  ThemedButton* _add = nullptr;
};
