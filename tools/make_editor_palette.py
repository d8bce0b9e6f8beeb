#!/usr/bin/env python3
"""Rewrites the entity part of the level editor's palette from the entity id map.

    python3 tools/make_editor_palette.py [--check]

The palette (node EditorUI/TileMenu/Palette of data/Scenes/Levels/LevelEditor.scene.json) keeps
its hand-made entries (terrain tiles, the blocks drawn from the themed terrain sheet) and gets one
slot per group below; a group of more than one entity is an EditorSelectorScroller that stacks its
entries in one slot. Each entry takes its scene and spawn offset from data/EntityIDMap.json and its
icon from the entity's own picture: the first frame of the animation its sprite starts with, read
from the entity scene (following an inherited scene and its overrides). Entities with no picture of
their own in the level use a marker from Assets/Sprites/UI/EditorIcons.png (content/ui), the pipes
the themed pipe tile; a winged kind shows its wing over the body. Run it after adding an entity to
the id map or changing an entity's sprite; --check only reports whether the scene file is up to
date (exit status 1 when not).
"""
import csv
import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DATA = ROOT / "data"
EDITOR_SCENE = DATA / "Scenes/Levels/LevelEditor.scene.json"
ID_MAP = DATA / "EntityIDMap.json"
# The entries' names in every language, a row per entry.
NAMES = DATA / "Translations/palette.csv"
MARKERS = "Assets/Sprites/UI/EditorIcons.png"
MARKER_ORDER = ["PickAPathPoint", "PickAPathTeleport", "MinusWorldBlock", "WindArea", "EntityGenerator",
                "WindGenerator", "GravityInverter", "PipeGenerator", "LeapingGillipArea", "WarpZoneCameraLimit",
                "GeneratorStart", "GeneratorStop", "FireBar"]
TERRAIN_DOC = "Assets/Sprites/Tilesets/Terrain.json"
PIPE_TILE = [0, 16, 16, 16]

# Entries made by hand, kept as they stand (their scenes are listed so they are not added twice).
HAND_MADE = {"Ground", "GroundTerrain", "HardBlock", "PipeTopLeft", "Brick", "QuestionBlock", "NoteBlocks"}
HAND_MADE_SCENES = {"Brick", "QuestionBlock", "NoteBlock", "MusicNoteBlock"}
# Scenes of the map that are never placed by hand: the player stands in every level already.
NOT_PLACED = {"Player"}

# Slot name -> scene names (the last part of the scene path), in the order the scroller shows them.
GROUPS = [
    ("Coins", ["Coin", "SpinningCoin", "RedCoin", "SpinningRedCoin"]),
    ("PowerUps", ["SuperMushroom", "FireFlower", "SuperStar", "OneUpMushroom", "PoisonMushroom", "Hammer"]),
    ("Items", ["Key", "Clock", "Wespin", "TalvoEgg", "Vine"]),
    ("Stumpels", ["Stumpel", "StumpelUnderground", "StumpelCastle", "StumpelTough", "StumpelCareful"]),
    ("Turroks", ["TurrokMarchel", "TurrokMarchelRed", "TurrokMarchelWinged", "TurrokMarchelFlying",
                 "TurrokMarchelRedFlying", "GreenShell", "RedShell"]),
    ("Walkers", ["Hopgnat", "Skelkin", "Prickel", "Delvish", "Barrel", "Cactile", "Kablit", "Maulwick"]),
    ("Spiked", ["Spike", "SpikeWalking", "Crushard", "Icicle"]),
    ("Lurkers", ["Gnashbloom", "GnashbloomUnderground", "Bolthatch", "BolthatchStompable"]),
    ("Swimmers", ["Gillip", "GillipStraight", "GillipWavey", "LeapingGillip", "Squidge"]),
    ("Flyers", ["Nimbrel", "Zipshot", "Scorchet", "Wispel", "WispelBuddies"]),
    ("Boss", ["Drakmor", "DrakmorFake", "DrakmorFlame"]),
    ("Platforms", ["ElevatorPlatform", "FallingPlatform", "RopeElevator", "CloudPlatform"]),
    ("PlatformBlocks", ["DonutBlock", "FallThroughBlock"]),
    ("Switches", ["OnOffSwitchBlock", "OnOffBlockRed", "OnOffBlockBlue", "OnOffSpikeBlockRed",
                  "OnOffSpikeBlockBlue", "TimedOnOffBlock", "OnOffFan"]),
    ("PSwitch", ["PSwitch"]),
    ("Springs", ["SpringBlock", "SuperSpringBlock", "Trampoline", "Bumper"]),
    ("Shooters", ["Burner", "FireBar", "Cannon", "CannonBall", "SpikeBall"]),
    ("Wind", ["WindArea", "WindGenerator"]),
    ("MoreBlocks", ["TurnBlock", "InvisibleQuestionBlock"]),
    ("Pipes", ["PipeArea", "TeleportPipeArea", "WarpPipeArea", "WarpZone", "WarpZoneCameraLimit", "MinusWorldBlock"]),
    ("Door", ["Door"]),
    ("PickAPath", ["PickAPathPoint", "PickAPathTeleport"]),
    ("Generators", ["EntityGenerator", "PipeGenerator", "LeapingGillipArea", "ZipshotCannon", "GravityInverter",
                    "GeneratorStart", "GeneratorStop", "FireBar"]),
    ("Tracks", ["Track", "TrackRider"]),
]
PIPES = {"PipeArea", "TeleportPipeArea", "WarpPipeArea", "WarpZone"}
# The sprite's starting animation is a hidden pose for these; show the one the player meets.
ANIMATION = {"Gnashbloom": None, "GnashbloomUnderground": None, "Bolthatch": None, "BolthatchStompable": None}
# Sprites that show a whole picture wider than a cell: the part the icon shows (the test of the
# palette checks every icon region lies inside its picture).
REGION = {"ElevatorPlatform": [0, 0, 16, 8], "FallingPlatform": [0, 0, 16, 8], "RopeElevator": [0, 0, 16, 8],
          "CloudPlatform": [0, 0, 16, 16], "Vine": [0, 0, 16, 16]}
SPRITE_NODES = ["Sprite", "Segment0", "Egg", "Visuals", "Point"]


def name_key(name):
    """The translation key of an entry's name, shown when the mouse is over it."""
    return "ENTITY_" + re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name).upper()


def name_keys():
    with NAMES.open(newline="") as f:
        return {row[0] for row in csv.reader(f)}


def load_scene(path):
    return json.loads((DATA / (path + ".scene.json")).read_text())


def find_node(node, name):
    if node.get("name") == name:
        return node
    for c in node.get("children", []):
        hit = find_node(c, name)
        if hit:
            return hit
    return None


def resolver_of(root, target):
    """Properties of the root's child resolver that feeds the root's child `target`, or None."""
    for c in root.get("children", []):
        props = c.get("properties", {})
        if c.get("type") == "ResourceSetterNew" and props.get("node_to_affect") == "../" + target:
            return {**props, "__name": c["name"]}
    return None


def sprite_of(path):
    """(properties, type, resources) of the entity's sprite node, overrides of inherited scenes applied.
    A sprite fed by a resolver carries the resolver's properties under "__resolver"."""
    doc = load_scene(path)
    root = doc["root"]
    resources = dict(doc.get("resources", {}))
    if "instance" in root:
        props, kind, base_res = sprite_of(root["instance"])
        resources = {**base_res, **resources}
        for name in SPRITE_NODES:
            over = root.get("override", {}).get(name)
            if over and props is not None and props.get("__name") == name:
                props = {**props, **over.get("properties", {})}
        resolver = props.get("__resolver") if props else None
        if resolver:
            over = root.get("override", {}).get(resolver["__name"])
            if over:
                props = {**props, "__resolver": {**resolver, **over.get("properties", {})}}
        return props, kind, resources
    for name in SPRITE_NODES:
        n = find_node(root, name)
        if n and n.get("type") in ("Sprite2D", "AnimatedSprite2D", "NinePatchRect"):
            props = {**n.get("properties", {}), "__name": name}
            resolver = resolver_of(root, name)
            if resolver:
                props["__resolver"] = resolver
            return props, n["type"], resources
    return None, None, resources


def doc_animations(doc_path):
    """The animation set of an asset description document (its own, else its default leaf's)."""
    doc = json.loads((DATA / doc_path).read_text())
    if "animations" in doc:
        return doc["animations"]
    leaf = doc.get("variations", {}).get("default", {})
    return leaf.get("animations", {})


def first_frame(animations, want):
    """First frame of the wanted animation of {name: {"frames": ...}}, else of the first shown one."""
    if want in animations and animations[want]["frames"]:
        return list(animations[want]["frames"][0])
    for name, anim in animations.items():
        if anim["frames"] and name not in ("Hide", "Hidden", "RESET"):
            return list(anim["frames"][0])
    return None


def atlas_of(tex, resources):
    """(picture path, region or None) of a texture value."""
    if isinstance(tex, str):
        return tex, None
    if isinstance(tex, dict) and "$sub" in tex:
        res = resources[tex["$sub"]]
        if res.get("type") == "AtlasTexture":
            return res["properties"]["atlas"], list(res["properties"]["region"])
    return None, None


def icon_of(name, path):
    if name in PIPES:
        return {"doc": TERRAIN_DOC, "region": PIPE_TILE}
    if name in MARKER_ORDER:
        return {"texture": MARKERS, "region": [16 * MARKER_ORDER.index(name), 0, 16, 16]}
    props, kind, resources = sprite_of(path)
    if props is None:
        raise SystemExit(f"{path}: no sprite to take an icon from; give it a marker in content/ui/EditorIcons.px")
    resolver = props.get("__resolver")
    if resolver:
        # The sprite's picture comes through the packs: so does the icon, from the same document
        # (its frames are in the document's own picture, after the "rect" of the chosen look).
        doc = resolver["resource_json"]["$res"]
        if kind == "AnimatedSprite2D":
            want = props.get("animation", "default") if ANIMATION.get(name, "") == "" else ANIMATION[name]
            region = first_frame(doc_animations(doc), want)
        else:
            region = list(props["region_rect"]) if props.get("region_enabled") and "region_rect" in props else None
        region = region or REGION.get(name)
        if region is None:
            raise SystemExit(f"{path}: its sprite shows a whole picture; give the icon's part in REGION")
        return {"doc": doc, "region": region, "forced": resolver.get("force_properties")}
    if kind == "AnimatedSprite2D":
        frames = resources[props["sprite_frames"]["$sub"]]["properties"]["animations"]
        want = props.get("animation", "default") if ANIMATION.get(name, "") == "" else ANIMATION[name]
        anim = next((a for a in frames if a["name"] == want and a["frames"]), None)
        anim = anim or next(a for a in frames if a["frames"] and a["name"] not in ("Hide", "Hidden", "RESET"))
        picture, region = atlas_of(anim["frames"][0]["texture"], resources)
    else:
        picture, region = atlas_of(props.get("texture"), resources)
        if props.get("region_enabled") and "region_rect" in props:
            region = list(props["region_rect"])
        hf, vf = props.get("hframes", 1), props.get("vframes", 1)
        if region and (hf > 1 or vf > 1):
            region = [region[0], region[1], region[2] // hf, region[3] // vf]
    if picture is None and props.get("region_enabled") and "region_rect" in props:
        # A picture resolved through the themed sheets: the entry resolves the same document.
        doc = resolved_document(path, props["__name"])
        if doc:
            return {"doc": doc, "region": list(props["region_rect"])}
    if picture is None:
        raise SystemExit(f"{path}: its sprite has no picture")
    region = region or REGION.get(name)
    if region is None:
        raise SystemExit(f"{path}: its sprite shows a whole picture; give the icon's part in REGION")
    return {"texture": picture, "region": region}


def resolved_document(path, sprite_name):
    """The asset description a resolver of the scene feeds into its sprite's texture, or None."""
    root = load_scene(path)["root"]
    for n in root.get("children", []):
        p = n.get("properties", {})
        if n.get("type") == "ResourceSetterNew" and p.get("node_to_affect") == "../" + sprite_name \
                and p.get("property_name") == "texture":
            return p.get("resource_json", {}).get("$res")
    return None


def wing_of(path):
    """(picture, region) of the entity's wing when the scene shows one, else None."""
    doc = load_scene(path)
    wing = find_node(doc["root"], "Wing")
    if not wing or not wing.get("properties", {}).get("visible", True):
        return None
    resolver = resolver_of(doc["root"], "Wing")
    if resolver:
        return {"doc": resolver["resource_json"]["$res"]}, first_frame(doc_animations(resolver["resource_json"]["$res"]), "")
    frames = doc["resources"][wing["properties"]["sprite_frames"]["$sub"]]["properties"]["animations"]
    return atlas_of(frames[0]["frames"][0]["texture"], doc["resources"])


def entry(name, scene, offset, icon):
    region = icon["region"]
    icon_props = {"position": [10, 10]}
    big = max(region[2], region[3])
    if big > 16:
        icon_props["scale"] = [round(16 / big, 4)] * 2
    props = {"tile_name": name_key(name), "type": 1, "custom_minimum_size": [20, 20], "entity_scene": scene,
             "tile_offset": offset, "icon_region_override": region}
    children = [{"name": "Icon", "type": "Sprite2D", "properties": icon_props}]
    def resolver(name, target, doc, forced=None):
        rp = {"node_to_affect": target, "property_name": "texture", "mode": 1, "resource_json": {"$res": doc}}
        if forced:
            rp["force_properties"] = forced
        return {"name": name, "type": "ResourceSetterNew", "properties": rp}

    if "doc" in icon:
        children.append(resolver("IconResolver", "../Icon", icon["doc"], icon.get("forced")))
    else:
        props["icon_texture"] = icon["texture"]
    wing = None if icon.get("doc") == TERRAIN_DOC else wing_of(scene)
    if wing:
        # Winged kinds carry their wing over the body's shoulder, so they read apart from the walker.
        picture, props["secondary_icon_region_override"] = wing
        children.append({"name": "SecondaryIcon", "type": "Sprite2D",
                         "properties": {**icon_props, "position": [14, 6]}})
        if isinstance(picture, dict):
            children.append(resolver("SecondaryIconResolver", "../SecondaryIcon", picture["doc"]))
        else:
            props["secondary_icon_texture"] = picture
    children += [
        {"name": "Button", "type": "Button", "properties": {"anchor_right": 1, "anchor_bottom": 1, "flat": True}},
        {"name": "NamePanel", "type": "ColorRect", "properties": {
            "visible": False, "offset_top": -12, "offset_right": 96, "offset_bottom": -2,
            "color": "#000000c0", "mouse_filter": "Ignore"},
         "children": [{"name": "NameLabel", "type": "Label",
                       "properties": {"offset_left": 2, "offset_right": 94, "offset_bottom": 10}}]}]
    return {"name": name, "type": "EditorTileSelector", "properties": props, "children": children}


def build(scene_doc, id_map):
    by_name = {}
    for scene, offset in id_map.values():
        by_name.setdefault(scene.rsplit("/", 1)[-1], (scene, [int(v) for v in offset.split(",")]))
    grouped = [n for _, names in GROUPS for n in names]
    missing = set(by_name) - set(grouped) - HAND_MADE_SCENES - NOT_PLACED
    unknown = set(grouped) - set(by_name)
    if missing or unknown:
        raise SystemExit(f"groups out of step with the id map: not grouped {sorted(missing)}, "
                         f"not in the map {sorted(unknown)}")
    untranslated = sorted(name_key(n) for n in grouped if name_key(n) not in name_keys())
    if untranslated:
        raise SystemExit(f"{NAMES}: no row for {', '.join(untranslated)}")
    palette = find_node(scene_doc["root"], "Palette")
    slots = [c for c in palette.get("children", []) if c["name"] in HAND_MADE]
    for slot, names in GROUPS:
        entries = [entry(n, *by_name[n], icon_of(n, by_name[n][0])) for n in names]
        if len(entries) == 1:
            slots.append(entries[0])
        else:
            slots.append({"name": slot, "type": "EditorSelectorScroller",
                          "properties": {"custom_minimum_size": [20, 20]}, "children": entries})
    palette["children"] = slots


def main():
    doc = json.loads(EDITOR_SCENE.read_text())
    build(doc, json.loads(ID_MAP.read_text()))
    text = json.dumps(doc, indent="\t", ensure_ascii=False) + "\n"
    if "--check" in sys.argv[1:]:
        same = text == EDITOR_SCENE.read_text()
        print("palette up to date" if same else f"{EDITOR_SCENE}: palette out of date")
        return 0 if same else 1
    EDITOR_SCENE.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
