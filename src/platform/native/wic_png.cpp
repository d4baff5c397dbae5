// Windows side of os_services.h: PNG decoding through the Windows Imaging Component.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After <windows.h>, which it builds on.
#include <wincodec.h>

#include <limits>
#include <new>

#include "platform/native/os_services.h"

namespace native {
namespace {

// Releases a COM interface when it goes out of scope.
template <class T>
class Com {
  public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p_) p_->Release();
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** out() { return &p_; }

  private:
    T* p_ = nullptr;
};

// COM on this thread for the length of one decode: the multithreaded apartment, which needs no
// window (none can be made before a desktop exists). A thread that already has COM (the
// desktop's UI thread, in either apartment) keeps it as it is.
class ComScope {
  public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

  private:
    HRESULT hr_;
};

bool Decode(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
            std::uint32_t& width, std::uint32_t& height, std::vector<std::uint32_t>& pixels) {
    if (size > std::numeric_limits<DWORD>::max()) return false;
    Com<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out()))))
        return false;
    Com<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))))
        return false;
    // The PNG decoder only: whatever else WIC could read is not what the caller asked for.
    Com<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out())) ||
        FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)))
        return false;
    Com<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.out()))) return false;
    UINT w = 0, h = 0;
    if (FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0 || std::uint64_t{w} * h > maxPixels)
        return false;
    // Straight BGRA is a native 0xAARRGGBB word per pixel on little-endian Windows.
    Com<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    const std::uint64_t bytes = std::uint64_t{w} * h * 4;
    if (bytes > std::numeric_limits<UINT>::max()) return false;
    try {
        pixels.assign(std::size_t{w} * h, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (FAILED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(bytes),
                                     reinterpret_cast<BYTE*>(pixels.data()))))
        return false;
    width = w;
    height = h;
    return true;
}

}  // namespace

bool DecodePngStraightArgb(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                           std::uint32_t& width, std::uint32_t& height,
                           std::vector<std::uint32_t>& pixels) {
    width = height = 0;
    pixels.clear();
    ComScope com;
    if (data == nullptr || !com.usable() || !Decode(data, size, maxPixels, width, height, pixels)) {
        width = height = 0;
        pixels.clear();
        return false;
    }
    return true;
}

}  // namespace native
