/*
 * Decodes HEIF pictures with libheif linked into the program. isHeif sniffs the first bytes.
 * decode runs heif_init once, reads the bytes into a context and checks the primary image's size
 * against maxPixels before decoding, then copies interleaved RGB or RGBA pixels into a QImage.
 * libheif objects are held by unique_ptrs with their release functions, so every early return
 * frees them.
 */
#include "platform/heifdecoder.h"

#include <libheif/heif.h>

#include <memory>

namespace kesu::heif {

namespace {

struct ContextDeleter
{
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HandleDeleter
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};

QString reason(const heif_error &error)
{
    return QString::fromUtf8(error.message ? error.message : "");
}

// Loads libheif's decoder plugins (libde265 among them) once per process.
void initialiseOnce()
{
    // A static local runs its initialiser once, even with concurrent first calls, so heif_init is
    // called at most once per process.
    static const bool done = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)done;
}

} // namespace

bool isHeif(const QByteArray &bytes)
{
    // Under 12 bytes is never HEIF, and at most 64 bytes go to libheif; recognised but unsupported
    // files count too.
    if (bytes.size() < 12)
        return false;
    const heif_filetype_result kind = heif_check_filetype(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                          int(std::min<qsizetype>(bytes.size(), 64)));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

Decoded decode(const QByteArray &bytes, qint64 maxPixels)
{
    // Runs before any context is allocated, so the decoder plugins are set up before the first
    // decode.
    initialiseOnce();
    Decoded result;
    const std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context) {
        result.error = QStringLiteral("out of memory");
        return result;
    }
    // The bytes outlive the context: both end with this function.
    heif_error error =
        heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr);
    if (error.code != heif_error_Ok) {
        result.error = reason(error);
        return result;
    }
    heif_image_handle *rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    const std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    if (error.code != heif_error_Ok || !handle) {
        result.error = reason(error);
        return result;
    }

    // The size the header promises decides before anything is decoded.
    result.size = QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    if (result.size.isEmpty()) {
        result.error = QStringLiteral("the picture has no size");
        return result;
    }
    // In 64 bits: 8000 × 6000 = 48,000,000 against a maxPixels of 40,000,000 returns with size set
    // but no image and no error.
    if (qint64(result.size.width()) * result.size.height() > maxPixels)
        return result;

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image *rawImage = nullptr;
    // Default options apply the file's rotation, mirroring and crop.
    error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    const std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
    if (error.code != heif_error_Ok || !image) {
        result.error = reason(error);
        return result;
    }
    int stride = 0;
    // The plane's stride may exceed width times three or four bytes, so it is passed on rather
    // than assumed.
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0) {
        result.error = QStringLiteral("the picture has no pixels");
        return result;
    }
    // A deep copy: the pixels belong to libheif's image.
    result.image =
        QImage(pixels, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888).copy();
    // From here size describes the decoded pixels, not the header.
    result.size = result.image.size();
    if (result.image.isNull())
        result.error = QStringLiteral("out of memory");
    return result;
}

} // namespace kesu::heif
