// The race restart in its fixed order, and the robots' table.
#include "race/race_restart.h"

#include "bike/engine_sound.h"
#include "bike/personality.h"
#include "bike/rider_accessors.h"
#include "bike/rider_contacts.h"
#include "bike/rider_placement.h"
#include "bike/rider_setup.h"
#include "bike/rider_state.h"
#include "platform/display.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "presentation/cameras.h"
#include "presentation/particles.h"
#include "presentation/projection.h"
#include "race/command_line.h"
#include "race/net_client.h"
#include "race/state_history.h"
#include "race/line_files.h"
#include "race/line_library.h"
#include "race/point_series.h"
#include "race/race_results.h"
#include "race/route_planning.h"
#include "race/race_order.h"
#include "race/settings.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "resources/data_folders.h"
#include "resources/gl_texture.h"
#include "resources/model_cache.h"
#include "resources/random.h"
#include "resources/texture_cache.h"
#include "terrain/terrain_data.h"
#include "terrain/timing_gates.h"
#include "terrain/track_cameras.h"
#include "terrain/track_loader.h"

#include <cmath>
#include <cstdio>
#include <cstring>

int robot_order[robot_row_count];
int lineup[rider_slot_count];
int start_hold_ticks = 640;
int track_reload_pending = 0;

namespace {

#define B1 "@rider_body-alt1.png"
#define B2 "@rider_body-alt2.png"
#define B3 "@rider_body-alt3.png"
#define H1 "@rider_head-alt1.png"
#define H2 "@rider_head-alt2.png"
#define H3 "@rider_head-alt3.png"
#define W1 "@wheels-alt1.png"
#define W2 "@wheels-alt2.png"
// All four textures of one variant of a bike's graphics.
#define VARIANT(n, bike, v)                                                                        \
    {                                                                                              \
        n, "cedar", bike, B##v, H##v, "@" bike "-alt" #v ".png", W##v                              \
    }

constexpr double start_hold_seconds = 5;
constexpr double time_trial_start_seconds = 300;
constexpr float start_row_spacing = 10;          // ft between rows behind a start gate
constexpr float first_row_offset = 0.0625f;      // rows: the first 0.625 ft behind the gate
constexpr float no_gate_spacing = 5;             // ft between riders on a track without start gates
constexpr float placement_lift = 0.25f;          // ft a bike is raised until it stands clear
constexpr float history_lock_angle = 0.0436332f; // 2.5 degrees

const char* const bike_name_aliases[][2] = {
    {"crf250", "crf250(2008)"},
    {"kx250f", "kx250f(2008)"},
    {"rmz250", "rmz250(2008)"},
    {"yz250f", "yz250f(2008)"},
};

// Loading text: the loading screen over the display's next frame.
void show_loading_text(const char* text)
{
    if (!game_display)
        return;
    display_frame* frame = begin_gl_frame(game_display);
    if (!frame)
        return;
    set_projection(frame->width, frame->height, float(fov_slider.value));
    draw_loading_screen(text);
    end_gl_frame(game_display);
}

// A random cyclic permutation drawn from the race's generator seeded with the old race tick.
void shuffle_robots()
{
    for (int k = 0; k < robot_row_count; k++)
        robot_order[k] = k;
    seed_random(uint32_t(race_tick));
    for (int i = robot_row_count - 1; i >= 1; i--) {
        int j = int((random_u32() >> 16) % uint32_t(i));
        int t = robot_order[i];
        robot_order[i] = robot_order[j];
        robot_order[j] = t;
    }
}

// The Track setting's folder, or null when there is none.
const char* chosen_track_folder()
{
    int i = track_choice.current;
    return i >= 0 && i < track_list.count ? track_list.folders[i] : nullptr;
}

// 0 when the track did not load.
int load_chosen_track()
{
    const char* folder = chosen_track_folder();
    if (track_folder && folder && strcmp(track_folder, folder) == 0 && !track_reload_pending)
        return 1;
    track_reload_pending = 0;
    if (track_folder)
        free_track();
    texture_generation++;
    model_generation++;
    texture_memory = 0;
    track_folder = folder;
    return load_track();
}

// One local human at most; without any rider, one robot in the first gate.
void choose_watched_slot(int* work)
{
    int first = no_slot;
    for (int s = 0; s < rider_slot_count && first == no_slot; s++)
        if (work[s] != lineup_empty)
            first = s;
    if (first == no_slot)
        work[0] = lineup_robot;
    else
        watched_slot = first;
    bool human = false;
    for (int s = 0; s < rider_slot_count; s++) {
        if (work[s] != lineup_human)
            continue;
        if (human)
            work[s] = lineup_empty;
        else
            watched_slot = s;
        human = true;
    }
}

void start_place(int i, float* x, float* z, float* heading)
{
    int n = start_position_count;
    if (n > 0) {
        const start_position& gate = start_positions[i % n];
        float q = float(i / n) + first_row_offset;
        *heading = gate.heading;
        *x = gate.position[0] + start_row_spacing * q * std::sin(gate.heading);
        *z = gate.position[2] + start_row_spacing * q * std::cos(gate.heading);
        return;
    }
    float w = active_terrain->world_size;
    *x = w / 2 + no_gate_spacing * float(i);
    *z = w / 2;
    *heading = 0;
}

// The height sample under (x, z), the grid clamped.
float ground_sample(float x, float z)
{
    const terrain_data* t = active_terrain;
    auto cell = [t](float v) {
        float c = v / t->sample_spacing;
        return !(c > 0) ? 0 : c >= float(t->dim - 1) ? t->dim - 1 : int(c);
    };
    return t->heights[cell(x) + size_t(t->dim) * cell(z)];
}

// Raised in quarter feet from the ground sample until the bike stands clear.
void place_on_start(rider_state* rider, float x, float z, float heading)
{
    float h = ground_sample(x, z);
    for (;;) {
        reset_rider_state(rider);
        rotate_rider(rider, 0, 1, 0, heading);
        move_rider(rider, x, h, z);
        h += placement_lift;
        if (!collide_rider_terrain(rider))
            return;
    }
}

// The next robot row of the wanted bike kind is swapped into position k when one is left.
void prefer_robot_kind(int k, const char* kind)
{
    for (int p = robot_row_count - 1; p > k; p--) {
        if (strstr(robot_rider_table[robot_order[p]].bike, kind)) {
            int t = robot_order[p];
            robot_order[p] = robot_order[k];
            robot_order[k] = t;
            return;
        }
    }
}

// The robot row of that number is swapped into position k when it is still to come.
void prefer_robot_number(int k, const char* number)
{
    for (int p = robot_row_count - 1; p > k; p--) {
        if (strcmp(robot_rider_table[robot_order[p]].number, number) == 0) {
            int t = robot_order[p];
            robot_order[p] = robot_order[k];
            robot_order[k] = t;
            return;
        }
    }
}

void create_riders(const int* work)
{
    int k = 0;
    for (int s = 0; s < rider_slot_count; s++) {
        int code = work[s];
        slot_kind[s] = slot_history_driven;
        const robot_rider* robot = nullptr;
        if (code == lineup_two_stroke_robot || code == lineup_four_stroke_robot)
            prefer_robot_kind(k, code == lineup_two_stroke_robot ? "125" : "250");
        char series_number[rider_number_size] = "";
        if (code >= robot_number_code && code - robot_number_code <= max_robot_number) {
            snprintf(series_number, sizeof series_number, "%d", code - robot_number_code);
            prefer_robot_number(k, series_number);
        }
        bool robot_code = (code >= lineup_robot && code <= lineup_four_stroke_robot) ||
                          series_number[0];
        if (robot_code && k < robot_row_count)
            robot = &robot_rider_table[robot_order[k]];
        else if (code != lineup_human)
            continue; // an empty gate
        rider_state* rider;
        if (robot) {
            slot_kind[s] = slot_robot;
            // A series robot keeps its number whatever row it rides.
            rider = create_rider_state(current_bike_name(robot->bike), s,
                series_number[0] ? series_number : robot->number,
                robot->rider_texture, robot->head_texture, robot->bike_texture,
                robot->wheel_texture);
        } else {
            slot_kind[s] = slot_local_human;
            // The graphics variants are listed with the bike setup page; until then the
            // bike's own textures.
            const char* bike =
                bike_choice.count > 0 ? bike_choice.names[bike_choice.current] : "450sxf(2013)";
            rider = create_rider_state(current_bike_name(bike), s, rider_number_field.buffer,
                nullptr, nullptr, nullptr, nullptr);
        }
        if (!rider) {
            slot_kind[s] = slot_history_driven;
            continue;
        }
        rider_slots[s] = rider;
        load_engine_sound(&engine_sounds[s], rider, robot ? robot->bike_texture : nullptr);
        float x, z, heading;
        start_place(s, &x, &z, &heading);
        place_on_start(rider, x, z, heading);
        if (robot) {
            set_rider_present(rider);
            set_personality(rider, launch.practice ? "tester" : robot->personality);
            k++;
        } else {
            const dReal* p = dBodyGetPosition(rider_frame_body(rider));
            for (int i = 0; i < 3; i++)
                start_frame_position[i] = float(p[i]);
            false_start_ticks = 0;
            set_rider_present(rider);
        }
    }
}

} // namespace

const robot_rider robot_rider_table[robot_row_count] = {
    {"20", "birch", "kx125", B1, H1, nullptr, nullptr},
    {"21", "birch", "kx125", B2, H2, nullptr, nullptr},
    {"22", "birch", "kx125", B3, H3, nullptr, nullptr},
    {"23", "birch", "kx125", B1, nullptr, "@kx125-alt1.png", W1},
    {"24", "birch", "kx125", B1, nullptr, nullptr, nullptr},
    {"25", "birch", "yz125", B2, H1, nullptr, nullptr},
    {"26", "birch", "yz125", B3, H2, nullptr, nullptr},
    {"27", "birch", "yz125", B1, H2, "@yz125-alt1.png", W1},
    {"28", "birch", "yz125", B1, H3, nullptr, nullptr},
    {"29", "birch", "yz125", B2, H1, nullptr, nullptr},
    {"30", "birch", "cr125", B3, nullptr, nullptr, nullptr},
    {"31", "birch", "cr125", B1, H1, "@cr125-alt1.png", W1},
    {"32", "birch", "cr125", B1, H2, nullptr, nullptr},
    {"33", "birch", "cr125", B2, H3, nullptr, nullptr},
    {"34", "birch", "cr125", B3, H1, nullptr, nullptr},
    {"35", "birch", "rm125", B1, nullptr, "@rm125-alt1.png", W1},
    {"36", "birch", "rm125", B1, H1, nullptr, nullptr},
    {"37", "birch", "rm125", B2, H2, nullptr, nullptr},
    {"38", "birch", "rm125", B3, H3, nullptr, nullptr},
    {"39", "birch", "rm125", nullptr, H1, nullptr, nullptr},
    {"40", "alder", "crf250", B1, H1, nullptr, nullptr},
    {"41", "alder", "crf250", B2, H2, nullptr, nullptr},
    {"42", "alder", "crf250", B3, H3, nullptr, nullptr},
    {"43", "alder", "crf250", nullptr, nullptr, nullptr, nullptr},
    {"44", "alder", "crf250", B1, H2, nullptr, nullptr},
    {"45", "alder", "kx250f", B2, H3, nullptr, nullptr},
    {"46", "alder", "kx250f", B3, H1, nullptr, nullptr},
    {"47", "alder", "kx250f", nullptr, H1, nullptr, nullptr},
    {"48", "alder", "kx250f", B1, H3, nullptr, nullptr},
    {"49", "alder", "kx250f", B2, H1, nullptr, nullptr},
    {"50", "alder", "rmz250", B3, H2, nullptr, nullptr},
    {"51", "alder", "rmz250", nullptr, nullptr, nullptr, nullptr},
    {"52", "alder", "rmz250", B1, H1, nullptr, nullptr},
    {"53", "alder", "rmz250", B2, H2, nullptr, nullptr},
    {"54", "alder", "yz250f", B3, H3, nullptr, nullptr},
    {"55", "alder", "yz250f", nullptr, H1, nullptr, nullptr},
    {"56", "alder", "yz250f", B1, H2, nullptr, nullptr},
    {"57", "alder", "yz250f", B2, H3, nullptr, nullptr},
    {"58", "alder", "yz250f", B3, H1, nullptr, nullptr},
    {"59", "alder", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
    {"60", "birch", "crf250", B1, H3, nullptr, nullptr},
    {"61", "birch", "crf250", B2, H1, nullptr, nullptr},
    {"62", "birch", "crf250", B3, H2, nullptr, nullptr},
    {"63", "birch", "crf250", nullptr, H1, nullptr, nullptr},
    {"64", "birch", "crf250", B1, H1, nullptr, nullptr},
    {"65", "birch", "kx250f", B2, H2, nullptr, nullptr},
    {"66", "birch", "kx250f", B3, H3, nullptr, nullptr},
    {"67", "birch", "kx250f", nullptr, nullptr, nullptr, nullptr},
    {"68", "birch", "kx250f", B1, H2, nullptr, nullptr},
    {"69", "birch", "kx250f", B2, H3, nullptr, nullptr},
    {"70", "birch", "rmz250", B3, H1, nullptr, nullptr},
    {"71", "birch", "rmz250", nullptr, H1, nullptr, nullptr},
    {"72", "birch", "rmz250", B1, H3, nullptr, nullptr},
    {"73", "birch", "rmz250", B2, H1, nullptr, nullptr},
    {"74", "birch", "rmz250", B3, H2, nullptr, nullptr},
    {"75", "birch", "yz250f", nullptr, nullptr, nullptr, nullptr},
    {"76", "birch", "yz250f", B1, H1, nullptr, nullptr},
    {"77", "birch", "yz250f", B2, H2, nullptr, nullptr},
    {"78", "birch", "yz250f", B3, H3, nullptr, nullptr},
    {"79", "birch", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
    VARIANT("80", "crf250", 1),
    VARIANT("81", "crf250", 2),
    VARIANT("82", "crf250", 1),
    VARIANT("83", "crf250", 2),
    VARIANT("84", "crf250", 1),
    VARIANT("85", "kx250f", 1),
    VARIANT("86", "kx250f", 2),
    VARIANT("87", "kx250f", 1),
    VARIANT("88", "kx250f", 2),
    VARIANT("89", "kx250f", 1),
    VARIANT("90", "yz250f", 1),
    VARIANT("91", "yz250f", 2),
    VARIANT("92", "yz250f", 1),
    VARIANT("93", "yz250f", 2),
    VARIANT("94", "yz250f", 1),
    VARIANT("95", "rmz250", 1),
    VARIANT("96", "rmz250", 2),
    VARIANT("97", "rmz250", 1),
    VARIANT("98", "rmz250", 2),
    VARIANT("99", "rmz250", 1),
};

void free_all_riders()
{
    log_printf("Deallocating bikes\n");
    for (int s = 0; s < rider_slot_count; s++) {
        if (engine_sounds[s].voice) {
            sound_free(engine_sounds[s].voice);
            engine_sounds[s].voice = nullptr;
        }
        if (rider_slots[s]) {
            free_rider_state(rider_slots[s]);
            rider_slots[s] = nullptr;
        }
    }
    race_order_count = 0;
    log_printf("Finished deallocating bikes\n");
}

const char* current_bike_name(const char* model)
{
    for (const auto& alias : bike_name_aliases)
        if (strcmp(model, alias[0]) == 0)
            return alias[1];
    return model;
}

void restart_race(
    const int* given_lineup, int playing_demo, int record_demo, int race_ticks, int laps, int skill)
{
    // Demos and racing lines join the restart with their own code.
    (void)playing_demo;
    (void)record_demo;
    log_printf(log_flush_message);
    update_series_standings();
    show_loading_text("Resetting...");
    shuffle_robots();
    show_loading_text("Remembering lines...");
    if (track_folder)
        clear_line_library();
    show_loading_text("Cleaning up...");
    free_all_riders();
    race_tick = 0;
    race_time_ticks = race_ticks;
    race_extra_laps = laps;
    start_hold_ticks = int(start_hold_seconds / tick_length);
    double u = double(random_u32() & 0x7fffffffu) * (1.0 / 2147483648.0);
    race_start_tick = int((13 + 2 * u) / tick_length);
    time_trial_active = given_lineup == nullptr;
    for (remote_rider_row& row : remote_rider_tables)
        row = {};
    net_client.racing_slot = no_slot;
    net_client.last_server_tick = 0;
    clear_state_history();

    if (!load_chosen_track())
        return;

    int work[rider_slot_count];
    if (time_trial_active) {
        best_lap_ticks = last_lap_ticks = 0;
        memset(work, 0, sizeof work);
        work[0] = lineup_human;
        race_tick = int(time_trial_start_seconds / tick_length);
    } else {
        memcpy(work, given_lineup, sizeof work);
    }
    choose_watched_slot(work);
    load_line_file(skill);
    show_loading_text("Analyzing lines...");
    prune_line_library();
    plan_lap_routes();
    show_loading_text("Loading bikes...");
    create_riders(work);
    clear_state_history();

    reset_particles();
    if (line_library)
        for (int i = 0; i < line_segment_count * line_slots_per_segment; i++)
            line_library[i].last_picked = -1000000;
    char line[64];
    snprintf(line, sizeof line, "%d MB texture memory used\n", int(texture_memory >> 20));
    console_print(line);
    purge_textures();
    purge_models();
    if (race_ticks != 0) {
        race_laps = halfway_lap = laps_not_fixed;
    } else {
        race_laps = laps;
        halfway_lap = (laps + 1) / 2;
    }
    raise_start_gates();

    results_written = 0;
    update_race_order();
    if (!watched_rider() && race_order_count > 0)
        watched_slot = race_order[0].slot;
    dJointGroupEmpty(contact_joint_group);
    if (rider_state* watched = watched_rider()) {
        const dReal* p = dBodyGetPosition(rider_frame_body(watched));
        free_camera.position[0] = float(p[0]);
        free_camera.position[1] = float(p[1]) + 5;
        free_camera.position[2] = float(p[2]);
    }
    set_working_set();
    log_printf(log_noflush_message);
}
