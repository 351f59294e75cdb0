/*
 * Builds one window of typical widgets, paints it in the "charcoal" and "paper" appearances and
 * saves each as a PNG. An appearance becomes a ThemeData, whose palette, font and style sheet are
 * set on the window, while a role property on single widgets tells the style sheet what they stand
 * for. The bundled fonts must be registered before the first window is built. Beyond a successful
 * save, the test checks that a pixel near the lower left corner has the background colour and that
 * the two pictures differ.
 */
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QtTest>

#include "app/models/builtin_appearances.h"
#include "app/util/appearance_fonts.h"
#include "app/util/theme_data.h"
#include "support/test_wait.h"

// A sample window in two appearances, saved under <build>/artifacts/ for people to look
// at; the pictures are not compared.
namespace {

// Tags the widget and hands the same pointer back, so that it can wrap a constructor call. The tag
// is set before the window is shown, in time for style sheet rules that select by this property.
QWidget* withRole(QWidget* w, const char* role) {
  w->setProperty(ThemeData::kRoleProperty, QString::fromLatin1(role));
  return w;
}

QWidget* label(const QString& text, const char* role) { return withRole(new QLabel(text), role); }

// The caller owns the window. The widgets made with a bare new become its children through the
// layouts, so they go when the unique_ptr does.
std::unique_ptr<QWidget> sampleWindow(const ThemeData& theme) {
  auto window = std::make_unique<QWidget>();
  window->setObjectName(QStringLiteral("root"));
  window->setAutoFillBackground(true);
  window->setPalette(theme.palette);
  window->setFont(theme.font());
  window->setStyleSheet(theme.styleSheet);
  auto* layout = new QVBoxLayout(window.get());

  auto* bar = withRole(new QWidget, "topBar");
  (new QHBoxLayout(bar))->addWidget(label(QStringLiteral("Notes"), "topBarTitle"));
  layout->addWidget(bar);

  auto* card = withRole(new QFrame, "card");
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->addWidget(label(QStringLiteral("Weekly review"), "listTitle"));
  cardLayout->addWidget(label(QStringLiteral("Collect loose ends, then plan the week"), "listSubtitle"));
  layout->addWidget(card);

  auto* field = new QLineEdit;
  field->setPlaceholderText(QStringLiteral("Search notes"));
  layout->addWidget(field);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QPushButton(QStringLiteral("Save")));
  buttons->addWidget(withRole(new QPushButton(QStringLiteral("Cancel")), "outlined"));
  buttons->addWidget(withRole(new QPushButton(QStringLiteral("Details")), "text"));
  layout->addLayout(buttons);

  auto* check = new QCheckBox(QStringLiteral("Ask before moving to the trash"));
  check->setChecked(true);
  layout->addWidget(check);
  auto* toggle = withRole(new QCheckBox(QStringLiteral("Sync appearance")), "switch");
  // withRole returns a plain QWidget, so the pointer is cast back to the check box that was passed
  // in.
  static_cast<QCheckBox*>(toggle)->setChecked(true);
  layout->addWidget(toggle);

  auto* progress = new QProgressBar;
  progress->setValue(60);
  progress->setTextVisible(false);
  layout->addWidget(progress);
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setValue(40);
  layout->addWidget(slider);

  auto* list = new QListWidget;
  list->addItems({QStringLiteral("inbox"), QStringLiteral("projects/corvel"), QStringLiteral("reading")});
  list->setCurrentRow(1);
  layout->addWidget(list);

  layout->addWidget(withRole(new QFrame, "divider"));
  layout->addWidget(label(QStringLiteral("Saved."), "notice"));
  window->resize(420, 560);
  return window;
}

}  // namespace

class TestAppearanceScreenshot : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QVERIFY(registerBundledFonts()); }

  void sampleWindowInTwoAppearances() {
    // Without CORVEL_BIN_DIR the current directory serves as the starting point. The pictures go
    // into "artifacts" beside that directory, not inside it.
    const QString dir = qEnvironmentVariable("CORVEL_BIN_DIR", QDir::currentPath()) + QStringLiteral("/../artifacts");
    QVERIFY(QDir().mkpath(dir));
    QList<QImage> shots;
    for (const char* id : {"charcoal", "paper"}) {
      // The result is dereferenced at once, so an id added to the loop has to be one of the
      // built-in appearances.
      const AppearanceSpec spec = *builtinById(QString::fromLatin1(id));
      const ThemeData theme = spec.toThemeData();
      std::unique_ptr<QWidget> window = sampleWindow(theme);
      window->show();
      // Grabbing waits for the window to be exposed, so that its layout and style are in place.
      QVERIFY(QTest::qWaitForWindowExposed(window.get()));
      const QImage shot = window->grab().toImage();
      QVERIFY(!shot.isNull());
      const QString file = dir + QStringLiteral("/appearance-%1.png").arg(QString::fromLatin1(id));
      QVERIFY(shot.save(file));
      qInfo("saved %s", qPrintable(QDir::cleanPath(file)));
      // The window is painted in the theme at all: its corner shows the background.
      QCOMPARE(QColor(shot.pixel(1, shot.height() - 2)).name(), spec.colors().background().name());
      shots << shot;
    }
    // QImage compares the pictures themselves, so this fails if both appearances came out the
    // same.
    QVERIFY(shots[0] != shots[1]);
  }
};

QTEST_MAIN(TestAppearanceScreenshot)
#include "tst_appearance_screenshot.moc"
