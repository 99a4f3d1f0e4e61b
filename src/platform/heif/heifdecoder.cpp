/*
 * Decodes HEIF pictures through libheif loaded at run time. loaded() opens the shared library
 * once, binds every function used here into Library and calls heif_init. isHeif and decode reach
 * it through library(), and answer false or an error when it is absent. decode reads the bytes
 * into a context, takes the primary image handle and checks its size against maxPixels, then
 * decodes to interleaved RGB or RGBA and copies the pixels into a QImage.
 */
#include "platform/heif/heifdecoder.h"

#include "platform/dynamiclibrary.h"

#include <libheif/heif.h>

#include <memory>

namespace kesu::heif {

namespace {

// libheif and the codecs it brings (x265, libde265, dav1d, aom) are loaded
// by the first picture that needs them: linked into the program, they cost
// every launch milliseconds before it can start.
struct Library
{
    decltype(&heif_init) init = nullptr;
    decltype(&heif_check_filetype) checkFiletype = nullptr;
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_memory_without_copy) readFromMemory = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImageHandle = nullptr;
    decltype(&heif_image_handle_get_width) handleWidth = nullptr;
    decltype(&heif_image_handle_get_height) handleHeight = nullptr;
    decltype(&heif_image_handle_has_alpha_channel) handleHasAlpha = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_get_plane_readonly) planeReadonly = nullptr;
    decltype(&heif_image_get_width) imageWidth = nullptr;
    decltype(&heif_image_get_height) imageHeight = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
};

// The outcome of the single load attempt: on success error is empty, and on failure library is
// null and error holds DynamicLibrary's reason.
struct Loaded
{
    std::unique_ptr<Library> library; // none when it could not be loaded
    QString error;                    // why not, naming the library
};

// Its decoder plugins (libde265 among them) are set up once per process.
const Loaded &loaded()
{
    // A function-local static is initialised once, even under concurrent first calls, so binding
    // and heif_init happen at most once; a failed load is kept as well and never retried.
    static const Loaded once = []() -> Loaded {
        DynamicLibrary shared(KESU_HEIF_SONAME);
        auto lib = std::make_unique<Library>();
        shared.bind(lib->init, "heif_init");
        shared.bind(lib->checkFiletype, "heif_check_filetype");
        shared.bind(lib->contextAlloc, "heif_context_alloc");
        shared.bind(lib->contextFree, "heif_context_free");
        shared.bind(lib->readFromMemory, "heif_context_read_from_memory_without_copy");
        shared.bind(lib->primaryImageHandle, "heif_context_get_primary_image_handle");
        shared.bind(lib->handleWidth, "heif_image_handle_get_width");
        shared.bind(lib->handleHeight, "heif_image_handle_get_height");
        shared.bind(lib->handleHasAlpha, "heif_image_handle_has_alpha_channel");
        shared.bind(lib->handleRelease, "heif_image_handle_release");
        shared.bind(lib->decodeImage, "heif_decode_image");
        shared.bind(lib->planeReadonly, "heif_image_get_plane_readonly");
        shared.bind(lib->imageWidth, "heif_image_get_width");
        shared.bind(lib->imageHeight, "heif_image_get_height");
        shared.bind(lib->imageRelease, "heif_image_release");
        // A Library is handed out only when complete() holds after all the binds; otherwise the
        // cached result carries the reason instead.
        if (!shared.complete())
            return {nullptr, shared.error()};
        // Runs once, after every symbol is bound and before any picture is decoded, with default
        // parameters.
        lib->init(nullptr);
        return {std::move(lib), {}};
    }();
    return once;
}

// Null when loading failed; isHeif and decode check this before calling through it, and the
// deleters below are reached only after that check passed.
const Library *library()
{
    return loaded().library.get();
}

struct ContextDeleter
{
    void operator()(heif_context *context) const { library()->contextFree(context); }
};
struct HandleDeleter
{
    void operator()(heif_image_handle *handle) const { library()->handleRelease(handle); }
};
struct ImageDeleter
{
    void operator()(heif_image *image) const { library()->imageRelease(image); }
};

// A null message becomes an empty reason.
QString reason(const heif_error &error)
{
    return QString::fromUtf8(error.message ? error.message : "");
}

} // namespace

QString unavailable()
{
    return loaded().error;
}

bool isHeif(const QByteArray &bytes)
{
    const Library *lib = library();
    // Fewer than 12 bytes never count as HEIF, and at most the first 64 bytes are handed to
    // libheif.
    if (bytes.size() < 12 || !lib)
        return false;
    const heif_filetype_result kind = lib->checkFiletype(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                          int(std::min<qsizetype>(bytes.size(), 64)));
    // A file libheif recognises but cannot decode still counts, so it goes to decode, whose error
    // then gives the reason.
    return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

Decoded decode(const QByteArray &bytes, qint64 maxPixels)
{
    Decoded result;
    const Library *lib = library();
    if (!lib) {
        result.error = unavailable();
        return result;
    }
    // Every libheif object is owned by a unique_ptr with its release function, so each early
    // return frees what exists so far; the handle and image, declared later, are released before
    // the context.
    const std::unique_ptr<heif_context, ContextDeleter> context(lib->contextAlloc());
    if (!context) {
        result.error = QStringLiteral("out of memory");
        return result;
    }
    // The bytes outlive the context: both end with this function.
    heif_error error =
        lib->readFromMemory(context.get(), bytes.constData(), size_t(bytes.size()), nullptr);
    if (error.code != heif_error_Ok) {
        result.error = reason(error);
        return result;
    }
    heif_image_handle *rawHandle = nullptr;
    error = lib->primaryImageHandle(context.get(), &rawHandle);
    // Owned before the error check, so a handle returned together with an error is still released.
    const std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    if (error.code != heif_error_Ok || !handle) {
        result.error = reason(error);
        return result;
    }

    // The size the header promises decides before anything is decoded.
    result.size = QSize(lib->handleWidth(handle.get()), lib->handleHeight(handle.get()));
    if (result.size.isEmpty()) {
        result.error = QStringLiteral("the picture has no size");
        return result;
    }
    // The product is taken in 64 bits, so 50000 × 50000 = 2,500,000,000 does not overflow int. Too
    // large is not an error: size is set, image stays null and error stays empty.
    if (qint64(result.size.width()) * result.size.height() > maxPixels)
        return result;

    // The chroma chosen here must match the QImage format below: RGBA gives four bytes a pixel,
    // RGB three.
    const bool alpha = lib->handleHasAlpha(handle.get());
    heif_image *rawImage = nullptr;
    // Default options apply the file's rotation, mirroring and crop.
    error = lib->decodeImage(handle.get(), &rawImage, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    const std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
    if (error.code != heif_error_Ok || !image) {
        result.error = reason(error);
        return result;
    }
    int stride = 0;
    // stride is the byte length of a row, which may exceed width times the bytes a pixel, so it is
    // passed to QImage rather than assumed.
    const uint8_t *pixels = lib->planeReadonly(image.get(), heif_channel_interleaved, &stride);
    const int width = lib->imageWidth(image.get(), heif_channel_interleaved);
    const int height = lib->imageHeight(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0) {
        result.error = QStringLiteral("the picture has no pixels");
        return result;
    }
    // A deep copy: the pixels belong to libheif's image.
    result.image =
        QImage(pixels, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888).copy();
    // From here size describes the decoded pixels rather than the header.
    result.size = result.image.size();
    // copy() answers a null image when it cannot allocate.
    if (result.image.isNull())
        result.error = QStringLiteral("out of memory");
    return result;
}

} // namespace kesu::heif
