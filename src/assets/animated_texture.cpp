/*
 * Answers size, image and region queries from the frame that one index selects, so changing the
 * index changes all the answers together.
 */
#include "assets/animated_texture.h"

#include <algorithm>

namespace kestrin {

ENG_REGISTER(AnimatedTexture)

void AnimatedTexture::bind(eng::ClassBuilder<AnimatedTexture>& b) {
    b.property("current_frame", &AnimatedTexture::get_current_frame, &AnimatedTexture::set_current_frame);
}

void AnimatedTexture::set_current_frame(int f) {
    // With 3 frames, 7 becomes 2 and -1 becomes 0. An empty list is handled apart because clamp
    // needs a lower bound no greater than the upper.
    current_ = frames.empty() ? 0 : std::clamp(f, 0, int(frames.size()) - 1);
}

const eng::Texture2D* AnimatedTexture::shown() const {
    // The public frame list can shrink after the index was set, so the bound is tested on each
    // read.
    return current_ < int(frames.size()) ? frames[size_t(current_)].get() : nullptr;
}
int AnimatedTexture::get_width() const {
    return shown() ? shown()->get_width() : 0;
}
int AnimatedTexture::get_height() const {
    return shown() ? shown()->get_height() : 0;
}
const eng::Image& AnimatedTexture::get_image() const {
    // Static because a reference to it is returned.
    static const eng::Image empty;
    return shown() ? shown()->get_image() : empty;
}
eng::Rect2i AnimatedTexture::get_region() const {
    return shown() ? shown()->get_region() : eng::Rect2i();
}

}  // namespace kestrin
