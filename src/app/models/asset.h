#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// The server's answer to an attachment upload (or a provisional embed before it).
struct Asset {
  QString url;  // "/attachments/..."
  QString filename;
  QString contentType;
  QString kind;  // "image", "video", "audio" or "file"

  // Reads the upload answer; a value of the wrong type throws FormatError.
  static Asset fromJson(const nlohmann::ordered_json& json);

  bool operator==(const Asset&) const = default;
};
