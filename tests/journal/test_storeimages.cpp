/*
 * Checks how an OpenStore with a QtImageConverter attaches picture files: each accepted file comes
 * back as a new PNG whose name has the form of an upper-case UUID, turned upright from EXIF or
 * HEIC rotation. Files that are no picture, or whose header claims too many pixels, are refused
 * with a message that starts with a fixed prefix. The helpers in the anonymous namespace build
 * those inputs as bytes, some by hand and some through libheif or heif-enc. imageURL is also
 * tested on its own to show which stored names it turns into paths inside the images folder.
 */
#include "imagefixture.h"
#include "storefixture.h"

#include "platform/qt/qtimageconverter.h"

#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <libheif/heif.h>

#include <cstring>

using namespace kesu;
using testsupport::encoded;
using testsupport::makeFifo;
using testsupport::namesIn;
using testsupport::readAll;
using testsupport::twoHalves;
using testsupport::writeAll;

namespace {

// Every refusal from attachImageFile starts with this text; the tests compare only this part when
// the rest depends on the system.
const QString attachPrefix = QStringLiteral("Could not attach image: ");
const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

// A JPEG whose EXIF says to turn it a quarter clockwise for display.
QByteArray jpegTurnedClockwise()
{
    // Two bytes past the start-of-image marker is where the new APP1 segment is spliced in. The
    // JPEG's own segments follow it unchanged.
    const QByteArray jpeg = encoded(twoHalves(), "jpeg");
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2A\0\0\0\x08", 8);                  // big-endian TIFF, first IFD at 8
    exif += QByteArray("\0\x01", 2);                              // one field
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12); // Orientation, SHORT, 1, value 6
    exif += QByteArray("\0\0\0\0", 4);                            // no next IFD
    QByteArray segment("\xFF\xE1", 2);
    // The segment length counts its own two length bytes but not the marker. The EXIF body is 6 +
    // 8 + 2 + 12 + 4 = 32 bytes, so the length is 34, written high byte first.
    const int length = exif.size() + 2;
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += exif;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A HEIC made from the bytes of another picture by libheif's own encoder
// (heif-enc, from libheif-examples); empty when it could not be made.
QByteArray heicFrom(const QByteArray &picture, const char *suffix)
{
    // The folder and both files are removed when the function returns, so the result is read back
    // before that.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.") + QLatin1String(suffix));
    const QString target = dir.filePath(QStringLiteral("made.heic"));
    if (!writeAll(source, picture))
        return {};
    QProcess encoder;
    encoder.start(QStringLiteral("heif-enc"),
                  {QStringLiteral("-q"), QStringLiteral("90"), QStringLiteral("-o"), target, source});
    // Any failure, including heif-enc missing or taking over 60 s, gives an empty array. The test
    // that uses it reports that with its own message.
    if (!encoder.waitForFinished(60000) || encoder.exitStatus() != QProcess::NormalExit || encoder.exitCode() != 0)
        return {};
    return readAll(target);
}

// The two halves stored as they are in a HEIC whose own rotation (irot)
// turns them a quarter clockwise for display, made with libheif's encoder.
QByteArray heicTurnedClockwise()
{
    // RGB888 gives three bytes per pixel with no padding inside a row, matching the interleaved
    // RGB plane copied into below.
    const QImage source = twoHalves().convertToFormat(QImage::Format_RGB888);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *image = nullptr;
    heif_encoding_options *options = heif_encoding_options_alloc();
    QTemporaryDir dir;
    const QByteArray target = QFile::encodeName(dir.filePath(QStringLiteral("turned.heic")));
    // The && chain stops at the first libheif call that fails. That leaves encoder or image null,
    // which the release steps below allow for.
    bool made =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
        heif_encoder_set_lossy_quality(encoder, 90).code == heif_error_Ok &&
        heif_image_create(source.width(), source.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, source.width(), source.height(), 8).code == heif_error_Ok;
    if (made) {
        int stride = 0;
        // The plane's stride may be wider than width × 3, so rows are copied one at a time at
        // their own offsets.
        uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < source.height(); ++y)
            std::memcpy(plane + y * stride, source.constScanLine(y), size_t(source.width()) * 3);
        // The pixels stay as drawn; this option makes the encoder store a quarter-clockwise
        // rotation for display instead.
        options->image_orientation = heif_orientation_rotate_90_cw;
        made = heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok &&
               heif_context_write_to_file(context, target.constData()).code == heif_error_Ok;
    }
    // Cleanup runs whether or not encoding worked; image and encoder are released only if they
    // were created.
    heif_encoding_options_free(options);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return made ? readAll(QFile::decodeName(target)) : QByteArray();
}

// A picture whose header claims width × height: the bytes of a small one
// with the size in its JPEG start-of-frame or PNG header changed.
QByteArray claimingSize(const char *format, quint16 width, quint16 height)
{
    QByteArray bytes = encoded(twoHalves(), format);
    if (qstrcmp(format, "jpeg") == 0) {
        // Only the baseline start-of-frame marker is searched for. Without it the result is empty,
        // which the calling test rejects.
        const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
        if (frame < 0)
            return {};
        // Marker, length, precision, then height and width.
        bytes[frame + 5] = char(height >> 8);
        bytes[frame + 6] = char(height & 0xFF);
        bytes[frame + 7] = char(width >> 8);
        bytes[frame + 8] = char(width & 0xFF);
        return bytes;
    }
    // PNG: IHDR's width and height, then its CRC over type and data made anew.
    const qsizetype header = bytes.indexOf("IHDR");
    if (header < 0)
        return {};
    const auto put32 = [&](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (24 - 8 * i));
    };
    put32(header + 4, width);
    put32(header + 8, height);
    quint32 crc = 0xFFFFFFFF;
    // This is the bytewise, bit-by-bit CRC-32 that PNG chunks carry. It is taken over the 4 type
    // bytes and 13 data bytes, then inverted and stored right after them. Without a matching CRC,
    // a reader could refuse the header before ever seeing the size.
    for (qsizetype i = header; i < header + 4 + 13; ++i) {
        crc ^= quint8(bytes.at(i));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    put32(header + 4 + 13, ~crc);
    return bytes;
}

// The wide thresholds leave room for the colour drift of lossy JPEG and HEIC, while red and blue
// stay apart.
bool isRed(QRgb c)
{
    return qRed(c) > 200 && qBlue(c) < 60;
}
bool isBlue(QRgb c)
{
    return qBlue(c) > 200 && qRed(c) < 60;
}

} // namespace

// Pictures attached to entries: turned upright, stored as PNG under a new
// name, refused when they are no picture or too large; and where a stored
// name may point.
class TestStoreImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the picture bytes and whether the stored result should come out rotated to
    // portrait.
    void attachStoresAnUprightPngUnderANewName_data();
    void attachStoresAnUprightPngUnderANewName();
    void attachRefusesWhatIsNoPicture_data();
    void attachRefusesWhatIsNoPicture();
    void attachTakesLargePhotosButNoBombs_data();
    void attachTakesLargePhotosButNoBombs();
    void attachIgnoresReadOnlyAndReportsAFailedWrite();
    void imageURL_data();
    void imageURL();
};

// twoHalves is read here as 40 × 20 with red on the left and blue on the right. That is the layout
// the checks below expect when nothing is turned.
void TestStoreImages::attachStoresAnUprightPngUnderANewName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("turned");
    QTest::newRow("PNG") << encoded(twoHalves(), "png") << false;
    QTest::newRow("JPEG") << encoded(twoHalves(), "jpeg") << false;
    QTest::newRow("JPEG with EXIF orientation") << jpegTurnedClockwise() << true;
    QTest::newRow("HEIC") << heicFrom(encoded(twoHalves(), "png"), "png") << false;
    QTest::newRow("HEIC with rotation") << heicTurnedClockwise() << true;
}

void TestStoreImages::attachStoresAnUprightPngUnderANewName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, turned);
    // Only the two HEIC rows can give empty bytes, when the encoder is missing.
    QVERIFY2(!bytes.isEmpty(), "no HEIC fixture: are heif-enc (libheif-examples) and its x265 encoder installed?");
    QTemporaryDir tmp;
    QtImageConverter converter;
    OpenStore store(tmp.path() + QStringLiteral("/data"));
    store.setImageConverter(&converter);
    // Every row is written under this one suffix, so a PNG or a HEIC is accepted only if the
    // format is found from the content.
    const QString source = tmp.path() + QStringLiteral("/picture.jpeg"); // the name does not decide
    QVERIFY(writeAll(source, bytes));

    // An earlier message stays: attaching does not clear it.
    QVERIFY(!store.attachImageFile(tmp.path() + QStringLiteral("/missing.png")));
    const auto earlier = store.error();

    const auto name = store.attachImageFile(source);
    QVERIFY(name);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.png$"))
                .match(*name)
                .hasMatch());
    QCOMPARE(store.error(), earlier);
    const QByteArray png = readAll(*store.imageURL(*name));
    QVERIFY(png.startsWith(pngSignature));
    QImage stored;
    QVERIFY(stored.loadFromData(png, "png"));
    if (turned) {
        // A quarter turn clockwise makes 40 × 20 into 20 × 40 and moves the left-hand red to the
        // top and the blue to the bottom.
        QCOMPARE(stored.size(), QSize(20, 40));
        QVERIFY(isRed(stored.pixel(10, 5)));
        QVERIFY(isBlue(stored.pixel(10, 35)));
    } else {
        QCOMPARE(stored.size(), QSize(40, 20));
        QVERIFY(isRed(stored.pixel(5, 10)));
        QVERIFY(isBlue(stored.pixel(35, 10)));
    }

    // Attaching the same file again must not reuse or overwrite the first name. Both PNGs stay,
    // and no journal entry is created by attaching.
    const auto again = store.attachImageFile(source);
    QVERIFY(again && *again != *name);
    QCOMPARE(namesIn(store.images()).size(), 2);
    QVERIFY(store.entries().isEmpty());
}

// Each kind names a way the chosen path fails to be a readable picture. "missing" writes nothing
// at all.
void TestStoreImages::attachRefusesWhatIsNoPicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text") << "text";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("truncated PNG") << "truncated";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("HEIC header with no picture after it") << "heic";
}

void TestStoreImages::attachRefusesWhatIsNoPicture()
{
    QFETCH(QString, kind);
    QTemporaryDir tmp;
    QtImageConverter converter;
    OpenStore store(tmp.path() + QStringLiteral("/data"));
    store.setImageConverter(&converter);
    const QString source = tmp.path() + QStringLiteral("/chosen");
    if (kind == QLatin1String("text"))
        QVERIFY(writeAll(source, "just some words\n"));
    else if (kind == QLatin1String("empty"))
        QVERIFY(writeAll(source, {}));
    else if (kind == QLatin1String("truncated"))
        QVERIFY(writeAll(source, encoded(twoHalves(), "png").left(40)));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(source));
    else if (kind == QLatin1String("fifo"))
        QVERIFY(makeFifo(source)); // reading it would block for ever
    else if (kind == QLatin1String("heic"))
        QVERIFY(writeAll(source, QByteArray("\0\0\0\030ftypheic\0\0\0\0mif1heic", 24) + QByteArray(64, '\0')));

    const auto name = store.attachImageFile(source);
    QVERIFY(!name);
    QVERIFY(store.error());
    QVERIFY2(store.error()->startsWith(attachPrefix), qPrintable(*store.error()));
    // More than ten characters past the prefix means a reason follows, not just the prefix.
    QVERIFY(store.error()->size() > attachPrefix.size() + 10);
    QVERIFY(namesIn(store.images()).isEmpty());
}

void TestStoreImages::attachTakesLargePhotosButNoBombs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("accepted");

    // A phone's 48-megapixel photo, over Qt's own default bound of 128 MB.
    QImage photo(8000, 6000, QImage::Format_RGB32);
    {
        QPainter painter(&photo);
        painter.fillRect(0, 0, 4000, 6000, Qt::red);
        painter.fillRect(4000, 0, 4000, 6000, Qt::blue);
    }
    QTest::newRow("48-megapixel JPEG") << encoded(photo, "jpeg") << QSize(8000, 6000) << true;
    // A few hundred bytes that would ask for gigabytes once decoded.
    QTest::newRow("JPEG claiming 60000 × 60000") << claimingSize("jpeg", 60000, 60000) << QSize(60000, 60000) << false;
    QTest::newRow("PNG claiming 65535 × 40000") << claimingSize("png", 65535, 40000) << QSize(65535, 40000) << false;
}

void TestStoreImages::attachTakesLargePhotosButNoBombs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(bool, accepted);
    QVERIFY(!bytes.isEmpty());
    QTemporaryDir tmp;
    QtImageConverter converter;
    OpenStore store(tmp.path() + QStringLiteral("/data"));
    store.setImageConverter(&converter);
    // The file name "photo" appears, in curly quotes, in the expected refusal message.
    const QString source = tmp.path() + QStringLiteral("/photo");
    QVERIFY(writeAll(source, bytes));

    const auto name = store.attachImageFile(source);
    if (accepted) {
        QVERIFY2(name, qPrintable(store.error().value_or(QString())));
        // QImageReader::size reads only the header, so the large stored PNG is not decoded again
        // just to check its size.
        QImageReader stored(*store.imageURL(*name), "png");
        QCOMPARE(stored.size(), size);
        return;
    }
    QVERIFY(!name);
    const QString expected = attachPrefix + QStringLiteral("The picture “photo” is too large (%1 × %2 pixels). "
                                                           "Pictures of up to 250 megapixels can be attached.")
                                                .arg(size.width())
                                                .arg(size.height());
    QCOMPARE(store.error().value_or(QString()), expected);
    QVERIFY(namesIn(store.images()).isEmpty());
}

void TestStoreImages::attachIgnoresReadOnlyAndReportsAFailedWrite()
{
    QTemporaryDir tmp;
    QtImageConverter converter;
    const QString data = tmp.path() + QStringLiteral("/data");
    // A journal file that is not JSON makes the store open read-only with a load error.
    QVERIFY(writeAll(data + QStringLiteral("/entries.json"), "not JSON"));
    QVERIFY(writeAll(tmp.path() + QStringLiteral("/in.png"), encoded(twoHalves(), "png")));
    {
        OpenStore store(data);
        store.setImageConverter(&converter);
        QVERIFY(store.readOnly());
        // Attaching still works in read-only mode, and the load error stays the one reported.
        QVERIFY(store.attachImageFile(tmp.path() + QStringLiteral("/in.png")));
        QVERIFY(store.error()->startsWith(QStringLiteral("Could not load your journal.")));
    }

    // A file where the Images folder should be.
    QTemporaryDir other;
    OpenStore store(other.path());
    store.setImageConverter(&converter);
    // Replacing the images folder with a plain file makes the write fail. The check at the end
    // shows the file in the way was left untouched.
    QVERIFY(QDir(store.images()).removeRecursively());
    QVERIFY(writeAll(store.images(), "in the way"));
    QVERIFY(!store.attachImageFile(tmp.path() + QStringLiteral("/in.png")));
    QVERIFY(store.error()->startsWith(attachPrefix));
    QCOMPARE(readAll(store.images()), QByteArray("in the way"));
}

void TestStoreImages::imageURL_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    // Any single plain name is accepted, whether or not a file by that name exists. Accepted names
    // map to images() + "/" + name.
    QTest::newRow("plain name") << "6F9619FF-8B86-D011-B42D-00C04FC964FF.png" << true;
    QTest::newRow("any plain name, absent or not") << "holiday photo.jpg" << true;
    QTest::newRow("single dot inside") << "a.b.png" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("folder part") << "sub/x.png" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("trailing slash") << "x.png/" << false;
    QTest::newRow("climbs out") << "../entries.json" << false;
    // Two dots anywhere in the name are refused, not only as a whole path part.
    QTest::newRow("two dots inside a name") << "holiday..png" << false;
    // A NUL could cut the path short at the system level, so a name holding one is refused
    // wherever it appears.
    QTest::newRow("NUL") << QStringLiteral("x.png") + QChar(u'\0') + QStringLiteral("/../../etc") << false;
    QTest::newRow("NUL alone inside") << QStringLiteral("x") + QChar(u'\0') + QStringLiteral(".png") << false;
}

void TestStoreImages::imageURL()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QTemporaryDir tmp;
    OpenStore store(tmp.path());
    const auto url = store.imageURL(name);
    QCOMPARE(url.has_value(), valid);
    if (valid)
        QCOMPARE(*url, store.images() + QLatin1Char('/') + name);
}

QTEST_GUILESS_MAIN(TestStoreImages)
#include "test_storeimages.moc"
