// A check over the packaged scene files: every sheet that the base pack paints from the ROM
// (the sprite list) must reach its node through the packs. The packaged copy of such a sheet is
// only a template of solid chroma-key green, so a node that names it directly shows a green box
// and can never be replaced by a user's pack.
#pragma once

#include <string>
#include <vector>

namespace kestrin {

// One message per node of a scene file below packaged_folder that draws a sprite-list sheet
// with no resolver (ResourceSetterNew, ResourceSetter) aimed at it, no tile-set setter aimed at
// its tile map, and not being a pack node itself. Each names the scene file, the node and the sheet.
std::vector<std::string> unrouted_sheets(const std::string& packaged_folder = "Scenes");

// The same check over one scene file's text (file only names it in the messages).
std::vector<std::string> unrouted_sheets_in(const std::string& file, const std::string& text,
                                            const std::vector<std::string>& sheets);

}  // namespace kestrin
