// The built-in light, and reading the lighting file over it one "identifier value" line at a
// time.
#include "resources/track_lighting.h"

#include "platform/gl_caps.h"
#include "resources/console.h"
#include "resources/stream.h"
#include "resources/texture_cache.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads a track's lighting file into global state: light, fog, sky textures and flares.
// read_lighting resets everything, then hands each line to read_line, which splits it and sends
// the value to the reader for its identifier. Flares are gathered over several lines in one
// building record, which a closing line moves to flare_list. After the last line the values are
// limited, missing sky textures get their defaults and the fog goes to GL.
constexpr float min_near_plane = 0.0009765625f;
constexpr float max_near_plane = 0.875f;
constexpr float max_far_plane = 1048576.0f;

const char* const sky_keywords[sky_face_count] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u"};
const char* const sky_defaults[sky_face_count] = {
    "@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm"};

// Copies the first count scanned values that are finite; the others keep theirs.
void take_finite(float* target, const float* scanned, int count)
{
    for (int i = 0; i < count; i++)
        if (std::isfinite(scanned[i]))
            target[i] = scanned[i];
}

// A vector cut short still counts for the numbers it has: "[ 1 2" sets the first two components
// and leaves the third. No match, or an empty value, changes nothing.
void read_vector(const char* value, float target[3])
{
    float v[3];
    int fields = sscanf(value, " [ %f %f %f ] ", &v[0], &v[1], &v[2]);
    if (fields > 0)
        take_finite(target, v, fields);
}

void read_distance(const char* value, float* target)
{
    float v;
    if (sscanf(value, "%f", &v) == 1 && std::isfinite(v))
        *target = v;
}

// Takes all seven fields or nothing: two factors, three colour components, the size and a texture
// name. Every check comes before the element is counted, so a bad line leaves no half-filled
// element. Elements past max_flare_elements are dropped.
void add_flare_element(flare* building, const char* value)
{
    float v[6];
    static char name[1024];
    if (sscanf(value, " [ %f %f ] [ %f %f %f ] %f %1023s", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
            name) != 7)
        return;
    if (building->element_count >= max_flare_elements)
        return;
    for (float f : v)
        if (!std::isfinite(f))
            return;
    flare_element* element = &building->elements[building->element_count++];
    element->factors[0] = v[0];
    element->factors[1] = v[1];
    memcpy(element->colour, v + 2, sizeof(element->colour));
    element->size = v[5];
    element->texture = load_texture(name);
}

// Unset elements are white and of size 1; everything else, the element count included, starts at
// 0.
void clear_flare(flare* building)
{
    memset(building, 0, sizeof(*building));
    for (flare_element& element : building->elements) {
        element.colour[0] = element.colour[1] = element.colour[2] = 1;
        element.size = 1;
    }
}

// Closes a flare, so its flare_element lines must stand before its flare_point or flare_vector
// line. The list holds whole flare records, and the building one is then cleared for the next
// flare.
void finish_flare(flare* building, const char* value, int kind)
{
    read_vector(value, building->point);
    building->kind = kind;
    array_append(&flare_list, building);
    clear_flare(building);
}

// Unlike a vector, fog needs all four numbers to be there and finite, so colour and density change
// together or not at all. The fourth component of fog_colour is not touched.
void read_fog(const char* value)
{
    float v[4];
    if (sscanf(value, " [ %f %f %f ] %f ", &v[0], &v[1], &v[2], &v[3]) != 4)
        return;
    for (float f : v)
        if (!std::isfinite(f))
            return;
    memcpy(fog_colour, v, 3 * sizeof(float));
    fog_density = v[3];
}

// One line; false for an identifier no line may have.
bool read_line(char* line, flare* building)
{
    char* id = line + strspn(line, " \t");
    if (!*id)
        return true;
    // Splits the line in place: "near_plane 0.5\r\n" becomes the identifier "near_plane" and, once
    // the trailing blanks and line end are cut, the value "0.5". An identifier alone gets an empty
    // value.
    char* value = id + strcspn(id, " \t");
    if (*value)
        *value++ = 0;
    value += strspn(value, " \t");
    size_t length = strlen(value);
    while (length > 0 &&
        (value[length - 1] == ' ' || value[length - 1] == '\t' || value[length - 1] == '\n' ||
            value[length - 1] == '\r'))
        value[--length] = 0;

    track_lighting_state& l = track_lighting;
    if (strcmp(id, "sun_vector") == 0)
        read_vector(value, l.sun_vector);
    else if (strcmp(id, "sun_color") == 0)
        read_vector(value, l.sun_color);
    else if (strcmp(id, "ambient") == 0)
        read_vector(value, l.ambient);
    else if (strcmp(id, "global_ambient") == 0)
        read_vector(value, l.global_ambient);
    else if (strcmp(id, "sky_env") == 0)
        sky_env = load_texture(value);
    else if (strcmp(id, "flare_element") == 0)
        add_flare_element(building, value);
    else if (strcmp(id, "flare_point") == 0)
        finish_flare(building, value, flare_point_source);
    else if (strcmp(id, "flare_vector") == 0)
        finish_flare(building, value, flare_direction);
    else if (strcmp(id, "fog") == 0)
        read_fog(value);
    else if (strcmp(id, "dynamic_lighting") == 0)
        l.dynamic_lighting = strtol(value, nullptr, 10) > 0;
    else if (strcmp(id, "near_plane") == 0)
        read_distance(value, &l.near_plane);
    else if (strcmp(id, "far_plane") == 0)
        read_distance(value, &l.far_plane);
    else {
        // The sky faces are looked up by table, so sky_keywords, sky_defaults and sky_textures
        // must keep the same order.
        for (int i = 0; i < sky_face_count; i++) {
            if (strcmp(id, sky_keywords[i]) == 0) {
                sky_textures[i] = load_texture(value);
                return true;
            }
        }
        char message[1024];
        snprintf(
            message, sizeof(message), "Error reading lighting: Unknown identifier '%.950s'\n", id);
        console_print(message);
        // Makes read_lighting stop at this line. What was read before it stays in force, and the
        // limits and defaults are still applied.
        return false;
    }
    return true;
}

// Runs after all lines, since near and far plane may come in either order. The near plane is
// limited first because the far plane is compared with it: near 0.5 and far 0.3 give a far plane
// of 1.
void limit_lighting()
{
    track_lighting_state& l = track_lighting;
    if (l.near_plane < min_near_plane)
        l.near_plane = min_near_plane;
    if (l.near_plane > max_near_plane)
        l.near_plane = max_near_plane;
    // A far plane at the near one leaves no depth: the frustum fails and linear depth divides
    // by zero.
    if (l.far_plane <= l.near_plane)
        l.far_plane = 2 * l.near_plane;
    else if (l.far_plane > max_far_plane)
        l.far_plane = max_far_plane;
    // Computed in double, since squaring a large float component such as 1e30 would overflow in
    // float.
    double x = l.sun_vector[0], y = l.sun_vector[1], z = l.sun_vector[2];
    double length = std::sqrt(x * x + y * y + z * z);
    // A sun without a direction keeps the default one.
    if (!(length > 0) || !std::isfinite(length)) {
        memcpy(l.sun_vector, default_track_lighting.sun_vector, sizeof(l.sun_vector));
        return;
    }
    // Brings the vector to unit length: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    for (float& c : l.sun_vector)
        c = float(c / length);
}

} // namespace

const track_lighting_state default_track_lighting = {
    {0.57735026f, 0.57735026f, 0.57735026f},
    {1.0f, 1.0f, 1.0f},
    {0.5f, 0.5f, 0.5f},
    {0.2f, 0.2f, 0.2f},
    0.25f,
    5000.0f,
    0,
};

track_lighting_state track_lighting = default_track_lighting;
unsigned int sky_textures[sky_face_count];
unsigned int sky_env;
float fog_colour[4] = {1, 1, 1, 1};
float fog_density;
growable_array flare_list;

// Leaves an empty list with no storage, so a second call does no harm. reset_track_lighting sets
// the array up again before flares are added.
void free_flares()
{
    free(flare_list.items);
    flare_list.items = nullptr;
    flare_list.capacity = flare_list.count = 0;
}

// Zero in a sky texture means not loaded yet, which read_lighting relies on when it fills in the
// defaults.
void reset_track_lighting()
{
    track_lighting = default_track_lighting;
    memset(sky_textures, 0, sizeof(sky_textures));
    sky_env = 0;
    fog_density = 0;
    free_flares();
    init_growable_array(&flare_list, sizeof(flare));
}

// Without a file it returns right after the reset: the built-in light holds, the sky textures stay
// 0 and GL's fog settings are not touched.
void read_lighting(const char* file_name)
{
    reset_track_lighting();
    stream* in = stream_open(file_name, "rb");
    if (!in)
        return;

    static flare building;
    // The record is static, so elements left without a closing line in an earlier file would
    // otherwise turn up in this one's first flare.
    clear_flare(&building);
    static char line[1024];
    while (stream_gets(in, line, sizeof(line)))
        if (!read_line(line, &building))
            break;
    limit_lighting();
    stream_close(in);

    // Covers faces that the file did not name as well as those whose texture failed to load.
    for (int i = 0; i < sky_face_count; i++)
        if (!sky_textures[i])
            sky_textures[i] = load_texture(sky_defaults[i]);
    if (!sky_env)
        sky_env = load_texture("@sky-env.ppm");
    // With GL_EXP the fog grows with distance times density, so the density 0 set by the reset
    // shows no fog.
    if (have_gl_context()) {
        glFogi(GL_FOG_MODE, GL_EXP);
        glFogf(GL_FOG_DENSITY, fog_density);
        glFogfv(GL_FOG_COLOR, fog_colour);
    }
}
