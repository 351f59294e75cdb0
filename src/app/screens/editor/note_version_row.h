#pragma once

#include <QFrame>
#include <QString>
#include <functional>

class BusySpinner;
class QLabel;
class QPushButton;
class QTextBrowser;

// One server version of a note in the version history: "Version N" and when and where
// it was made; a click opens what changed between it and the editor's text, worked out
// on the diff thread the first time, and the button that restores it.
class NoteVersionRow : public QFrame {
  Q_OBJECT
 public:
  NoteVersionRow(qint64 number, const QString& subtitle, QString versionBody, QString currentBody,
                 std::function<void(qint64 number)> onRestore, QWidget* parent = nullptr);

  qint64 number() const { return _number; }
  QString subtitle() const;
  bool isExpanded() const { return _expanded; }
  void setExpanded(bool expanded);
  // The difference as shown (empty until it is worked out).
  QString diffPlainText() const;
  // The diff's document, for tests of its marks; none until it is worked out.
  QTextBrowser* diffView() const { return _diff; }
  QPushButton* restoreButton() const { return _restore; }
  void setRestoreEnabled(bool enabled);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _build();
  void _fitDiff();

  qint64 _number;
  QString _versionBody;
  QString _currentBody;
  std::function<void(qint64)> _onRestore;
  bool _expanded = false;
  bool _restoreEnabled = true;
  QWidget* _header = nullptr;
  QLabel* _subtitle = nullptr;
  QLabel* _chevron = nullptr;
  QWidget* _details = nullptr;
  QTextBrowser* _diff = nullptr;
  BusySpinner* _diffSpinner = nullptr;
  QPushButton* _restore = nullptr;
};
