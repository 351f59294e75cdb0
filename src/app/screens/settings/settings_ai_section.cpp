/*
 * Lists the AI features as tiles and opens each one's settings on a page of its own. A tile
 * carries a builder function; a click passes it to pushFeature, which builds the body, limits its
 * width and pushes the page through the context. Semantic search has its own panel, while the
 * other four features share one panel type that is filled from a table of texts looked up by key.
 * Read Aloud also puts a voice drop-down above its panel, tied to a preference in AppPrefs and not
 * to the client.
 */
#include "app/screens/settings/settings_ai_section.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/screens/settings/ai_capability_settings.h"
#include "app/screens/settings/ai_provider_panel.h"
#include "app/screens/settings/embedding_settings.h"
#include "app/screens/settings/settings_context.h"
#include "app/screens/settings/settings_layout.h"
#include "app/services/app_prefs.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_page.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {

// What a capability's panel is told.
struct Capability {
  // Serves both to find the entry and as the name passed to the settings panel, so a change here
  // has to be made in the calls to capabilityPanel too.
  const char* key;
  QString description;
  QString enabledLabel;
  QString keyLabel;
  QString modelHint;
  QString baseUrlHint;
};

const Capability& capability(const char* key) {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid.
  static const Capability all[] = {
      {"llm",
       QStringLiteral("The language model that turns raw dictation into a clean, titled, filed note (your exact "
                      "words are always kept in version history). Without it, dictation saves the raw transcript."),
       QStringLiteral("Cleanup is on"), QStringLiteral("API key"), QStringLiteral("grok-4.3"),
       AiProviderPanel::kXaiBaseUrl},
      {"tts",
       QStringLiteral("Have any note read back to you from the note menu. Voices: ara (warm), eve (upbeat), rex "
                      "(clear), sal (balanced), leo (strong). Uses the xAI speech API."),
       QStringLiteral("Read aloud is on"), QStringLiteral("xAI API key"), QStringLiteral("grok-tts"),
       AiProviderPanel::kXaiBaseUrl},
      {"stt",
       QStringLiteral("Dictate notes with the mic button: your speech is transcribed and cleaned into a real note, "
                      "and voice memos you attach become searchable. Uses the xAI speech API."),
       QStringLiteral("Dictation is on"), QStringLiteral("xAI API key"), QStringLiteral("grok-stt"),
       AiProviderPanel::kXaiBaseUrl},
      {"vision",
       QStringLiteral("Read the text inside images you attach so it becomes part of search. Uses a vision-capable "
                      "chat model; with no key of its own it reuses your semantic search provider. PDF and Office "
                      "document text is always extracted, no setup needed."),
       QStringLiteral("Image text extraction is on"), QStringLiteral("API key"), QStringLiteral("gpt-4o-mini"),
       AiProviderPanel::kOpenAiBaseUrl},
  };
  // The characters are compared and not the pointers, since two equal literals need not share an
  // address.
  for (const Capability& c : all)
    if (qstrcmp(c.key, key) == 0) return c;
  // An unknown key gets the llm entry and not an error, so a misspelt key would show the texts of
  // the cleanup panel.
  return all[0];
}

QWidget* capabilityPanel(SettingsContext* ctx, const char* key) {
  const Capability& c = capability(key);
  // Each call makes a new panel without a parent, so the caller has to place it in a layout or
  // give it one.
  return new AICapabilitySettings(ctx->client(), QString::fromLatin1(c.key), c.description, c.enabledLabel,
                                  c.keyLabel, c.modelHint, c.baseUrlHint);
}

// "Voice" and the drop-down of voices, following the device preference both ways.
QWidget* voiceRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("readAloudVoiceRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  auto* word = plainLabel(QStringLiteral("Voice"), row);
  word->setFont(uiFont(14, 500));
  layout->addWidget(word, 1);
  auto* choice = new QComboBox(row);
  choice->setObjectName(QStringLiteral("readAloudVoice"));
  choice->setAccessibleName(QStringLiteral("Voice"));
  choice->setFont(uiFont(13.5));
  // The label is what the user sees; the value beside it is what the preference holds and what
  // findData looks for below.
  for (const auto& [value, label] : SettingsAiSection::voices()) choice->addItem(label, value);
  word->setBuddy(choice);
  layout->addWidget(choice, 0);

  Observable<QString>& voice = AppPrefs::readAloudVoice();
  // A stored value that is not in the list makes findData return -1, which leaves the box with
  // nothing selected. Setting the index from code does not send activated, so following the
  // preference cannot write it back.
  auto follow = [choice, &voice] { choice->setCurrentIndex(choice->findData(voice.value())); };
  // The changed signal reports later changes only, so the present value is taken over once by
  // hand.
  follow();
  QObject::connect(&voice, &ObservableBase::changed, choice, follow);
  // Only a choice of the user's writes the preference, not the drop-down following it.
  QObject::connect(choice, &QComboBox::activated, choice, [choice](int index) {
    AppPrefs::setReadAloudVoice(choice->itemData(index).toString());
  });
  followTheme(row, [word, choice] {
    const ThemeColors& t = ThemeColors::current();
    word->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.onSurface.name(QColor::HexArgb)));
    choice->setStyleSheet(
        QStringLiteral("QComboBox { color: %1; background: transparent; border: 1px solid %2; border-radius: 8px;"
                       " padding: 5px 10px; min-width: 140px; }")
            .arg(t.onSurface.name(QColor::HexArgb), t.outline.name(QColor::HexArgb)));
  });
  return row;
}

}  // namespace

// Each pair holds the stored value first and the label second, in the order of the drop-down. It
// is static, so voiceRow can ask for it without having a section.
QList<QPair<QString, QString>> SettingsAiSection::voices() {
  return {
      {QString(), QStringLiteral("Default")},
      {QStringLiteral("ara"), QStringLiteral("Ara (warm)")},
      {QStringLiteral("eve"), QStringLiteral("Eve (upbeat)")},
      {QStringLiteral("rex"), QStringLiteral("Rex (clear)")},
      {QStringLiteral("sal"), QStringLiteral("Sal (balanced)")},
      {QStringLiteral("leo"), QStringLiteral("Leo (strong)")},
  };
}

SettingsAiSection::SettingsAiSection(SettingsContext* ctx, QWidget* parent) : QWidget(parent), _ctx(ctx) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(SettingsParts::bodyText(
      QStringLiteral("Each feature is optional and configured on its own. Bring your own provider key, or nothing to "
                     "set up on Corvel Cloud where a feature is provided for you."),
      this));
  column->addWidget(SettingsParts::gap(12, this));
  struct Tile {
    AppIcon icon;
    QString title;
    QString subtitle;
    // A function and not a finished widget, so that a feature's body is built when its page is
    // opened, and anew each time.
    std::function<QWidget*()> build;
  };
  const Tile tiles[] = {
      {AppIcon::travelExplore, QStringLiteral("Search (semantic)"),
       QStringLiteral("Find notes by meaning, not just keywords (embeddings)."),
       [this] { return new EmbeddingSettings(_ctx->client()); }},
      {AppIcon::imageSearch, QStringLiteral("Image OCR"), QStringLiteral("Read the text inside attached images into search."),
       [this] { return ocrBody(); }},
      {AppIcon::micOutlined, QStringLiteral("Dictation"), QStringLiteral("Speak a note; the daemon transcribes and cleans it."),
       [this] { return dictationBody(); }},
      {AppIcon::headphonesOutlined, QStringLiteral("Read Aloud"),
       QStringLiteral("Have any note read back to you; pick the voice."), [this] { return readAloudBody(); }},
      {AppIcon::autoFixHigh, QStringLiteral("Note Cleanup"),
       QStringLiteral("The model that turns raw dictation into a tidy note."), [this] { return cleanupBody(); }},
  };
  for (const Tile& tile : tiles) {
    // Title and builder are copied into the click handler, because tiles is a local array that is
    // gone once the constructor returns, while the click comes later.
    const QString title = tile.title;
    auto build = tile.build;
    column->addWidget(SettingsParts::dataTile(tile.icon, title, tile.subtitle,
                                              [this, title, build] { pushFeature(title, build); }, this));
    column->addWidget(SettingsParts::gap(10, this));
  }
}

void SettingsAiSection::pushFeature(const QString& title, std::function<QWidget*()> build) {
  auto* page = new SettingsPage(title);
  page->setObjectName(QStringLiteral("aiFeaturePage"));
  // The feature's body sits at the top left, at most 620 wide.
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  // The body arrives without a parent; adding it to the row below makes it a child of the holder.
  QWidget* body = build();
  body->setMaximumWidth(SettingsLayout::kContentMaxWidth);
  // Expanding lets the body fill the row up to its maximum width, while its height stays guided by
  // its content.
  body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // No alignment on the body: an aligned item is measured at one width and laid out at
  // another, which cuts its wrapped texts short. The stretch takes the width beyond 620.
  row->addWidget(body, 1);
  row->addStretch(0);
  page->setBody(holder);
  _ctx->push(page);
}

// The keys here have to be ones from the capability table, where dictation is stt and image OCR is
// vision.
QWidget* SettingsAiSection::cleanupBody() const { return capabilityPanel(_ctx, "llm"); }
QWidget* SettingsAiSection::dictationBody() const { return capabilityPanel(_ctx, "stt"); }
QWidget* SettingsAiSection::ocrBody() const { return capabilityPanel(_ctx, "vision"); }

QWidget* SettingsAiSection::readAloudBody() const {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The voice is kept through AppPrefs, while the panel below works with the context's client;
  // neither is told here of a change in the other.
  column->addWidget(voiceRow(body));
  column->addWidget(SettingsParts::gap(12, body));
  QWidget* panel = capabilityPanel(_ctx, "tts");
  panel->setParent(body);
  column->addWidget(panel);
  return body;
}
