#pragma once

#include <QString>
#include <QWidget>

#include "app/state/site_address_controller.h"

class CorvelClient;
class QLabel;
class QVBoxLayout;
class ThemedButton;
class SiteFormField;

// The address half of the site panel: the permanent host, the friendly address with its
// availability check and claim, and the custom domains with the DNS records to set,
// verification and removal. Each part shows once its record has loaded; failed loads
// leave it out without a word. The conversation with the server is SiteAddressController's.
class SiteAddressPanel : public QWidget {
  Q_OBJECT
 public:
  // The availability check waits this long after the last keystroke.
  static constexpr int kCheckDelayMs = SiteAddressController::kCheckDelayMs;

  explicit SiteAddressPanel(CorvelClient* client, QWidget* parent = nullptr);

  // Loads the address record and the domain list, together.
  void start();

  bool addressLoaded() const;
  bool domainsLoaded() const;
  bool hasContent() const { return addressLoaded() || domainsLoaded(); }
  QString addressName() const;
  QString checkMessage() const;
  bool available() const;
  bool claiming() const;
  bool domainBusy() const;
  const QList<Domain>& domains() const;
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
  void refreshAddress();
  void rebuildDomains();
  void snack(const QString& text);

  SiteAddressController* _site;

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
