/*
 * Works out the Fetch page's lists and labels from inbox records: pending and earlier lists split
 * by state, source names, the review title, date text, the openable source address and the error
 * line. Every function works only on the values passed in; the sole stored state is the fixed
 * source order.
 */
#include "fetch/fetchlists.h"

#include "journal/weekmarkdown.h"

#include <algorithm>

namespace kesu::FetchLists {

namespace {
const QString pendingState = QStringLiteral("pending");
} // namespace

QList<FetchedIdea> pending(const QList<FetchedIdea> &ideas)
{
    QList<FetchedIdea> list;
    for (const FetchedIdea &idea : ideas)
        if (idea.state == pendingState)
            list.append(idea);
    // Stable, so records with equal capture times keep their inbox order.
    std::stable_sort(list.begin(), list.end(),
                     [](const FetchedIdea &a, const FetchedIdea &b) { return a.capturedAt > b.capturedAt; });
    return list;
}

qsizetype pendingCount(const QList<FetchedIdea> &ideas)
{
    return std::count_if(ideas.begin(), ideas.end(),
                         [](const FetchedIdea &idea) { return idea.state == pendingState; });
}

QList<FetchedIdea> earlier(const QList<FetchedIdea> &ideas, qsizetype limit)
{
    QList<FetchedIdea> list;
    // Walks from the end so the newest handled record comes first, and stops at limit; with limit
    // 2, states [dismissed A, pending B, accepted C, dismissed D] give D, C.
    for (auto it = ideas.crbegin(); it != ideas.crend() && list.size() < limit; ++it)
        if (it->state != pendingState)
            list.append(*it);
    return list;
}

const QStringList &sourceOrder()
{
    static const QStringList order = {QStringLiteral("chatgpt"), QStringLiteral("claude"), QStringLiteral("grok"),
                                      QStringLiteral("claude-code")};
    return order;
}

QString capitalized(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    // "gROK code" becomes "Grok Code"; any white space starts a new word and is copied unchanged.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            result.append(c);
            wordStart = true;
            continue;
        }
        // A letter outside the BMP comes as two halves; case them together.
        QString unit(c);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            unit.append(text.at(++i));
        result.append(wordStart ? unit.toUpper() : unit.toLower());
        wordStart = false;
    }
    return result;
}

QString toggleLabel(const QString &source)
{
    if (source == u"chatgpt")
        return QStringLiteral("ChatGPT");
    if (source == u"claude-code")
        return QStringLiteral("Claude Code");
    return capitalized(source);
}

QString cardLabel(const QString &source)
{
    if (source == u"chatgpt")
        return QStringLiteral("ChatGPT");
    // Only the claude-code label differs from toggleLabel.
    if (source == u"claude-code")
        return QStringLiteral("Claude Code · reported work");
    return capitalized(source);
}

QString reviewTitle(qsizetype pending)
{
    return QStringLiteral("Fetched ideas · ") + QString::number(pending) + QStringLiteral(" to review");
}

QString dateText(DateStamp date, const QLocale &locale, const QTimeZone &zone)
{
    return markdownDate(date, locale, zone);
}

std::optional<QUrl> openableSource(const QString &sourceURL)
{
    const QUrl url(sourceURL, QUrl::StrictMode);
    if (sourceURL.isEmpty() || !url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme == u"https" && !url.host().isEmpty())
        return url;
    if (scheme == u"file" && !url.path().isEmpty())
        return url;
    return std::nullopt;
}

std::optional<QString> reviewError(const std::optional<QString> &fetchError, const std::optional<QString> &storeError)
{
    // A Fetch error takes precedence; the store's shows only when there is none.
    return fetchError ? fetchError : storeError;
}

} // namespace kesu::FetchLists
