// Viewports: pictures the tree is drawn into. The root viewport is the game picture the
// window shows; a SubViewport draws its own children (or another viewport's world) into its
// own picture, read back as a texture, for frozen stills, drop shadows and screenshots.
#pragma once

#include <vector>

#include "engine/core/node.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"

namespace eng {

class Camera2D;
class Viewport;

// The set of canvas items a viewport draws. Each viewport makes its own; giving a viewport
// another's World2D makes it draw that viewport's items (with its own camera and cull mask),
// those of its main canvas only: the other viewport's canvas layers stay its own.
class World2D : public Resource {
    ENG_CLASS(World2D, Resource)
public:
    // The viewport whose children are the items of this world.
    Viewport* get_owner_viewport() const { return owner_.get(); }
    // Sets the viewport whose children the world holds.
    void set_owner_viewport(Viewport* v);

private:
    ObjectRef<Viewport> owner_;
};

// A viewport's picture as a texture (always the latest picture; empty once the viewport is gone).
class ViewportTexture : public Texture2D {
    ENG_CLASS(ViewportTexture, Texture2D)
public:
    ViewportTexture() = default;
    explicit ViewportTexture(Viewport* vp);
    int get_width() const override;
    int get_height() const override;
    const Image& get_image() const override;
    Rect2i get_region() const override;
    // The viewport shown, or null once it is gone.
    Viewport* get_viewport() const;

private:
    ObjectRef<Viewport> viewport_;
};

class Viewport : public Node {
    ENG_CLASS(Viewport, Node)
public:
    Viewport();
    ~Viewport() override;
    static void bind(ClassBuilder<Viewport>& b);
    bool is_viewport() const override { return true; }

    Signal<> size_changed;

    // Picture size in pixels.
    Vector2i get_size() const { return size_; }
    // Resizes the picture (0..16384 each way); emits size_changed.
    void set_size(const Vector2i& s);
    // The visible rectangle in the viewport's own pixels.
    // The part of the canvas the picture shows: the size in canvas units (the size divided by
    // the scale of global_canvas_transform, when elements are scaled one by one).
    Rect2 get_visible_rect() const;

    bool transparent_bg = false;        // cleared to transparent instead of clear_colour
    Color clear_colour{0, 0, 0, 1};
    uint32_t canvas_cull_mask = 0xffffffffu;  // items whose visibility_layer shares no bit are skipped, with their children
    bool snap_2d_transforms_to_pixel = false;  // item positions are rounded to whole pixels

    // Scale and offset applied to everything drawn (after the camera), e.g. to scale elements
    // one by one on a large window.
    Transform2D global_canvas_transform;
    // Canvas transform used while no camera is current.
    Transform2D canvas_transform;
    // World to viewport pixels: the current camera's view, or canvas_transform.
    Transform2D get_canvas_transform() const;
    // The top-left corner of the view in world coordinates (what parallax layers follow).
    Vector2 get_screen_offset() const;

    // Cameras register themselves; the current one drives the canvas transform.
    Camera2D* get_camera_2d() const;
    // A camera entered; it becomes current when none is.
    void camera_entered(Camera2D* c);
    // A camera left; the next enabled one takes over.
    void camera_exited(Camera2D* c);
    // Draws through this camera from now on.
    void make_camera_current(Camera2D* c);

    // The world this viewport draws (its own unless set to another's).
    Ref<World2D> get_world_2d() const { return world_; }
    // Draws another viewport's world (null: its own again).
    void set_world_2d(const Ref<World2D>& w);

    // The latest picture, its copy, and a texture that follows it.
    const Image& get_picture() const { return picture_; }
    // The picture, for the renderer to draw into.
    Image& picture() { return picture_; }
    // A copy of the latest picture.
    Image get_image() const { return picture_; }
    // A texture that always shows the latest picture.
    Ref<ViewportTexture> get_texture();

    // Frame counter of the last render (the renderer draws each viewport once per frame).
    uint64_t last_render_frame = 0;

private:
    Vector2i size_{256, 240};
    Image picture_;
    Ref<World2D> world_;
    Ref<ViewportTexture> texture_;
    std::vector<ObjectRef<Camera2D>> cameras_;
    ObjectRef<Camera2D> current_camera_;
};

class SubViewport : public Viewport {
    ENG_CLASS(SubViewport, Viewport)
public:
    enum class UpdateMode { DISABLED, ONCE, WHEN_VISIBLE, WHEN_PARENT_VISIBLE, ALWAYS };
    static void bind(ClassBuilder<SubViewport>& b);
    UpdateMode render_target_update_mode = UpdateMode::WHEN_VISIBLE;
    // Whether the renderer should draw it this frame (ONCE turns into DISABLED after it).
    bool wants_update() const;
};

}  // namespace eng
