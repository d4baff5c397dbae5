// DecodePng for Windows: Windows' own decoder (WIC) does the decoding. The checks that make a
// result defined whatever the decoder tolerates (chunk structure, CRCs, size limits) are ours,
// so the same files are refused as with the libpng build.
#include <bit>
#include <utility>

#include "platform/imaging/png_decoder.h"
#include "platform/native/os_services.h"

namespace imaging {
namespace {

static_assert(std::endian::native == std::endian::little);

constexpr uint64_t kMaxDeflateRatio = 1032;

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    static const auto table = [] {
        struct Table {
            uint32_t v[256];
        } t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.v[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table.v[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

struct Header {
    uint32_t width = 0, height = 0;
    int depth = 0, colorType = 0;
    bool transparency = false;  // a tRNS chunk before the image data
};

int Channels(int colorType) {
    switch (colorType) {
        case 0:
            return 1;  // grey
        case 2:
            return 3;  // RGB
        case 3:
            return 1;  // palette
        case 4:
            return 2;  // grey + alpha
        case 6:
            return 4;  // RGBA
        default:
            return 0;
    }
}

// Walks the chunks: IHDR first, every chunk complete, critical chunks with a correct CRC, image
// data present, IEND reached. Ancillary chunks with a bad CRC are skipped, as libpng does.
bool ReadStructure(const uint8_t* data, size_t size, Header& h) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8) return false;
    for (int i = 0; i < 8; ++i)
        if (data[i] != kSignature[i]) return false;
    size_t pos = 8;
    bool first = true, sawData = false;
    while (size - pos >= 12) {
        const uint32_t length = Be32(data + pos);
        if (length > 0x7FFFFFFFu || length > size - pos - 12) return false;
        const uint8_t* type = data + pos + 4;
        const uint8_t* body = type + 4;
        const bool critical = (type[0] & 0x20) == 0;
        const bool crcOk = Crc32(type, length + 4) == Be32(body + length);
        if (critical && !crcOk) return false;
        auto is = [type](const char* name) {
            return type[0] == name[0] && type[1] == name[1] && type[2] == name[2] &&
                   type[3] == name[3];
        };
        if (first) {
            if (!is("IHDR") || length != 13) return false;
            h.width = Be32(body);
            h.height = Be32(body + 4);
            h.depth = body[8];
            h.colorType = body[9];
            if (Channels(h.colorType) == 0) return false;
            first = false;
        } else if (is("IDAT")) {
            sawData = true;
        } else if (is("tRNS") && crcOk && !sawData) {
            h.transparency = true;
        } else if (is("IEND")) {
            return sawData;
        }
        pos += size_t{length} + 12;
    }
    return false;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, PixelImage& out) {
    out = PixelImage{};
    Header h;
    if (data == nullptr || !ReadStructure(data, size, h)) return false;
    if (h.width == 0 || h.height == 0 || uint64_t{h.width} * h.height > kMaxDecodedPixels) {
        return false;
    }
    // Deflate cannot expand data more than ~1032:1, so a small file claiming a big image is
    // refused before its buffer is allocated.
    const uint64_t rowBytes =
        (uint64_t{h.width} * static_cast<uint64_t>(Channels(h.colorType) * h.depth) + 7) / 8;
    if (uint64_t{h.height} * (rowBytes + 1) / kMaxDeflateRatio > size) return false;

    uint32_t width = 0, height = 0;
    PixelImage image;
    if (!native::DecodePngStraightArgb(data, size, kMaxDecodedPixels, width, height,
                                       image.pixels) ||
        width != h.width || height != h.height) {
        return false;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.hasAlpha = (h.colorType & 4) != 0 || h.transparency;
    if (image.hasAlpha) {
        for (uint32_t& p : image.pixels) p = PremultiplyArgb(p);
    }
    out = std::move(image);
    return true;
}

}  // namespace imaging
