/*
 * Finds one integer setting in the bytes of an XSETTINGS property. xsettingsInteger checks the
 * 12-byte header, takes the byte order from its first byte, then walks the settings in order
 * through Reader, which keeps one offset and decodes 16- and 32-bit fields in that order. Every
 * length is checked with has() before its bytes are read, so bytes that end early or are corrupt
 * end the search with none instead of reading past the data.
 */
#include "platform/x11/xsettings.h"

#include <QtEndian>

namespace kesu {

namespace {

enum SettingType : quint8 {
    integerType = 0,
    stringType = 1,
    colorType = 2,
};

// Reads the fields of one property in its own byte order, never past its end.
class Reader
{
public:
    Reader(QByteArrayView data, bool bigEndian)
        : m_data(data)
        , m_bigEndian(bigEndian)
    {
    }

    bool has(qint64 bytes) const { return bytes >= 0 && m_at + bytes <= m_data.size(); }
    qint64 at() const { return m_at; }
    void skip(qint64 bytes) { m_at += bytes; }
    // byte(), card16(), card32() and bytes() do no bounds check of their own, so callers ask has()
    // first.
    quint8 byte() { return quint8(m_data[m_at++]); }
    quint16 card16()
    {
        const auto *p = reinterpret_cast<const uchar *>(m_data.data() + m_at);
        m_at += 2;
        return m_bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    quint32 card32()
    {
        const auto *p = reinterpret_cast<const uchar *>(m_data.data() + m_at);
        m_at += 4;
        return m_bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }
    QByteArrayView bytes(qint64 count) const { return m_data.sliced(m_at, count); }

private:
    QByteArrayView m_data;
    bool m_bigEndian;
    qint64 m_at = 0;
};

// Rounds up to a multiple of four, the padding of names and strings: 5 gives 8, 8 stays 8.
qint64 padded(qint64 n)
{
    return (n + 3) & ~qint64(3);
}

} // namespace

std::optional<qint32> xsettingsInteger(QByteArrayView data, QByteArrayView name)
{
    // byte order, 3 unused, serial, number of settings
    if (data.size() < 12)
        return std::nullopt;
    const quint8 order = quint8(data[0]);
    if (order > 1)
        return std::nullopt;
    // A first byte of 1 selects big-endian fields and 0 little-endian; any other value was refused
    // above.
    Reader in(data, order == 1);
    in.skip(8);
    const quint32 count = in.card32();
    for (quint32 i = 0; i < count; ++i) {
        // type, 1 unused, name length, name padded to 4, last-change serial
        if (!in.has(4))
            return std::nullopt;
        const quint8 type = in.byte();
        in.skip(1);
        const qint64 nameLength = in.card16();
        // The name, its padding and the 4-byte serial after it: a 5-byte name needs 8 + 4 = 12
        // bytes.
        if (!in.has(padded(nameLength) + 4))
            return std::nullopt;
        const bool wanted = in.bytes(nameLength) == name;
        in.skip(padded(nameLength) + 4);
        switch (type) {
        case integerType: {
            if (!in.has(4))
                return std::nullopt;
            const auto value = qint32(in.card32());
            if (wanted)
                return value;
            break;
        }
        case stringType: {
            if (!in.has(4))
                return std::nullopt;
            const qint64 length = in.card32();
            if (!in.has(padded(length)))
                return std::nullopt;
            in.skip(padded(length));
            break;
        }
        case colorType:
            if (!in.has(8))
                return std::nullopt;
            in.skip(8);
            break;
        default:
            // An unknown type has no known length: nothing after it can be read.
            return std::nullopt;
        }
        // A matching name holding a string or color ends the search with none, so only the first
        // setting of a name counts.
        if (wanted)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace kesu
