/*
 * Checks the PDF layout of notes at three depths: stripping inline marks from a text, turning
 * Markdown into a list of blocks, and building the finished document. The first two compare values
 * directly. For the third, the PDF bytes go to a temporary file and the poppler command line tools
 * read them back, so the checks see what a reader program sees. Without those tools the whole
 * class is skipped.
 */
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/services/note_pdf_layout.h"

using Kind = NotePdfBlock::Kind;

namespace {

// Builds an expected block from the fields that matter to a row; the others keep defaults that
// have to equal what render() leaves there.
NotePdfBlock block(Kind kind, const QString& text = {}, int level = 0, const QString& symbol = {}) {
  NotePdfBlock b;
  b.kind = kind;
  b.text = text;
  b.level = level;
  b.symbol = symbol;
  return b;
}

// Gives the full path, or an empty text when the tool isn't installed; initTestCase() relies on
// the latter.
QString tool(const QString& name) { return QStandardPaths::findExecutable(name); }

// Runs a poppler tool on the PDF and answers its output.
QString poppler(const QString& name, const QByteArray& pdf, const QStringList& extra = {}) {
  // The folder is deleted when this goes out of scope, so it has to outlive the process that reads
  // the file.
  QTemporaryDir dir;
  const QString path = dir.filePath("note.pdf");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(pdf);
  // Closing flushes the buffer; the other process could otherwise read a truncated PDF.
  file.close();
  QProcess process;
  QStringList arguments = extra + QStringList{path};
  // pdftotext writes a text file beside its input unless "-" names standard output. pdfinfo prints
  // there by itself.
  if (name == "pdftotext") arguments << "-";
  process.start(tool(name), arguments);
  process.waitForFinished(30000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

// Lets the data tables carry blocks inside QVariant. The macro has to stand outside any namespace
// and after the type's definition.
Q_DECLARE_METATYPE(NotePdfBlock)

class TestNotePdfLayout : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // A skip at this point leaves out all tests of the class, including those that need no tool.
    if (tool("pdftotext").isEmpty() || tool("pdfinfo").isEmpty()) QSKIP("poppler-utils missing");
  }

  void plain_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bold and italic") << "a **bold** and *it* and __u__ _v_" << "a bold and it and u v";
    // The label stays and the address goes, underscore included.
    QTest::newRow("link") << "see [the site](https://x.y/a_b) now" << "see the site now";
    // The link rule applies to images as well, which leaves the exclamation mark in front of the
    // alt text.
    QTest::newRow("inline image") << "![alt](/attachments/a.png)" << "!alt";
    // Underscores go even in the middle of a word.
    QTest::newRow("snake words") << "snake_case_word" << "snakecaseword";
    QTest::newRow("code") << " `run` it " << "run it";
  }
  void plain() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(NotePdfLayout::plain(text), expected);
  }

  void render_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QList<NotePdfBlock>>("expected");
    // Blank lines ahead of the title give no blocks, and the title itself is left out because the
    // document prints its title separately.
    QTest::newRow("title skipped") << "\n  \n# Title\nBody" << QList<NotePdfBlock>{block(Kind::paragraph, "Body")};
    QTest::newRow("level two kept") << "## Sub\nx"
                                    << QList<NotePdfBlock>{block(Kind::heading, "Sub", 2), block(Kind::paragraph, "x")};
    // A heading has to start in the first column, have a blank after the marks and use at most six
    // of them. Otherwise the line is a paragraph, with its indent trimmed.
    QTest::newRow("indented heading") << "# T\n  # not\n#tag\n####### seven"
                                      << QList<NotePdfBlock>{block(Kind::paragraph, "# not"), block(Kind::paragraph, "#tag"),
                                                             block(Kind::paragraph, "####### seven")};
    // All three markers give the same symbol and the indent is ignored, while numbered lines stay
    // paragraphs with their number.
    QTest::newRow("bullets") << "- a\n  * b\n+ c\n1. d"
                             << QList<NotePdfBlock>{NotePdfLayout::bullet("•", "a"), NotePdfLayout::bullet("•", "b"),
                                                    NotePdfLayout::bullet("•", "c"), block(Kind::paragraph, "1. d")};
    // Both cases of x tick the box. Any other letter makes an ordinary bullet that keeps "[y]" as
    // text.
    QTest::newRow("tasks") << "- [x] a\n- [X] b\n- [ ] c\n- [y] d"
                           << QList<NotePdfBlock>{NotePdfLayout::bullet("☑", "a"), NotePdfLayout::bullet("☑", "b"),
                                                  NotePdfLayout::bullet("☐", "c"), NotePdfLayout::bullet("•", "[y] d")};
    // Text behind an image on the same line is dropped, and the alt text, possibly empty, becomes
    // the block's text.
    QTest::newRow("quote, image, blank")
        << "> *said*\n\n  ![](/a.png) tail\n![Map](x)"
        << QList<NotePdfBlock>{block(Kind::quote, "said"), block(Kind::blank), block(Kind::image, ""),
                               block(Kind::image, "Map")};
    // Inside a fence the indent and the asterisks survive; the language name doesn't.
    QTest::newRow("fence") << "```js\n  **x**\n```\nafter"
                           << QList<NotePdfBlock>{block(Kind::code, "  **x**"), block(Kind::paragraph, "after")};
    // A fence that is never closed runs to the end of the note, blank lines included.
    QTest::newRow("open fence") << "  ```\na\n\nb" << QList<NotePdfBlock>{block(Kind::code, "a\n\nb")};
  }
  void render() {
    QFETCH(QString, markdown);
    QFETCH(QList<NotePdfBlock>, expected);
    QCOMPARE(NotePdfLayout::render(markdown), expected);
  }

  // The document as poppler reads it: title once, blocks, footer on every page.
  void twoPageNote() {
    QString markdown = "# Garden plan\n\nIntro with **bold** and a [link label](https://example.com).\n"
                       "- [x] dug the beds\n- [ ] plant seeds\n- plain bullet\n> a quote\n"
                       "![Seed map](/attachments/map.png)\n![](/attachments/x.png)\n```\nint main() {}\n```\n";
    // Sixty extra lines push the text onto a second page; the last one is "Paragraph 59", which is
    // looked for below.
    for (int i = 0; i < 60; ++i) markdown += QStringLiteral("Paragraph %1 fills the page with words.\n").arg(i);
    QString error;
    const auto pdf = buildNotePdf(markdown, "Garden plan", &error);
    QVERIFY2(pdf, qPrintable(error));

    const QString info = poppler("pdfinfo", *pdf);
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+2\\n")), qPrintable(info));
    QVERIFY(info.contains(QRegularExpression("Title:\\s+Garden plan\\n")));
    QVERIFY(info.contains("(A4)"));

    const QString text = poppler("pdftotext", *pdf);
    // The title is passed as an argument and also stands in the Markdown heading, so a count of
    // one proves that the heading wasn't printed again.
    QCOMPARE(text.count("Garden plan"), 1);
    // The box symbols show that the font has them, and images appear as bracketed placeholders.
    for (const char* expected : {"☑", "☐", "•", "dug the beds", "link label", "[image: Seed map]", "[image]",
                                 "int main() {}", "a quote", "Paragraph 59"})
      QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // pdftotext folds the footer's double blanks.
    QVERIFY(text.contains(QRegularExpression(QString::fromUtf8("Corvel\\s+·\\s+1/2"))));
    QVERIFY(text.contains(QRegularExpression(QString::fromUtf8("Corvel\\s+·\\s+2/2"))));
    QVERIFY(!text.contains("https://example.com"));
    QVERIFY(!text.contains("**"));
  }

  void untitledWithoutLogo() {
    const auto resources = NotePdfLayout::loadResources();
    QVERIFY(resources);
    // A copy, because the loaded resources are needed with their logo further down.
    NotePdfLayout::Resources noLogo = *resources;
    noLogo.logo.reset();
    const auto pdf = NotePdfLayout::build("Body only", "   ", noLogo);
    QVERIFY(pdf);
    const QString text = poppler("pdftotext", *pdf);
    QVERIFY(text.contains("Untitled"));
    QVERIFY(text.contains(QRegularExpression(QString::fromUtf8("Corvel\\s+·\\s+1/1"))));
    // The title starts at the left margin (52 pt) without the logo, further right with it.
    const QString bbox = poppler("pdftotext", *pdf, {"-bbox"});
    // With -bbox the tool lists each word with its coordinates, and xMin is the left edge in
    // points. The range of 52 to 54 leaves room for the space before the first letter.
    QVERIFY2(bbox.contains(QRegularExpression("xMin=\"5[2-4]\\.[0-9]+\"[^>]*>Untitled<")), qPrintable(bbox));
    const QString withLogo = poppler("pdftotext", *NotePdfLayout::build("Body only", "", *resources), {"-bbox"});
    // The logo moves the title some 34 points to the right. The title is empty here and three
    // blanks above; both become "Untitled".
    QVERIFY(withLogo.contains(QRegularExpression("xMin=\"8[6-9]\\.[0-9]+\"[^>]*>Untitled<")));
  }

  void missingFontFails() {
    QString error;
    // Bytes that are no font have to end in an empty result and an error text, not in a PDF
    // without letters.
    QVERIFY(!NotePdfLayout::build("x", "t", NotePdfLayout::Resources{QByteArray("not a font"), std::nullopt}, &error));
    QVERIFY(!error.isEmpty());
  }
};

// Qt's font handling needs a GUI application object, which this main function creates.
QTEST_MAIN(TestNotePdfLayout)
#include "tst_note_pdf_layout.moc"
