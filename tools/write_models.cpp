// Models of the game data, built from boxes, tubes and tori in each part's own body frame.
#include "tools/write_models.h"

#include "tools/model_builder.h"
#include "tools/tool_files.h"

#include <string>

namespace {

// Builds wheels, rider and bike parts as meshes and saves them as ".qm" files. Model functions
// make pieces, fill them with boxes, tubes, tori or plates and push them into a tool_model, which
// write() saves and reports. Only the rider's body and plate carry bones; the other models have a
// bone count of 0. write_models ends with the generic bike's parts through write_bike_part_models,
// which can also be called alone for another base name.
constexpr int rider_bones = 9;
// Rider bones: forearms, upper arms, shins, thighs (left then right), torso.
enum {
    // A right bone must directly follow its left one, because add_arm_and_leg_boxes adds side (0
    // or 1) to the left index: left_shin + 1 is 5, right_shin. torso is 8, the last index that
    // rider_bones allows.
    left_forearm,
    right_forearm,
    left_upper_arm,
    right_upper_arm,
    left_shin,
    right_shin,
    left_thigh,
    right_thigh,
    torso
};

// Regions of the bike texture: plastics on top, metal below.
constexpr uv_rect plastics = {0.0f, 0.0f, 1.0f, 0.5f};
// The split at 0.5 has to agree with bike_pixels, which paints grey from row size / 2 down.
constexpr uv_rect metal = {0.0f, 0.5f, 1.0f, 1.0f};
constexpr uv_rect whole = {0.0f, 0.0f, 1.0f, 1.0f};

std::vector<float> bone(int index)
{
    std::vector<float> weights(rider_bones, 0.0f);
    // Full weight on a single bone, so a box follows that bone rigidly. The index is unchecked and
    // must lie in 0 to 8.
    weights[index] = 1.0f;
    return weights;
}

int write(const std::string& folder, const char* name, const tool_model& model)
{
    std::string path = folder + "/" + name;
    return report_written(write_tool_model(path.c_str(), model), path);
}

// The axle runs along x. detail scales the segment counts: 4 gives the tyre 32 by 16 and the hub
// 16, while 1 gives 8 by 4 and 4.
tool_model wheel_model(float ring_radius, float tube_radius, int detail, int with_chrome)
{
    tool_model model = {0, {}};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    tool_piece tyre = make_piece(4.0f, 0.2f, 0.2f, 0.2f);
    add_torus(
        &tyre, origin, ring_radius, tube_radius, 8 * detail, 4 * detail, {0.0f, 0.0f, 1.0f, 0.5f});
    model.pieces.push_back(tyre);
    tool_piece hub = make_piece(32.0f, 0.6f, 0.6f, 0.6f);
    const float left[3] = {-0.25f, 0.0f, 0.0f};
    const float right[3] = {0.25f, 0.0f, 0.0f};
    add_tube(&hub, left, right, 0.2f, 4 * detail, {0.0f, 0.5f, 1.0f, 1.0f});
    model.pieces.push_back(hub);
    if (with_chrome) {
        // The rim reflects; reflective pieces go last, where the normal pass stops.
        tool_piece rim = make_piece(-1.0f, 0.9f, 0.9f, 0.9f, 0.8f);
        // The rim's ring lies on the tyre's inner edge: 0.8333 - 0.3333 = 0.5 for the front wheel.
        add_torus(&rim, origin, ring_radius - tube_radius, 0.05f, 8 * detail, 2 * detail, whole);
        model.pieces.push_back(rim);
    }
    return model;
}

// Limb boxes meet end to end at the joints, so a centre and its half size must change together:
// the upper arm ends at 1.006 + 0.45 = 1.456, where the forearm starts at 2.031 - 0.575 = 1.456.
void add_arm_and_leg_boxes(tool_piece* piece)
{
    for (int side = 0; side < 2; side++) {
        float s = side == 0 ? -1.0f : 1.0f;
        const float upper_arm[3] = {s * 1.006f, 0.875f, 0.01f};
        const float upper_arm_half[3] = {0.45f, 0.15f, 0.15f};
        // Arms map into the texture's upper half and legs into its lower half, so
        // write_part_texture's top colour dresses the arms and its bottom colour the legs.
        add_box(piece, upper_arm, upper_arm_half, {0.5f, 0.0f, 1.0f, 0.25f},
            bone(left_upper_arm + side));
        const float forearm[3] = {s * 2.031f, 0.875f, 0.01f};
        const float forearm_half[3] = {0.575f, 0.12f, 0.12f};
        add_box(piece, forearm, forearm_half, {0.5f, 0.25f, 1.0f, 0.5f}, bone(left_forearm + side));
        const float thigh[3] = {s * 0.269f, -1.544f, 0.01f};
        const float thigh_half[3] = {0.17f, 0.664f, 0.2f};
        add_box(piece, thigh, thigh_half, {0.0f, 0.5f, 0.5f, 0.75f}, bone(left_thigh + side));
        const float shin[3] = {s * 0.269f, -3.0585f, 0.01f};
        const float shin_half[3] = {0.14f, 0.85f, 0.16f};
        add_box(piece, shin, shin_half, {0.0f, 0.75f, 0.5f, 1.0f}, bone(left_shin + side));
    }
}

// The rider in the rest pose of its bones: arms straight out, legs straight down.
tool_model rider_body_model(int first_person)
{
    tool_model model = {rider_bones, {}};
    tool_piece body = make_piece(8.0f, 0.3f, 0.3f, 0.3f);
    // In first person only the chest box is left out. The limbs and the bone count stay the same,
    // so both bodies fit the same nine-bone pose.
    if (!first_person) {
        const float chest[3] = {0.0f, 0.0f, 0.01f};
        const float chest_half[3] = {0.45f, 0.95f, 0.3f};
        add_box(&body, chest, chest_half, {0.0f, 0.0f, 0.5f, 0.5f}, bone(torso));
    }
    add_arm_and_leg_boxes(&body);
    model.pieces.push_back(body);
    return model;
}

tool_model rider_plate_model()
{
    tool_model model = {rider_bones, {}};
    tool_piece plate = make_piece(0.0f, 1.0f, 1.0f, 1.0f);
    // The chest box ends at z = 0.01 + 0.3 = 0.31, so the plate floats 0.01 behind it instead of
    // lying in the same plane. Its torso weight keeps it with the chest.
    const float centre[3] = {0.0f, 0.2f, 0.32f};
    const float half[2] = {0.3f, 0.3f};
    add_plate(&plate, centre, 2, 1, half, whole, bone(torso));
    model.pieces.push_back(plate);
    return model;
}

tool_model rider_head_model()
{
    tool_model model = {0, {}};
    tool_piece helmet = make_piece(24.0f, 0.5f, 0.5f, 0.5f);
    const float centre[3] = {0.0f, 0.45f, 0.0f};
    const float half[3] = {0.4f, 0.45f, 0.45f};
    add_box(&helmet, centre, half, {0.0f, 0.0f, 1.0f, 0.75f});
    model.pieces.push_back(helmet);
    // The visor reflects like the wheel's rim, so it too must be the last piece. It stands at z =
    // -0.46, just clear of the helmet's front at -0.45.
    tool_piece visor = make_piece(-1.0f, 0.7f, 0.7f, 0.8f, 0.9f);
    const float visor_centre[3] = {0.0f, 0.5f, -0.46f};
    const float visor_half[2] = {0.25f, 0.3f};
    add_plate(&visor, visor_centre, 2, -1, visor_half, {0.0f, 0.75f, 1.0f, 1.0f});
    model.pieces.push_back(visor);
    return model;
}

tool_model frame_model()
{
    tool_model model = {0, {}};
    tool_piece plastic = make_piece(16.0f, 0.8f, 0.8f, 0.8f);
    const float spine[3] = {0.0f, 0.2f, 0.0f};
    const float spine_half[3] = {0.2f, 0.25f, 1.4f};
    add_box(&plastic, spine, spine_half, plastics);
    const float seat[3] = {0.0f, 0.7f, 0.6f};
    const float seat_half[3] = {0.45f, 0.12f, 1.0f};
    add_box(&plastic, seat, seat_half, plastics);
    const float tank[3] = {0.0f, 0.55f, -0.7f};
    const float tank_half[3] = {0.45f, 0.3f, 0.5f};
    add_box(&plastic, tank, tank_half, plastics);
    model.pieces.push_back(plastic);
    tool_piece engine = make_piece(32.0f, 0.5f, 0.5f, 0.5f);
    const float block[3] = {0.0f, -0.35f, -0.2f};
    const float block_half[3] = {0.35f, 0.4f, 0.5f};
    add_box(&engine, block, block_half, metal);
    model.pieces.push_back(engine);
    // Another reflective piece, hence pushed after the plastic and the engine.
    tool_piece pipe = make_piece(-1.0f, 0.8f, 0.8f, 0.8f, 0.7f);
    const float header[3] = {0.0f, -0.1f, -0.75f};
    const float muffler[3] = {0.42f, 0.45f, 1.6f};
    add_tube(&pipe, header, muffler, 0.12f, 8, metal);
    model.pieces.push_back(pipe);
    return model;
}

tool_model fork_upper_model()
{
    tool_model model = {0, {}};
    tool_piece clamp = make_piece(32.0f, 0.4f, 0.4f, 0.4f);
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    const float half[3] = {0.55f, 0.08f, 0.2f};
    add_box(&clamp, centre, half, metal);
    for (int side = -1; side <= 1; side += 2) {
        // side is the sign of x here, not an index. The risers end at the y and z of the handlebar
        // tube below, so moving the bar means moving riser_to as well.
        const float riser_from[3] = {side * 0.25f, 0.0f, 0.0f};
        const float riser_to[3] = {side * 0.3f, 1.145f, 0.753f};
        add_tube(&clamp, riser_from, riser_to, 0.05f, 6, metal);
    }
    const float left_grip[3] = {-1.097f, 1.145f, 0.753f};
    const float right_grip[3] = {1.097f, 1.145f, 0.753f};
    add_tube(&clamp, left_grip, right_grip, 0.06f, 8, metal);
    model.pieces.push_back(clamp);
    return model;
}

tool_model fork_lower_model()
{
    tool_model model = {0, {}};
    tool_piece legs = make_piece(48.0f, 0.7f, 0.7f, 0.7f);
    for (int side = -1; side <= 1; side += 2) {
        // From the axle up along the steering axis.
        const float axle[3] = {side * 0.4167f, -0.68f, -0.48f};
        const float top[3] = {side * 0.4167f, 0.9f, 0.32f};
        add_tube(&legs, axle, top, 0.11f, 8, metal);
    }
    model.pieces.push_back(legs);
    return model;
}

tool_model swingarm_model()
{
    tool_model model = {0, {}};
    tool_piece arms = make_piece(32.0f, 0.6f, 0.6f, 0.6f);
    for (int side = -1; side <= 1; side += 2) {
        const float pivot[3] = {side * 0.35f, 0.24f, -0.82f};
        const float axle[3] = {side * 0.35f, -0.3f, 1.01f};
        add_tube(&arms, pivot, axle, 0.1f, 6, metal);
    }
    model.pieces.push_back(arms);
    return model;
}

tool_model side_plates_model()
{
    tool_model model = {0, {}};
    tool_piece plates = make_piece(0.0f, 1.0f, 1.0f, 1.0f);
    const float half[2] = {0.3f, 0.45f};
    const float left[3] = {-0.47f, 0.35f, 1.0f};
    const float right[3] = {0.47f, 0.35f, 1.0f};
    // The -1 and 1 turn the two plates outwards along x; both show the whole texture.
    add_plate(&plates, left, 0, -1, half, whole);
    add_plate(&plates, right, 0, 1, half, whole);
    model.pieces.push_back(plates);
    return model;
}

tool_model front_plate_model()
{
    tool_model model = {0, {}};
    tool_piece plate = make_piece(0.0f, 1.0f, 1.0f, 1.0f);
    const float centre[3] = {0.0f, 0.55f, -0.35f};
    const float half[2] = {0.35f, 0.35f};
    add_plate(&plate, centre, 2, -1, half, whole);
    model.pieces.push_back(plate);
    return model;
}

} // namespace

int write_bike_part_models(const char* folder, const char* base)
{
    std::string f = folder;
    std::string b = base;
    // The operator is & and not &&, so a failed file does not keep the others from being written.
    // Each result must therefore be 0 or 1, as 2 & 1 would give 0. The operands may run in any
    // order, so no file may depend on another.
    return write(f, (b + "_frame.qm").c_str(), frame_model()) &
        write(f, (b + "_fork_upper.qm").c_str(), fork_upper_model()) &
        write(f, (b + "_fork_lower.qm").c_str(), fork_lower_model()) &
        write(f, (b + "_swingarm.qm").c_str(), swingarm_model()) &
        write(f, (b + "_side_plates.qm").c_str(), side_plates_model()) &
        write(f, (b + "_front_plate.qm").c_str(), front_plate_model());
}

int write_models(const char* folder)
{
    std::string f = folder;
    // Each "_lod5" wheel repeats the radii of its full wheel, so the size does not jump when one
    // replaces the other; only detail and chrome differ.
    int ok = write(f, "front_wheel.qm", wheel_model(0.8333333f, 0.3333333f, 4, 1)) &
        write(f, "rear_wheel.qm", wheel_model(0.75f, 0.3333333f, 4, 1)) &
        // Past 32 ft a wheel needs neither its fine tyre nor its chrome.
        write(f, "front_wheel_lod5.qm", wheel_model(0.8333333f, 0.3333333f, 1, 0)) &
        write(f, "rear_wheel_lod5.qm", wheel_model(0.75f, 0.3333333f, 1, 0)) &
        write(f, "rider_body.qm", rider_body_model(0)) &
        write(f, "rider_body_fp.qm", rider_body_model(1)) &
        write(f, "rider_head.qm", rider_head_model()) &
        write(f, "rider_plate.qm", rider_plate_model());
    ok &= write_bike_part_models(folder, "generic");
    return ok;
}
