// Matching the long options in their fixed order and acting on each; see command_line.h.
#include "race/command_line.h"

#include "bike/wheel_settings.h"
#include "platform/log.h"
#include "race/line_files.h"
#include "race/net_client.h"
#include "race/settings.h"
#include "resources/data_folders.h"
#include "resources/intern.h"
#include "resources/number_text.h"
#include "resources/start_settings.h"
#include "terrain/clamp.h"
#include "terrain/ground_spans.h"
#include "terrain/terrain_settings.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads the command line into launch and into settings owned by other modules. For each argument
// parse_command_line tries the options in table order; try_option matches the name, converts the
// value as the option's kind demands and calls its act function. That function stores the value
// and returns go_on, or a status that stops the parse and ends the program. An argument that
// matches no option is either an error or the one demo file. The cursor is shared by all the
// matchers, which move it only past what they consume.
launch_options default_launch_options()
{
    launch_options o = {};
    o.colour_bits = 16;
    o.depth_bits = 16;
    o.show_pause = 1;
    o.show_hud = 1;
    o.chase_centre[0] = 0.0f;
    o.chase_centre[1] = 2.52f;
    o.chase_centre[2] = 0.52f;
    return o;
}

} // namespace

launch_options launch = default_launch_options();

namespace {

// Lies outside the statuses that main may end with here, 0 for a finished job and 1 for an error.
constexpr int go_on = -1;

// The arguments not yet consumed. Moving next and lowering left must go together, since left is
// the sole guard against reading past the end.
struct argument_cursor {
    const char* const* next;
    int left;
    // Set once by "--" and not cleared: after it no option matches, and even an argument with a
    // leading dash counts as a file.
    int options_ended;
};

// 1 when the next argument is the flag option, consumed.
int match_flag(argument_cursor* cursor, const char* name)
{
    // The whole argument must equal the name, so "--debug=1" matches no flag and ends as a bad
    // option.
    if (cursor->left <= 0 || cursor->options_ended || strcmp(cursor->next[0], name) != 0)
        return 0;
    cursor->next++;
    cursor->left--;
    return 1;
}

// 1 when the next argument is the value option; value is null when it was the last argument.
int match_value(argument_cursor* cursor, const char* name, const char** value)
{
    if (cursor->left <= 0 || cursor->options_ended)
        return 0;
    const char* argument = cursor->next[0];
    // Flags do not look for "--", so the first value option tried consumes it. The options after
    // that one then see options_ended and leave the next argument alone.
    if (strcmp(argument, "--") == 0) {
        cursor->options_ended = 1;
        cursor->next++;
        cursor->left--;
        return 0;
    }
    size_t length = strlen(name);
    if (strcmp(argument, name) == 0) {
        *value = cursor->left > 1 ? cursor->next[1] : nullptr;
        // The next argument is taken whatever it looks like: "--track --debug" names a track
        // "--debug" and turns no debugging on.
        int taken = cursor->left > 1 ? 2 : 1;
        cursor->next += taken;
        cursor->left -= taken;
        return 1;
    }
    // The '=' must follow the name at once, so a longer name with the same beginning does not
    // match. "--track=" gives an empty text, which differs from the null of a missing value.
    if (strncmp(argument, name, length) == 0 && argument[length] == '=') {
        *value = argument + length + 1;
        cursor->next++;
        cursor->left--;
        return 1;
    }
    return 0;
}

// As "%d" reads: leading blanks, a sign and digits; the rest is ignored. A number beyond int's
// range does not convert.
int read_int(const char* text, int* out)
{
    if (!text)
        return 0;
    char* end;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    long value = strtol(text, &end, 10);
    // Both range tests are needed, because long may be wider than int or just as wide. "12abc"
    // gives 12, while "abc" and "3000000000" are refused.
    if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return 0;
    *out = int(value);
    return 1;
}

// atoi's rule without its overflow: a non-number gives 0, beyond int's range the nearest end.
int read_atoi(const char* text)
{
    int value = 0;
    read_saturating_int(text, &value);
    return value;
}

// Keeps null as null, which is how a text option without a value clears its setting.
const char* intern_or_null(const char* text) { return text ? intern_name(text) : nullptr; }

// Returns the error status, so a caller can report and stop in one return.
int bad_arg(const char* name)
{
    fprintf(stderr, "Bad arg for %s\n", name);
    return 1;
}

enum option_kind {
    flag_option,
    strict_int, // "%d": a value that does not convert ends with the option's message
    strict_float,
    lenient_int, // "%d": a value that does not convert changes nothing
    text_value,  // a missing value clears the option's text
    atoi_value,  // a missing value changes nothing
};

// One row of the option table. The kind decides how the value is read and which of act's arguments
// carries it; the others arrive as 0 or null.
struct command_option {
    const char* name;
    option_kind kind;
    // The int, float or text value; returns go_on or the status main ends with.
    int (*act)(const char* name, int i, float f, const char* text);
};

// The comma operator makes the assignment first and then returns go_on; the short functions below
// work the same way.
int act_fugly(const char*, int, float, const char*) { return launch.fugly = 1, go_on; }
int act_nosound(const char*, int, float, const char*) { return launch.no_sound = 1, go_on; }
int act_novertexarrays(const char*, int, float, const char*) { return no_vertex_arrays = 1, go_on; }
// This and --nolearn write the same setting, so the later one on the command line wins. The two
// debug options behave alike.
int act_learn(const char*, int, float, const char*) { return line_learning = 1, go_on; }
int act_nolearn(const char*, int, float, const char*) { return line_learning = 0, go_on; }
int act_nommx(const char*, int, float, const char*)
{
    if (use_mmx)
        log_printf("Ignoring MMX\n");
    use_mmx = 0;
    return go_on;
}
int act_debug(const char*, int, float, const char*) { return debug_level = 1, go_on; }
int act_super_debug(const char*, int, float, const char*) { return debug_level = 2, go_on; }
int act_practice(const char*, int, float, const char*) { return launch.practice = 1, go_on; }
int act_warp(const char*, int, float, const char*) { return launch.warp = 1, go_on; }
// Sets the ground's level as well, so order counts: --ground-texture-detail 1 lasts when it comes
// after --texture-detail 3, but before it the ground ends at 3.
int act_texture_detail(const char*, int n, float, const char*)
{
    texture_skip_levels = ground_ring_level = clamp_int(n, 0, 4);
    return go_on;
}
int act_ground_texture_detail(const char*, int n, float, const char*)
{
    return ground_ring_level = clamp_int(n, 0, 4), go_on;
}
int act_roostfrequency(const char*, int n, float, const char*)
{
    return roost_frequency = clamp_int(n, 0, 1000), go_on;
}
int act_erode(const char*, int, float f, const char*)
{
    return erode_strength = clamp_keeping_nan(f, 0.0f, 100.0f), go_on;
}
int act_detail(const char*, int, float f, const char*) { return terrain_detail = f, go_on; }
// Has no effect, but the option is still strict: a value that is no number ends the program.
int act_accepted(const char*, int, float, const char*) { return go_on; }
// The lower limit keeps the scale above zero, even for 0 or a negative value.
int act_lod_scale(const char*, int, float f, const char*)
{
    return model_lod_scale = clamp_keeping_nan(f, 0.000001f, 1000000.0f), go_on;
}
int act_lod_bias(const char*, int, float f, const char*) { return model_lod_bias = f, go_on; }
// 0 and negative rates skip the test, and with it the division, and are stored as given. A rate of
// 1e-10 would make a frame of 1e10 s and is refused.
int act_lock_fps(const char* name, int, float f, const char*)
{
    // A frame lasts 1/F s, which must fit the sleep's whole seconds.
    if (f > 0 && 1.0 / double(f) > double(INT_MAX))
        return bad_arg(name);
    return launch.lock_fps = f, go_on;
}
// Divides by 1000 and holds the result between 0 and 1: 250 gives 0.25, and 5000 gives 1.
int act_fake_lag(const char*, int, float f, const char*)
{
    return net_client.fake_lag = clamp_keeping_nan(f * 0.001f, 0.0f, 1.0f), go_on;
}
int act_fake_loss(const char*, int n, float, const char*)
{
    return net_client.fake_loss = clamp_int(n, 0, 100), go_on;
}
int act_record_audio(const char*, int, float, const char* text)
{
    return launch.record_audio = intern_or_null(text), go_on;
}
int act_record_video(const char*, int, float, const char*)
{
    return launch.record_video = 1, go_on;
}
int act_rotate_lineup(const char*, int n, float, const char*)
{
    return launch.lineup_rotation = n, go_on;
}
int act_editor(const char*, int, float, const char*) { return editor_enabled = 1, go_on; }
int act_hidden_pause(const char*, int, float, const char*) { return launch.show_pause = 0, go_on; }
int act_hidden_hud(const char*, int, float, const char*) { return launch.show_hud = 0, go_on; }
// Its kind still consumes a value, so an old "--bikes name" does not leave the name to be taken
// for a demo file.
int act_bikes(const char*, int, float, const char*)
{
    fputs("--bikes doesn't do anything anymore\n", stderr);
    return go_on;
}
int act_width(const char*, int n, float, const char*) { return window_xres = n, go_on; }
int act_height(const char*, int n, float, const char*) { return window_yres = n, go_on; }
int act_depth(const char*, int n, float, const char*) { return launch.colour_bits = n, go_on; }
int act_zdepth(const char*, int n, float, const char*) { return launch.depth_bits = n, go_on; }
int act_draw_fps(const char*, int n, float, const char*) { return draw_fps = n, go_on; }
int act_draw_time(const char*, int n, float, const char*) { return draw_time = n, go_on; }
int act_draw_ping(const char*, int n, float, const char*) { return draw_ping = n, go_on; }
int act_draw_render_stats(const char*, int n, float, const char*)
{
    return draw_render_stats = n, go_on;
}
int act_accurate_skip(const char*, int, float, const char*)
{
    return launch.accurate_skip = 1, go_on;
}
int act_track(const char*, int, float, const char* text)
{
    return launch.track_name = intern_or_null(text), go_on;
}
// Accepts a link as well as a bare address: "tarnel:host" becomes "host". Without a value the
// address is cleared, while the page's field keeps its text.
int act_connect(const char*, int, float, const char* text)
{
    static const char link_prefix[] = "tarnel:";
    if (text && strncmp(text, link_prefix, sizeof link_prefix - 1) == 0)
        text += sizeof link_prefix - 1;
    // The Multiplayer page shows the address in use.
    if (text)
        set_text_field(&server_name_field, text);
    return net_client.server_address = intern_or_null(text), go_on;
}
int act_password(const char*, int, float, const char* text)
{
    return net_client.password = intern_or_null(text), go_on;
}
// Fills a local array first, so a bad second or third number leaves the old centre whole. "1, 2,3"
// is accepted and "1 ,2,3" is not; text after the third number is ignored.
int act_chase_center(const char* name, int, float, const char* text)
{
    float v[3];
    char* end;
    const char* p = text;
    for (int i = 0; i < 3; i++) {
        // "%f,%f,%f": blanks may lead each number; the commas must follow at once.
        if (!p || (i > 0 && *p++ != ','))
            return bad_arg(name);
        v[i] = strtof(p, &end);
        // strtof also accepts "inf" and "nan", which are refused here.
        if (end == p || !std::isfinite(v[i]))
            return bad_arg(name);
        p = end;
    }
    memcpy(launch.chase_centre, v, sizeof v);
    return go_on;
}
// Returns 0 rather than go_on, so the program ends successfully and the arguments after this one
// are not read.
int act_open_home(const char*, int, float, const char*)
{
    open_user_folder();
    return 0;
}
int act_glfinish(const char*, int, float, const char*) { return launch.gl_finish = 1, go_on; }
int act_print_orientation(const char*, int, float, const char*)
{
    return launch.print_orientation = 1, go_on;
}

// The order in which they are tried.
const command_option options[] = {
    {"--fugly", flag_option, act_fugly},
    {"--nosound", flag_option, act_nosound},
    {"--novertexarrays", flag_option, act_novertexarrays},
    {"--learn", flag_option, act_learn},
    {"--nolearn", flag_option, act_nolearn},
    {"--nommx", flag_option, act_nommx},
    {"--debug", flag_option, act_debug},
    {"--super-debug", flag_option, act_super_debug},
    {"--practice", flag_option, act_practice},
    {"--warp", flag_option, act_warp},
    {"--texture-detail", strict_int, act_texture_detail},
    {"--ground-texture-detail", strict_int, act_ground_texture_detail},
    {"--roostfrequency", strict_int, act_roostfrequency},
    {"--erode", strict_float, act_erode},
    {"--detail", strict_float, act_detail},
    {"--max-detail-distance", strict_float, act_accepted},
    {"--lod-scale", strict_float, act_lod_scale},
    {"--lod-bias", strict_float, act_lod_bias},
    {"--lock-fps", strict_float, act_lock_fps},
    {"--fake-lag", strict_float, act_fake_lag},
    {"--fake-loss", strict_int, act_fake_loss},
    {"--record-audio", text_value, act_record_audio},
    {"--record-video", flag_option, act_record_video},
    {"--rotate-lineup", lenient_int, act_rotate_lineup},
    {"--editor", flag_option, act_editor},
    {"--hidden-pause", flag_option, act_hidden_pause},
    {"--hidden-hud", flag_option, act_hidden_hud},
    {"--bikes", text_value, act_bikes},
    {"--width", lenient_int, act_width},
    {"--height", lenient_int, act_height},
    {"--depth", atoi_value, act_depth},
    {"--zdepth", atoi_value, act_zdepth},
    {"--draw-fps", atoi_value, act_draw_fps},
    {"--draw-time", atoi_value, act_draw_time},
    {"--draw-ping", atoi_value, act_draw_ping},
    {"--draw-render-stats", atoi_value, act_draw_render_stats},
    {"--accurate-skip", flag_option, act_accurate_skip},
    {"--track", text_value, act_track},
    {"--connect", text_value, act_connect},
    {"--password", text_value, act_password},
    {"--chase-center", text_value, act_chase_center},
    {"--open-home", flag_option, act_open_home},
    {"--glfinish", flag_option, act_glfinish},
    {"--print-orientation", flag_option, act_print_orientation},
};

// Tries one option; 0 when it does not match, else 1 with the option's status in *status.
int try_option(argument_cursor* cursor, const command_option& option, int* status)
{
    const char* value = nullptr;
    // Flags are matched apart, since match_value would take the following argument as their value.
    if (option.kind == flag_option) {
        if (!match_flag(cursor, option.name))
            return 0;
        *status = option.act(option.name, 0, 0, nullptr);
        return 1;
    }
    if (!match_value(cursor, option.name, &value))
        return 0;
    int n = 0;
    float f = 0;
    switch (option.kind) {
    // A missing value is null, which read_int refuses, so the option's message covers that case
    // too.
    case strict_int:
        *status =
            read_int(value, &n) ? option.act(option.name, n, 0, nullptr) : bad_arg(option.name);
        break;
    case strict_float:
        *status = read_finite_float(value, &f) ? option.act(option.name, 0, f, nullptr)
                                               : bad_arg(option.name);
        break;
    // The value is consumed even when it is no number, so "--width abc" changes nothing and "abc"
    // is not taken for a file.
    case lenient_int:
        *status = read_int(value, &n) ? option.act(option.name, n, 0, nullptr) : go_on;
        break;
    // Here a non-number does count, as 0: "--draw-fps abc" stores 0, while a final "--draw-fps"
    // keeps the old value.
    case atoi_value:
        *status = value ? option.act(option.name, read_atoi(value), 0, nullptr) : go_on;
        break;
    // Text options also get the null of a missing value, and each act function decides what that
    // means.
    default:
        *status = option.act(option.name, 0, 0, value);
        break;
    }
    // Matched and consumed, even when the status reports a bad value.
    return 1;
}

} // namespace

// Restores launch alone. Call it before parsing a second time, or a demo file from the first parse
// makes the next one "too many". Settings in other modules, such as debug_level, stay as they
// were.
void reset_launch_options() { launch = default_launch_options(); }

int parse_command_line(int count, const char* const* args)
{
    // The first entry already counts as an argument, so the caller must leave out the program's
    // own name, which would become the demo file. A negative count is read as none.
    argument_cursor cursor = {args, count > 0 ? count : 0, 0};
    while (cursor.left > 0) {
        bool matched = false;
        // Each argument starts again from the top of the table, and the first match ends the
        // search.
        for (const command_option& option : options) {
            int status = go_on;
            if (try_option(&cursor, option, &status)) {
                if (status != go_on)
                    return status;
                matched = true;
                break;
            }
        }
        // A "--" just consumed may have been the last argument.
        if (matched || cursor.left <= 0)
            continue;
        const char* argument = cursor.next[0];
        // A lone "-" is refused here as well. After "--" the same text passes on as a file name,
        // so "-- -ride" opens "-ride".
        if (argument[0] == '-' && !cursor.options_ended) {
            fprintf(stderr, "bad option '%s'\n", argument);
            return 1;
        }
        if (launch.demo_file) {
            fputs("Too many files!\n", stderr);
            return 1;
        }
        launch.demo_file = intern_name(argument);
        cursor.next++;
        cursor.left--;
    }
    // Every argument was consumed without an error, so the program goes on to start.
    return go_on;
}
