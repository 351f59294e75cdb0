#pragma once

#include <QString>
#include <QWidget>

class AgentProfileController;
class CorvelClient;
class QLabel;
class QStackedLayout;
class ThemedButton;
class SiteFormField;
class BusySpinner;

// The private profile that every connected agent reads first: role, focus areas,
// current projects and working preferences, loaded from and saved to the server.
// While the profile could not be loaded the form cannot be saved (so an empty form
// never replaces what the server holds) and offers to load it again.
class ProfileFields : public QWidget {
  Q_OBJECT
 public:
  explicit ProfileFields(CorvelClient* client, QWidget* parent = nullptr);

  bool isLoading() const;
  bool isSaving() const;
  QString statusText() const;
  // The load's failure, or "" once the profile has loaded.
  QString loadError() const;

  SiteFormField* roleField() const { return _role; }
  SiteFormField* focusField() const { return _focus; }
  SiteFormField* projectsField() const { return _projects; }
  SiteFormField* preferencesField() const { return _preferences; }
  ThemedButton* saveButton() const { return _save; }

  void load();
  void save();

 private:
  void refresh();

  AgentProfileController* _profile;

  QStackedLayout* _stack = nullptr;
  BusySpinner* _spinner = nullptr;
  SiteFormField* _role = nullptr;
  SiteFormField* _focus = nullptr;
  SiteFormField* _projects = nullptr;
  SiteFormField* _preferences = nullptr;
  ThemedButton* _save = nullptr;
  QLabel* _statusLabel = nullptr;
  QLabel* _errorLabel = nullptr;
  ThemedButton* _retry = nullptr;
};
