// The request parser fed the same bytes at once and in pieces: one outcome
// each, and the same one. The pieces' sizes come from the input's first
// bytes. Built with libFuzzer by scripts/fuzz-fetch.sh; the corpus is
// replayed by ctest.
#include "fetch/fetchhttp.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace kesu;
using FetchHTTP::Outcome;

namespace {

[[noreturn]] void broken(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

bool same(const Outcome &a, const Outcome &b)
{
    return a.kind == b.kind && a.status == b.status && a.message == b.message && a.request == b.request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned seed = data[0] | (unsigned(data[1]) << 8);
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));

    FetchHTTP::Reader whole;
    Outcome once = whole.receive(bytes, false, false);
    if (once.kind == Outcome::needMore)
        once = whole.receive({}, true, false);
    if (once.kind == Outcome::needMore || once.kind == Outcome::ignore)
        broken("no outcome at the end of the stream");
    if (whole.receive("x", true, false).kind != Outcome::ignore)
        broken("a second outcome");

    FetchHTTP::Reader pieces;
    Outcome split;
    qsizetype at = 0;
    unsigned state = seed ? seed : 1;
    while (at < bytes.size()) {
        state = state * 1103515245u + 12345u;
        const qsizetype n = std::min<qsizetype>(bytes.size() - at, 1 + (state >> 16) % 97);
        split = pieces.receive(bytes.sliced(at, n), false, false);
        at += n;
        if (split.kind != Outcome::needMore)
            break;
    }
    if (split.kind == Outcome::needMore)
        split = pieces.receive({}, true, false);
    if (split.kind == Outcome::needMore || split.kind == Outcome::ignore)
        broken("no outcome in pieces");
    if (pieces.receive("x", false, false).kind != Outcome::ignore)
        broken("a second outcome in pieces");

    if (bytes.size() > FetchHTTP::maxBuffered)
        return 0;
    // A blank line that ends beyond the head's limit is judged by its offset
    // when it comes in one piece, and refused as a head too large when the
    // limit is passed before its last byte arrives.
    if (split.status == 431 && bytes.indexOf(QByteArrayView("\r\n\r\n")) > FetchHTTP::maxHead - 4)
        return 0;
    if (!same(once, split))
        broken("pieces answer differently");
    if (once.kind == Outcome::complete && once.request.body.size() > FetchHTTP::maxContentLength)
        broken("body beyond the limit");
    return 0;
}
