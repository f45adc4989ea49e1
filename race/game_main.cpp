// Start-up and shutdown in their fixed orders, around the frame loop.
#include "race/game_main.h"

#include "presentation/graphics_menus.h"

#include "bike/attitude_control.h"
#include "bike/engine_sound.h"
#include "bike/physics_world.h"
#include "bike/rider_slots.h"
#include "bike/rider_state.h"
#include "bike/sound_table.h"
#include "bike/wheel_settings.h"
#include "editor/editor.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/gl_caps.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "platform/quit_signals.h"
#include "platform/sound.h"
#include "presentation/camera_keyframes.h"
#include "presentation/hud_pictures.h"
#include "presentation/loading_screen.h"
#include "presentation/menu_state.h"
#include "presentation/projection.h"
#include "presentation/race_menus.h"
#include "presentation/shader_switches.h"
#include "race/bike_setup.h"
#include "race/command_line.h"
#include "race/config_file.h"
#include "race/console_commands.h"
#include "race/console_line.h"
#include "race/demo_files.h"
#include "race/frame_loop.h"
#include "race/game_state.h"
#include "race/line_files.h"
#include "race/line_library.h"
#include "race/line_target.h"
#include "race/net_client.h"
#include "race/point_series.h"
#include "race/race_order.h"
#include "race/race_restart.h"
#include "race/race_results.h"
#include "race/settings.h"
#include "race/state_history.h"
#include "race/track_discovery.h"
#include "race/world_step.h"
#include "resources/bitmap_font.h"
#include "resources/console.h"
#include "resources/data_folders.h"
#include "resources/ripemd160.h"
#include "resources/start_settings.h"
#include "resources/stream.h"
#include "resources/track_lighting.h"
#include "terrain/clamp.h"
#include "terrain/collision_shape.h"
#include "terrain/ground_spans.h"
#include "terrain/terrain_data.h"
#include "terrain/terrain_settings.h"
#include "terrain/track_cameras.h"
#include "terrain/track_loader.h"

#include <GL/gl.h>
#include <ode/ode.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// There is no sleep after the last failure, so 161 waits of 1/16 s give up after about ten
// seconds.
constexpr int frame_wait_tries = 162;
constexpr int frame_wait_us = 62500; // 1/16 s
constexpr int capture_rate = 88320;  // audio capture samples a second
// Must match the 690 in run_tick's byte count, or the blocks written there would be cut short or
// overrun.
constexpr int capture_block = 690;   // samples a tick
constexpr int video_mode_name_size = 34;

// The working values that the caches, the terrain and the model drawing read.
void derive_graphics_values()
{
    // Detail goes in inversely: a slider at 1 gives 0.125 and at 2 gives 0.0625.
    terrain_detail = float(0.125 / ground_detail_slider.value);
    // The slider counts the other way from the level: 7 gives 3, and 10 or more gives 0.
    ground_ring_level = int(clamp_keeping_nan(10 - ground_texture_detail_slider.value, 0, 10));
    // Each step of the choice doubles the size: 0 gives 32 pixels and 3 gives 256.
    ground_texture_pixels = 32 << ground_texture_dim_choice.current;
    // Runs from 0 at slider 100 to 2 at slider 0. Above 1 it is cubed, so low settings coarsen
    // quickly: 50 gives 1, 25 gives 1.5 and then 3.375, and 0 gives 8.
    double x = clamp_keeping_nan(100 - model_detail_slider.value, 0, 100) * 0.02;
    model_lod_scale = float(x > 1 ? x * x * x : x);
    // The bias is 50 up to slider 10, falls to 25 at 20, and is 0 from 30 upwards.
    model_lod_bias =
        float(50 - 50 * clamp_keeping_nan((model_detail_slider.value - 10) * 0.05, 0, 1));
    model_detail_level = int(model_detail_slider.value);
    texture_skip_levels = int(clamp_keeping_nan(10 - model_texture_detail_slider.value, 0, 10));
    texture_compress = texture_compress_choice.current;
    roost_frequency = int(roost_density_slider.value);
    active_reflections = reflections_choice.current;
    render_texture_method = render_texture_choice.current;
}

// A name from the command line goes before the configured one. If neither is given, or the folder
// is not in the list, the track choice stays as it was.
void select_start_track()
{
    const char* wanted = launch.track_name ? launch.track_name : configured_track_name;
    if (!wanted)
        return;
    for (int i = 0; i < track_list.count; i++)
        if (strcmp(track_list.folders[i], wanted) == 0) {
            // Tracks are matched by folder name, but the choice is set by display name.
            set_choice_by_name(&track_choice, track_list.display_names[i]);
            return;
        }
}

// 0 when no display opened.
int open_game_display()
{
    // The stored choice may lie outside the present list of modes; it then falls back to the
    // default fullscreen entry.
    int index = video_mode_choice.current;
    if (index < 0 || index >= video_mode_choice.count)
        index = video_mode_fullscreen;
    int width, height, flags;
    if (index == video_mode_windowed) {
        width = window_xres;
        height = window_yres;
        bound_window_size(&width, &height);
        flags = launch.colour_bits & colour_bits_mask;
    } else {
        // Default Fullscreen has a stored size of 0 x 0, which is also what is passed when there
        // is no mode table.
        width = video_modes ? video_modes[index][0] : 0;
        height = video_modes ? video_modes[index][1] : 0;
        flags = (launch.colour_bits & colour_bits_mask) | fullscreen_flag;
    }
    // The mode really used is noted apart from the choice, which may have been out of range.
    video_mode_used = index;
    display_windowed = index == video_mode_windowed;
    game_display = open_gl_display("Tarnel", width, height, flags, 0, launch.depth_bits, 0, 0);
    return game_display ? 1 : 0;
}

// Recording goes before the no-sound option. A null game_sound is allowed: run_tick and shut_down
// both test for it.
void open_game_sound()
{
    if (launch.record_audio) {
        // Cleared first, so that a failed open which sets no errno is not reported with an older
        // error.
        errno = 0;
        audio_capture = stream_open(launch.record_audio, "wb");
        if (!audio_capture)
            give_up_audio_capture("Audio not recorded", errno);
        // The read-back device is opened even when the file could not be; run_tick then finds no
        // file and writes nothing.
        game_sound = open_sound_readback(game_display, capture_rate, capture_block);
    } else if (!launch.no_sound) {
        game_sound = open_sound(game_display);
        if (!game_sound)
            console_print("No sound device: playing without sound");
    }
}

// Needs a current GL context, so prepare_game calls it after wait_for_frame has begun a frame.
void set_up_gl()
{
    init_gl_extensions();
    log_printf("GL_VENDOR: %s\n", gl_caps.vendor);
    log_printf("GL_RENDERER: %s\n", gl_caps.renderer);
    log_printf("GL_VERSION: %s\n", gl_caps.version);
    log_printf("GL_EXTENSIONS: %s\n", gl_caps.extensions);
    // The choice can turn mipmaps off here but does not turn them on.
    if (ground_mipmaps_choice.current == choice_no)
        ground_mipmaps = 0;
    set_shader_switches(use_shader_choice.current == choice_yes, render_texture_choice.current);
    glClear(GL_COLOR_BUFFER_BIT);
    // A clear uses the colour set before it, so this one applies from the next clear.
    glClearColor(0.196078f, 0.6f, 0.8f, 0);
    glEnable(GL_CULL_FACE);
    // Rows are packed without padding. With GL's default alignment of 4, a row of five 3-byte
    // pixels would take 16 bytes instead of 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (launch.fugly)
        glShadeModel(GL_FLAT);
}

// A failure to start, so its status is 1 (not the 0 of a normal end): launchers and scripts
// must not read it as a clean run.
void report_missing_game_data()
{
    std::string searched;
    // The folder list ends at the first null; a comma goes before each name but the first.
    for (int i = 0; const char* folder = get_data_folder(i); i++)
        searched += std::string(i ? ", " : "") + folder;
    message_box("Problem starting Tarnel",
        "Can't find game data\nLooked in: %.800s\nSet ZR_HOME to the folder that holds the game "
        "data (zzzz.saf and the rest).\n",
        searched.empty() ? "no folder" : searched.c_str());
}

// Takes things down against their dependencies: riders and physics threads go before the world,
// and input and sound before the display they were opened on. It also runs after prepare_game gave
// up part way, so most handles are tested first.
int shut_down()
{
    leave_server();
    update_series_standings();
    clear_line_library();
    if (contact_joint_group)
        dJointGroupDestroy(contact_joint_group);
    contact_joint_group = nullptr;
    free_all_riders();
    close_demo_playback();
    close_demo_recording();
    if (track_folder)
        free_track();
    free_line_library();
    track_folder = nullptr;
    stop_physics_threads();
    if (physics_world)
        dWorldDestroy(physics_world);
    physics_world = nullptr;
    free(camera_list.items);
    camera_list = {};
    free_camera_keyframes();
    close_loop_input();
    if (game_sound)
        close_sound(game_sound);
    game_sound = nullptr;
    // What stdio still holds must reach the file, or the log says it did not.
    if (audio_capture && stream_flush(audio_capture) != 0)
        give_up_audio_capture("Audio recording stopped", errno);
    // Tested again because a failed flush has already closed the file and cleared the pointer.
    if (audio_capture)
        stream_close(audio_capture);
    audio_capture = nullptr;
    close_gl_display(game_display);
    game_display = nullptr;
    free_sound_tables();
    write_config(); // before the track list it names the track from goes
    free_flares();
    free_discovery_lists();
    log_printf(nullptr);
    shutdown_sockets();
    sleep_for(1, 0);
    return 0;
}

// Start-up from the data folders to the frame loop; the exit status when it ends early.
int start_up(int argc, char** argv)
{
    // The hooks are set before anything that might call through them.
    set_up_hooks();
    route_failed_new_to_fatal_path();
    reset_launch_options();
    catch_quit_signals();
    clear_console_ring();
    if (!init_data_folders()) {
        report_missing_game_data();
        return 1;
    }
    check_user_folder_writes();
    check_shape_digests();
    memset(server_name_history, 0, sizeof server_name_history);
    memset(knockout_ticks, 0, sizeof knockout_ticks);
    clear_state_history();
    build_video_mode_list();
    cpu_has_mmx();
    if (!use_mmx)
        log_printf("This CPU does not have MMX!\n");
    apply_stability_level(int(stability_slider.value));
    // Defaults go in before read_config, so settings the configuration does not give keep these
    // values.
    apply_graphics_preset(0); // the effective defaults of the twelve graphics settings
    list_graphics_variants();
    reset_track_lighting();
    read_config();
    // Cleared after the configuration is read, so from here on a name comes from the command line;
    // select_start_track reads the configured name separately.
    launch.track_name = nullptr;
    track_folder = nullptr;
    for (engine_sound& sound : engine_sounds)
        sound.voice = nullptr;
    for (demo_rider& rider : demo_rider_tables)
        rider.slot = -1;
    derive_graphics_values();
    // The program's own name is left out. A status of 0 or more ends the program with that status,
    // and a negative one lets the start go on.
    int status = parse_command_line(argc - 1, argc > 1 ? argv + 1 : argv);
    if (status >= 0)
        return status;
    // With a server set no local race is started, so a track named on the command line is dropped.
    if (net_client.server_address)
        launch.track_name = nullptr;
    if (discover_tracks() == 0) {
        fputs("No tracks found\n", stderr);
        return 1;
    }
    discover_demo_files();
    fill_demo_entries();
    load_point_series();
    select_start_track();
    // A write to a pipe whose reader has gone would otherwise end the process with a signal; when
    // ignored, the write fails with an error instead.
    if (launch.record_video)
        ignore_broken_pipes();
    if (!open_game_display())
        return 1;
    open_game_sound();
    // Negative tells game_main to go on, since 0 and above are exit statuses.
    return -1;
}

// From the first frame to the first race; 0 when the display gave up.
int prepare_game()
{
    // Leaves a frame begun, which the end_gl_frame call below must finish.
    if (!wait_for_frame())
        return 0;
    set_up_gl();
    init_fonts();
    load_hud_pictures();
    if (!end_gl_frame(game_display)) {
        log_printf("The first frame could not be shown; shutting down\n");
        return 0;
    }
    open_loop_input();
    active_terrain = &terrain_record;
    create_physics_world();
    start_physics_threads();
    // A demo names its track; the restart opens it again to play it.
    demo.file_to_play = launch.demo_file;
    // The demo is opened here just to learn its track name and then closed again.
    if (launch.demo_file && open_demo_for_playback()) {
        launch.track_name = demo.track_name;
        close_demo_playback();
    } else if (launch.demo_file) {
        launch.demo_file = nullptr; // refused with its line once: the restart does not try again
    }
    // All slots start empty before a race can fill them from the lineup.
    for (int s = 0; s < rider_slot_count; s++) {
        rider_slots[s] = nullptr;
        slot_kind[s] = slot_history_driven;
        lineup[s] = lineup_empty;
    }
    race_order_count = 0;
    // Without a demo the line-up is one robot in the first slot.
    if (!launch.demo_file)
        lineup[0] = lineup_robot;
    // Here the name only tells whether a race should start at once; it is cleared first and not
    // passed to restart_race.
    if (launch.track_name) {
        launch.track_name = nullptr;
        restart_race(lineup, launch.demo_file ? 1 : 0, 0, 0, 1000, robot_skill_choice.current);
    }
    // Cleared after the first race has started, so a later restart does not play the demo again.
    launch.demo_file = nullptr;
    demo.file_to_play = nullptr;
    window_width = window_xres;
    window_height = window_yres;
    view_mode = view_riding;
    // Online the race is under way at once; offline the game opens on the main menu.
    menu_screen = net_client.server_address ? -1 : 0;
    menu_focus = 0;
    return 1;
}

} // namespace

void set_up_hooks()
{
    line_target_hook = follow_line_target;
    rider_finished_hook = rider_finished;
    show_loading_step = show_loading_text;
    set_up_track_editor = init_editor;
    free_track_editor = free_editor;
    run_console_line = run_console_command;
}

// Returns 1 with a frame begun, which the caller must end, or 0 after the last failed try.
int wait_for_frame()
{
    for (int failures = 0; !begin_gl_frame(game_display);) {
        if (++failures >= frame_wait_tries) {
            log_printf("No drawable frame after %d tries; shutting down\n", frame_wait_tries);
            return 0;
        }
        sleep_for(0, frame_wait_us);
    }
    return 1;
}

// One digest covers the contents of all the listed files in list order, so a changed, missing or
// reordered file makes the comparison fail. An unopened file is passed over and adds nothing.
void check_shape_digests()
{
    ripemd160_state state;
    ripemd160_init(&state);
    for (const char* name : generic_shape_files) {
        stream* in = stream_open(name, "rb");
        if (!in)
            continue;
        unsigned char block[1024];
        int count;
        while ((count = stream_read(in, block, sizeof block)) > 0)
            ripemd160_update(&state, block, count);
        stream_close(in);
    }
    ripemd160_final(&state);
    // Twenty bytes give 40 hex digits and a terminating zero. Each snprintf writes two digits and
    // a zero that the next one overwrites.
    char hex[41];
    for (int i = 0; i < 20; i++)
        snprintf(hex + 2 * i, 3, "%02x", state.digest[i]);
    shape_files_ok = strcmp(hex, generic_shape_digest) == 0;
}

// Takes a list that ends at a width of 0; null stands for an empty list. Modes whose colour depth
// differs from the first one's are left out.
void build_video_mode_list_from(const display_mode* modes)
{
    int kept = 0;
    for (int i = 0; modes && modes[i].width; i++)
        if (modes[i].bits == modes[0].bits)
            kept++;
    int n = 2 + kept;
    // One block holds the sizes, then the name pointers, then the texts, so a single free releases
    // all three. Three kept modes make n = 5 and 5 x 34 = 170 bytes of text.
    size_t pairs = size_t(n) * sizeof(int[2]), pointers = size_t(n) * sizeof(const char*);
    // This also frees the names that video_mode_choice still points to, so its names must be
    // replaced before anyone reads them.
    free(video_modes);
    char* block = static_cast<char*>(xmalloc(pairs + pointers + size_t(n) * video_mode_name_size));
    video_modes = reinterpret_cast<int(*)[2]>(block);
    const char** names = reinterpret_cast<const char**>(block + pairs);
    char* texts = block + pairs + pointers;
    // The index in this list is also the index into video_modes, so names and sizes must be filled
    // in the same order.
    names[0] = "Default Fullscreen";
    names[1] = "Windowed";
    video_modes[0][0] = video_modes[0][1] = video_modes[1][0] = video_modes[1][1] = 0;
    int e = 2;
    for (int i = 0; modes && modes[i].width; i++) {
        // Must be the same test as in the counting loop, or e would run past the space allocated.
        if (modes[i].bits != modes[0].bits)
            continue;
        char* name = texts + size_t(e) * video_mode_name_size;
        snprintf(name, video_mode_name_size, "%dx%d", modes[i].width, modes[i].height);
        names[e] = name;
        video_modes[e][0] = modes[i].width;
        video_modes[e][1] = modes[i].height;
        e++;
    }
    video_mode_choice.names = names;
    video_mode_choice.count = n;
    // A rebuilt list may be shorter than the one the choice was made from.
    if (video_mode_choice.current >= n)
        video_mode_choice.current = video_mode_fullscreen;
}

void build_video_mode_list() { build_video_mode_list_from(list_display_modes()); }

// ODE is initialised before all else and closed last. An early end in start_up skips shut_down,
// while a failure in prepare_game still goes through it.
int game_main(int argc, char** argv)
{
    dInitODE2(0);
    int status = start_up(argc, argv);
    if (status < 0) {
        if (prepare_game()) {
            start_frame_loop();
            run_frame_loop();
        }
        status = shut_down();
    }
    dCloseODE();
    return status;
}
