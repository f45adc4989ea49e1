// Tile type readers: tileinfo (keyword lines, one tile type per addtile) and the older
// texturelist (one line per tile type), and the material codes computed from the names.
#include "terrain/tile_types.h"

#include <ctype.h>
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "resources/console.h"
#include "resources/intern.h"
#include "resources/stream.h"
#include "terrain/tick_length.h"

namespace {

// Every speed read is raised to this, so that a speed of 0 can end a point list.
const float min_speed = 9.5367432e-07f; // 2^-20

// The defaults fill list places that a tileinfo tile type left without a point, and replace the
// numbers of a texturelist line that has none or bad ones.
const float default_friction = 1.0f;
const float default_roll_touching = 5.0f;
const float default_roll_pressed = 15.0f;
const float default_point_speed = 1.0f;

// Paired by index with erode_names: read_erode_line stores the value of keyword e at place e, so a
// parameter added to one table must go to the same place in the other.
const float erode_defaults[erode_param_count] = {
    1.0f, 50.0f, 150.0f, 2.0f, 4.0f, 0.25f, 10.0f, 15.0f};
const char* const erode_names[erode_param_count] = {
    "erode_depth",
    "erode_lower",
    "erode_upper",
    "erode_displacement",
    "erode_radius",
    "erode_max_slope",
    "erode_off_speed",
    "erode_on_speed",
};

// The tile type that tileinfo lines describe until its addtile.
struct tile_draft {
    // Null until a texture line is read; tile_type_name accepts that and gives an empty name.
    const char* texture_name;
    // Only the first friction_count rows hold values, and likewise for roll and roost; rows past
    // the count may be uninitialised or left from an earlier tile type.
    float friction[material_points][2]; // value, speed
    int friction_count;
    float roll[material_points][3]; // touching, pressed in, speed
    int roll_count;
    roost_type roost[roost_slots];
    int roost_count;
    // Has no count, as clear_draft fills every place with its default and an erode line overwrites
    // a single one.
    float erode[erode_param_count];
};

void warn(const char* text) { console_print(text); }

// Base for each roost line and filler for the slots without one. Its kind is roost_none, so an
// unfilled slot stays distinct from a roost line, which sets roost_dirt or roost_splash.
roost_type default_roost()
{
    roost_type r;
    r.kind = roost_none;
    r.texture = 0;
    r.count = 10.0f;
    r.dig = 1.0f;
    r.slip_threshold = 4.0f;
    r.slow_angle = 1.5707964f;
    r.fast_angle = 0.19634955f;
    r.slow_speed = 0.0f;
    r.fast_speed = 64.0f;
    r.size = 0.25f;
    r.grow = 4.0f;
    r.drag = 0.5f;
    r.vscale = 1.0f;
    r.randomize = 15.0f;
    for (int c = 0; c < 4; c++)
        r.colour[c] = 255;
    r.fade[0] = 0;
    r.fade[1] = 0;
    r.fade[2] = 0;
    // Fades are held per tick: -2 is what fade_a=-256 in a roost line would give, since -256 / 128
    // = -2.
    r.fade[3] = -2;
    r.texture_name = intern_name("@roost.png");
    return r;
}

// Must run before the first use of a draft. It resets counts rather than rows, which is enough
// because add_tile_type reads no row past its count.
void clear_draft(tile_draft* draft)
{
    draft->texture_name = nullptr;
    draft->friction_count = 0;
    draft->roll_count = 0;
    draft->roost_count = 0;
    for (int k = 0; k < erode_param_count; k++)
        draft->erode[k] = erode_defaults[k];
}

float at_least(float value, float minimum)
{
    return value > minimum ? value : minimum; // NaN takes the minimum
}

// The low 8 bits of trunc(value), for any finite value.
int low_byte(double value)
{
    // The reduction happens in double because converting a double outside int's range to int is
    // undefined. fmod keeps the sign of its first operand, so negatives are lifted by 256: 300.7
    // gives 44, and -2.5 gives -2, then 254.
    double m = fmod(trunc(value), 256.0);
    if (m < 0.0)
        m += 256.0;
    return (int)m;
}

// Name used for material codes: one leading '@' dropped, then cut to start at the last '/'.
std::string tile_type_name(const char* texture_name)
{
    if (!texture_name)
        return std::string();
    if (*texture_name == '@')
        texture_name++;
    // The slash itself stays in the result: "@dirt.png" gives "dirt.png", but "@mud/dirt.png"
    // gives "/dirt.png".
    const char* slash = strrchr(texture_name, '/');
    return std::string(slash ? slash : texture_name);
}

// Sorts points of `width` floats by their last float with the exchange sort of the format.
void sort_points_by_speed(float* points, int count, int width)
{
    // After pass i, place i holds the lowest speed of those left. Points of equal speed can change
    // order: speeds 2 (first), 2 (second), 1 end as 1, 2 (second), 2 (first). Another sort could
    // therefore yield other tables for the same file.
    for (int i = 0; i < count; i++) {
        for (int j = i + 1; j < count; j++) {
            float* a = points + i * width;
            float* b = points + j * width;
            if (a[width - 1] > b[width - 1]) {
                for (int k = 0; k < width; k++) {
                    float t = a[k];
                    a[k] = b[k];
                    b[k] = t;
                }
            }
        }
    }
}

// Appends the draft as tile type k and empties it for the next one. There is no check for a full
// table here; both readers test tile_type_count before they take a line, and a line adds at most
// one type.
void add_tile_type(terrain_data* terrain, tile_draft* draft, std::vector<std::string>* names)
{
    int k = terrain->tile_type_count;
    terrain->tile_texture_names[k] = draft->texture_name;
    terrain->tile_textures[k] = 0;
    terrain->tile_pixels[k] = nullptr;
    terrain->tile_widths[k] = 0;
    terrain->tile_heights[k] = 0;

    // Lines may give their points in any speed order; the tables hold them by rising speed.
    sort_points_by_speed(&draft->friction[0][0], draft->friction_count, 2);
    sort_points_by_speed(&draft->roll[0][0], draft->roll_count, 3);
    for (int p = 0; p < material_points; p++) {
        if (p < draft->friction_count) {
            terrain->friction_values[k][p] = draft->friction[p][0];
            terrain->friction_speeds[k][p] = draft->friction[p][1];
        } else {
            terrain->friction_values[k][p] = default_friction;
            // Without any friction line, place 0 still gets a usable point at speed 1. Other
            // unused places get speed 0 as the end mark, so two points leave s0, s1, 0 and so on.
            // A list that fills all places has no end mark.
            terrain->friction_speeds[k][p] = p == 0 ? default_point_speed : 0.0f;
        }
        if (p < draft->roll_count) {
            terrain->roll_values[k][p][0] = draft->roll[p][0];
            terrain->roll_values[k][p][1] = draft->roll[p][1];
            terrain->roll_speeds[k][p] = draft->roll[p][2];
        } else {
            terrain->roll_values[k][p][0] = default_roll_touching;
            terrain->roll_values[k][p][1] = default_roll_pressed;
            terrain->roll_speeds[k][p] = p == 0 ? default_point_speed : 0.0f;
        }
    }
    for (int r = 0; r < roost_slots; r++)
        terrain->roost_types[k][r] = r < draft->roost_count ? draft->roost[r] : default_roost();
    for (int e = 0; e < erode_param_count; e++)
        terrain->erode_params[k][e] = draft->erode[e];

    // Has to come before clear_draft, which drops the texture name. One name is added per tile
    // type, so an index into names is the tile type's number when the tables were empty at the
    // start of reading.
    names->push_back(tile_type_name(draft->texture_name));
    terrain->tile_type_count = k + 1;
    clear_draft(draft);
}

// Runs after the whole file is read, because a transition's name may refer to materials that are
// listed after it.
void set_material_codes(terrain_data* terrain, const std::vector<std::string>& names)
{
    // Holds pointers into the strings of names, so names must not change while the table is in
    // use.
    std::vector<const char*> table;
    for (const std::string& name : names)
        table.push_back(name.c_str());
    int count = (int)table.size();
    for (int k = 0; k < count; k++) {
        int code = tile_material_code(table[k], table.data(), count);
        // A plain material meets only itself: A and B are both k and the mask is 0, so type 3 gets
        // 3 * 65536 + 3 * 256 = 197376. The code -256 is stored as it is.
        terrain->material_codes[k] = code == -1 ? k * 65536 + k * 256 : code;
    }
}

// Splits at blank, form feed, line feed, carriage return, tab and backspace; a double quote
// starts a part that may hold those, and quoted and plain parts join into one token.
const char* next_roost_token(const char* p, char* token, size_t size)
{
    static const char separators[] = " \f\n\r\t\b";
    // The test of *p must come first: strchr also finds the terminating zero of separators, so
    // without it the loop would run past the end of the line.
    while (*p && strchr(separators, *p))
        p++;
    if (!*p)
        return nullptr;
    size_t length = 0;
    bool quoted = false;
    // The token texture="my dirt.png" comes out as texture=my dirt.png. A quote that is never
    // closed takes in the rest of the line.
    for (; *p && (quoted || !strchr(separators, *p)); p++) {
        if (*p == '"')
            quoted = !quoted;
        else if (length + 1 < size)
            token[length++] = *p;
    }
    // Characters that did not fit were skipped but still consumed, so the next call starts at a
    // new token and not in the middle of this one.
    token[length] = 0;
    return p;
}

// Selects how apply_roost_token converts and stores the text behind the key.
enum roost_key_kind { key_texture, key_splash, key_float, key_colour, key_fade };

struct roost_key {
    const char* key;
    roost_key_kind kind;
    int index; // float field or colour channel
};

// Keys are compared as prefixes. Each ends in its only '=', so none can be the start of another
// and their order is free. The index of a key_float entry must match the field order in
// roost_float.
const roost_key roost_keys[] = {
    {"texture=", key_texture, 0},
    {"splash=", key_splash, 0},
    {"count=", key_float, 0},
    {"dig=", key_float, 1},
    {"slip_threshold=", key_float, 2},
    {"slow_angle=", key_float, 3},
    {"fast_angle=", key_float, 4},
    {"slow_speed=", key_float, 5},
    {"fast_speed=", key_float, 6},
    {"size=", key_float, 7},
    {"grow=", key_float, 8},
    {"drag=", key_float, 9},
    {"vscale=", key_float, 10},
    {"randomize=", key_float, 11},
    {"r=", key_colour, 0},
    {"g=", key_colour, 1},
    {"b=", key_colour, 2},
    {"a=", key_colour, 3},
    {"fade_r=", key_fade, 0},
    {"fade_g=", key_fade, 1},
    {"fade_b=", key_fade, 2},
    {"fade_a=", key_fade, 3},
};

// The order of fields is tied to the indices in roost_keys, for example 4 for fast_angle. The
// index is not checked, so it must come from that table.
float* roost_float(roost_type* r, int index)
{
    float* fields[] = {&r->count, &r->dig, &r->slip_threshold, &r->slow_angle, &r->fast_angle,
        &r->slow_speed, &r->fast_speed, &r->size, &r->grow, &r->drag, &r->vscale, &r->randomize};
    return fields[index];
}

// Stores one key=value token into r. Tokens are applied from left to right, so a repeated key
// keeps its last value.
void apply_roost_token(roost_type* r, const char* token)
{
    for (const roost_key& key : roost_keys) {
        size_t key_length = strlen(key.key);
        if (strncmp(token, key.key, key_length) != 0)
            continue;
        const char* rest = token + key_length;
        if (key.kind == key_texture) {
            r->texture_name = intern_name(rest);
            return;
        }
        char* end;
        // strtod stops at the first character that is not part of a number, so "count=5x" is taken
        // as 5; end == rest means there was no number at all.
        double value = strtod(rest, &end);
        if (key.kind == key_splash) {
            // splash=0 or an unreadable value leaves the kind as it was and gives no warning.
            if (end != rest && value != 0.0)
                r->kind = roost_splash;
            return;
        }
        // A value beyond float range would be stored as infinity.
        bool found = end != rest && fabs(value) <= FLT_MAX;
        // A bad value sets the field to 0 rather than keeping its default. It also keeps
        // infinities and NaN away from low_byte, which needs a finite value.
        if (!found)
            value = 0.0;
        // Colours and fades keep only their low 8 bits, so r=300 stores 44. Fades are truncated
        // after the division by 128, so a fade between -128 and 128 per second becomes 0.
        if (key.kind == key_float)
            *roost_float(r, key.index) = (float)value;
        else if (key.kind == key_colour)
            r->colour[key.index] = (unsigned char)low_byte(value);
        else
            r->fade[key.index] =
                (signed char)low_byte(value * tick_length); // per second to per tick
        if (!found) {
            char text[64];
            // The precision is one less than the key's length, which leaves its '=' out of the
            // message.
            snprintf(
                text, sizeof text, "tileinfo warning: bad %.*s\n", (int)key_length - 1, key.key);
            warn(text);
        }
        return;
    }
    char text[96];
    snprintf(text, sizeof text, "tileinfo warning: unknown roost parameter '%.40s'\n", token);
    warn(text);
}

void read_roost_line(tile_draft* draft, const char* argument)
{
    if (draft->roost_count >= roost_slots) {
        warn("tileinfo warning: too many roost types\n");
        return;
    }
    roost_type* r = &draft->roost[draft->roost_count++];
    *r = default_roost();
    // Set before the tokens are applied, so that a splash= token can replace it.
    r->kind = roost_dirt;
    // As large as the line buffer of read_tileinfo, so no token of a line is cut.
    char token[1024];
    const char* p = argument;
    while ((p = next_roost_token(p, token, sizeof token)))
        apply_roost_token(r, token);
}

void read_friction_line(tile_draft* draft, const char* argument)
{
    if (draft->friction_count >= material_points) {
        warn("tileinfo warning: too many friction points\n");
        return;
    }
    float value, speed;
    // %f also accepts "nan" and "inf", hence the finite checks; a NaN speed would make every
    // comparison in the sort false. A rejected line uses up no point.
    if (sscanf(argument, "%f %f", &value, &speed) != 2 || !isfinite(value) || !isfinite(speed)) {
        warn("tileinfo warning: bad friction parameters\n");
        return;
    }
    float* point = draft->friction[draft->friction_count++];
    point[0] = at_least(value, 0.0f);
    point[1] = at_least(speed, min_speed);
}

void read_roll_line(tile_draft* draft, const char* argument)
{
    if (draft->roll_count >= material_points) {
        warn("tileinfo warning: too many roll_resist points\n");
        return;
    }
    float touching, pressed, speed;
    if (sscanf(argument, "%f %f %f", &touching, &pressed, &speed) != 3 || !isfinite(touching) ||
        !isfinite(pressed) || !isfinite(speed)) {
        warn("tileinfo warning: bad roll_resist parameters\n");
        return;
    }
    // The speed goes last because sort_points_by_speed takes the last float of each row as its
    // key.
    float* point = draft->roll[draft->roll_count++];
    point[0] = at_least(touching, 0.0f);
    point[1] = at_least(pressed, 0.0f);
    point[2] = at_least(speed, min_speed);
}

// The result tells whether the keyword was an erode parameter, not whether its value was good. A
// bad value warns, keeps what the draft held and still returns true, so the caller does not report
// an unknown identifier too.
bool read_erode_line(tile_draft* draft, const char* keyword, const char* argument)
{
    for (int e = 0; e < erode_param_count; e++) {
        if (strcmp(keyword, erode_names[e]) != 0)
            continue;
        float value;
        if (sscanf(argument, "%f", &value) == 1 && isfinite(value)) {
            draft->erode[e] = value;
        } else {
            char text[64];
            snprintf(text, sizeof text, "tileinfo warning: bad %s\n", keyword);
            warn(text);
        }
        return true;
    }
    return false;
}

// The first tile type whose name is the given prefix followed by '.', or -1.
int first_type_named(const char* prefix, size_t length, const char* const* names, int count)
{
    for (int k = 0; k < count; k++) {
        // The '.' must follow at once, so "dirt" finds "dirt.png" but not "dirt2.png". The
        // character at length is read only after a full match, when the name is known to be long
        // enough.
        if (strncmp(names[k], prefix, length) == 0 && names[k][length] == '.')
            return k;
    }
    return -1;
}

} // namespace

// With "dirt.png" as type 0 and "grass.png" as type 1, "dirt-grass-0101.png" gives A = 0, B = 1
// and mask 5, so 0 + 256 + 5 = 261.
int tile_material_code(const char* name, const char* const* names, int count)
{
    const char* dash = strchr(name, '-');
    if (!dash)
        return -1;
    // An unknown first part gives -1, not -256: the name merely contains a dash, and
    // set_material_codes treats it as a material of its own.
    int a = first_type_named(name, (size_t)(dash - name), names, count);
    if (a < 0)
        return -1;
    const char* rest = dash + 1;
    // A variant such as "dirt-alt2.png" gets the same code as the plain material it belongs to.
    // The digit is required, so a second material whose name starts with "alt" is still read as a
    // transition.
    if (strncmp(rest, "alt", 3) == 0 && isdigit((unsigned char)rest[3]))
        return a * 65536 + a * 256;
    const char* second_dash = strchr(rest, '-');
    if (!second_dash)
        return -256;
    int b = first_type_named(rest, (size_t)(second_dash - rest), names, count);
    if (b < 0)
        return -256;
    int mask = 0;
    // The first digit is the highest bit, with weight 8. Any other character, the end of the name
    // included, returns at once with mask 0, so nothing past the end is read.
    for (int k = 1; k <= 4; k++) {
        char bit = second_dash[k];
        if (bit != '0' && bit != '1')
            return a * 65536 + b * 256;
        mask = mask * 2 + (bit - '0');
    }
    return a * 65536 + b * 256 + mask;
}

// Settings gather in one draft until addtile stores it; those after the last addtile are dropped.
// Reading stops once the table is full, and the remaining lines are left unread.
int read_tileinfo(terrain_data* terrain, stream* file)
{
    std::vector<std::string> names;
    tile_draft draft;
    clear_draft(&draft);
    char line[1024];
    while (terrain->tile_type_count < max_tile_types && stream_gets(file, line, sizeof line)) {
        char* keyword = line + strspn(line, " \t\r\n");
        if (!*keyword)
            continue;
        char* end = keyword + strcspn(keyword, " \t\r\n");
        char* argument = end;
        if (*end == ' ' || *end == '\t')
            argument = end + 1 + strspn(end + 1, " \t");
        // The argument runs to the end of the line with its inner and trailing blanks, so a
        // texture name may contain spaces. Without an argument it becomes an empty string.
        argument[strcspn(argument, "\r\n")] = 0;
        *end = 0;

        if (strcmp(keyword, "texture") == 0)
            draft.texture_name = intern_name(argument);
        else if (strcmp(keyword, "friction") == 0)
            read_friction_line(&draft, argument);
        else if (strcmp(keyword, "roll_resist") == 0)
            read_roll_line(&draft, argument);
        else if (strcmp(keyword, "roost") == 0)
            read_roost_line(&draft, argument);
        else if (strcmp(keyword, "addtile") == 0)
            add_tile_type(terrain, &draft, &names);
        else if (!read_erode_line(&draft, keyword, argument)) {
            char text[1024];
            snprintf(text, sizeof text, "tileinfo warning: Unknown identifier '%.950s'\n", keyword);
            warn(text);
        }
    }
    set_material_codes(terrain, names);
    return 1;
}

int read_texturelist(terrain_data* terrain, stream* file)
{
    std::vector<std::string> names;
    char line[1023];
    while (terrain->tile_type_count < max_tile_types && stream_gets(file, line, sizeof line)) {
        char* p = line;
        while (isspace((unsigned char)*p))
            p++;
        if (!*p)
            continue;
        float friction, touching, pressed;
        int offset = 0;
        const char* name = p;
        // %n is not counted in the result, so 3 means all numbers were read. For "1 5 15 dirt.png"
        // the offset is 7, where the name starts. With fewer numbers the whole line is the name,
        // and the defaults replace anything partly read.
        if (sscanf(p, "%f %f %f %n", &friction, &touching, &pressed, &offset) == 3) {
            name = p + offset;
            if (!isfinite(friction) || !isfinite(touching) || !isfinite(pressed)) {
                char text[1024];
                snprintf(
                    text, sizeof text, "texturelist warning: bad numbers for '%.900s'\n", name);
                warn(text);
                // The line still makes a tile type, because dropping it would shift the numbers of
                // all later types.
                friction = default_friction;
                touching = default_roll_touching;
                pressed = default_roll_pressed;
            }
        } else {
            friction = default_friction;
            touching = default_roll_touching;
            pressed = default_roll_pressed;
        }
        std::string texture = "@" + std::string(name, strcspn(name, "\r\n"));

        tile_draft draft;
        clear_draft(&draft);
        draft.texture_name = intern_name(texture.c_str());
        draft.friction_count = 1;
        draft.friction[0][0] = at_least(friction, 0.0f);
        draft.friction[0][1] = default_point_speed;
        draft.roll_count = 1;
        draft.roll[0][0] = at_least(touching, 0.0f);
        draft.roll[0][1] = at_least(pressed, 0.0f);
        draft.roll[0][2] = default_point_speed;
        draft.roost[0] = default_roost();
        draft.roost[0].kind = roost_dirt;
        draft.roost_count = 1;
        // Taken before add_tile_type raises the count, so k is the type just being added.
        int k = terrain->tile_type_count;
        add_tile_type(terrain, &draft, &names);
        // Every place holds the line's values; only the first has a speed.
        for (int place = 1; place < material_points; place++) {
            // Replaces the defaults that add_tile_type put into the places behind the single
            // point.
            terrain->friction_values[k][place] = terrain->friction_values[k][0];
            terrain->roll_values[k][place][0] = terrain->roll_values[k][0][0];
            terrain->roll_values[k][place][1] = terrain->roll_values[k][0][1];
        }
    }
    set_material_codes(terrain, names);
    return 1;
}
