#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kesu {

// The user's settings store. Values keep their JSON type across runs (a number
// stays a number, a flag a flag), which QSettings' INI backend does not do.
// Each key change is announced once through changed(key).
class Settings : public QObject
{
    Q_OBJECT

public:
    // With an empty path the store lives in memory only (tests, and a machine
    // without a config location).
    explicit Settings(QString filePath = {}, QObject *parent = nullptr);

    // ~/.config/Kesu/settings.json, or empty when there is no config location.
    static QString standardPath();

    QString filePath() const { return m_path; }

    bool contains(const QString &key) const { return m_values.contains(key); }
    QJsonValue value(const QString &key) const { return m_values.value(key); }

    // Each reader answers only when the stored value has that type.
    std::optional<QString> text(const QString &key) const;
    std::optional<double> number(const QString &key) const;
    std::optional<bool> flag(const QString &key) const;
    std::optional<QStringList> texts(const QString &key) const;

    QString text(const QString &key, const QString &fallback) const { return text(key).value_or(fallback); }
    bool flag(const QString &key, bool fallback) const { return flag(key).value_or(fallback); }

    void setText(const QString &key, const QString &value) { setValue(key, value); }
    void setNumber(const QString &key, double value);
    void setFlag(const QString &key, bool value) { setValue(key, value); }
    void setTexts(const QString &key, const QStringList &value);
    void setValue(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

    // Why changes are not reaching the disk: the last write failed, or the
    // file was there but could not be read and so is never overwritten.
    // Empty while all is well.
    QString writeError() const { return m_writeError; }

Q_SIGNALS:
    void changed(const QString &key);

private:
    void load();
    void write();

    QString m_path;
    QJsonObject m_values;
    QString m_writeError;
    bool m_damaged = false;
};

} // namespace kesu
