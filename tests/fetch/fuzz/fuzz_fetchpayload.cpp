// Payload and inbox decoding, and URL validation: a payload that decodes has
// addresses that validate to themselves, and an inbox that decodes is
// written and read back unchanged. Built with libFuzzer by
// scripts/fuzz-fetch.sh; the corpus is replayed by ctest.
#include "fetch/fetchrecords.h"
#include "fetch/fetchrules.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace kesu;

namespace {

[[noreturn]] void broken(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

void checkURL(const QString &raw)
{
    for (const char *name : {"chatgpt", "claude", "grok", "claude-code", "other"}) {
        const QString source = QString::fromLatin1(name);
        const auto url = FetchRules::validatedURL(raw, source);
        if (!url)
            continue;
        if (FetchRules::validatedURL(*url, source) != url)
            broken("a validated address does not validate to itself");
        for (const QChar c : *url) {
            if (c.unicode() < 0x21 || c.unicode() > 0x7e)
                broken("a validated address holds a character outside printable ASCII");
        }
        if (source == u"claude-code" && (!url->startsWith(u"file:///") || !url->endsWith(u'/') || url->size() < 10))
            broken("a folder address of the wrong shape");
        const QString id = FetchRules::id(source, *url, raw);
        if (id.size() != 64)
            broken("an id that is not 64 digits");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkURL(QString::fromUtf8(bytes));
    if (const auto payload = FetchPayload::decode(bytes)) {
        checkURL(payload->url);
        for (const auto &message : payload->messages)
            checkURL(message.text);
    }
    if (const auto inbox = decodeInbox(bytes)) {
        const auto written = encodeInbox(*inbox);
        if (!written)
            broken("a decoded inbox cannot be written");
        const auto again = decodeInbox(*written);
        if (!again || *again != *inbox)
            broken("an inbox does not read back as written");
    }
    return 0;
}
