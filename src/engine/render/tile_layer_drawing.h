// Drawing of tile map layers (the layers themselves live with physics). The renderer draws a
// TileMapLayer's cells itself: only the cells in view, each atlas tile from its source's
// texture, mirrored and transposed by its tile data, moved by -texture_origin, modulated by
// the tile's colour and centred on its cell. Cells of scene sources draw through their
// instanced nodes; a disabled layer draws nothing. The per-tile z index is not used: every
// tile of a layer is drawn with the layer.
#pragma once

namespace eng {

class Canvas;
class TileMapLayer;

// Draws the cells of `layer` that fall inside the canvas's clip (the canvas transform is the
// layer's).
void draw_tile_layer(Canvas& canvas, const TileMapLayer& layer);

}  // namespace eng
