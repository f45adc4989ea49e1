// The red crf450(2013) graphics and its models.
#include "tools/bike_variants.h"

#include "resources/stream.h"
#include "tools/tool_files.h"
#include "tools/write_images.h"

#include <cstdio>
#include <string>
#include <vector>

const char* const sample_bike_variant = "@crf450v2013-red-1.png";
// These must agree with the numberbackground and numberforeground values that
// write_variant_texture puts in the picture's text.
const unsigned char sample_variant_plate_background[3] = {229, 25, 25};
const unsigned char sample_variant_plate_digits[3] = {255, 255, 255};

namespace {

// Each name needs a plain model already in the folder, as its "-red" model is a copy of that file.
const char* const variant_parts[] = {
    "frame", "fork_upper", "fork_lower", "swingarm", "side_plates", "front_plate"};

// Returns 1 only if the source opened and all that was read from it was written and flushed. If
// the source can't be opened, the target is not created.
int copy_file(const std::string& from, const std::string& to)
{
    stream* in = stream_open(from.c_str(), "rb");
    stream* out = in ? stream_open(to.c_str(), "wb") : nullptr;
    int ok = out != nullptr;
    char buffer[4096];
    int count;
    // A short write ends the loop with ok at 0, so the copy counts as failed.
    while (ok && (count = stream_read(in, buffer, sizeof(buffer))) > 0)
        ok = stream_write(out, buffer, (uint32_t)count) == count;
    if (out) {
        // The flush stands first so that it runs even after a failed write, and its own failure
        // also fails the copy.
        ok = stream_flush(out) == 0 && ok;
        stream_close(out);
    }
    stream_close(in);
    if (!ok)
        fprintf(stderr, "Can't copy %s to %s\n", from.c_str(), to.c_str());
    return ok;
}

int write_variant_texture(const char* folder)
{
    const int side = 128;
    std::vector<unsigned char> pixels(side * side * 3);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            unsigned char* p = &pixels[(size_t(y) * side + x) * 3];
            // Bands 16 rows high: rows 0 to 15 are red, 16 to 31 near white, and so on, four of
            // each.
            bool stripe = (y / 16) % 2 == 1;
            p[0] = stripe ? 250 : 200;
            p[1] = stripe ? 250 : 20;
            p[2] = stripe ? 250 : 20;
        }
    // 0.9 and 0.1 of 255 truncate to the plate colours above.
    const char* text = "[numberbackground:0.9,0.1,0.1][numberforeground:1,1,1]";
    // Adding 1 skips the "@", which is not part of the file's name on disk.
    std::string path = path_in(folder, sample_bike_variant + 1);
    return report_written(
        write_tool_png(path.c_str(), pixels.data(), side, side, 3, text, nullptr), path);
}

} // namespace

int write_bike_variants(const char* folder)
{
    int ok = write_variant_texture(folder);
    for (const char* part : variant_parts) {
        std::string plain = std::string(folder) + "/crf450v2013_" + part + ".qm";
        std::string variant = std::string(folder) + "/crf450v2013_" + part + "-red.qm";
        // A failed copy doesn't stop the loop: the remaining parts are still tried, but the result
        // stays 0.
        ok &= copy_file(plain, variant);
    }
    return ok;
}
