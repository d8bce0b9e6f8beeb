// AnimatedTexture: a texture made of several pictures shown one at a time (an asset document
// whose "source" lists frames). It shows `current_frame`; whoever animates it moves that on.
#pragma once

#include <vector>

#include "engine/io/texture.h"

namespace kestrin {

class AnimatedTexture : public eng::Texture2D {
    ENG_CLASS(AnimatedTexture, eng::Texture2D)
public:
    static void bind(eng::ClassBuilder<AnimatedTexture>& b);
    std::vector<eng::Ref<eng::Texture2D>> frames;  // a frame may be null (no picture)

    int get_frame_count() const { return int(frames.size()); }
    int get_current_frame() const { return current_; }
    // Shows frame f, kept inside the frame list.
    void set_current_frame(int f);
    int get_width() const override;
    int get_height() const override;
    const eng::Image& get_image() const override;
    eng::Rect2i get_region() const override;

private:
    int current_ = 0;
    const eng::Texture2D* shown() const;
};

}  // namespace kestrin
