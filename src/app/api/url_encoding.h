#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// How outside values enter a URL. An id always stays one path segment, and a query value
// stays a value, whatever characters it holds.
namespace UrlEncoding {

using Query = QList<QPair<QString, QString>>;

// Percent-encodes every byte outside the unreserved set, so "/", "?", "#" and "%" cannot
// change the path. An empty id, "." and ".." would still name another resource: they
// are refused with ApiException and no request is made.
QString pathSegment(const QString& id);

// An HTML form value in UTF-8: a space becomes "+", everything outside the unreserved
// set is percent-encoded (so a "+" or "&" in a value stays part of it).
QByteArray formValue(const QString& value);

// "k=v&k2=v2" in the given order, keys and values form-encoded.
QByteArray formQuery(const Query& query);

}  // namespace UrlEncoding
