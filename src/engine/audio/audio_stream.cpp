#include "engine/audio/audio_stream.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.h"

namespace eng {

AudioStreamPlaybackSampled::AudioStreamPlaybackSampled(std::shared_ptr<const PcmData> data, bool loop,
                                                       int64_t loop_begin, int64_t loop_end)
    : data_(std::move(data)) {
    int64_t n = data_ ? data_->frame_count() : 0;
    loop_end = std::clamp<int64_t>(loop_end <= 0 ? n : loop_end, 0, n);
    loop_begin = std::clamp<int64_t>(loop_begin, 0, loop_end);
    // An empty loop section would spin forever on one frame: play once instead.
    loop_ = loop && loop_end > loop_begin;
    loop_begin_ = loop_begin;
    loop_end_ = loop_end;
}

void AudioStreamPlaybackSampled::start(double from_seconds) {
    loops_ = 0;
    playing_ = data_ && data_->frame_count() > 0;
    seek(from_seconds);
}

double AudioStreamPlaybackSampled::get_playback_position() const {
    return data_ && data_->rate > 0 ? pos_ / data_->rate : 0.0;
}

void AudioStreamPlaybackSampled::seek(double seconds) {
    if (!data_) return;
    double p = std::max(0.0, seconds) * data_->rate;
    if (loop_ && p >= double(loop_end_)) p = double(loop_begin_) + std::fmod(p - double(loop_begin_), double(loop_end_ - loop_begin_));
    pos_ = p;
    if (!loop_ && p >= double(data_->frame_count())) playing_ = false;
}

void AudioStreamPlaybackSampled::frame_at(int64_t i, float& l, float& r) const {
    const PcmData& d = *data_;
    if (i < 0 || i >= d.frame_count()) {
        l = r = 0.0f;
        return;
    }
    constexpr float k = 1.0f / 32768.0f;
    if (d.channels == 1) {
        l = r = float(d.samples[size_t(i)]) * k;
    } else {
        l = float(d.samples[size_t(i) * 2]) * k;
        r = float(d.samples[size_t(i) * 2 + 1]) * k;
    }
}

int AudioStreamPlaybackSampled::mix(float* out, int frames, double pitch) {
    if (!playing_ || !data_) return 0;
    const double step = double(data_->rate) / AudioServer::MIX_RATE * std::max(pitch, 0.0);
    const int64_t length = data_->frame_count();
    for (int k = 0; k < frames; ++k) {
        int64_t i = int64_t(pos_);
        double f = pos_ - double(i);
        float l0, r0, l1, r1;
        frame_at(i, l0, r0);
        int64_t next = i + 1;
        if (loop_ && next >= loop_end_) next = loop_begin_;
        frame_at(next, l1, r1);
        out[2 * k] = float(l0 + (l1 - l0) * f);
        out[2 * k + 1] = float(r0 + (r1 - r0) * f);
        pos_ += step;
        if (loop_) {
            while (pos_ >= double(loop_end_)) {
                pos_ -= double(loop_end_ - loop_begin_);
                ++loops_;
            }
        } else if (pos_ >= double(length)) {
            playing_ = false;
            return k + 1;
        }
    }
    return frames;
}

}  // namespace eng
