#pragma once

#include "platform/fileio.h"
#include "platform/settingkeys.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <utility>

namespace kesu {

// The user's settings store. Values keep their JSON type across runs (a number
// stays a number, a flag a flag), which QSettings' INI backend does not do.
// Each key change is announced once through changed(key), at once; a change
// reaches the file at once, or with Write::soon a little later.
class Settings : public QObject
{
    Q_OBJECT

public:
    // With an empty path the store lives in memory only (tests, and a machine
    // without a config location).
    explicit Settings(QString filePath = {}, QObject *parent = nullptr);
    // Writes what is still pending.
    ~Settings() override;

    // When a change reaches the file. Values that change with every key or
    // pointer move (the draft, the panel's frame) are written soon: at most
    // a few times a second, and at once with the next immediate change, by
    // flush(), when the application quits and when the store goes away.
    enum class Write { now, soon };
    static constexpr int soonInterval = 300; // milliseconds

    // The longest text a setting holds, in UTF-16 code units. A longer one
    // in the file (a draft of a lifetime, or a damaged file) would take the
    // panel showing it down; it is ignored when the file is read, and said
    // so on standard error.
    static constexpr qsizetype maxTextLength = qsizetype(4) << 20;

    // ~/.config/Kesu/settings.json, or empty when there is no config location.
    static QString standardPath();

    QString filePath() const { return m_path; }

    bool contains(const QString &key) const;
    QJsonValue value(const QString &key) const;

    // Each reader answers only when the stored value has that type.
    std::optional<QString> text(const QString &key) const;
    std::optional<double> number(const QString &key) const;
    std::optional<bool> flag(const QString &key) const;
    std::optional<QStringList> texts(const QString &key) const;

    QString text(const QString &key, const QString &fallback) const { return text(key).value_or(fallback); }
    bool flag(const QString &key, bool fallback) const { return flag(key).value_or(fallback); }

    // The values of SettingKeys, read with their fallbacks.
    QString text(const TextSetting &s) const { return text(s.key, s.fallback); }
    bool flag(const FlagSetting &s) const { return flag(s.key, s.fallback); }
    std::optional<double> number(const NumberSetting &s) const { return number(s.key); }
    std::optional<QStringList> texts(const TextsSetting &s) const { return texts(s.key); }

    void setText(const QString &key, const QString &value, Write when = Write::now);
    void setNumber(const QString &key, double value, Write when = Write::now);
    void setFlag(const QString &key, bool value) { setValue(key, value); }
    void setTexts(const QString &key, const QStringList &value);
    void setValue(const QString &key, const QJsonValue &value, Write when = Write::now);
    void setText(const TextSetting &s, const QString &value, Write when = Write::now) { setText(s.key, value, when); }
    void setNumber(const NumberSetting &s, double value, Write when = Write::now) { setNumber(s.key, value, when); }
    void setFlag(const FlagSetting &s, bool value) { setFlag(s.key, value); }
    void setTexts(const TextsSetting &s, const QStringList &value) { setTexts(s.key, value); }
    void remove(const QString &key, Write when = Write::now);

    // Whether a change is waiting to be written.
    bool pending() const { return m_pending; }
    // Writes a waiting change now; nothing when none waits.
    void flush();

    // Every setting as it is now, written beside the file but not yet in its
    // place (see StagedFile), for settings that must be on disk before
    // another file is: that file can be written meanwhile and take these
    // bytes down with its own sync. land() puts them in place; dropped
    // unlanded, they wait to be written as a change made soon does.
    class Staged
    {
    public:
        Staged() = default;
        Staged(Staged &&other) noexcept
            : m_settings(std::exchange(other.m_settings, nullptr))
            , m_file(std::move(other.m_file))
        {
        }
        Staged &operator=(Staged &&) = delete;
        ~Staged();
        void land();

    private:
        friend class Settings;
        Settings *m_settings = nullptr; // none once landed, or when nothing is written
        StagedFile m_file;
    };
    Staged stage();

    // Why changes are not reaching the disk: the last write failed, or the
    // file was there but could not be read and so is never overwritten.
    // Empty while all is well.
    QString writeError() const { return m_writeError; }

Q_SIGNALS:
    void changed(const QString &key);

private:
    void load();
    // Whether the key holds the value now, a text waiting to be written included.
    bool holds(const QString &key, const QJsonValue &value) const;
    QJsonObject withoutOversizedTexts(const QJsonObject &read) const;
    void store(Write when);

    QString m_path;
    QJsonObject m_values;
    // Texts written soon wait here as they are, and join m_values when the
    // file is written: a draft that changes with every key is then not made
    // into JSON with every key.
    QHash<QString, QString> m_soonTexts;
    QString m_writeError;
    bool m_damaged = false;
    bool m_pending = false;
    QTimer m_soon;
};

} // namespace kesu
