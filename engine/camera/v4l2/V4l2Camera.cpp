// The webcam backend. The device is opened only while a capture or the preview needs it, by the
// camera's own thread; the main thread hands over requests and collects results in poll().
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/camera/Camera.h"
#include "engine/camera/Jpeg.h"
#include "engine/camera/PhotoFile.h"
#include "engine/camera/v4l2/Frames.h"
#include "engine/core/Console.h"

namespace eng {

namespace {

constexpr int kWidth = 640, kHeight = 480;
// The first frames of a webcam come before its exposure has settled.
constexpr int kWarmupFrames = 4;
constexpr int kFrameTimeoutMs = 2000;
constexpr unsigned kBuffers = 4;

int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ioctl(fd, request, arg);
    while (r == -1 && errno == EINTR);
    return r;
}

// The formats we can turn into a photo, best first.
bool supportedFormat(int fd, uint32_t& format) {
    bool yuyv = false;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (desc.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
        if (desc.pixelformat == V4L2_PIX_FMT_MJPEG) {
            format = V4L2_PIX_FMT_MJPEG;
            return true;
        }
        if (desc.pixelformat == V4L2_PIX_FMT_YUYV) yuyv = true;
    }
    format = V4L2_PIX_FMT_YUYV;
    return yuyv;
}

bool isCaptureDevice(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability cap{};
    bool ok = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    uint32_t format;
    ok = ok && (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING) && supportedFormat(fd, format);
    ::close(fd);
    return ok;
}

// One open streaming session of the device.
class Stream {
public:
    ~Stream() { close(); }

    bool open(const std::string& path, std::string& error) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return fail(error, "can't open " + path);
        uint32_t format;
        if (!supportedFormat(fd_, format)) {
            errno = 0;
            return fail(error, path + " has no usable picture format");
        }
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = kWidth;
        f.fmt.pix.height = kHeight;
        f.fmt.pix.pixelformat = format;
        f.fmt.pix.field = V4L2_FIELD_NONE;
        if (xioctl(fd_, VIDIOC_S_FMT, &f) != 0) return fail(error, "can't set the picture format");
        format_ = f.fmt.pix.pixelformat;
        if (format_ != V4L2_PIX_FMT_MJPEG && format_ != V4L2_PIX_FMT_YUYV) {
            errno = 0;
            return fail(error, "the device chose a picture format we can't read");
        }
        width_ = int(f.fmt.pix.width);
        height_ = int(f.fmt.pix.height);
        stride_ = f.fmt.pix.bytesperline ? f.fmt.pix.bytesperline : size_t(width_) * 2;

        v4l2_requestbuffers req{};
        req.count = kBuffers;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count == 0) return fail(error, "no capture buffers");
        for (unsigned i = 0; i < req.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (xioctl(fd_, VIDIOC_QUERYBUF, &b) != 0) return fail(error, "can't map a capture buffer");
            void* p = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
            if (p == MAP_FAILED) return fail(error, "can't map a capture buffer");
            maps_.push_back({p, b.length});
            if (xioctl(fd_, VIDIOC_QBUF, &b) != 0) return fail(error, "can't queue a capture buffer");
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) return fail(error, "can't start the camera");
        streaming_ = true;
        return true;
    }

    // Waits for the next frame and hands it to `use` before giving the buffer back.
    template <typename F>
    bool next(F&& use, std::string& error) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd_, &set);
        timeval tv{kFrameTimeoutMs / 1000, (kFrameTimeoutMs % 1000) * 1000};
        int r = select(fd_ + 1, &set, nullptr, nullptr, &tv);
        if (r < 0 && errno == EINTR) return true;
        if (r == 0) errno = 0;
        if (r <= 0) return fail(error, "the camera sends no pictures");
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_DQBUF, &b) != 0) {
            if (errno == EAGAIN) return true;
            return fail(error, "the camera stopped");
        }
        if (b.index < maps_.size() && !(b.flags & V4L2_BUF_FLAG_ERROR)) {
            size_t used = std::min<size_t>(b.bytesused, maps_[b.index].length);
            use(static_cast<const uint8_t*>(maps_[b.index].data), used);
        }
        xioctl(fd_, VIDIOC_QBUF, &b);
        return true;
    }

    void close() {
        if (fd_ < 0) return;
        if (streaming_) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_, VIDIOC_STREAMOFF, &type);
        }
        for (const Map& m : maps_) munmap(m.data, m.length);
        maps_.clear();
        ::close(fd_);
        fd_ = -1;
        streaming_ = false;
    }

    uint32_t format() const { return format_; }
    int width() const { return width_; }
    int height() const { return height_; }
    size_t stride() const { return stride_; }

private:
    struct Map {
        void* data;
        size_t length;
    };
    bool fail(std::string& error, const std::string& what) {
        error = what + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        close();
        return false;
    }

    int fd_ = -1;
    bool streaming_ = false;
    std::vector<Map> maps_;
    uint32_t format_ = 0;
    int width_ = 0, height_ = 0;
    size_t stride_ = 0;
};

class V4l2Camera final : public Camera {
public:
    explicit V4l2Camera(std::string path) : path_(std::move(path)) {
        camera::prepareJpeg();  // here, on the main thread, before the camera's thread codes a frame
        worker_ = std::thread([this] { run(); });
    }

    ~V4l2Camera() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    bool available() const override { return true; }
    bool hasPreview() const override { return true; }

    void capture(const std::string& jpegPath, std::function<void(bool)> done) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back({jpegPath, std::move(done)});
        }
        wake_.notify_all();
    }

    void poll() override {
        std::deque<Result> ready;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready.swap(results_);
        }
        for (Result& r : ready) {
            if (!r.error.empty()) consoleLine("Camera: " + r.error);
            if (r.done) r.done(r.saved);
        }
    }

    void setPreview(bool on) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            preview_ = on;
        }
        wake_.notify_all();
    }

    bool latestFrame(std::vector<uint8_t>& rgb, int& w, int& h) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (frameW_ == 0) return false;
        rgb = frame_;
        w = frameW_;
        h = frameH_;
        return true;
    }

private:
    struct Request {
        std::string path;
        std::function<void(bool)> done;
    };
    struct Result {
        std::function<void(bool)> done;
        bool saved = false;
        std::string error;
    };

    bool wanted() const { return !requests_.empty() || preview_; }

    // Camera thread.
    void run() {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || wanted(); });
                if (stop_) return;
            }
            Stream stream;
            std::string error;
            if (!stream.open(path_, error)) {
                failAll(error);
                continue;
            }
            int frames = 0;
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (stop_ || !wanted()) break;
                }
                bool got = stream.next([&](const uint8_t* data, size_t size) { onFrame(stream, data, size, ++frames); },
                                       error);
                if (!got) {
                    failAll(error);
                    break;
                }
            }
        }
    }

    void onFrame(const Stream& stream, const uint8_t* data, size_t size, int frameNo) {
        bool previewing;
        Request request;
        bool capturing = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            previewing = preview_;
            if (!requests_.empty() && frameNo > kWarmupFrames) {
                request = std::move(requests_.front());
                requests_.pop_front();
                capturing = true;
            }
        }
        if (!previewing && !capturing) return;

        std::vector<uint8_t> rgb, jpeg;
        int w = stream.width(), h = stream.height();
        std::string error;
        bool ok;
        if (stream.format() == V4L2_PIX_FMT_MJPEG) {
            ok = camera::looksLikeJpeg(data, size);
            if (ok) jpeg.assign(data, data + size);
            else
                error = "the camera sent a broken picture";
            if (ok) ok = camera::decodeJpeg(data, size, rgb, w, h, error);
        } else {
            ok = size >= stream.stride() * size_t(h);
            if (ok) camera::yuyvToRgb(data, w, h, stream.stride(), rgb);
            else
                error = "the camera sent a short picture";
            if (ok && capturing) ok = camera::encodeJpeg(rgb, w, h, jpeg, error);
        }
        Result result;
        if (capturing) {
            result.done = std::move(request.done);
            result.saved = ok && camera::replaceFile(request.path, jpeg.data(), jpeg.size(), error);
            if (!result.saved) result.error = error;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (ok) {
            frame_ = std::move(rgb);
            frameW_ = w;
            frameH_ = h;
        }
        if (capturing) results_.push_back(std::move(result));
    }

    void failAll(const std::string& error) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Request& r : requests_) results_.push_back({std::move(r.done), false, error});
        requests_.clear();
        // A camera that can't stream stops the preview too, rather than retrying without end.
        preview_ = false;
    }

    const std::string path_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool preview_ = false;
    std::deque<Request> requests_;
    std::deque<Result> results_;
    std::vector<uint8_t> frame_;
    int frameW_ = 0, frameH_ = 0;
};

}  // namespace

std::unique_ptr<Camera> makeV4l2Camera(const std::string& devicePath) {
    std::string found;
    if (!devicePath.empty()) {
        if (isCaptureDevice(devicePath)) found = devicePath;
    } else {
        for (int i = 0; i < 10 && found.empty(); ++i) {
            std::string path = "/dev/video" + std::to_string(i);
            if (isCaptureDevice(path)) found = path;
        }
    }
    if (found.empty()) {
        consoleLine("Camera: no webcam " + (devicePath.empty() ? std::string("found") : "at " + devicePath));
        return nullptr;
    }
    return std::make_unique<V4l2Camera>(found);
}

}  // namespace eng
