#pragma once
// Writes PNG files for test fixtures: any colour type and bit depth, palette, tRNS, gAMA and
// Adam7 interlacing, with stored (uncompressed) deflate blocks. Written here rather than taken
// from a PNG library so the fixtures are the same wherever the decoder under test comes from
// (libpng on Linux, the system's decoder on Windows).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace testing_support {

enum PngColorType : int {
    kPngGray = 0,
    kPngRgb = 2,
    kPngPalette = 3,
    kPngGrayAlpha = 4,
    kPngRgba = 6
};

struct PngTransColor {
    uint16_t red = 0, green = 0, blue = 0, gray = 0;
};

struct PngLayout {
    PngLayout(int w, int h, int type, int bits, std::vector<uint16_t> s)
        : width(w), height(h), colorType(type), depth(bits), samples(std::move(s)) {}
    int width, height, colorType, depth;
    std::vector<uint16_t> samples;  // row-major, one entry per channel sample
    bool interlaced = false;
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<uint8_t> paletteAlpha;
    bool hasTransColor = false;
    PngTransColor transColor{};
    double gamma = 0;
};

inline int PngChannels(int colorType) {
    switch (colorType) {
        case kPngGrayAlpha:
            return 2;
        case kPngRgb:
            return 3;
        case kPngRgba:
            return 4;
        default:
            return 1;
    }
}

namespace png_detail {

inline uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void PutChunk(std::vector<uint8_t>& out, const char* type,
                     const std::vector<uint8_t>& body) {
    PutBe32(out, static_cast<uint32_t>(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks.
inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - pos, 65535);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(z, (b << 16) | a);
    return z;
}

// One filtered (filter type 0) row of the given pixels, packed at the layout's depth.
inline void AppendRow(const PngLayout& s, const std::vector<int>& xs, int y,
                      std::vector<uint8_t>& out) {
    out.push_back(0);
    const int ch = PngChannels(s.colorType);
    uint32_t bits = 0;
    int used = 0;
    for (int x : xs) {
        for (int c = 0; c < ch; ++c) {
            const uint16_t v = s.samples.at((static_cast<size_t>(y) * s.width + x) * ch + c);
            if (s.depth == 16) {
                out.push_back(static_cast<uint8_t>(v >> 8));
                out.push_back(static_cast<uint8_t>(v));
            } else if (s.depth == 8) {
                out.push_back(static_cast<uint8_t>(v));
            } else {
                bits = (bits << s.depth) | (v & ((1u << s.depth) - 1));
                used += s.depth;
                if (used == 8) {
                    out.push_back(static_cast<uint8_t>(bits));
                    bits = 0;
                    used = 0;
                }
            }
        }
    }
    if (used > 0) out.push_back(static_cast<uint8_t>(bits << (8 - used)));
}

}  // namespace png_detail

inline std::vector<uint8_t> WritePng(const PngLayout& s) {
    using namespace png_detail;
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, static_cast<uint32_t>(s.width));
    PutBe32(ihdr, static_cast<uint32_t>(s.height));
    ihdr.insert(ihdr.end(), {static_cast<uint8_t>(s.depth), static_cast<uint8_t>(s.colorType), 0, 0,
                             static_cast<uint8_t>(s.interlaced ? 1 : 0)});
    PutChunk(out, "IHDR", ihdr);
    if (s.gamma > 0) {
        std::vector<uint8_t> gama;
        PutBe32(gama, static_cast<uint32_t>(s.gamma * 100000 + 0.5));
        PutChunk(out, "gAMA", gama);
    }
    if (!s.palette.empty()) {
        std::vector<uint8_t> plte;
        for (const auto& rgb : s.palette) plte.insert(plte.end(), rgb.begin(), rgb.end());
        PutChunk(out, "PLTE", plte);
    }
    if (!s.paletteAlpha.empty()) PutChunk(out, "tRNS", s.paletteAlpha);
    if (s.hasTransColor) {
        std::vector<uint8_t> trns;
        auto put16 = [&trns](uint16_t v) {
            trns.push_back(static_cast<uint8_t>(v >> 8));
            trns.push_back(static_cast<uint8_t>(v));
        };
        if (s.colorType == kPngGray) {
            put16(s.transColor.gray);
        } else {
            put16(s.transColor.red);
            put16(s.transColor.green);
            put16(s.transColor.blue);
        }
        PutChunk(out, "tRNS", trns);
    }
    std::vector<uint8_t> raw;
    if (!s.interlaced) {
        std::vector<int> xs;
        for (int x = 0; x < s.width; ++x) xs.push_back(x);
        for (int y = 0; y < s.height; ++y) AppendRow(s, xs, y, raw);
    } else {
        // Adam7: seven passes over sub-grids; an empty pass has no rows at all.
        static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : kPass) {
            std::vector<int> xs;
            for (int x = p[0]; x < s.width; x += p[2]) xs.push_back(x);
            if (xs.empty()) continue;
            for (int y = p[1]; y < s.height; y += p[3]) AppendRow(s, xs, y, raw);
        }
    }
    PutChunk(out, "IDAT", Deflate(raw));
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace testing_support
