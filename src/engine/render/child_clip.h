// Canvas items that clip their own drawing and their children's to a rectangle (scroll
// areas, controls with clip_contents) implement this interface besides CanvasItem.
#pragma once

#include "engine/core/math.h"

namespace eng {

class ChildClip {
public:
    virtual ~ChildClip() = default;
    // Whether clipping is on now.
    virtual bool clips_children() const = 0;
    // The clip rectangle in the item's own coordinates.
    virtual Rect2 get_clip_rect() const = 0;
};

}  // namespace eng
