#pragma once
#include "media/test_pattern.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct SwsContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace telmir {

// A picture format a camera offers.
struct CameraFormat {
    std::uint32_t pixelFormat = 0; // V4L2 four-character code
    int width = 0;
    int height = 0;
    bool operator==(const CameraFormat&) const = default;
};

// The format the camera is set to: the first offered one of 320 x 240 in a pixel format this
// program converts (YUYV, MJPEG, YUV 4:2:0); with none, the camera keeps its current format.
std::optional<CameraFormat> chooseCameraFormat(const std::vector<CameraFormat>& offered);
bool convertiblePixelFormat(std::uint32_t pixelFormat);

// The first camera (/dev/video0 and on), read with Video4Linux2 memory-mapped streaming, each
// picture converted to YUV 4:2:0 of the encoder's size.
class CameraSource {
public:
    ~CameraSource();
    CameraSource(const CameraSource&) = delete;
    CameraSource& operator=(const CameraSource&) = delete;

    // The first device that opens as a video capture device in a convertible format, or null.
    static std::unique_ptr<CameraSource> openFirst(int width, int height);
    static bool anyDevice();

    // Waits for the next picture, or until `wakeFd` becomes readable; false when no picture
    // came or it was unreadable.
    bool read(YuvPicture& picture, int wakeFd);
    CameraFormat format() const { return format_; }

private:
    CameraSource() = default;
    bool open(const QString& path, int width, int height);
    bool convert(const unsigned char* data, std::size_t size, YuvPicture& picture);

    int fd_ = -1;
    CameraFormat format_;
    int width_ = 0, height_ = 0;
    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };
    std::vector<Buffer> buffers_;
    bool streaming_ = false;
    SwsContext* scaler_ = nullptr;
    AVCodecContext* jpeg_ = nullptr; // for MJPEG cameras
    AVFrame* decoded_ = nullptr;
    AVPacket* packet_ = nullptr;
};

} // namespace telmir
