#pragma once

#include <QString>
#include <optional>

// Notes refer to each other by "corvel://note/<id>".
QString noteLinkUrl(const QString& noteId);
// The note id of a note link (scheme and host in any case, blanks around it); none otherwise.
std::optional<QString> noteLinkId(const QString& text);
