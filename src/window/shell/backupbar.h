#pragma once

#include "journal/journalbackup.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QProgressBar;
class QPushButton;

namespace kesu {

class FilePicker;
class PlainLabel;
class Store;

// The journal menu's "Export backup…" and "Import backup…": asks for the
// place, then shows the backup under way (what it does, how many pictures
// are copied, a Cancel) while the window goes on answering. Hidden while
// nothing runs; a failure shows as the store's error, like every other.
class BackupBar : public QWidget
{
    Q_OBJECT

public:
    BackupBar(Store &store, FilePicker &files, QWidget *parent = nullptr);

    void exportBackup();
    void importBackup();
    bool running() const { return m_backup.running(); }
    // Where the keyboard goes when the bar hides while it has it: the
    // control the backup was started from.
    void setFocusReturn(QWidget *widget) { m_focusReturn = widget; }

Q_SIGNALS:
    void runningChanged(bool running);

private:
    void begin(const QString &doing, const QString &cancelName);
    void showProgress(qsizetype done, qsizetype total);
    void end(JournalBackup::Outcome outcome);

    FilePicker &m_files;
    JournalBackup m_backup;
    bool m_exporting = false;
    bool m_cancelling = false;
    PlainLabel *m_status = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    QString m_doing;
    QPointer<QWidget> m_focusReturn;
};

} // namespace kesu
