#pragma once

#include <QString>
#include <QTime>
#include <functional>
#include <optional>

class ModalLayer;
class QWidget;

// The standard time picker: hours and minutes, in a dialog over the window of `context`
// (above any pop-up already open). `done` gets the chosen time (seconds 0), or none when
// cancelled; it is not called when `context` has gone.
ModalLayer* showTimePickerDialog(QWidget* context, const QString& helpText, const QTime& initial,
                                 std::function<void(std::optional<QTime>)> done);
