#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/render/canvas.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/child_clip.h"
#include "engine/physics/tile_map_layer.h"
#include "engine/render/parallax2d.h"
#include "engine/render/tile_layer_drawing.h"
#include "engine/render/viewport.h"

namespace eng {

namespace {

uint64_t g_frame = 0;
uint64_t g_draw_calls = 0;

struct Cmd {
    int layer;
    int layer_seq;
    int z;
    CanvasItem* item;
    Transform2D xform;
    Color modulate;
    Rect2i clip;
    const TileMapLayer* tiles;  // a tile layer, drawn by the renderer itself
};

struct Ctx {
    int layer = 0;
    int layer_seq = 0;
    Transform2D base;    // the layer's transform to viewport pixels
    Transform2D xform;   // the parent item's transform to viewport pixels
    Color modulate;      // the parent item's modulate in tree
    int z = 0;           // the parent item's effective z
    Rect2i clip;         // what the items may draw on, in viewport pixels
};

Rect2i clip_of(const Transform2D& xf, const Rect2& r, const Rect2i& outer) {
    Vector2 c[4] = {xf.xform(r.position), xf.xform(Vector2(r.end().x, r.position.y)), xf.xform(r.end()),
                    xf.xform(Vector2(r.position.x, r.end().y))};
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    auto px = [](double v) { return std::isfinite(v) ? int(std::clamp(std::round(v), -1e9, 1e9)) : 0; };
    int ax = std::max(outer.position.x, px(x0)), ay = std::max(outer.position.y, px(y0));
    int bx = std::min(outer.position.x + outer.size.x, px(x1)), by = std::min(outer.position.y + outer.size.y, px(y1));
    return Rect2i(ax, ay, std::max(0, bx - ax), std::max(0, by - ay));
}

// What the walker needs to know of a node's class. A failed dynamic_cast walks the whole class
// tree comparing names, for every node of the world and on every frame (twice with a drop
// shadow): the answers are kept by the node's exact type instead.
struct Kind {
    bool layer = false, clip = false, tiles = false, parallax = false;
};

const Kind& kind_of(const Node* n) {
    static thread_local std::unordered_map<std::type_index, Kind> known;
    auto [it, added] = known.try_emplace(std::type_index(typeid(*n)));
    if (added) {
        Node* m = const_cast<Node*>(n);
        it->second.layer = dynamic_cast<CanvasLayer*>(m) != nullptr;
        it->second.clip = dynamic_cast<ChildClip*>(m) != nullptr;
        it->second.tiles = dynamic_cast<TileMapLayer*>(m) != nullptr;
        it->second.parallax = dynamic_cast<Parallax2D*>(m) != nullptr;
    }
    return it->second;
}

class Walker {
public:
    Walker(const Viewport& vp, std::vector<Cmd>& out)
        : vp_(vp), out_(out), full_(0, 0, vp.get_size().x, vp.get_size().y) {}

    void walk_children(const Node* n, const Ctx& ctx) {
        for (Node* c : n->get_children()) walk(c, ctx);
    }
    // Walks another viewport's world: its main canvas only, as its canvas layers (the HUD, the
    // menus) belong to that viewport and not to the world it shares.
    void walk_world_of(const Node* owner, const Ctx& ctx) {
        main_canvas_only_ = true;
        walk_children(owner, ctx);
        main_canvas_only_ = false;
    }

    void walk(Node* n, const Ctx& ctx) {
        if (n->is_viewport()) return;  // drawn into its own picture
        auto* item = n->as_canvas_item();
        if (!item) walk_plain(n, ctx);
        else walk_item(n, item, ctx);
    }

private:
    void walk_plain(Node* n, const Ctx& ctx) {
        if (kind_of(n).layer) {
            auto* layer = static_cast<CanvasLayer*>(n);
            if (!layer->is_visible() || main_canvas_only_) return;
            Ctx c;
            c.layer = layer->layer;
            c.layer_seq = ++seq_;
            c.base = vp_.global_canvas_transform * layer->get_final_transform(vp_.get_canvas_transform());
            c.xform = c.base;
            c.clip = full_;  // a layer is not clipped by the controls it sits in
            walk_children(n, c);
            return;
        }
        // A plain node breaks the chain: its items start again from the layer.
        Ctx c = ctx;
        c.xform = ctx.base;
        c.modulate = Color();
        c.z = 0;
        walk_children(n, c);
    }

    void walk_item(Node* n, CanvasItem* item, const Ctx& ctx) {
        // An item outside the viewport's cull mask is left out with everything under it.
        if (!item->is_visible() || !(item->visibility_layer & vp_.canvas_cull_mask)) return;
        Ctx c = ctx;
        c.xform = (item->top_level ? ctx.base : ctx.xform) * item->get_transform();
        // A top-level item keeps nothing of its parent but the layer.
        c.modulate = (item->top_level ? Color() : ctx.modulate) * item->modulate;
        int parent_z = item->top_level ? 0 : ctx.z;
        int z = item->z_as_relative ? parent_z + item->z_index : item->z_index;
        c.z = std::clamp(z, -4096, 4096);
        const Kind& kind = kind_of(n);
        if (kind.clip)
            if (auto* cc = dynamic_cast<ChildClip*>(item); cc && cc->clips_children())
                c.clip = clip_of(c.xform, cc->get_clip_rect(), ctx.clip);

        size_t first = out_.size();
        // Children drawn behind their parent come first.
        for (Node* ch : n->get_children()) {
            auto* ci = ch->as_canvas_item();
            if (ci && ci->show_behind_parent) walk(ch, c);
        }
        {
            Transform2D xf = c.xform;
            if (vp_.snap_2d_transforms_to_pixel) xf.origin = Vector2(std::round(xf.origin.x), std::round(xf.origin.y));
            out_.push_back(Cmd{c.layer, c.layer_seq, c.z, item, xf, c.modulate * item->self_modulate, c.clip,
                               kind.tiles ? static_cast<const TileMapLayer*>(item) : nullptr});
        }
        for (Node* ch : n->get_children()) {
            auto* ci = ch->as_canvas_item();
            if (!(ci && ci->show_behind_parent)) walk(ch, c);
        }
        if (kind.parallax) repeat(static_cast<Parallax2D*>(item), c.xform, first);
    }

    const Viewport& vp_;
    std::vector<Cmd>& out_;
    Rect2i full_;
    int seq_ = 0;
    bool main_canvas_only_ = false;

    // Copies the commands of a parallax subtree at each repeat offset.
    void repeat(Parallax2D* par, const Transform2D& pxf, size_t first) {
        std::vector<Vector2> offs = par->get_repeat_offsets();
        if (offs.size() <= 1) return;
        std::vector<Cmd> base(out_.begin() + std::ptrdiff_t(first), out_.end());
        out_.resize(first);
        for (const Cmd& cmd : base)
            for (const Vector2& o : offs) {
                Cmd c = cmd;
                c.xform.origin += pxf.basis_xform(o);
                out_.push_back(c);
            }
    }
};

void collect_subviewports(Node* n, std::vector<SubViewport*>& out) {
    for (Node* c : n->get_children()) {
        collect_subviewports(c, out);
        if (c->is_viewport())
            if (auto* sv = dynamic_cast<SubViewport*>(c)) out.push_back(sv);
    }
}

}  // namespace

uint64_t Renderer::last_draw_calls() { return g_draw_calls; }
uint64_t Renderer::frame() { return g_frame; }

void Renderer::render_frame(Viewport& root) {
    ++g_frame;
    // Children before parents: inner pictures are ready first. The list is walked out of the
    // whole tree only when the tree changed. The root is known by its id: a new tree may come
    // at the address of an old one with the same version count.
    static thread_local struct {
        ObjectID root = 0;
        uint64_t version = 0;
        std::vector<ObjectRef<SubViewport>> subs;
    } known;
    SceneTree* tree = root.get_tree();
    if (!tree || known.root != root.get_instance_id() || known.version != tree->get_tree_version()) {
        std::vector<SubViewport*> found;
        collect_subviewports(&root, found);
        known.subs.assign(found.begin(), found.end());
        known.root = tree ? root.get_instance_id() : 0;
        known.version = tree ? tree->get_tree_version() : 0;
    }
    for (const ObjectRef<SubViewport>& ref : known.subs) {
        SubViewport* sv = ref.get();
        if (!sv) continue;
        if (!sv->wants_update()) continue;
        render_viewport(*sv);
        if (sv->render_target_update_mode == SubViewport::UpdateMode::ONCE)
            sv->render_target_update_mode = SubViewport::UpdateMode::DISABLED;
    }
    render_viewport(root);
}

void Renderer::render_viewport(Viewport& vp) {
    Vector2i size = vp.get_size();
    Image& pic = vp.picture();
    if (pic.width != size.x || pic.height != size.y) pic = Image(size.x, size.y);
    pic.fill(vp.transparent_bg ? 0u : vp.clear_colour.to_rgba8());
    vp.last_render_frame = g_frame;

    static thread_local std::vector<Cmd> cmds;
    cmds.clear();
    Walker w(vp, cmds);
    Ctx root;
    root.base = vp.global_canvas_transform * vp.get_canvas_transform();
    root.xform = root.base;
    root.clip = Rect2i(0, 0, size.x, size.y);
    // A viewport drawing another's world draws that world's items, then its own children.
    Viewport* owner = vp.get_world_2d() ? vp.get_world_2d()->get_owner_viewport() : nullptr;
    if (owner && owner != &vp) w.walk_world_of(owner, root);
    w.walk_children(&vp, root);

    std::stable_sort(cmds.begin(), cmds.end(), [](const Cmd& a, const Cmd& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.layer_seq != b.layer_seq) return a.layer_seq < b.layer_seq;
        return a.z < b.z;
    });

    Canvas canvas(pic, Rect2i(0, 0, size.x, size.y));
    for (const Cmd& c : cmds) {
        canvas.set_item_transform(c.xform);
        canvas.set_base_clip(c.clip);
        canvas.reset_state();
        canvas.set_modulate(c.modulate);
        if (c.tiles) {
            draw_tile_layer(canvas, *c.tiles);
            canvas.reset_state();
        }
        c.item->_draw(canvas);
    }
    g_draw_calls = cmds.size();
}

}  // namespace eng
