/*
 * Resamples decoded PCM to the mix rate from a position kept as whole source frames plus a
 * fraction. The constructor settles the loop bounds, start() and seek() place the position, and
 * mix() advances it, wrapping inside the loop or clearing playing_ at the end. Once stopped, only
 * start() makes it play again.
 */
#include "engine/audio/audio_stream.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.h"

namespace eng {

ENG_REGISTER(AudioStream)

AudioStreamPlaybackSampled::AudioStreamPlaybackSampled(std::shared_ptr<const PcmData> data, bool loop,
                                                       int64_t loop_begin, int64_t loop_end)
    : data_(std::move(data)) {
    int64_t n = data_ ? data_->frame_count() : 0;
    // A loop end of 0 or less means the end of the sound. The end is clamped first because it is
    // the upper bound for the beginning.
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
    return data_ && data_->rate > 0 ? (double(ipos_) + double(frac_) / double(FRAC_ONE)) / data_->rate : 0.0;
}

void AudioStreamPlaybackSampled::seek(double seconds) {
    if (!data_) return;
    double p = std::max(0.0, seconds) * data_->rate;
    // A time past the loop end is folded into the loop: with loop frames 100 to 300, frame 750
    // becomes 100 + 650 % 200 = 150.
    if (loop_ && p >= double(loop_end_)) p = double(loop_begin_) + std::fmod(p - double(loop_begin_), double(loop_end_ - loop_begin_));
    ipos_ = int64_t(p);
    frac_ = std::clamp<int64_t>(int64_t((p - double(ipos_)) * double(FRAC_ONE)), 0, FRAC_ONE - 1);
    if (!loop_ && ipos_ >= data_->frame_count()) playing_ = false;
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
    // This equality lets the step be simply rate * 1024: a 44100 Hz source moves 45158400 of
    // 49152000 units, or 0.91875 frame, per mix frame.
    static_assert(FRAC_ONE == int64_t(AudioServer::MIX_RATE) * 1024);
    // Source frames per mix frame, in 1/FRAC_ONE units: exact for pitch 1 at any source rate.
    const int64_t step = std::max<int64_t>(0, std::llround(double(data_->rate) * 1024.0 * pitch));
    const int64_t length = data_->frame_count();
    for (int k = 0; k < frames; ++k) {
        float l0, r0, l1, r1;
        frame_at(ipos_, l0, r0);
        int64_t next = ipos_ + 1;
        // The last loop frame blends towards the loop's first, so the seam is interpolated too.
        if (loop_ && next >= loop_end_) next = loop_begin_;
        frame_at(next, l1, r1);
        float f = float(double(frac_) / double(FRAC_ONE));
        out[2 * k] = l0 + (l1 - l0) * f;
        out[2 * k + 1] = r0 + (r1 - r0) * f;
        frac_ += step;
        ipos_ += frac_ / FRAC_ONE;
        frac_ %= FRAC_ONE;
        if (loop_) {
            if (ipos_ >= loop_end_) {
                int64_t span = loop_end_ - loop_begin_;
                int64_t over = ipos_ - loop_end_;
                // A large step can pass several loops at once: with loop 100 to 110, position 125
                // counts two jumps and lands on 105.
                loops_ += int(1 + over / span);
                ipos_ = loop_begin_ + over % span;
            }
        } else if (ipos_ >= length) {
            playing_ = false;
            return k + 1;
        }
    }
    return frames;
}

}  // namespace eng
