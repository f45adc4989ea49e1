// The configuration keys and reading and writing "@config".
#include "race/config_file.h"

#include "race/bike_setup.h"
#include "race/setting_values.h"
#include "race/settings.h"
#include "resources/console.h"
#include "resources/intern.h"
#include "resources/number_text.h"
#include "resources/stream.h"
#include "resources/whole_file.h"
#include "terrain/track_loader.h"

#include <cstdio>
#include <cstring>

namespace {

// Read and written under this one name, so what write_config saves at shutdown is what read_config
// finds at the next start.
const char config_name[] = "@config";

// Counting starts at 1 so that 0 stays free for ordinary rows, which fall through to the default
// branches of read_config_row and write_config_row. A new value needs a case in either function
// where the plain handling of the row's setting will not do.
enum {
    special_track = 1, // the track folder, written from the Track choice
    special_gates,     // slot00 to slot39
    special_setup,     // the bike setup block
    special_history,   // server_name_hist00 to server_name_hist15
    special_lines,     // message_lines through its setter
    special_use_fbo,   // read only: also sets the rendering method
    special_ignored,   // read only: accepted and ignored
};

// These are stored straight into render_texture_choice.current, so they must keep matching the
// order of that choice's entries.
enum { hardware_copy = 1, hardware_direct = 2 }; // Terrain Rendering Method entries
constexpr int longest_history_entry = server_history_size - 1; // as the Server field holds

// The row carries a null setting, so a special used with it must have its own case both in reading
// and in writing; the default branches would pass on a row that has nothing to point at.
constexpr setting_key special_key(const char* key, int special)
{
    return {key, setting_special, nullptr, special};
}

// n when key is the row's "%02d" key name for n, n below count; else -1.
int numbered_key(const char* key, const setting_key* row, int count)
{
    // The row's key is itself the format, so the table may hold only patterns with one int
    // conversion here. For "slot%02d" and n = 7 the name is "slot07"; a line with "slot7" matches
    // no entry, because the whole text is compared.
    char name[32];
    for (int n = 0; n < count; n++) {
        snprintf(name, sizeof name, row->key, n);
        if (strcmp(key, name) == 0)
            return n;
    }
    return -1;
}

// 1 when the key is the row's: its value is then read into the row's setting.
int read_config_row(const setting_key* row, const char* key, const char* value)
{
    int n;
    // Rows whose key is a pattern or a placeholder are settled first, since a plain comparison
    // with the key in the file could not recognise them.
    switch (row->special) {
    case special_gates:
        // A 0 here sends read_config_line on to the next row, while a 1 ends its search.
        if ((n = numbered_key(key, row, gate_choice_count)) < 0)
            return 0;
        set_choice_by_name(&gate_choices[n], value);
        return 1;
    case special_history:
        if ((n = numbered_key(key, row, server_history_count)) < 0)
            return 0;
        // A name that is too long is dropped, not cut: the entry keeps what it had, and the line
        // still counts as read.
        if (strlen(value) <= size_t(longest_history_entry))
            strcpy(server_name_history[n], value);
        return 1;
    case special_setup:
        return 0; // read_setup_key has had the line
    }
    if (strcmp(row->key, key) != 0)
        return 0;
    // From here the key is known to be this row's, so each branch ends in 1, even where the value
    // turns out to be unusable.
    switch (row->special) {
    case special_track:
        // Only the name is kept at this point; write_track falls back on it when the Track choice
        // has no valid entry.
        configured_track_name = intern_name(value);
        break;
    case special_lines:
        // The value goes through the setter instead of straight into message_lines. Text that is
        // not a number changes nothing.
        if (read_saturating_int(value, &n))
            set_message_lines(n);
        break;
    case special_use_fbo:
        set_choice_by_name(&use_fbo_choice, value);
        // This key and "render_texture" end in the same choice, so when a file has both, whichever
        // is read last decides. Files written here carry only "render_texture", because
        // write_config_row leaves this key out.
        render_texture_choice.current =
            use_fbo_choice.current == choice_no ? hardware_copy : hardware_direct;
        break;
    case special_ignored:
        break;
    default:
        read_setting_value(row, value);
    }
    return 1;
}

// The chosen track goes first. With an index outside the list, for instance when the list is
// empty, the name read from the configuration is written back, so the player's track is not lost.
// With neither, no line is written.
void write_track(whole_file* file)
{
    int i = track_choice.current;
    if (i >= 0 && i < track_list.count)
        whole_file_printf(file, "track=%s\n", track_list.folders[i]);
    else if (configured_track_name)
        whole_file_printf(file, "track=%s\n", configured_track_name);
}

// One line per numbered key of the row: its name for n, "=" and the text of entry n.
void write_numbered(whole_file* file, const setting_key* row, int count, const char* (*text)(int))
{
    for (int n = 0; n < count; n++) {
        char name[32];
        // The name is built from the same pattern and with the same numbering as in numbered_key,
        // which is what lets the next run find the entries again.
        snprintf(name, sizeof name, row->key, n);
        whole_file_printf(file, "%s=%s\n", name, text(n));
    }
}

// The entry's name is written, not its index, because reading goes through set_choice_by_name.
const char* gate_text(int n) { return gate_choices[n].names[gate_choices[n].current]; }

const char* history_text(int n) { return server_name_history[n]; }

// special_lines has no case because its row also carries a real int setting: only reading needs
// the setter, and the default branch can write the number.
void write_config_row(whole_file* file, const setting_key* row)
{
    switch (row->special) {
    case special_track:
        write_track(file);
        break;
    case special_gates:
        write_numbered(file, row, gate_choice_count, gate_text);
        break;
    case special_setup:
        write_bike_setup(file);
        break;
    case special_history:
        write_numbered(file, row, server_history_count, history_text);
        break;
    // Nothing is written for the keys that are only read, so they disappear from the file at the
    // next save.
    case special_use_fbo:
    case special_ignored:
        break;
    default:
        write_setting_line(file, row);
    }
}

} // namespace

// The order serves both ways: lines are written from top to bottom, and a key being read goes to
// the first row that accepts it. "(bike setup)" is never compared with a key; it only marks where
// the block is written. The null key at the end stops both loops, so new rows go above it.
const setting_key config_keys[] = {
    int_key("xres", &window_xres),
    int_key("yres", &window_yres),
    int_key("draw_fps", &draw_fps),
    int_key("draw_time", &draw_time),
    int_key("draw_ping", &draw_ping),
    int_key("spy", &spy_mode),
    special_key("track", special_track),
    choice_key("record", &record_demo_choice),
    choice_key("skill", &robot_skill_choice),
    slider_key("minutes", &minutes_slider),
    slider_key("laps", &laps_slider),
    special_key("slot%02d", special_gates),
    slider_key("ghost_fade_distance", &ghost_fade_distance_slider),
    choice_key("time_trial_abort", &time_trial_abort_choice),
    special_key("(bike setup)", special_setup),
    choice_key("video_mode", &video_mode_choice),
    text_key("server_name", &server_name_field),
    special_key("server_name_hist%02d", special_history),
    slider_key("ground_detail", &ground_detail_slider),
    slider_key("ground_texture_detail", &ground_texture_detail_slider),
    choice_key("ground_texture_dim", &ground_texture_dim_choice),
    choice_key("ground_mipmaps", &ground_mipmaps_choice),
    choice_key("texture_compress", &texture_compress_choice),
    choice_key("render_texture", &render_texture_choice),
    choice_key("use_shader", &use_shader_choice),
    slider_key("roost_density", &roost_density_slider),
    choice_key("lens_flare", &lens_flare_choice),
    choice_key("reflections", &reflections_choice),
    choice_key("hide_rider", &hide_rider_choice),
    choice_key("rigid_camera", &rigid_camera_choice),
    slider_key("model_detail", &model_detail_slider),
    slider_key("model_texture_detail", &model_texture_detail_slider),
    slider_key("fov", &fov_slider),
    slider_key("first_person_height", &first_person_height_slider),
    slider_key("first_person_angle", &first_person_angle_slider),
    slider_key("third_person_height", &third_person_height_slider),
    slider_key("third_person_distance", &third_person_distance_slider),
    slider_key("volume", &volume_slider),
    slider_key("comp_volume", &comp_volume_slider),
    choice_key("playback_mode", &playback_mode_choice),
    int_key("billboard_optimize_lookahead", &billboard_optimize_lookahead),
    {"message_lines", setting_int, &message_lines, special_lines},
    int_key("demo_backups", &demo_backups),
    binding_key("throttle_key", &throttle_binding),
    binding_key("front_brake_key", &front_brake_binding),
    binding_key("rear_brake_key", &rear_brake_binding),
    binding_key("left_key", &left_binding),
    binding_key("right_key", &right_binding),
    binding_key("clutch_key", &clutch_binding),
    binding_key("upshift_key", &upshift_binding),
    binding_key("downshift_key", &downshift_binding),
    binding_key("dab_key", &sit_dab_binding),
    binding_key("back_up_key", &back_up_binding),
    binding_key("lean_forward_key", &lean_forward_binding),
    binding_key("lean_backward_key", &lean_backward_binding),
    binding_key("pause_key", &pause_binding),
    binding_key("step_key", &step_binding),
    binding_key("rewind_key", &rewind_binding),
    binding_key("skip_key", &skip_binding),
    binding_key("prev_key", &previous_bike_binding),
    binding_key("next_key", &next_bike_binding),
    binding_key("console_key", &chat_binding),
    binding_key("screenshot_key", &screenshot_binding),
    {"use_fbo", setting_choice, &use_fbo_choice, special_use_fbo},
    special_key("ground_texture_distance", special_ignored),
    {nullptr, setting_special, nullptr, 0},
};

void read_config_line(const char* key, const char* value)
{
    // The bike setup gets the first look at each key, which is why its row in the table always
    // declines. A key that neither the setup nor a row accepts is passed over without a message.
    if (read_setup_key(key, value))
        return;
    for (const setting_key* row = config_keys; row->key; row++)
        if (read_config_row(row, key, value))
            return;
}

void read_config()
{
    stream* in = stream_open(config_name, "rb");
    if (!in)
        return;
    read_setting_lines(in, read_config_line);
    stream_close(in);
}

int write_config()
{
    whole_file file;
    // Stays 0 if the file cannot even be begun, so a failed start and a failed commit end in the
    // same message below.
    int saved = 0;
    if (begin_whole_file(&file, config_name)) {
        for (const setting_key* key = config_keys; key->key; key++)
            write_config_row(&file, key);
        saved = commit_whole_file(&file);
    }
    // At shutdown the window is gone, and a log in the same folder cannot take the line either.
    if (!saved)
        fprintf(stderr, "Settings not saved: %s\n", describe_failure(file).c_str());
    else if (!folder_saved_elsewhere(file).empty())
        fprintf(stderr, "%s\n", describe_saved_elsewhere(&file, 1).c_str());
    return saved;
}
