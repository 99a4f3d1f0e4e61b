#include "fetch/fetchrules.h"

namespace kesu::FetchRules {

const QList<std::pair<QString, QString>> &hosts()
{
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("chatgpt"), QStringLiteral("chatgpt.com")},
        {QStringLiteral("claude"), QStringLiteral("claude.ai")},
        {QStringLiteral("grok"), QStringLiteral("grok.com")},
    };
    return table;
}

QString host(const QString &source)
{
    for (const auto &[id, name] : hosts()) {
        if (id == source)
            return name;
    }
    return {};
}

} // namespace kesu::FetchRules
