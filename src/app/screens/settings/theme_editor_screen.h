#pragma once

#include <QHash>
#include <QList>
#include <functional>

#include "app/models/appearance_spec.h"
#include "app/models/theme_editor_fields.h"
#include "app/widgets/settings_page.h"

class CorvelClient;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class ThemeEditorDraft;
class ThemePreview;

// "Customize theme": the custom appearance shaped field by field (mode, fonts, sizes,
// colours) over a live preview. Each edit applies to the whole app at once; the server
// gets the settled draft (see ThemeEditorDraft). Closing the page sends the last edit.
class ThemeEditorScreen : public SettingsPage {
  Q_OBJECT
 public:
  ThemeEditorScreen(CorvelClient* client, const AppearanceSpec& start, QWidget* parent = nullptr);
  ~ThemeEditorScreen() override;

  ThemeEditorDraft* draft() const { return _draft; }
  QPushButton* resetButton() const { return _reset; }
  QComboBox* fontBox(ThemeEditorFields::Font font) const { return _fonts.value(int(font)); }
  QSlider* slider(ThemeEditorFields::Slider slider) const { return _sliders.value(int(slider)); }
  QLabel* sliderText(ThemeEditorFields::Slider slider) const { return _sliderTexts.value(int(slider)); }
  QWidget* colorRow(ThemeEditorFields::Color color) const { return _colorRows.value(int(color)); }
  QPushButton* modeButton(bool dark) const { return dark ? _dark : _light; }

  // The slider's steps over its row's range.
  static constexpr int kSliderSteps = 1000;

 private:
  QWidget* fontRow(ThemeEditorFields::Font font);
  QWidget* sliderRow(ThemeEditorFields::Slider slider);
  QWidget* colorRowFor(ThemeEditorFields::Color color);
  void editColor(ThemeEditorFields::Color color);
  void showDraft(const AppearanceSpec& draft);

  ThemeEditorDraft* _draft = nullptr;
  ThemePreview* _preview = nullptr;
  QPushButton* _reset = nullptr;
  QPushButton* _dark = nullptr;
  QPushButton* _light = nullptr;
  QHash<int, QComboBox*> _fonts;
  QHash<int, QSlider*> _sliders;
  QHash<int, QLabel*> _sliderTexts;
  QHash<int, QWidget*> _colorRows;
  QList<std::function<void(const AppearanceSpec&)>> _shows;
};
