// The race restart in its fixed order, and the robots' table.
#include "race/race_restart.h"

#include "bike/engine_sound.h"
#include "bike/personality.h"
#include "bike/physics_world.h"
#include "bike/race_clock.h"
#include "bike/rider_accessors.h"
#include "bike/rider_contacts.h"
#include "bike/rider_placement.h"
#include "bike/rider_setup.h"
#include "bike/rider_state.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "race/bike_setup.h"
#include "race/command_line.h"
#include "race/demo_files.h"
#include "race/line_files.h"
#include "race/line_library.h"
#include "race/net_client.h"
#include "race/point_series.h"
#include "race/race_order.h"
#include "race/race_results.h"
#include "race/route_planning.h"
#include "race/settings.h"
#include "race/setup_settings.h"
#include "race/state_history.h"
#include "race/time_trial.h"
#include "race/world_step.h"
#include "resources/console.h"
#include "resources/data_folders.h"
#include "resources/gl_texture.h"
#include "resources/intern.h"
#include "resources/model_cache.h"
#include "resources/random.h"
#include "resources/texture_cache.h"
#include "terrain/particles.h"
#include "terrain/terrain_data.h"
#include "terrain/tick_length.h"
#include "terrain/timing_gates.h"
#include "terrain/track_cameras.h"
#include "terrain/track_loader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

int robot_order[robot_row_count];
int lineup[rider_slot_count];
int start_hold_ticks = 640;
int track_reload_pending = 0;

namespace {

// The rider, head and wheel texture variants the robots' rows wear.
constexpr const char* body1 = "@rider_body-alt1.png";
constexpr const char* body2 = "@rider_body-alt2.png";
constexpr const char* body3 = "@rider_body-alt3.png";
constexpr const char* head1 = "@rider_head-alt1.png";
constexpr const char* head2 = "@rider_head-alt2.png";
constexpr const char* head3 = "@rider_head-alt3.png";
constexpr const char* wheels1 = "@wheels-alt1.png";
constexpr const char* wheels2 = "@wheels-alt2.png";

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

// The played demo's track, else the server's online, else the Track setting's; loaded again only
// when it differs, when asked, or online over a modified terrain. 0 when the track did not load.
int load_race_track(int playing_demo, int online)
{
    const char* folder;
    if (playing_demo && open_demo_for_playback())
        folder = demo.track_name;
    else if (online)
        folder = net_client.server_track;
    else
        folder = chosen_track_folder();
    if (track_folder && folder && strcmp(track_folder, folder) == 0 && !track_reload_pending &&
        !(online && active_terrain->modified))
        return 1;
    track_reload_pending = 0;
    if (track_folder)
        free_track();
    texture_generation++;
    model_generation++;
    texture_memory = 0;
    track_folder = folder;
    int loaded = load_track();
    create_course_lines();
    return loaded;
}

// One local human at most; without any rider (and no demo riders to place), one robot in the
// first gate.
void choose_watched_slot(int* work, bool demo_riders)
{
    int first = no_slot;
    for (int s = 0; s < rider_slot_count && first == no_slot; s++)
        if (work[s] != lineup_empty)
            first = s;
    if (demo_riders)
        watched_slot = first == no_slot ? 0 : first;
    else if (first == no_slot)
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

// Codes outside the table, and a remote rider in an offline race, leave the gate to a demo rider.
int known_code(int code, int online)
{
    if (code >= lineup_human && code <= lineup_four_stroke_robot)
        return code;
    if (code == lineup_remote && online)
        return code;
    if (code >= robot_number_code && code - robot_number_code <= max_robot_number)
        return code;
    return lineup_empty;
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

} // namespace

void place_on_ground(rider_state* rider, float x, float z, float heading)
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

namespace {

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

// What a slot gets: its kind, number, bike and textures.
struct slot_rider {
    int kind;
    const char* number;
    const char* bike;
    const char* textures[4]; // rider, head, bike, wheel
    const robot_rider* robot;
    const char* name;
};

// The local human: offline the settings' rider, online the server's copy of it.
void take_own_rider(int s, int online, char* number, slot_rider* out)
{
    out->kind = slot_local_human;
    if (online) {
        const remote_rider_row& row = remote_rider_tables[s];
        out->number = row.number;
        out->bike = row.bike ? row.bike : out->bike;
        const char* textures[4] = {
            row.rider_texture, row.head_texture, row.bike_texture, row.wheel_texture};
        memcpy(out->textures, textures, sizeof textures);
        out->name = row.name;
        return;
    }
    out->bike = bike_choice.count > 0 ? bike_choice.names[bike_choice.current] : "450sxf(2013)";
    const char* textures[4] = {chosen_texture_file(&rider_texture_choice),
        chosen_texture_file(&head_texture_choice), chosen_texture_file(&bike_texture_choice),
        chosen_texture_file(&wheel_texture_choice)};
    memcpy(out->textures, textures, sizeof textures);
    snprintf(number, rider_number_size, "%s", rider_number_field.buffer);
    out->number = number;
    out->name = rider_name_field.buffer;
}

// The robot at position k of the order; stroke and series codes first swap a matching row in.
void take_robot(int code, int k, char* number, slot_rider* out)
{
    if (code == lineup_two_stroke_robot || code == lineup_four_stroke_robot)
        prefer_robot_kind(k, code == lineup_two_stroke_robot ? "125" : "250");
    int n = code - robot_number_code;
    bool series = n >= 0 && n <= max_robot_number;
    if (series) {
        snprintf(number, rider_number_size, "%d", n);
        prefer_robot_number(k, number);
    }
    const robot_rider* robot = &robot_rider_table[robot_order[k]];
    out->kind = slot_robot;
    out->robot = robot;
    out->bike = robot->bike;
    // A series robot keeps its number whatever row it rides.
    out->number = series ? number : robot->number;
    const char* textures[4] = {
        robot->rider_texture, robot->head_texture, robot->bike_texture, robot->wheel_texture};
    memcpy(out->textures, textures, sizeof textures);
    out->name = "Roborider";
}

void take_listed_rider(const char* number, const char* bike, const char* const textures[4],
    const char* name, slot_rider* out)
{
    out->kind = slot_history_driven;
    out->number = number;
    out->bike = bike ? bike : out->bike;
    memcpy(out->textures, textures, sizeof out->textures);
    out->name = name;
}

void settle_rider(rider_state* rider, const slot_rider& what)
{
    switch (what.kind) {
    case slot_local_human: {
        const dReal* p = dBodyGetPosition(rider_frame_body(rider));
        for (int i = 0; i < 3; i++)
            start_frame_position[i] = float(p[i]);
        false_start_ticks = 0;
        set_rider_present(rider);
        break;
    }
    case slot_history_driven:
        set_rider_absent(rider);
        set_roll_damping(rider, 100);
        set_full_lock_speed(rider, 5);
        set_restricted_lock_speed(rider, 50);
        set_restricted_lock_angle(rider, history_lock_angle);
        break;
    case slot_robot:
        set_rider_present(rider);
        set_personality(rider, launch.practice ? "tester" : what.robot->personality);
        break;
    }
}

// Online the local human stands in its racing slot's gate (the first while spectating) and the
// remote riders after the start gates, around the racing slot's place.
int start_index(int s, int code, int r, int online)
{
    if (!online)
        return s;
    int racing = net_client.racing_slot;
    if (code == lineup_human)
        return racing == no_slot ? 0 : s;
    int n = start_position_count;
    return n + r + (n <= racing && n + r >= racing ? 1 : 0);
}

void create_riders(const int* work, int online)
{
    int k = 0, r = 0;
    for (int s = 0; s < rider_slot_count; s++) {
        int code = work[s];
        slot_kind[s] = slot_history_driven;
        char number[rider_number_size] = "";
        slot_rider what = {slot_history_driven, "", "rm125", {}, nullptr, nullptr};
        int placed = r;
        if (code == lineup_empty) {
            if (r >= demo.rider_count)
                continue;
            demo_rider& listed = demo_rider_tables[r];
            const char* textures[4] = {listed.rider_texture, listed.head_texture,
                listed.bike_texture, listed.wheel_texture};
            take_listed_rider(listed.number, listed.bike, textures, listed.name, &what);
            listed.slot = s;
            r++;
        } else if (code == lineup_human) {
            take_own_rider(s, online, number, &what);
        } else if (code == lineup_remote) {
            const remote_rider_row& row = remote_rider_tables[s];
            const char* textures[4] = {
                row.rider_texture, row.head_texture, row.bike_texture, row.wheel_texture};
            take_listed_rider(row.number, row.bike, textures, row.name, &what);
            r++;
        } else if (k < robot_row_count) {
            take_robot(code, k, number, &what);
        } else {
            continue; // every robot of the table rides already
        }
        rider_state* rider = create_rider_state(current_bike_name(what.bike), s, what.number,
            what.textures[0], what.textures[1], what.textures[2], what.textures[3]);
        if (!rider)
            continue;
        slot_kind[s] = what.kind;
        rider_slots[s] = rider;
        if (what.name)
            remote_rider_tables[s].name = intern_name(what.name);
        load_engine_sound(&engine_sounds[s], rider, what.textures[2]);
        float x, z, heading;
        start_place(start_index(s, code, placed, online), &x, &z, &heading);
        place_on_ground(rider, x, z, heading);
        settle_rider(rider, what);
        if (what.kind == slot_robot)
            k++;
    }
}

} // namespace

const robot_rider robot_rider_table[robot_row_count] = {
    {"20", "birch", "kx125", body1, head1, nullptr, nullptr},
    {"21", "birch", "kx125", body2, head2, nullptr, nullptr},
    {"22", "birch", "kx125", body3, head3, nullptr, nullptr},
    {"23", "birch", "kx125", body1, nullptr, "@kx125-alt1.png", wheels1},
    {"24", "birch", "kx125", body1, nullptr, nullptr, nullptr},
    {"25", "birch", "yz125", body2, head1, nullptr, nullptr},
    {"26", "birch", "yz125", body3, head2, nullptr, nullptr},
    {"27", "birch", "yz125", body1, head2, "@yz125-alt1.png", wheels1},
    {"28", "birch", "yz125", body1, head3, nullptr, nullptr},
    {"29", "birch", "yz125", body2, head1, nullptr, nullptr},
    {"30", "birch", "cr125", body3, nullptr, nullptr, nullptr},
    {"31", "birch", "cr125", body1, head1, "@cr125-alt1.png", wheels1},
    {"32", "birch", "cr125", body1, head2, nullptr, nullptr},
    {"33", "birch", "cr125", body2, head3, nullptr, nullptr},
    {"34", "birch", "cr125", body3, head1, nullptr, nullptr},
    {"35", "birch", "rm125", body1, nullptr, "@rm125-alt1.png", wheels1},
    {"36", "birch", "rm125", body1, head1, nullptr, nullptr},
    {"37", "birch", "rm125", body2, head2, nullptr, nullptr},
    {"38", "birch", "rm125", body3, head3, nullptr, nullptr},
    {"39", "birch", "rm125", nullptr, head1, nullptr, nullptr},
    {"40", "alder", "crf250", body1, head1, nullptr, nullptr},
    {"41", "alder", "crf250", body2, head2, nullptr, nullptr},
    {"42", "alder", "crf250", body3, head3, nullptr, nullptr},
    {"43", "alder", "crf250", nullptr, nullptr, nullptr, nullptr},
    {"44", "alder", "crf250", body1, head2, nullptr, nullptr},
    {"45", "alder", "kx250f", body2, head3, nullptr, nullptr},
    {"46", "alder", "kx250f", body3, head1, nullptr, nullptr},
    {"47", "alder", "kx250f", nullptr, head1, nullptr, nullptr},
    {"48", "alder", "kx250f", body1, head3, nullptr, nullptr},
    {"49", "alder", "kx250f", body2, head1, nullptr, nullptr},
    {"50", "alder", "rmz250", body3, head2, nullptr, nullptr},
    {"51", "alder", "rmz250", nullptr, nullptr, nullptr, nullptr},
    {"52", "alder", "rmz250", body1, head1, nullptr, nullptr},
    {"53", "alder", "rmz250", body2, head2, nullptr, nullptr},
    {"54", "alder", "yz250f", body3, head3, nullptr, nullptr},
    {"55", "alder", "yz250f", nullptr, head1, nullptr, nullptr},
    {"56", "alder", "yz250f", body1, head2, nullptr, nullptr},
    {"57", "alder", "yz250f", body2, head3, nullptr, nullptr},
    {"58", "alder", "yz250f", body3, head1, nullptr, nullptr},
    {"59", "alder", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
    {"60", "birch", "crf250", body1, head3, nullptr, nullptr},
    {"61", "birch", "crf250", body2, head1, nullptr, nullptr},
    {"62", "birch", "crf250", body3, head2, nullptr, nullptr},
    {"63", "birch", "crf250", nullptr, head1, nullptr, nullptr},
    {"64", "birch", "crf250", body1, head1, nullptr, nullptr},
    {"65", "birch", "kx250f", body2, head2, nullptr, nullptr},
    {"66", "birch", "kx250f", body3, head3, nullptr, nullptr},
    {"67", "birch", "kx250f", nullptr, nullptr, nullptr, nullptr},
    {"68", "birch", "kx250f", body1, head2, nullptr, nullptr},
    {"69", "birch", "kx250f", body2, head3, nullptr, nullptr},
    {"70", "birch", "rmz250", body3, head1, nullptr, nullptr},
    {"71", "birch", "rmz250", nullptr, head1, nullptr, nullptr},
    {"72", "birch", "rmz250", body1, head3, nullptr, nullptr},
    {"73", "birch", "rmz250", body2, head1, nullptr, nullptr},
    {"74", "birch", "rmz250", body3, head2, nullptr, nullptr},
    {"75", "birch", "yz250f", nullptr, nullptr, nullptr, nullptr},
    {"76", "birch", "yz250f", body1, head1, nullptr, nullptr},
    {"77", "birch", "yz250f", body2, head2, nullptr, nullptr},
    {"78", "birch", "yz250f", body3, head3, nullptr, nullptr},
    {"79", "birch", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
    {"80", "cedar", "crf250", body1, head1, "@crf250-alt1.png", wheels1},
    {"81", "cedar", "crf250", body2, head2, "@crf250-alt2.png", wheels2},
    {"82", "cedar", "crf250", body1, head1, "@crf250-alt1.png", wheels1},
    {"83", "cedar", "crf250", body2, head2, "@crf250-alt2.png", wheels2},
    {"84", "cedar", "crf250", body1, head1, "@crf250-alt1.png", wheels1},
    {"85", "cedar", "kx250f", body1, head1, "@kx250f-alt1.png", wheels1},
    {"86", "cedar", "kx250f", body2, head2, "@kx250f-alt2.png", wheels2},
    {"87", "cedar", "kx250f", body1, head1, "@kx250f-alt1.png", wheels1},
    {"88", "cedar", "kx250f", body2, head2, "@kx250f-alt2.png", wheels2},
    {"89", "cedar", "kx250f", body1, head1, "@kx250f-alt1.png", wheels1},
    {"90", "cedar", "yz250f", body1, head1, "@yz250f-alt1.png", wheels1},
    {"91", "cedar", "yz250f", body2, head2, "@yz250f-alt2.png", wheels2},
    {"92", "cedar", "yz250f", body1, head1, "@yz250f-alt1.png", wheels1},
    {"93", "cedar", "yz250f", body2, head2, "@yz250f-alt2.png", wheels2},
    {"94", "cedar", "yz250f", body1, head1, "@yz250f-alt1.png", wheels1},
    {"95", "cedar", "rmz250", body1, head1, "@rmz250-alt1.png", wheels1},
    {"96", "cedar", "rmz250", body2, head2, "@rmz250-alt2.png", wheels2},
    {"97", "cedar", "rmz250", body1, head1, "@rmz250-alt1.png", wheels1},
    {"98", "cedar", "rmz250", body2, head2, "@rmz250-alt2.png", wheels2},
    {"99", "cedar", "rmz250", body1, head1, "@rmz250-alt1.png", wheels1},
};

void free_slot_rider(int slot)
{
    if (engine_sounds[slot].voice) {
        sound_free(engine_sounds[slot].voice);
        engine_sounds[slot].voice = nullptr;
    }
    if (rider_slots[slot]) {
        free_rider_state(rider_slots[slot]);
        rider_slots[slot] = nullptr;
    }
    slot_kind[slot] = slot_history_driven;
}

void free_all_riders()
{
    log_printf("Deallocating bikes\n");
    for (int s = 0; s < rider_slot_count; s++)
        free_slot_rider(s);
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

void restart_race(const int* given_lineup, int playing_demo, int record_demo, int race_ticks,
    int laps, int skill, int online)
{
    log_printf(log_flush_message);
    update_series_standings();
    show_loading_step("Resetting...");
    shuffle_robots();
    show_loading_step("Remembering lines...");
    if (track_folder)
        clear_line_library();
    close_demo_playback();
    close_demo_recording();
    show_loading_step("Cleaning up...");
    free_all_riders();
    race_tick = 0;
    race_time_ticks = race_ticks;
    race_extra_laps = laps;
    start_hold_ticks = int(start_hold_seconds / tick_length);
    double u = double(random_u32() & 0x7fffffffu) * (1.0 / 2147483648.0);
    race_start_tick = online ? net_client.server_start_tick : int((13 + 2 * u) / tick_length);
    time_trial_active = given_lineup == nullptr;
    if (!online)
        forget_remote_riders();

    if (!load_race_track(playing_demo, online))
        return;
    if (online)
        active_terrain->edit_lock = 1;

    int work[rider_slot_count];
    if (time_trial_active) {
        best_lap_ticks = last_lap_ticks = 0;
        memset(work, 0, sizeof work);
        work[0] = lineup_human;
        race_tick = int(time_trial_start_seconds / tick_length);
    } else {
        for (int s = 0; s < rider_slot_count; s++)
            work[s] = known_code(given_lineup[s], online);
    }
    choose_watched_slot(work, demo.rider_count > 0);
    load_line_file(skill);
    show_loading_step("Analyzing lines...");
    prune_line_library();
    plan_lap_routes();
    show_loading_step("Loading bikes...");
    create_riders(work, online);
    clear_state_history();
    demo.place_said = 0;
    if (record_demo)
        open_demo_for_writing();

    reset_particles();
    if (line_library)
        for (int i = 0; i < line_segment_count * line_slots_per_segment; i++)
            line_library[i].last_picked = -1000000;
    char line[64];
    snprintf(line, sizeof line, "%d MB texture memory used\n", int(texture_memory >> 20));
    console_print(line);
    purge_textures();
    purge_models();
    // A played file's limit and laps are the race's.
    if (race_time_ticks != 0) {
        race_laps = halfway_lap = laps_not_fixed;
    } else {
        race_laps = race_extra_laps;
        halfway_lap = int((int64_t(race_extra_laps) + 1) / 2); // a series may ask for INT_MAX
    }
    raise_start_gates();
    if (time_trial_active) {
        // The attempt starts minutes after any drop, when the gates no longer swing; raised,
        // they would stand across the lap.
        lay_start_gates_down();
        start_time_trial();
    }

    record_demo_block(1);
    play_demo_blocks();
    results_written = 0;
    update_race_order();
    if (!watched_rider() && race_order_count > 0)
        watched_slot = race_order[0].slot;
    dJointGroupEmpty(contact_joint_group);
    if (watched_rider() && slot_kind[watched_slot] == slot_local_human)
        apply_bike_setup(watched_rider());
    if (rider_state* watched = watched_rider()) {
        const dReal* p = dBodyGetPosition(rider_frame_body(watched));
        free_camera.position[0] = float(p[0]);
        free_camera.position[1] = float(p[1]) + 5;
        free_camera.position[2] = float(p[2]);
    }
    set_working_set();
    log_printf(log_noflush_message);
}
