/*
 * Holds the link, editor and date rules shared by entry cards and the entry sheet. linkRow and
 * checkLinkInput both defer to isAcceptedLink, so card and sheet agree on which links are kept,
 * and editorBody leaves type flags to QuickSyntax.
 */
#include "window/model/entryrules.h"

#include "journal/quicksyntax.h"

#include <QRegularExpression>

namespace kesu {

bool isAcceptedLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    // QUrl lower-cases the scheme; the rule is about the text as written.
    const QStringView written = QStringView(text).left(text.indexOf(QLatin1Char(':')));
    return written == u"https" || written == u"http" || written == u"file";
}

std::optional<LinkRow> linkRow(const std::optional<QString> &link)
{
    if (!link || !isAcceptedLink(*link))
        return std::nullopt;
    // Parsing again in the same mode gives a valid URL, since isAcceptedLink has already accepted
    // this exact text.
    const QUrl url(*link, QUrl::StrictMode);
    if (url.scheme() != QLatin1String("file"))
        return LinkRow{url, *link};
    // The last component, also of a folder's link that ends in a slash.
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString title = path == QLatin1String("/") || slash < 0 ? path : path.mid(slash + 1);
    // A file URL whose path decodes to nothing leaves an empty title, and the row then falls back
    // to the whole link text.
    return LinkRow{url, title.isEmpty() ? *link : title};
}

LinkInput checkLinkInput(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return {};
    // A blank input returns the defaults, accepted with no link, so clearing the field removes the
    // link; a refused one keeps no text at all.
    if (!isAcceptedLink(trimmed))
        return {false, std::nullopt};
    return {true, trimmed};
}

Kind editorKind(Kind kind)
{
    return kind == Kind::insight || kind == Kind::reflection ? Kind::note : kind;
}

QString editorTitle(EditorMode mode, Kind kind)
{
    switch (mode) {
    case EditorMode::refine:
        return QStringLiteral("Refine your thought.");
    case EditorMode::nextStep:
        return QStringLiteral("Where did this idea lead?");
    case EditorMode::create:
        break;
    }
    return kind == Kind::resume ? QStringLiteral("Leave yourself a starting point.")
                                : QStringLiteral("Catch a thought.");
}

EditorBody editorBody(const QString &text, Kind picked, const std::optional<Project> &project)
{
    const QuickSyntax parsed = QuickSyntax::parse(text);
    if (!parsed.kind)
        return {text, picked};
    return {QuickSyntax::removingProjectPrefix(parsed.text, project), *parsed.kind};
}

QDateTime tomorrowFrom(const QDateTime &now)
{
    return now.addDays(1);
}

QString cardDateText(const QDateTime &moment, const QLocale &locale)
{
    // The locale's long date without its weekday and with short month names.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Drops the weekday token with any comma or period and spaces after it, so "dddd, MMMM d,
    // yyyy" becomes "MMMM d, yyyy", then "MMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // The short time without seconds, which some locales' short form keeps.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Removes ":ss", ":s", ".ss" or ".s", so "h:mm:ss AP" becomes "h:mm AP".
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    time.remove(seconds);
    return locale.toString(moment, format.trimmed()) + QStringLiteral(", ") + locale.toString(moment, time);
}

} // namespace kesu
