#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class ModalLayer;
class QWidget;

// The standard date picker: a month calendar between two days, in a dialog over the
// window of `context` (above any pop-up already open). `done` gets the chosen day, or
// none when cancelled; it is not called when `context` has gone.
ModalLayer* showDatePickerDialog(QWidget* context, const QString& helpText, const QDate& first, const QDate& last,
                                 const QDate& initial, std::function<void(std::optional<QDate>)> done);
