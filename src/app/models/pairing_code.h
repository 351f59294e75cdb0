#pragma once

#include <QByteArray>
#include <QString>

// A pairing code another device scans: the pairing link (the server's address and a new
// full-access token) and its QR code as a PNG image.
struct PairingCode {
  QString baseUrl;
  QString link;
  QByteArray png;
};
