#pragma once

#include "journal/records.h"

#include <QDialog>

#include <optional>

class QAbstractButton;
class QLineEdit;
class QPushButton;

namespace kesu {

class PlainLabel;
class SegmentedPicker;
class Store;

// The sheet that makes a project or edits one: name, shortcuts (suggested
// from a new name, with a warning when another project answers to one),
// colour and symbol. It changes the journal only through the store and
// accepts itself once the save succeeded; a refused or failed save keeps it
// open with everything typed.
class ProjectEditor : public QDialog
{
    Q_OBJECT

public:
    // Without a project it makes a new one.
    ProjectEditor(Store &store, std::optional<Project> project, QWidget *parent = nullptr);

    // The confirming button's action.
    void save();

    // The symbols the picker offers, in order.
    static const QStringList &symbols();

    // The colour and symbol a save would store.
    qint64 color() const { return m_color; }
    QString symbol() const { return m_symbol; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void nameChanged(const QString &name);
    void refresh();
    void showError();
    void pickColor(qint64 color);
    QStringList parsedAliases() const;

    Store &m_store;
    const std::optional<Project> m_project;
    bool m_aliasesEdited;
    qint64 m_color;
    QString m_symbol;

    QLineEdit *m_name;
    QLineEdit *m_aliases;
    PlainLabel *m_conflicts;
    QList<QAbstractButton *> m_swatches;
    SegmentedPicker *m_symbolPicker;
    QPushButton *m_confirm = nullptr;
    PlainLabel *m_error;
};

} // namespace kesu
