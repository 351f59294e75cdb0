#pragma once

#include <QString>

// A byte count for people: "512 B", "1.5 KB", "146 KB", "10.0 MB"; one decimal below 100
// of a unit above bytes, none otherwise; counts from 1024 TB on stay in TB.
QString humanBytes(qint64 bytes);
