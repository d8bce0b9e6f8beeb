/*
 * Takes a candidate file from the dialog, a window drop or a mobile picker through one gate,
 * handle_rom, which judges it by extension and digest, copies a matching file to the stored path
 * and starts the timed success sequence. The member accepted is the latch: once it is set,
 * handle_rom ignores further files and open_file_dialog does nothing. A refusal or a failed copy
 * records last_outcome, plays the error sound and opens the dialog again. The digest functions
 * touch no node, so they need no screen.
 */
#include "assets/rom_verifier.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "assets/asset_ripper.h"
#include "assets/rom_hashes.h"
#include "core/global.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/codecs.h"
#include "engine/io/files.h"
#include "engine/ui/file_dialog.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(ROMVerifier)

void ROMVerifier::bind(ClassBuilder<ROMVerifier>& b) {
    b.method("handle_rom", &ROMVerifier::handle_rom, {""});
    b.method("drop_file", &ROMVerifier::drop_file, {""});
    b.method("on_mobile_file_picked", &ROMVerifier::on_mobile_file_picked, {"", ""});
    b.method("on_screen_tapped", &ROMVerifier::on_screen_tapped);
    b.method("open_file_dialog", &ROMVerifier::open_file_dialog);
}

ROMVerifier::ROMVerifier() {
    // Processing must be on because _process polls for the confirm press that brings a closed
    // dialog back.
    set_process(true);
}

// ---------------------------------------------------------------------------------------------
// Digest

std::string ROMVerifier::get_hash(const std::string& path) {
    // Only the head is read, so a huge file costs no more than 40,976 bytes. A shorter file is
    // hashed over what it has: 20,016 bytes give a body of 20,000. The hash covers the Base64
    // text, so a plain SHA-256 of the file does not match the table.
    auto head = fs::read_file_head(path, DIGEST_READ_BYTES);
    if (!head) return "";
    std::string body = head->size() > 16 ? head->substr(16) : std::string();
    return sha256_hex(base64_encode(body));
}

bool ROMVerifier::is_valid_rom(const std::string& path) {
    std::string h = get_hash(path);
    return !h.empty() && std::find(VALID_HASHES.begin(), VALID_HASHES.end(), h) != VALID_HASHES.end();
}

// The folder part is cut first, so a dot in a folder name is not taken for an extension:
// "v1.2/game" gives "", while "v1.2/game.tar.gz" gives "gz".
std::string ROMVerifier::extension_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

bool ROMVerifier::is_archive_extension(const std::string& ext) {
    static constexpr std::array<std::string_view, 7> ARCHIVES = {"zip", "7z",   "rar", "tar",
                                                                 "gz",  "gzip", "bz2"};
    return std::find(ARCHIVES.begin(), ARCHIVES.end(), ext) != ARCHIVES.end();
}

// Consulted only after the digest has failed, to choose the message; a matching digest is accepted
// under any extension that is not an archive's.
bool ROMVerifier::is_rom_extension(const std::string& ext) {
    static constexpr std::array<std::string_view, 8> ROMS = {"nes", "nez",  "fds", "qd",
                                                             "unf", "unif", "nsf", "nsfe"};
    return std::find(ROMS.begin(), ROMS.end(), ext) != ROMS.end();
}

// ---------------------------------------------------------------------------------------------
// Screen

void ROMVerifier::_ready() {
    add_to_group(FILE_DROP_GROUP);
    set_hud_and_touch_controls_visible(get_tree(), false);
    start(after_first_tick());
}

Task ROMVerifier::after_first_tick() {
    co_await next_tick();
    // A mobile picker would be connected here; this system has none, so the desktop dialog is
    // the way in.
    open_file_dialog();
}

// Undoes the hiding done in _ready, whichever way the screen is left.
void ROMVerifier::_exit_tree() {
    set_hud_and_touch_controls_visible(get_tree(), true);
}

void ROMVerifier::_process(double) {
    // A closed dialog comes back on confirm, so cancelling it never strands the player.
    FileDialog* d = dialog();
    if (!accepted && d && !d->is_visible() && Input::get().is_action_just_pressed("ui_accept"))
        open_file_dialog();
}

// Searched anew on each call and null when the scene has no such node or it is of another type, so
// callers test the result.
FileDialog* ROMVerifier::dialog() const {
    return dynamic_cast<FileDialog*>(find_child("FileDialog", true, false));
}

void ROMVerifier::open_file_dialog() {
    FileDialog* d = dialog();
    if (!d || accepted) return;
    std::string dir;
    // A starting folder is chosen only while the dialog has none. HOME counts if it is an absolute
    // path to an existing folder; otherwise the user folder serves.
    if (d->get_current_dir().empty()) {
        const char* home = std::getenv("HOME");
        dir = home && home[0] == '/' && fs::dir_exists(home) ? home : fs::user_dir();
    }
    d->popup(dir);
}

void ROMVerifier::play(const char* sound) {
    if (Node* n = find_child(sound, true, false); n && n->has_method("play")) n->call("play");
}

void ROMVerifier::refuse(const char* label, Outcome why) {
    // One pass shows the wanted label and hides the other two, so the message of an earlier
    // refusal does not stay up. The label must be one of these three names.
    for (const char* name : {"Error", "ZipError", "ExtensionError"})
        if (auto* l = dynamic_cast<CanvasItem*>(find_child(name, true, false)))
            l->set_visible(std::string(name) == label);
    play("ErrorSFX");
    last_outcome = why;
    open_file_dialog();  // the player may pick again at once
}

bool ROMVerifier::handle_rom(const std::string& path) {
    if (accepted) {
        last_outcome = Outcome::IGNORED;
        return false;
    }
    const std::string ext = extension_of(path);
    // Archives are turned away before the digest, so they get their own message and are not read.
    if (is_archive_extension(ext)) {
        refuse("ZipError", Outcome::ARCHIVE);
        return false;
    }
    if (!is_valid_rom(path)) {
        if (is_rom_extension(ext))
            refuse("Error", Outcome::WRONG_ROM);
        else
            refuse("ExtensionError", Outcome::NOT_A_ROM);
        return false;
    }
    Global* g = Global::get();
    const std::string target = g ? g->ROM_PATH : fs::user_path("baserom.nes");
    // Copying a file onto itself would truncate it on some systems and proves nothing here.
    std::error_code ec;
    // An empty err is the success mark from here on, which is why a copy that fails without a
    // message is given one.
    std::string err;
    // With ec this overload does not throw; when no stored copy exists yet it yields false and the
    // copy goes ahead.
    if (std::filesystem::equivalent(path, target, ec))
        err = "it is the stored copy itself";
    else if (!fs::copy_file(path, target, &err) && err.empty())
        err = "the copy failed";
    if (err.empty()) {
        if (g) g->rom_path = target;
        last_outcome = Outcome::ACCEPTED;
        accepted = true;
        if (FileDialog* d = dialog()) d->close();
        start(success_sequence());
        return true;
    }
    // The error labels stay as they are, since the file itself passed, and accepted stays false so
    // that another try is possible.
    if (g) g->log_error("could not store the ROM image " + path + " as " + target + ": " + err);
    play("ErrorSFX");
    last_outcome = Outcome::COPY_FAILED;
    open_file_dialog();
    return false;
}

Task ROMVerifier::success_sequence() {
    for (const char* name : {"BGM", "DefaultText"})
        if (Node* n = find_child(name, true, false)) n->queue_free();
    for (const char* name : {"Error", "ZipError", "ExtensionError"})
        if (auto* l = dynamic_cast<CanvasItem*>(find_child(name, true, false))) l->hide();
    if (auto* msg = dynamic_cast<CanvasItem*>(find_child("SuccessMSG", true, false))) msg->show();
    play("SuccessSFX");
    co_await wait(3.0);
    Global* g = Global::get();
    // Without a Global there is nothing to change scenes with, so the success message simply
    // stays.
    if (!g) co_return;
    g->transition_to_scene(g->rom_assets_exist ? "Scenes/Levels/TitleScreen"
                                               : "Scenes/Levels/RomResourceGenerator");
}

void ROMVerifier::drop_file(const std::string& path) {
    handle_rom(path);
}

void ROMVerifier::on_mobile_file_picked(const std::string& path, const std::string&) {
    handle_rom(path);
    // The copy to the stored path is finished when handle_rom returns, so deleting the source here
    // cannot cut it short.
    fs::remove_file(path);  // the picker's temporary copy, whatever the outcome
}

void ROMVerifier::on_screen_tapped() {
    // Taps only matter to a mobile picker, which this system does not have.
}

}  // namespace kestrin
