#pragma once

#include <QString>

// What the user is asked before a link from outside changes the connection.
struct ServerLinkPrompt {
  QString title;         // "Connect to this server?"
  QString address;       // the server's address as shown: scheme, host and port
  QString asciiAddress;  // the same with an IDN host in its ASCII form; empty when alike
  QString detail;        // what happens on confirming
  QString confirmLabel;  // "Connect"
  bool insecure = false; // plain http to a host outside this machine and the local network
};
