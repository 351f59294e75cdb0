/*
 * Lays out a page of notes as three stacked panes, a progress ring, a muted text and a list, with
 * one of them in front at a time. The constructor puts the ring in front, and showNotes swaps it
 * for the text or the list. The reader is made with the page and deleted first in the destructor,
 * before the widgets go. The subtitle is kept in full apart from its label, so that each resize
 * can cut it anew to the width at hand.
 */
#include "app/screens/editor/note_list_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/screens/editor/note_title_list.h"
#include "app/state/note_list_reader.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

NoteListPage::NoteListPage(const QString& dbPath, const QString& title, const QString& emptyText,
                           AppIcon rowIcon, int iconSize, QWidget* parent)
    : QWidget(parent), _reader(new NoteListReader(dbPath, this)) {
  // The back button only calls close(), which by itself would just hide the page. With this
  // attribute it ends in deletion, so a page must be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  const ThemeColors& theme = ThemeColors::current();
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(24, 16, 24, 16);
  _column->setSpacing(12);

  auto* bar = new QHBoxLayout;
  bar->setSpacing(12);
  auto* back = new QPushButton(QStringLiteral("Back"), this);
  back->setObjectName(QStringLiteral("pageBack"));
  back->setCursor(Qt::PointingHandCursor);
  back->setFocusPolicy(Qt::NoFocus);
  back->setFont(uiFont(13, 600));
  back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                          .arg(theme.primary.name()));
  connect(back, &QPushButton::clicked, this, &QWidget::close);
  bar->addWidget(back, 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  auto* titleLabel = plainLabel(title, this);
  titleLabel->setObjectName(QStringLiteral("pageTitle"));
  titleLabel->setFont(uiFont(18, 700));
  titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme.onSurface.name()));
  titles->addWidget(titleLabel);
  _subtitleLabel = plainLabel(this);
  _subtitleLabel->setObjectName(QStringLiteral("pageSubtitle"));
  _subtitleLabel->setFont(uiFont(12));
  _subtitleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme.muted().name()));
  // The label takes whatever width the title row gives it and asks for none of its own, so a long
  // subtitle cannot widen the page.
  _subtitleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _subtitleLabel->hide();
  titles->addWidget(_subtitleLabel);
  bar->addLayout(titles, 1);
  _column->addLayout(bar);

  auto* body = new QWidget(this);
  _body = new QStackedLayout(body);
  auto* ring = new QWidget(body);
  auto* ringLayout = new QVBoxLayout(ring);
  _spinner = new BusySpinner(28, 3, ring);
  _spinner->setColor(theme.primary);
  ringLayout->addWidget(_spinner, 0, Qt::AlignCenter);
  _body->addWidget(ring);
  _empty = plainLabel(emptyText, body);
  _empty->setObjectName(QStringLiteral("pageEmpty"));
  _empty->setAlignment(Qt::AlignCenter);
  _empty->setWordWrap(true);
  _empty->setFont(uiFont(14));
  _empty->setStyleSheet(QStringLiteral("color: %1;").arg(theme.muted().name()));
  _body->addWidget(_empty);
  _list = new NoteTitleList(rowIcon, iconSize, body);
  _body->addWidget(_list);
  // loading() tests for index 0, so the ring has to stay the first widget added to the stack.
  _body->setCurrentIndex(0);
  _column->addWidget(body, 1);
}

// As a child the reader would be deleted anyway, but only in the QWidget destructor, after this
// class's own members are gone.
NoteListPage::~NoteListPage() {
  // The running read stops at its next check; the reader's end waits for it.
  delete _reader;
}

bool NoteListPage::loading() const { return _body->currentIndex() == 0; }
bool NoteListPage::emptyShown() const { return _body->currentWidget() == _empty; }

void NoteListPage::setSubtitle(const QString& text) {
  _subtitle = text;
  _subtitleLabel->setVisible(!text.isEmpty());
  _elideSubtitle();
}

void NoteListPage::showNotes(QList<Note> notes) {
  // Asked before the move below, after which `notes` can no longer be relied on.
  const bool none = notes.isEmpty();
  _list->setNotes(std::move(notes));
  _body->setCurrentWidget(none ? static_cast<QWidget*>(_empty) : _list);
}

void NoteListPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ThemeColors::current().surface);
}

void NoteListPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _elideSubtitle();
}

// The cut starts from the full _subtitle, not from the label's text, which may already end in an
// ellipsis; a wider page so gets its words back.
void NoteListPage::_elideSubtitle() {
  const int width = std::max(0, _subtitleLabel->width());
  _subtitleLabel->setText(_subtitleLabel->fontMetrics().elidedText(_subtitle, Qt::ElideRight, width));
  _subtitleLabel->setToolTip(plainToolTip(_subtitle));
}
