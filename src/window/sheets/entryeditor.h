#pragma once

#include "journal/records.h"
#include "ui/longtextedit.h"
#include "window/model/entryrules.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QUuid>

#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kesu {

class FilePicker;
class PlainLabel;
class ProjectPicker;
class ProjectSuggestions;
class Settings;
class Store;
class SymbolLabel;
class VoiceCapture;
class VoiceInput;

// The sheet that writes a new entry, refines one (entry given) or writes the
// next step of one (parent given). It changes the journal only through the
// store, closes itself (accept) after a successful save, and stops dictation
// whenever it goes away. Window-modal; open it with open().
class EntryEditor : public QDialog
{
    Q_OBJECT

public:
    EntryEditor(Store &store, VoiceCapture &voice, Settings &settings, FilePicker &picker, std::optional<Entry> entry,
                std::optional<Entry> parent, Kind initialKind, std::optional<QUuid> projectID, DateStamp date,
                bool projectIsPreset, QWidget *parentWidget = nullptr);
    ~EntryEditor() override;

    EditorMode mode() const { return m_mode; }

    // The sheet's state, each setter the same change as the user's.
    QString text() const { return m_textValue; }
    void setText(const QString &text);
    Kind kind() const { return m_kind; }
    void pickKind(Kind kind);
    // A project's UUID text, "" for none.
    QString project() const { return m_project; }
    void pickProject(const QString &project);
    QString link() const { return m_link; }
    void setLink(const QString &link);
    std::optional<QString> imageName() const { return m_imageName; }
    QDateTime date() const { return m_date; }
    void pickDay(const QDate &day);
    std::optional<QString> validation() const { return m_validation; }

    // "Save" and Return; does nothing while dictation is busy.
    void save();
    // "Attach image…", "Link a file…" and "Remove".
    void attachImage();
    void linkFile();
    void removeImage();

    LongTextEdit *textArea() const { return m_textArea; }
    ProjectSuggestions *suggestions() const { return m_suggestions; }
    ProjectPicker *projectPicker() const { return m_projectPicker; }
    QComboBox *typePicker() const { return m_typePicker; }
    QDateEdit *datePicker() const { return m_datePicker; }
    PlainLabel *titleLabel() const { return m_title; }
    PlainLabel *continueLabel() const { return m_continue; }
    QLineEdit *linkField() const { return m_linkField; }
    QWidget *imageRow() const { return m_imageRow; }
    QPushButton *removeButton() const { return m_remove; }
    PlainLabel *messageLabel() const { return m_message; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    VoiceInput *voiceInput() const { return m_voiceInput; }

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void textChanged();
    void kindChanged(Kind before);
    void moveToNextThreadDay();
    void fitTextArea();
    // Brings every control in line with the state; changes no state.
    void refresh();

    Store &m_store;
    VoiceCapture &m_voice;
    Settings &m_settings;
    FilePicker &m_picker;
    const std::optional<Entry> m_entry;
    const std::optional<Entry> m_parent;
    const bool m_projectIsPreset;
    const EditorMode m_mode;

    QString m_textValue;
    Kind m_kind;
    QString m_project;
    QString m_link;
    std::optional<QString> m_imageName;
    QDateTime m_date;
    std::optional<QString> m_validation;
    bool m_focused = false;

    PlainLabel *m_title = nullptr;
    LongTextEdit *m_textArea = nullptr;
    ProjectSuggestions *m_suggestions = nullptr;
    ProjectPicker *m_projectPicker = nullptr;
    QComboBox *m_typePicker = nullptr;
    QDateEdit *m_datePicker = nullptr;
    PlainLabel *m_continue = nullptr;
    QLineEdit *m_linkField = nullptr;
    QWidget *m_imageRow = nullptr;
    QPushButton *m_remove = nullptr;
    VoiceInput *m_voiceInput = nullptr;
    PlainLabel *m_message = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace kesu
