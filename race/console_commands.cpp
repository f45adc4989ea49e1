// What an entered console line does: chat goes to the race server at most once every 2 s; a
// command line is matched after its '/' or '\' against one table, in order, each entry exact,
// a prefix with its arguments right after the name, or a word followed by a blank.
#include "race/console_commands.h"

#include "bike/engine_sound.h"
#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "presentation/camera_keyframes.h"
#include "presentation/hud_texts.h"
#include "race/bike_setup.h"
#include "race/demo_files.h"
#include "race/frame_loop.h"
#include "race/game_state.h"
#include "race/net_client.h"
#include "race/net_wire.h"
#include "race/race_restart.h"
#include "race/settings.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "resources/file_index.h"
#include "resources/game_clock.h"
#include "resources/number_text.h"
#include "resources/stream.h"
#include "resources/whole_file.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "terrain/track_cameras.h"
#include "terrain/track_loader.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

// Far enough in the past that the first chat line always passes the interval test in send_chat:
// with the clock at 0 the gap is already 1e9 seconds.
double last_chat_time = -1e9;

namespace {

constexpr int max_setup_name = 1015;
// Applies to the word as typed, before the suffix is added. The suffix has 7 characters, so the
// finished name has at most 1023.
constexpr size_t max_demo_name = 1016;
const char demo_suffix[] = ".zrdemo";
constexpr int max_upload_path = 1024;
const char outgoing_prefix[] = "@outgoing/";
const char upload_name_prefix[] = "namefile ";

// The rules differ in what may surround the name: exact allows nothing after it, prefix allows
// anything, even without a blank, and word needs a blank or the end of the line and also allows
// blanks in front.
enum match_rule { match_exact, match_prefix, match_word };

// The result of run becomes the result of run_console_command. Usage errors still return 1, since
// the command was recognised; 0 comes from the commands that need a watched rider and find none.
struct console_command {
    const char* name;
    match_rule match;
    int (*run)(const char* arguments); // the text right after the name
};

void post(const char* format, ...) __attribute__((format(printf, 1, 2)));
void post(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    // A longer message is cut to 2047 characters. Text from the player must go in as an argument,
    // never as the format.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    console_print(text);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

const char* skip_blanks(const char* text)
{
    while (is_blank(*text))
        text++;
    return text;
}

// The text without leading and trailing blanks, at most limit characters of it.
std::string trimmed(const char* text, size_t limit)
{
    text = skip_blanks(text);
    size_t n = strlen(text);
    // Trailing blanks go before the limit is applied, so a name that is cut can still end in a
    // blank. Blanks inside the text are kept.
    while (n > 0 && is_blank(text[n - 1]))
        n--;
    return std::string(text, std::min(n, limit));
}

// An int as "%d" reads it, saturating, moving past it; 0 when none starts there.
int read_int_at(const char** at, int* out)
{
    if (!read_saturating_int(*at, out))
        return 0;
    // The number's reader does not report where it stopped, so the same text is walked again:
    // blanks, one sign, then digits. From " -12 7" the position moves on to " 7". When no number
    // is found the position stays where it was.
    const char* p = skip_blanks(*at);
    if (*p == '+' || *p == '-')
        p++;
    while (isdigit(static_cast<unsigned char>(*p)))
        p++;
    *at = p;
    return 1;
}

int toggle(int* flag, const char* what)
{
    *flag = !*flag;
    post("%.60s %s", what, *flag ? "ON" : "OFF");
    return 1;
}

// Falls back to the folder name when the track is not in the list or has no display name.
// track_folder must not be null here; save_track_info checks that before calling.
const char* track_long_name()
{
    for (int i = 0; i < track_list.count; i++) {
        if (strcmp(track_list.folders[i], track_folder) == 0 && track_list.display_names &&
            track_list.display_names[i])
            return track_list.display_names[i];
    }
    return track_folder;
}

int save_track_info(const char*)
{
    if (!track_folder)
        return 1;
    std::string name = std::string("@") + track_folder + ".trackinfo";
    whole_file file;
    if (!begin_whole_file(&file, name.c_str()))
        return 1;
    whole_file_printf(&file, "dir=%s\n", track_folder);
    whole_file_printf(&file, "longname=%s\n", track_long_name());
    whole_file_printf(&file, "firstlap=%d\n", first_lap_entries);
    whole_file_printf(&file, "normallap=%d\n", normal_lap_entries);
    whole_file_printf(&file, "gatecount=%d\n", start_position_count);
    whole_file_printf(&file, "hash=");
    // Two digits per byte keep the length of the hash text fixed: a byte of 10 becomes "0a".
    for (unsigned char byte : track_hash)
        whole_file_printf(&file, "%02x", byte);
    whole_file_printf(&file, "\n");
    // The lines above count for nothing until the commit succeeds, so success is reported only
    // after it.
    if (commit_whole_file(&file))
        post("Track info saved to %s.trackinfo", track_folder);
    return 1;
}

// This only switches the display on. Entering it again starts the maxima afresh.
int show_render_stats(const char*)
{
    draw_render_stats = 1;
    reset_render_maxima();
    return 1;
}

int toggle_spy(const char*) { return toggle(&spy_mode, "Spy mode"); }

int set_billboard_lookahead(const char* arguments)
{
    read_saturating_int(arguments, &billboard_optimize_lookahead);
    post("Billboard optimization window is now %d", billboard_optimize_lookahead);
    return 1;
}

// A null class counts as not being one of these, so the caller need not test for it.
bool four_stroke_class(const char* engine_class)
{
    return engine_class && (strcmp(engine_class, "250f") == 0 || strcmp(engine_class, "450f") == 0);
}

int tune_pipe(const char* arguments)
{
    rider_state* rider = watched_rider();
    if (!rider)
        return 0;
    // Defaults for the other classes; the two classes tested below replace all three. Typed
    // arguments then override them from left to right.
    float values[3] = {1.75f, 0.3f, -0.75f};
    if (four_stroke_class(rider_bike_class(rider))) {
        values[0] = 5.0f;
        values[1] = 0.918207f;
        values[2] = -0.85f;
    }
    int bands[2] = {0, 15};
    const char* at = arguments;
    // The first argument that cannot be read ends the reading, and those after it keep their
    // defaults. With "pipe 2 x 1" the first value is 2, the third stays at its default and the
    // bands stay 0 and 15.
    bool reading = true;
    for (float& value : values)
        reading = reading && read_finite_float(at, &value, &at);
    for (int& band : bands)
        reading = reading && read_int_at(&at, &band);
    // The change goes into the sound profile in the watched rider's slot, not necessarily the
    // local player's.
    set_pipe_filter(
        &engine_sounds[watched_slot].profile, values[0], values[1], values[2], bands[0], bands[1]);
    post("Pipe updated");
    return 1;
}

// The text after the name and one more character; a line that ends at the name has no word.
int name_demo(const char* arguments)
{
    if (!demo.recording || time_trial_active) {
        post("Not currently recording a demo");
        return 1;
    }
    // The character after the name is skipped whatever it is, but not when the line ends there,
    // since that would step past the terminator.
    const char* word = skip_blanks(*arguments ? arguments + 1 : arguments);
    size_t length = 0;
    while (word[length] && !is_blank(word[length]))
        length++;
    if (length == 0) {
        post("Usage: namedemo <name>");
        return 1;
    }
    if (length > max_demo_name) {
        post("Name too long");
        return 1;
    }
    std::string name(word, length);
    size_t suffix = sizeof demo_suffix - 1;
    // "race1" becomes "race1.zrdemo", while "race1.zrdemo" stays as it is. The length is tested
    // first because length - suffix is unsigned and would wrap round for a shorter word.
    if (length < suffix || name.compare(length - suffix, suffix, demo_suffix) != 0)
        name += demo_suffix;
    // Both name checks come after the suffix is added, so they judge the name that would really be
    // used.
    if (!is_keepable_demo_name(name.c_str())) {
        post("Demo name may not contain '/', '\\' or control characters, or start with '.'");
        return 1;
    }
    if (is_recorders_demo_name(name.c_str())) {
        post("The recorder reuses \"%.60s\"; choose another name", name.c_str());
        return 1;
    }
    // Only the wish is recorded here; no file is renamed or written by this command.
    snprintf(demo.keep_as, sizeof demo.keep_as, "%s", name.c_str());
    // Words after the first are dropped: the player sees the name that is kept.
    if (*skip_blanks(word + length))
        post("Demo name updated: \"%.60s\" (a name ends at a blank)", name.c_str());
    else
        post("Demo name updated");
    return 1;
}

int aim_camera(const char* arguments)
{
    if (!watched_rider())
        return 0;
    float yaw, pitch;
    const char* at = arguments;
    // The second read starts where the first one stopped. Nothing in the camera changes unless
    // both angles are read.
    if (!read_finite_float(at, &yaw, &at) || !read_finite_float(at, &pitch, &at)) {
        post("Usage: camangle <yaw> <pitch>");
        return 1;
    }
    // Angles are typed in degrees and stored in radians, so a yaw of 90 is stored as about 1.571.
    free_camera.look_state[0] = float(yaw * M_PI / 180);
    free_camera.look_state[1] = float(pitch * M_PI / 180);
    free_camera.look_state[2] = 0;
    free_camera.look_state[3] = 0;
    post("Camera aimed");
    return 1;
}

int set_fov(const char* arguments)
{
    // Either text is used as the format itself, so neither may contain a percent sign.
    post(set_slider_from_string(&fov_slider, arguments) ? "fov set" : "Usage: fov <degrees>");
    return 1;
}

int show_frame_histogram(const char*)
{
    std::string line;
    for (int k = 0; k < 8; k++) {
        char part[32];
        // The labels halve from 128 down to 1 as k goes from 0 to 7. Each counter is cleared once
        // printed, so the next call shows only what was counted since this one.
        snprintf(part, sizeof part, "%d=%d ", 128 >> k, frame_time_histogram[k]);
        line += part;
        frame_time_histogram[k] = 0;
    }
    console_print(line.c_str());
    return 1;
}

int force_reload(const char*)
{
    // Only a flag is set; the track in use stays as it is for now.
    track_reload_pending = 1;
    post("Track will be reloaded on next restart");
    return 1;
}

int read_setup(const char* arguments)
{
    std::string name = trimmed(arguments, max_setup_name);
    post(!name.empty() && read_setup_file(name.c_str()) ? "Setup updated" : "Error reading setup");
    // The flag is set and the local bike gets the setup whatever the read returned. Without a
    // local rider only the flag is set.
    net_client.rider_info_changed = 1;
    if (rider_state* rider = local_rider())
        apply_bike_setup(rider);
    return 1;
}

int write_setup(const char* arguments)
{
    std::string name = trimmed(arguments, max_setup_name);
    std::string failure;
    // An empty name is refused before any file is touched. Other failures add the reason, which
    // can be long and is therefore wrapped.
    if (name.empty())
        post("Error writing setup");
    else if (write_setup_file(name.c_str(), &failure))
        post("Setup written");
    else
        console_print_wrapped(("Error writing setup: " + failure).c_str());
    return 1;
}

// The list keeps its items untyped, so this cast is the one place that names their type. How many
// are valid is in camera_keyframes.count.
camera_keyframe* keyframes() { return static_cast<camera_keyframe*>(camera_keyframes.items); }

int add_keyframe(const char*)
{
    // The key takes the free camera, the field of view now on the slider and the current race tick
    // as its time.
    add_camera_keyframe(&free_camera, float(fov_slider.value), race_tick);
    post("Keyframe added");
    return 1;
}

// The key nearest race_tick of the two around it; the earlier one when both are as near.
int delete_keyframe(const char*)
{
    int n = camera_keyframes.count;
    // With one key or none there is no pair to choose from, so the list simply ends up empty.
    if (n < 2) {
        camera_keyframes.count = 0;
    } else {
        camera_keyframe* k = keyframes();
        int i = 0;
        // Finds the first key later than the current tick, which relies on the keys being in order
        // of time.
        while (i < n && k[i].time <= race_tick)
            i++;
        // Before the first key or after the last, the end key goes. With keys at 100 and 200, tick
        // 150 gives 50 against 50 and removes the one at 100; tick 160 gives 60 against 40 and
        // removes the one at 200.
        int gone = i == 0                                                        ? 0
            : i == n                                                             ? n - 1
            : double(race_tick) - k[i - 1].time <= double(k[i].time) - race_tick ? i - 1
                                                                                 : i;
        // The ranges overlap, hence memmove. When the last key goes, the size is 0 and only the
        // count changes.
        memmove(&k[gone], &k[gone + 1], sizeof *k * size_t(n - 1 - gone));
        camera_keyframes.count = n - 1;
    }
    post("Keyframe deleted");
    return 1;
}

int clear_keyframes(const char*)
{
    camera_keyframes.count = 0;
    post("Keyframes cleared");
    return 1;
}

int list_keyframes(const char*)
{
    for (int i = 0; i < camera_keyframes.count; i++) {
        const camera_keyframe& k = keyframes()[i];
        // Times are stored in ticks and multiplied by tick_length only for display.
        post("pos = { %.2f, %.2f, %.2f }, rot = { %.2f, %.2f, %.2f, %.2f }, time = %.2f",
            k.position[0], k.position[1], k.position[2], k.rotation[0], k.rotation[1],
            k.rotation[2], k.rotation[3], k.time * tick_length);
    }
    return 1;
}

int toggle_keycam(const char*) { return toggle(&keyframe_camera_on, "Keycam mode"); }
int toggle_fps(const char*) { return toggle(&draw_fps, "FPS display"); }
int toggle_time(const char*) { return toggle(&draw_time, "Time display"); }
int toggle_ping(const char*) { return toggle(&draw_ping, "Ping display"); }

// Declared ahead because the command table needs it, while its body stands with the network
// commands further down.
int send_file(const char* arguments);

// Tries the part at every position, ignoring case. An empty part matches any text, so a bare
// "listfiles" shows every file.
bool contains_folded(const char* text, const char* part)
{
    size_t n = strlen(part);
    for (; *text; text++) {
        if (strncasecmp(text, part, n) == 0)
            return true;
    }
    return n == 0;
}

int list_files(const char* arguments)
{
    const char* part = skip_blanks(arguments);
    if (!build_file_index())
        return 1;
    char line[2048];
    for (int i = 0; describe_data_file(i, line, sizeof line); i++) {
        if (contains_folded(line, part))
            console_print(line);
    }
    return 1;
}

int set_message_line_count(const char* arguments)
{
    int n;
    if (read_saturating_int(arguments, &n))
        set_message_lines(n);
    // Shows message_lines as the setter left it, which need not be the number typed; without a
    // readable number the count is unchanged.
    post("Maximum showing messages is now %d", message_lines);
    return 1;
}

int set_demo_backups(const char* arguments)
{
    read_saturating_int(arguments, &demo_backups);
    post("Now keeping %d demo backups", demo_backups);
    return 1;
}

// The first match wins, so order matters around prefix entries: "pipeline" runs pipe with "line"
// as its arguments, and a command called "fovreset" would never be reached if it stood after
// "fov". Such a name must go above the shorter one.
const console_command commands[] = {
    {"savetrackinfo", match_exact, save_track_info},
    {"renderstats", match_exact, show_render_stats},
    {"togglespy", match_exact, toggle_spy},
    {"bbopt", match_prefix, set_billboard_lookahead},
    {"pipe", match_prefix, tune_pipe},
    {"namedemo", match_prefix, name_demo},
    {"camangle", match_prefix, aim_camera},
    {"fov", match_prefix, set_fov},
    {"fpshist", match_prefix, show_frame_histogram},
    {"forcereload", match_exact, force_reload},
    {"readsetup", match_prefix, read_setup},
    {"writesetup", match_prefix, write_setup},
    {"addkey", match_exact, add_keyframe},
    {"deletekey", match_exact, delete_keyframe},
    {"rmkey", match_exact, delete_keyframe},
    {"clearkeys", match_exact, clear_keyframes},
    {"listkeys", match_exact, list_keyframes},
    {"togglekeycam", match_exact, toggle_keycam},
    {"togglefps", match_exact, toggle_fps},
    {"toggletime", match_exact, toggle_time},
    {"toggleping", match_exact, toggle_ping},
    {"sendfile", match_word, send_file},
    {"listfiles", match_word, list_files},
    {"messagelines", match_word, set_message_line_count},
    {"demobackups", match_word, set_demo_backups},
};

// The arguments when the rest of a command line matches the command, else null.
const char* match_command(const console_command& command, const char* rest)
{
    size_t n = strlen(command.name);
    switch (command.match) {
    // The match covers the whole rest of the line, so even one trailing blank makes the command
    // unknown.
    case match_exact:
        return strcmp(rest, command.name) == 0 ? rest + n : nullptr;
    case match_prefix:
        return strncmp(rest, command.name, n) == 0 ? rest + n : nullptr;
    case match_word: {
        // Only this rule skips blanks before the name: "/ listfiles" is found, "/ fov 90" is not.
        const char* word = skip_blanks(rest);
        if (strncmp(word, command.name, n) != 0 || !(word[n] == 0 || is_blank(word[n])))
            return nullptr;
        return word + n;
    }
    }
    return nullptr;
}

int send_chat(const char* line)
{
    // A gap exactly equal to the interval is still refused. A refused line does not move
    // last_chat_time, so the wait runs from the last line sent, not from the last attempt.
    if (!(game_clock - last_chat_time > chat_interval)) {
        console_print("No one likes a spammer");
        return 0;
    }
    last_chat_time = game_clock;
    queue_reliable_message(reliable_chat, line, int(strlen(line)));
    return 1;
}

// The file name is the rest of the line after the blanks that follow the command word.
int send_file(const char* arguments)
{
    const char* name = skip_blanks(arguments);
    // Slashes and blanks are refused, so the name cannot lead into a subfolder, and a blank left
    // at the end of the line is an error too.
    for (const char* c = name; *c; c++) {
        if (!isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '.') {
            post("Filename may only contain alphanumeric characters, '_' or '.'");
            return 1;
        }
    }
    size_t length = strlen(name);
    // The name must fit behind the longer of the two prefixes, together with a terminator. sizeof
    // counts the prefix's own terminator, hence the - 1: "@outgoing/" has 10 characters, so 10 +
    // length + 1 may reach 1024 and the longest name has 1013.
    if (std::max(sizeof outgoing_prefix, sizeof upload_name_prefix) - 1 + length + 1 >
        size_t(max_upload_path)) {
        post("Filename too long");
        return 1;
    }
    // There is one upload at a time: the old stream is closed before its pointer is replaced,
    // otherwise it would stay open with nothing referring to it.
    if (net_client.upload) {
        stream_close(net_client.upload);
        net_client.upload = nullptr;
        post("Stopping previous transfer");
    }
    net_client.upload = stream_open((std::string(outgoing_prefix) + name).c_str(), "rb");
    if (!net_client.upload) {
        // Clears the previous name as well, so no name is left behind without a stream.
        net_client.upload_name[0] = 0;
        post("Can't open file");
        return 1;
    }
    snprintf(
        net_client.upload_name, sizeof net_client.upload_name, "%s%s", upload_name_prefix, name);
    // The server is told only after the stream and the name are in place. The 8 is the length of
    // "sendfile" without its terminator and must change with the text.
    queue_reliable_message(reliable_command, "sendfile", 8);
    post("Sending file");
    return 1;
}

} // namespace

int run_console_command(const char* line)
{
    // Either slash marks a command; anything else, even an empty line, is handed to the chat with
    // its text unchanged.
    if (line[0] != '/' && line[0] != '\\')
        return send_chat(line);
    const char* rest = line + 1;
    for (const console_command& command : commands) {
        const char* arguments = match_command(command, rest);
        if (!arguments)
            continue;
        // The first matching command settles the line, even when it returns 0; later entries are
        // not tried.
        return command.run(arguments);
    }
    // An unknown command gives 0 and prints nothing here.
    return 0;
}
