#include "platform/settings.h"

#include "platform/fileio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kesu {

Settings::Settings(QString filePath, QObject *parent)
    : QObject(parent)
    , m_path(std::move(filePath))
{
    load();
    m_soon.setSingleShot(true);
    m_soon.setInterval(soonInterval);
    connect(&m_soon, &QTimer::timeout, this, &Settings::flush);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Settings::flush);
}

Settings::~Settings()
{
    flush();
}

QString Settings::standardPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/Kesu/settings.json");
}

bool Settings::contains(const QString &key) const
{
    return m_soonTexts.contains(key) || m_values.contains(key);
}

QJsonValue Settings::value(const QString &key) const
{
    if (const auto waiting = m_soonTexts.constFind(key); waiting != m_soonTexts.cend())
        return *waiting;
    return m_values.value(key);
}

std::optional<QString> Settings::text(const QString &key) const
{
    if (const auto waiting = m_soonTexts.constFind(key); waiting != m_soonTexts.cend())
        return *waiting;
    const QJsonValue v = m_values.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<double> Settings::number(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<bool> Settings::flag(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<QStringList> Settings::texts(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

void Settings::setNumber(const QString &key, double value, Write when)
{
    // JSON has no NaN or infinity; storing one would come back as null.
    if (!std::isfinite(value))
        return;
    setValue(key, value, when);
}

void Settings::setTexts(const QString &key, const QStringList &value)
{
    setValue(key, QJsonArray::fromStringList(value));
}

bool Settings::holds(const QString &key, const QJsonValue &value) const
{
    if (const auto waiting = m_soonTexts.constFind(key); waiting != m_soonTexts.cend())
        return value.isString() && value.toString() == *waiting;
    return m_values.contains(key) && m_values.value(key) == value;
}

void Settings::setText(const QString &key, const QString &value, Write when)
{
    if (when == Write::now) {
        setValue(key, value, when);
        return;
    }
    const auto waiting = m_soonTexts.constFind(key);
    const bool same = waiting != m_soonTexts.cend() ? waiting->isSharedWith(value) || *waiting == value
                                                    : holds(key, value);
    // A value that is already there but failed to reach the disk is written
    // again, so setting it once more saves it once space is back.
    if (same && (m_writeError.isEmpty() || m_damaged))
        return;
    m_soonTexts.insert(key, value);
    store(when);
    if (!same)
        Q_EMIT changed(key);
}

void Settings::setValue(const QString &key, const QJsonValue &value, Write when)
{
    if (value.isUndefined() || value.isNull()) {
        remove(key);
        return;
    }
    const bool same = holds(key, value);
    if (same && (m_writeError.isEmpty() || m_damaged))
        return;
    m_soonTexts.remove(key);
    m_values.insert(key, value);
    store(when);
    if (!same)
        Q_EMIT changed(key);
}

void Settings::remove(const QString &key, Write when)
{
    if (!contains(key))
        return;
    m_soonTexts.remove(key);
    m_values.remove(key);
    store(when);
    Q_EMIT changed(key);
}

void Settings::store(Write when)
{
    if (when == Write::soon) {
        // Not restarted by later changes, so steady typing is still written
        // every interval rather than only once it stops.
        m_pending = true;
        if (!m_soon.isActive())
            m_soon.start();
        return;
    }
    stage().land();
}

Settings::Staged Settings::stage()
{
    // The whole set is written, so whatever waited goes with it.
    m_pending = false;
    m_soon.stop();
    for (auto it = m_soonTexts.cbegin(); it != m_soonTexts.cend(); ++it)
        m_values.insert(it.key(), it.value());
    m_soonTexts.clear();
    Staged staged;
    if (m_path.isEmpty() || m_damaged)
        return staged;
    QString description;
    if (!makeFolders(QFileInfo(m_path).absolutePath(), &description)) {
        m_writeError = description;
        return staged;
    }
    // The file may be a link into a folder of dotfiles the user keeps elsewhere.
    staged.m_file = StagedFile(m_path, QJsonDocument(m_values).toJson(QJsonDocument::Indented),
                               {Links::follow, std::nullopt});
    staged.m_settings = this;
    return staged;
}

void Settings::Staged::land()
{
    if (!m_settings)
        return;
    QString description;
    if (m_file.land(&description))
        m_settings->m_writeError.clear();
    else
        m_settings->m_writeError = description;
    m_settings = nullptr;
}

Settings::Staged::~Staged()
{
    if (m_settings)
        m_settings->store(Write::soon);
}

void Settings::flush()
{
    if (m_pending)
        store(Write::now);
}

void Settings::load()
{
    if (m_path.isEmpty())
        return;
    // Only this program writes the file, so a temporary one beside it is a
    // write that was cut short.
    removeLeftoverTemporaries(m_path);
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return;
    // A file we cannot read is the user's settings all the same: keep
    // changes in memory rather than write an empty set over it.
    const auto damaged = [this](const QString &why) {
        m_damaged = true;
        m_writeError = QStringLiteral("The settings file “%1” %2; changes are kept until Kesu quits and the file "
                                      "is left as it is.")
                           .arg(QDir::toNativeSeparators(m_path), why);
    };
    if (!info.isFile()) {
        damaged(QStringLiteral("is not a regular file"));
        return;
    }
    QByteArray bytes;
    QString description;
    if (!readRegularFile(m_path, Links::follow, &bytes, &description)) {
        damaged(QStringLiteral("couldn’t be read (%1)").arg(description));
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        damaged(QStringLiteral("isn’t valid"));
        return;
    }
    // No text can be longer than the file.
    if (bytes.size() <= maxTextLength)
        m_values = doc.object();
    else
        m_values = withoutOversizedTexts(doc.object());
}

// A fresh object, so that the memory of what is left out goes with the
// document read.
QJsonObject Settings::withoutOversizedTexts(const QJsonObject &read) const
{
    const auto tooLong = [](const QJsonValue &v) { return v.isString() && v.toString().size() > maxTextLength; };
    QJsonObject kept;
    for (auto it = read.begin(); it != read.end(); ++it) {
        const QJsonValue v = it.value();
        bool drop = tooLong(v);
        if (v.isArray()) {
            const QJsonArray items = v.toArray();
            drop = std::any_of(items.begin(), items.end(), tooLong);
        }
        if (!drop) {
            kept.insert(it.key(), v);
            continue;
        }
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("Kesu ignores the setting “%1” in “%2”: it holds a text longer than "
                                               "%3 characters.")
                                    .arg(it.key(), QDir::toNativeSeparators(m_path),
                                         QLocale::system().toString(maxTextLength))));
    }
    return kept;
}

} // namespace kesu
