/*
 * Gives screens a read-only view of the client through a weak pointer, with empty or false answers
 * once it is gone, and passes its configSaved signal on as saved().
 */
#include "app/state/client_connection.h"

#include "app/api/corvel_client.h"

ClientConnection::ClientConnection(CorvelClient* client, QObject* parent) : QObject(parent), _client(client) {
  if (client) connect(client, &CorvelClient::configSaved, this, &ClientConnection::saved);
}

ClientConnection::~ClientConnection() = default;

CorvelClient* ClientConnection::client() const { return _client.data(); }

bool ClientConnection::configured() const { return _client && _client->isConfigured(); }

QString ClientConnection::baseUrl() const { return _client ? _client->baseUrl() : QString(); }

QString ClientConnection::cloudDomain() const { return _client ? _client->cloud().domain() : QString(); }
