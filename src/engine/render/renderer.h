// Renderer: draws a viewport's world into its picture. Work for one viewport:
//   1. clear the picture;
//   2. walk the world's tree: canvas layers open a new layer; hidden items are skipped with
//      their children; plain nodes and layers break the transform, modulate and z chains;
//      items whose visibility layer misses the viewport's cull mask are not drawn (their
//      children still are); children marked show_behind_parent come before their parent;
//      Parallax2D subtrees are repeated; tile map layers draw their cells in view;
//   3. sort by (layer, layer's tree order, z index) keeping tree order, and call each item's
//      _draw with its transform and modulation set on the canvas.
#pragma once

#include <cstdint>

namespace eng {

class Viewport;
class Node;

class Renderer {
public:
    // Draws the sub-viewports under root that want an update (innermost first), then root.
    static void render_frame(Viewport& root);
    // Draws one viewport now.
    static void render_viewport(Viewport& vp);
    // Number of _draw calls of the last render_viewport (for benchmarks and tests).
    static uint64_t last_draw_calls();
    // The frame counter the renderer stamps on viewports (one per render_frame).
    static uint64_t frame();
};

}  // namespace eng
