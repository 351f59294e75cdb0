#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QString>

class NoteListView;

// The note list for assistive technology: a list whose children are the rows, each one
// node marked as a button, named by the row's label, with the row's own actions. Nodes are
// made for the rows that are asked for and follow their note when the list changes.
class NoteListAccessible : public QAccessibleWidget {
 public:
  explicit NoteListAccessible(NoteListView* view);
  ~NoteListAccessible() override;

  // Makes assistive technology use this class for every NoteListView.
  static void installFactory();

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

  NoteListView* view() const;

 private:
  mutable QHash<QString, QAccessible::Id> _rows;  // by note id
};

// One row: its label, its tap and its actions.
class NoteRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  NoteRowAccessible(NoteListView* view, const QString& noteId);

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  const QString& noteId() const { return _id; }

 private:
  int row() const;
  QPointer<NoteListView> _view;
  QString _id;
};
