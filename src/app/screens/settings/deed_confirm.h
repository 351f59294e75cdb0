#pragma once

#include <QString>
#include <functional>

class ModalLayer;
class QWidget;

// A confirmation over the window of `context`: "Cancel" (answers false) and a filled
// button named after the deed (answers true); closing it any other way answers false.
// `done` is not called when `context` is gone by then.
ModalLayer* confirmDeed(QWidget* context, const QString& title, const QString& text, const QString& deed,
                        std::function<void(bool)> done);
