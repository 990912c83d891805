#include "engine/camera/playback/VideoReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace eng::camera {

namespace {

std::string avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

}  // namespace

struct VideoReader::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scale = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int maxW = 0, maxH = 0;
    bool draining = false;

    ~State() {
        sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool convert(RgbFrame& out, std::string& error) {
        int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0) {
            error = "a frame without a size";
            return false;
        }
        double k = std::min({1.0, double(maxW) / w, double(maxH) / h});
        out.w = std::max(1, int(w * k)), out.h = std::max(1, int(h * k));
        scale = sws_getCachedContext(scale, w, h, AVPixelFormat(frame->format), out.w, out.h, AV_PIX_FMT_RGB24,
                                     SWS_AREA, nullptr, nullptr, nullptr);
        if (!scale) {
            error = "can't convert the frame's pixel format";
            return false;
        }
        out.rgb.resize(size_t(out.w) * out.h * 3);
        uint8_t* dst[4] = {out.rgb.data(), nullptr, nullptr, nullptr};
        int stride[4] = {out.w * 3, 0, 0, 0};
        sws_scale(scale, frame->data, frame->linesize, 0, h, dst, stride);
        return true;
    }
};

VideoReader::VideoReader() = default;
VideoReader::~VideoReader() = default;

bool VideoReader::open(const std::string& path, int maxW, int maxH, std::string& error) {
    // Our own messages say what failed; ffmpeg's would only add noise on standard error.
    av_log_set_level(AV_LOG_QUIET);
    s_ = std::make_unique<State>();
    s_->maxW = maxW, s_->maxH = maxH;
    int r = avformat_open_input(&s_->format, path.c_str(), nullptr, nullptr);
    if (r < 0) {
        error = "can't open " + path + ": " + avError(r);
        s_.reset();
        return false;
    }
    const AVCodec* decoder = nullptr;
    if ((r = avformat_find_stream_info(s_->format, nullptr)) < 0 ||
        (r = av_find_best_stream(s_->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)) < 0) {
        error = path + " has no picture: " + avError(r);
        s_.reset();
        return false;
    }
    s_->stream = r;
    s_->codec = avcodec_alloc_context3(decoder);
    s_->packet = av_packet_alloc();
    s_->frame = av_frame_alloc();
    if (!s_->codec || !s_->packet || !s_->frame ||
        (r = avcodec_parameters_to_context(s_->codec, s_->format->streams[s_->stream]->codecpar)) < 0 ||
        (r = avcodec_open2(s_->codec, decoder, nullptr)) < 0) {
        error = "can't decode " + path + ": " + avError(r);
        s_.reset();
        return false;
    }
    return true;
}

bool VideoReader::next(RgbFrame& out, std::string& error) {
    if (!s_) return false;
    for (;;) {
        int r = avcodec_receive_frame(s_->codec, s_->frame);
        if (r == 0) {
            bool ok = s_->convert(out, error);
            av_frame_unref(s_->frame);
            return ok;
        }
        if (r == AVERROR_EOF) return false;
        if (r != AVERROR(EAGAIN)) {
            error = "can't decode a frame: " + avError(r);
            return false;
        }
        if (s_->draining) return false;
        r = av_read_frame(s_->format, s_->packet);
        if (r < 0) {
            // The end of the file: let the decoder give up the frames it still holds.
            s_->draining = true;
            avcodec_send_packet(s_->codec, nullptr);
            continue;
        }
        if (s_->packet->stream_index == s_->stream) r = avcodec_send_packet(s_->codec, s_->packet);
        av_packet_unref(s_->packet);
        if (r < 0 && r != AVERROR(EAGAIN)) {
            error = "can't decode a frame: " + avError(r);
            return false;
        }
    }
}

double VideoReader::rate() const {
    if (!s_) return 0;
    AVRational fr = s_->format->streams[s_->stream]->avg_frame_rate;
    return fr.num > 0 && fr.den > 0 ? av_q2d(fr) : 0;
}

}  // namespace eng::camera
