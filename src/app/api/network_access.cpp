#include "app/api/network_access.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

QNetworkAccessManager* NetworkAccess::manager() {
  static QPointer<QNetworkAccessManager> instance;
  if (!instance) {
    instance = new QNetworkAccessManager(QCoreApplication::instance());
    // Redirects are followed by HttpRequest itself, which decides what each hop carries.
    instance->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  }
  return instance;
}
