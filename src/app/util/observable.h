#pragma once

#include <QObject>
#include <utility>

// The signal half of an observable value: templates cannot declare signals.
class ObservableBase : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  void changed();
};

// One app-wide value that tells its listeners when it is set to a different value.
template <typename T>
class Observable : public ObservableBase {
 public:
  explicit Observable(T initial = T(), QObject* parent = nullptr)
      : ObservableBase(parent), _value(std::move(initial)) {}

  const T& value() const { return _value; }

  // Notifies only on change; answers whether it changed.
  bool set(T value) {
    if (value == _value) return false;
    _value = std::move(value);
    emit changed();
    return true;
  }

  // Notifies even when the value compares equal (a store that always publishes anew).
  void publish(T value) {
    _value = std::move(value);
    emit changed();
  }

 private:
  T _value;
};
