// Test images and cache emptying.
#include "texture_fixture.h"

#include "resources/console.h"
#include "resources/gl_texture.h"
#include "resources/image.h"
#include "resources/image_cache.h"
#include "resources/mesh.h"
#include "resources/model_cache.h"
#include "resources/texture_cache.h"

// Encodes small images as file text for the loaders, and resets or reads the shared state that
// resource tests touch: the caches and the console ring. The cache functions work by ageing the
// entries and then running the game's own purge. The console functions read the ring backwards
// from its next free line, or forwards from a mark taken earlier.
std::string ppm_text(int width, int height, const std::vector<unsigned char>& rgb)
{
    std::string text = "P3\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (unsigned char sample : rgb)
        text += std::to_string(sample) + " ";
    return text + "\n";
}

std::string delta_image(
    int width, int height, int channels, const std::vector<unsigned char>& pixels)
{
    std::string text = std::string(channels == 3 ? "Q6" : "Q7") + "\n" + std::to_string(width) +
        " " + std::to_string(height) + "\n";
    size_t i = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < channels; c++, i++)
                text +=
                    char(pixels[i] - predict_delta_sample(pixels.data(), width, channels, x, y, c));
    // Each byte is the sample minus its prediction from the unencoded pixels, wrapping at 256:
    // sample 3 with prediction 10 is stored as 249. The pixels must hold width x height x channels
    // samples.
    return text;
}

std::vector<unsigned char> solid_pixels(int width, int height, std::vector<unsigned char> colour)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; i++)
        pixels.insert(pixels.end(), colour.begin(), colour.end());
    return pixels;
}

void empty_texture_caches()
{
    texture_entry** entries = static_cast<texture_entry**>(texture_cache.textures.items);
    // Entries and images are stamped 1 and the current generation becomes 2, so the purge sees
    // them all as out of date. The counters go back to 0 afterwards for the next test.
    for (int i = 0; i < texture_cache.textures.count; i++)
        entries[i]->generation = 1;
    image_entry** images = static_cast<image_entry**>(image_cache.items);
    for (int i = 0; i < image_cache.count; i++)
        images[i]->generation = 1;
    texture_generation = 2;
    purge_textures();
    texture_cache.links.count = 0;
    texture_generation = 0;
    texture_memory = 0;
}

void empty_model_cache()
{
    mesh** models = static_cast<mesh**>(model_cache.items);
    // Same ageing as for the textures, with the models' own generation counter.
    for (int i = 0; i < model_cache.count; i++)
        models[i]->generation = 1;
    model_generation = 2;
    purge_models();
    model_generation = 0;
}

std::string last_console_line() { return console_line_back(0); }

std::string console_text_since(int mark)
{
    std::string text;
    // The walk wraps at the ring's end: in a ring of 100, mark 98 with next_line 2 reads 98, 99,
    // 0, 1. A mark equal to next_line gives empty text, so fewer than console_line_count lines may
    // be posted since the mark.
    for (int i = mark; i != console_ring.next_line; i = (i + 1) % console_line_count)
        text += (text.empty() ? "" : " ") + std::string(console_ring.lines[i]);
    return text;
}

std::string console_line_back(int back)
{
    // Adding the ring size keeps the index from going negative: next_line 0 and back 0 give the
    // last slot. back must be below console_line_count.
    int line = (console_ring.next_line + console_line_count - 1 - back) % console_line_count;
    return console_ring.lines[line];
}
