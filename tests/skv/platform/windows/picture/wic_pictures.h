#pragma once
// Pictures for the Windows converter's tests, written by the Windows
// Imaging Component's own encoders, the generator's pictures made at build
// time, and a reader of the 24-bit bitmap files the converter writes.

#include <gtest/gtest.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "skv/platform/common/picture/hostile_picture_bytes.h"
#include "support/temp_dir.h"

namespace skvtest {

// 0xRRGGBB of the gradient (many colours, so damage and palette reductions
// show, and smooth, so a lossy format stays close) at x, y.
inline std::uint32_t gradientRgb(int x, int y, int w, int h) {
    const auto r = static_cast<std::uint32_t>(x * 255 / w);
    const auto g = static_cast<std::uint32_t>(y * 255 / h);
    const auto b = static_cast<std::uint32_t>((x + y) * 255 / (w + h));
    return r << 16 | g << 8 | b;
}

// 0xRRGGBB of the hostile cases' gradient, the one the Linux tests write:
// its blue is noise, so damage shows in every part of a JPEG.
inline std::uint32_t noisyGradientRgb(int x, int y, int w, int h) {
    return (gradientRgb(x, y, w, h) & 0xFFFF00) | static_cast<std::uint32_t>((x * y) % 256);
}

// Encodes a gradient of w x h with the imaging component; COM must be
// joined on the calling thread.
inline std::string wicEncodeGradient(const GUID& container, int w, int h, float quality,
                                     std::uint32_t (*colour)(int, int, int, int) = gradientRgb) {
    using Microsoft::WRL::ComPtr;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    const UINT stride = static_cast<UINT>(w) * 3;
    std::vector<BYTE> pixels(static_cast<std::size_t>(stride) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t rgb = colour(x, y, w, h);
            BYTE* p =
                &pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3];
            p[0] = static_cast<BYTE>(rgb);
            p[1] = static_cast<BYTE>(rgb >> 8);
            p[2] = static_cast<BYTE>(rgb >> 16);
        }
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    HRESULT hr = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&factory));
    if (SUCCEEDED(hr))
        hr = ::CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (SUCCEEDED(hr))
        hr = factory->CreateEncoder(container, nullptr, &encoder);
    if (SUCCEEDED(hr))
        hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr))
        hr = encoder->CreateNewFrame(&frame, &options);
    if (SUCCEEDED(hr) && quality >= 0 && container == GUID_ContainerFormatJpeg) {
        PROPBAG2 option{};
        option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value;
        ::VariantInit(&value);
        value.vt = VT_R4;
        value.fltVal = quality;
        hr = options->Write(1, &option, &value);
    }
    if (SUCCEEDED(hr))
        hr = frame->Initialize(options.Get());
    if (SUCCEEDED(hr))
        hr = frame->SetSize(static_cast<UINT>(w), static_cast<UINT>(h));
    if (SUCCEEDED(hr))
        hr = frame->SetPixelFormat(&format);
    if (SUCCEEDED(hr) && format != GUID_WICPixelFormat24bppBGR)
        hr = E_FAIL;  // the encoder wants another layout; none of the tests' encoders do
    if (SUCCEEDED(hr))
        hr = frame->WritePixels(static_cast<UINT>(h), stride, static_cast<UINT>(pixels.size()),
                                pixels.data());
    if (SUCCEEDED(hr))
        hr = frame->Commit();
    if (SUCCEEDED(hr))
        hr = encoder->Commit();
    HGLOBAL memory = nullptr;
    if (SUCCEEDED(hr))
        hr = ::GetHGlobalFromStream(stream.Get(), &memory);
    EXPECT_TRUE(SUCCEEDED(hr)) << "encoding failed: 0x" << std::hex << hr;
    if (FAILED(hr))
        return {};
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    const void* bytes = ::GlobalLock(memory);
    std::string encoded(static_cast<const char*>(bytes),
                        static_cast<std::size_t>(stat.cbSize.QuadPart));
    ::GlobalUnlock(memory);
    return encoded;
}

// The pictures make_costly_pictures.py wrote for these tests at build time.
inline std::string generatedPicture(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(SKYVANE_TEST_PICTURES) / name;
    const std::string bytes = readFile(path);
    EXPECT_FALSE(bytes.empty()) << path.string() << " was not made by the build";
    return bytes;
}

// Pictures written by the imaging component; the progressive JPEG (which it
// cannot write) is the generator's. The shared hostile cases take the noisy
// gradient, as on Linux.
class WicPictureMaker : public PictureMaker {
  public:
    explicit WicPictureMaker(bool noisy = false) : noisy_(noisy) {}

    std::string gradient(const char* format, int w, int h, int quality) override {
        const std::string name = format;
        const GUID& container = name == "png"    ? GUID_ContainerFormatPng
                                : name == "jpeg" ? GUID_ContainerFormatJpeg
                                                 : GUID_ContainerFormatBmp;
        return wicEncodeGradient(container, w, h, quality < 0 ? -1.0F : quality / 100.0F,
                                 noisy_ ? noisyGradientRgb : gradientRgb);
    }
    std::string progressiveJpeg(int w, int h) override {
        EXPECT_TRUE(w == 400 && h == 300) << "the build makes a progressive JPEG of 400 x 300 only";
        return generatedPicture("progressive.jpg");
    }

  private:
    bool noisy_;
};

// A 24-bit bitmap file as any reader sees it: its size from the headers and
// its rows from the bottom up.
struct BitmapFile {
    bool valid = false;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::string bytes;

    static BitmapFile read(const std::filesystem::path& path) {
        BitmapFile f;
        f.bytes = readFile(path);
        const std::string& b = f.bytes;
        if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
            return f;
        auto le32 = [&](std::size_t at) {
            return static_cast<std::int32_t>(
                static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
                static_cast<unsigned char>(b[at + 2]) << 16 |
                static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
        };
        f.width = le32(18);
        f.height = le32(22);
        f.bitsPerPixel = static_cast<unsigned char>(b[28]) | static_cast<unsigned char>(b[29]) << 8;
        f.offset_ = static_cast<std::size_t>(le32(10));
        f.stride_ = (static_cast<std::size_t>(f.width) * 3 + 3) / 4 * 4;
        f.valid = f.bitsPerPixel == 24 && le32(30) == 0 && f.width > 0 && f.height > 0 &&
                  f.offset_ + f.stride_ * static_cast<std::size_t>(f.height) <= b.size() &&
                  static_cast<std::size_t>(le32(2)) == b.size();
        return f;
    }

    // 0xRRGGBB of the pixel x, y from the top left.
    std::uint32_t rgb(int x, int y) const {
        const std::size_t at = offset_ + stride_ * static_cast<std::size_t>(height - 1 - y) +
                               static_cast<std::size_t>(x) * 3;
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<unsigned char>(bytes[at]);
    }

  private:
    std::size_t offset_ = 0;
    std::size_t stride_ = 0;
};

// The largest difference of one channel between two colours 0xRRGGBB.
inline int channelDifference(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        worst = std::max(worst, d < 0 ? -d : d);
    }
    return worst;
}

}  // namespace skvtest
