/*
 * Captures pictures from a Video4Linux2 camera and converts them to planar YUV 4:2:0 at a
 * requested size. openFirst() tries each /dev/video* node in order. open() checks capture and
 * streaming support, sets a 320 x 240 format when one is offered, maps the driver's buffers,
 * queues them and starts streaming. read() waits for a filled buffer, passes it to convert() and
 * requeues it. convert() either decodes MJPEG through FFmpeg or lays out raw YUYV or YUV 4:2:0
 * planes, then scales them with a cached swscale context. The destructor releases whatever open()
 * acquired, also when open() stopped early.
 */
#include "camera_source.h"

#include "codec/share.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace telmir {

namespace {

constexpr int BufferCount = 4;

// Repeats the call when a signal interrupts it, so EINTR is never reported as a device failure.
int xioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do
        result = ioctl(fd, request, argument);
    while (result < 0 && errno == EINTR);
    return result;
}

// MJPEG maps to AV_PIX_FMT_NONE here; convert() takes the pixel format from the decoded frame
// instead.
AVPixelFormat avFormat(std::uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV:
        return AV_PIX_FMT_YUYV422;
    case V4L2_PIX_FMT_YUV420:
        return AV_PIX_FMT_YUV420P;
    default:
        return AV_PIX_FMT_NONE;
    }
}

QStringList devicePaths()
{
    QStringList paths;
    // QDir::System is needed because device nodes are not regular files and would otherwise not be
    // listed.
    for (const QString& name : QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System))
        paths << QStringLiteral("/dev/") + name;
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b; // video2 before video10
    });
    return paths;
}

} // namespace

bool convertiblePixelFormat(std::uint32_t pixelFormat)
{
    return pixelFormat == V4L2_PIX_FMT_YUYV || pixelFormat == V4L2_PIX_FMT_MJPEG || pixelFormat == V4L2_PIX_FMT_YUV420;
}

std::optional<CameraFormat> chooseCameraFormat(const std::vector<CameraFormat>& offered)
{
    for (const CameraFormat& format : offered)
        if (format.width == 320 && format.height == 240 && convertiblePixelFormat(format.pixelFormat))
            return format;
    return std::nullopt;
}

bool CameraSource::anyDevice() { return !devicePaths().isEmpty(); }

std::unique_ptr<CameraSource> CameraSource::openFirst(int width, int height)
{
    // A candidate that fails to open is destroyed, releasing what it acquired, before the next
    // path is tried.
    for (const QString& path : devicePaths()) {
        std::unique_ptr<CameraSource> camera(new CameraSource);
        if (camera->open(path, width, height))
            return camera;
    }
    return nullptr;
}

CameraSource::~CameraSource()
{
    // streaming_ becomes true only after STREAMON succeeds, so STREAMOFF is sent only for a
    // started stream.
    if (streaming_) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(fd_, VIDIOC_STREAMOFF, &type);
    }
    for (const Buffer& buffer : buffers_)
        munmap(buffer.start, buffer.length);
    if (fd_ >= 0)
        ::close(fd_);
    // The FFmpeg free functions accept null, so these calls are harmless when open() never reached
    // the allocations.
    sws_freeContext(scaler_);
    avcodec_free_context(&jpeg_);
    av_frame_free(&decoded_);
    av_packet_free(&packet_);
}

bool CameraSource::open(const QString& path, int width, int height)
{
    width_ = width;
    height_ = height;
    // O_NONBLOCK keeps DQBUF from blocking; read() does its waiting in poll instead.
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    v4l2_capability capability {};
    if (xioctl(fd_, VIDIOC_QUERYCAP, &capability) < 0)
        return false;
    // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node rather than the whole
    // physical device.
    const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                                : capability.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
        return false;

    // Every offered format with its discrete sizes, in the device's order.
    std::vector<CameraFormat> offered;
    v4l2_fmtdesc description {};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (description.index = 0; xioctl(fd_, VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
        v4l2_frmsizeenum size {};
        size.pixel_format = description.pixelformat;
        // Only discrete sizes are collected; a device that lists only stepwise or continuous
        // ranges offers nothing here and keeps its current format.
        for (size.index = 0; xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index)
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
                offered.push_back({description.pixelformat, int(size.discrete.width), int(size.discrete.height)});
    }
    v4l2_format format {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (const std::optional<CameraFormat> chosen = chooseCameraFormat(offered)) {
        format.fmt.pix.width = std::uint32_t(chosen->width);
        format.fmt.pix.height = std::uint32_t(chosen->height);
        format.fmt.pix.pixelformat = chosen->pixelFormat;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        if (xioctl(fd_, VIDIOC_S_FMT, &format) < 0)
            return false;
    }
    // Reads back the format the driver actually applied, since S_FMT may adjust the request; a
    // camera left in a format convert() cannot handle is refused.
    if (xioctl(fd_, VIDIOC_G_FMT, &format) < 0 || !convertiblePixelFormat(format.fmt.pix.pixelformat))
        return false;
    format_ = {format.fmt.pix.pixelformat, int(format.fmt.pix.width), int(format.fmt.pix.height)};

    if (format_.pixelFormat == V4L2_PIX_FMT_MJPEG) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        jpeg_ = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!jpeg_ || avcodec_open2(jpeg_, codec, nullptr) < 0)
            return false;
    }
    decoded_ = av_frame_alloc();
    packet_ = av_packet_alloc();

    v4l2_requestbuffers request {};
    request.count = BufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The driver may grant a different number than BufferCount, so the loop below uses
    // request.count.
    if (xioctl(fd_, VIDIOC_REQBUFS, &request) < 0 || request.count == 0)
        return false;
    for (std::uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer {};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) < 0)
            return false;
        void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
        if (start == MAP_FAILED)
            return false;
        // Recorded before queueing so the destructor unmaps it even when QBUF fails.
        buffers_.push_back({start, buffer.length});
        if (xioctl(fd_, VIDIOC_QBUF, &buffer) < 0)
            return false;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_STREAMON, &type) < 0)
        return false;
    streaming_ = true;
    writeLog(QStringLiteral("Camera %1: %2 x %3").arg(path).arg(format_.width).arg(format_.height));
    return true;
}

bool CameraSource::read(YuvPicture& picture, int wakeFd)
{
    pollfd wait[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // No timeout: returns only once the camera or wakeFd is readable; when only wakeFd woke it, no
    // buffer is taken and the result is false.
    if (poll(wait, 2, -1) <= 0 || !(wait[0].revents & POLLIN))
        return false;
    v4l2_buffer buffer {};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_DQBUF, &buffer) < 0 || buffer.index >= buffers_.size())
        return false;
    // bytesused is clamped to the mapped length so convert() never reads past the mapping.
    const bool converted = convert(static_cast<const unsigned char*>(buffers_[buffer.index].start),
                                   std::min<std::size_t>(buffer.bytesused, buffers_[buffer.index].length), picture);
    // Requeued whether or not conversion succeeded, so a bad frame does not take a buffer out of
    // rotation.
    xioctl(fd_, VIDIOC_QBUF, &buffer);
    return converted;
}

bool CameraSource::convert(const unsigned char* data, std::size_t size, YuvPicture& picture)
{
    const std::uint8_t* planes[4] = {data, nullptr, nullptr, nullptr};
    int strides[4] = {0, 0, 0, 0};
    AVPixelFormat source = avFormat(format_.pixelFormat);
    int sourceWidth = format_.width, sourceHeight = format_.height;
    if (jpeg_) {
        // The packet borrows the mapped buffer without copying; clearing it afterwards leaves no
        // pointer into memory that read() hands back to the driver.
        packet_->data = const_cast<std::uint8_t*>(data);
        packet_->size = int(size);
        const int sent = avcodec_send_packet(jpeg_, packet_);
        packet_->data = nullptr;
        packet_->size = 0;
        if (sent < 0 || avcodec_receive_frame(jpeg_, decoded_) < 0)
            return false;
        for (int i = 0; i < 4; ++i) {
            planes[i] = decoded_->data[i];
            strides[i] = decoded_->linesize[i];
        }
        // The decoder reports its own pixel format and size, which replace the camera's values for
        // the scaler.
        source = AVPixelFormat(decoded_->format);
        sourceWidth = decoded_->width;
        sourceHeight = decoded_->height;
    } else if (source == AV_PIX_FMT_YUYV422) {
        // YUYV packs two bytes per pixel in one plane: 320 x 240 needs 153600 bytes and a stride
        // of 640.
        if (size < std::size_t(sourceWidth) * std::size_t(sourceHeight) * 2)
            return false;
        strides[0] = sourceWidth * 2;
    } else {
        // Planar 4:2:0 lies as Y, then U, then V: for 320 x 240, Y fills 76800 bytes, U starts at
        // 76800, V at 96000 (76800 + 160 x 120), 115200 in all.
        if (size < std::size_t(sourceWidth) * std::size_t(sourceHeight) * 3 / 2)
            return false;
        planes[1] = data + sourceWidth * sourceHeight;
        planes[2] = planes[1] + (sourceWidth / 2) * (sourceHeight / 2);
        strides[0] = sourceWidth;
        strides[1] = strides[2] = sourceWidth / 2;
    }
    // The cached context is reused while the parameters match and rebuilt when they change, such
    // as after a format or size change.
    scaler_ = sws_getCachedContext(scaler_, sourceWidth, sourceHeight, source, width_, height_, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_)
        return false;
    // Chroma planes are a quarter of the luma size with half its stride: 176 x 144 gives 25344
    // luma bytes and 38016 in all.
    picture = YuvPicture {width_, height_, QByteArray(width_ * height_ * 3 / 2, Qt::Uninitialized)};
    std::uint8_t* target[4] = {picture.luma(), picture.chromaBlue(), picture.chromaRed(), nullptr};
    const int targetStrides[4] = {width_, width_ / 2, width_ / 2, 0};
    sws_scale(scaler_, planes, strides, 0, sourceHeight, target, targetStrides);
    // Releases the decoder's frame buffers before the next packet is decoded.
    if (jpeg_)
        av_frame_unref(decoded_);
    return true;
}

} // namespace telmir
