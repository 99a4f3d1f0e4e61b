/*
 * Drives journal backup exports and imports and shows them while they run. exportBackup and
 * importBackup ask the file picker for a place, start the JournalBackup, and call begin. begin
 * sets the wording, shows the bar and emits runningChanged(true). Progress signals update the
 * count until Cancel sets m_cancelling. The finished signal calls end, which hides the bar, hands
 * focus back, announces the outcome and emits runningChanged(false). m_exporting chooses the
 * export or import wording that end uses.
 */
#include "window/shell/backupbar.h"

#include "platform/filepicker.h"
#include "ui/accessibility.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesu {

namespace {

// Name the save dialog proposes for a new export.
const QString defaultBackupName = QStringLiteral("Kesu-backup");
const QString exportTitle = QStringLiteral("Export backup");
const QString importTitle = QStringLiteral("Import backup");

} // namespace

BackupBar::BackupBar(Store &store, FilePicker &files, QWidget *parent)
    : QWidget(parent)
    , m_files(files)
    , m_backup(store)
{
    setObjectName(QStringLiteral("backupBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_status = new PlainLabel(QString(), textFont(TextStyle::caption), Palette::secondary(), this);
    m_status->setObjectName(QStringLiteral("backupStatus"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("backupProgress"));
    m_bar->setTextVisible(false);
    row->addWidget(m_bar, 1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelBackup"));
    // Named for what runs once it shows.
    m_cancel->setAccessibleName(QStringLiteral("Cancel the backup"));
    m_cancel->setFocusPolicy(Qt::StrongFocus);
    styleButton(m_cancel, ButtonStyle::bordered);
    row->addWidget(m_cancel);
    column->addLayout(row);
    // Starts hidden; only begin shows it.
    hide();

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Set before cancel() so that progress arriving afterwards cannot replace "Cancelling…".
        m_cancelling = true;
        m_backup.cancel();
        m_status->setText(QStringLiteral("Cancelling…"));
    });
    connect(&m_backup, &JournalBackup::progress, this, &BackupBar::showProgress);
    connect(&m_backup, &JournalBackup::finished, this, &BackupBar::end);
}

void BackupBar::exportBackup()
{
    // One backup at a time: a second request while one runs does nothing.
    if (running())
        return;
    const auto location = m_files.saveLocation(defaultBackupName, exportTitle);
    // A dismissed picker or an empty path starts nothing.
    if (!location || location->isEmpty())
        return;
    // If the backup refuses to start, the bar stays hidden and no runningChanged is emitted.
    if (!m_backup.startExport(*location))
        return;
    m_exporting = true;
    begin(QStringLiteral("Exporting backup…"), QStringLiteral("Cancel the export"));
}

void BackupBar::importBackup()
{
    if (running())
        return;
    const auto chosen = m_files.openFolder(importTitle);
    if (!chosen || chosen->isEmpty())
        return;
    if (!m_backup.startImport(*chosen))
        return;
    m_exporting = false;
    begin(QStringLiteral("Importing backup…"), QStringLiteral("Cancel the import"));
}

void BackupBar::begin(const QString &doing, const QString &cancelName)
{
    m_doing = doing;
    m_cancelling = false;
    m_status->setText(doing);
    m_bar->setAccessibleName(doing);
    // Busy until the number of pictures is known.
    m_bar->setRange(0, 0);
    m_cancel->setAccessibleName(cancelName);
    show();
    Q_EMIT runningChanged(true);
}

void BackupBar::showProgress(qsizetype done, qsizetype total)
{
    // After Cancel, later progress is ignored so the status keeps saying "Cancelling…".
    if (m_cancelling)
        return;
    // A bar that has nothing to count is full, not busy.
    m_bar->setRange(0, int(qMax<qsizetype>(total, 1)));
    m_bar->setValue(int(total > 0 ? done : 1));
    // Singular wording only for a single picture; a total of 0 reads "0 of 0 pictures".
    const QString count = total == 1 ? QStringLiteral("%1 of 1 picture").arg(done)
                                     : QStringLiteral("%1 of %2 pictures").arg(done).arg(total);
    m_status->setText(m_doing + QLatin1Char('\n') + count);
    m_bar->setAccessibleDescription(count);
}

void BackupBar::end(JournalBackup::Outcome outcome)
{
    // Checked before hide(), which moves the focus out of the bar.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    // QPointer is null if the return widget was deleted, so focus is then left where Qt puts it.
    if (hadFocus && m_focusReturn)
        m_focusReturn->setFocus(Qt::OtherFocusReason);
    // A failure shows, and is heard, as the store's error.
    if (outcome == JournalBackup::Outcome::done)
        announceDone(this, m_exporting ? QStringLiteral("Backup exported") : QStringLiteral("Backup imported"));
    else if (outcome == JournalBackup::Outcome::cancelled)
        announceDone(this, m_exporting ? QStringLiteral("Backup export cancelled")
                                       : QStringLiteral("Backup import cancelled"));
    // Emitted for every outcome, failure included, to match the true sent by begin.
    Q_EMIT runningChanged(false);
}

} // namespace kesu
