#pragma once

#include "fetch/fetchrecords.h"
#include "journal/records.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace kesu {

class FetchService;
class PlainLabel;
class ProjectPicker;
class ProjectSuggestions;
class Store;

// The sheet that turns one fetched excerpt into a journal entry: the text
// edited freely, a project and a type, then kept through the Fetch service.
// It keeps its own copy of the excerpt, so a delivery meanwhile changes
// nothing here. It closes only when keeping succeeds, or on Cancel; neither
// button has a key of its own, so Return in the text is a line break.
class FetchedReview : public QDialog
{
    Q_OBJECT

public:
    FetchedReview(FetchService &fetch, Store &store, const FetchedIdea &idea, QWidget *parent = nullptr);

    const FetchedIdea &idea() const { return m_idea; }
    QString text() const { return m_text; }
    QString project() const { return m_project; }
    Kind kind() const { return m_kind; }

    // What "Keep in today's journal" does; false leaves the sheet open.
    bool keep();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void refresh();
    void pickProject(const QString &project);

    FetchService &m_fetch;
    Store &m_store;
    const FetchedIdea m_idea;
    QString m_text;
    QString m_project;
    Kind m_kind = Kind::note;
    bool m_focused = false;

    QPlainTextEdit *m_editor = nullptr;
    ProjectSuggestions *m_suggestions = nullptr;
    ProjectPicker *m_picker = nullptr;
    QComboBox *m_type = nullptr;
    PlainLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_keep = nullptr;
};

} // namespace kesu
