// Normal and specular maps, the companions that shader drawing loads beside a texture: a bike's
// graphics, the riding gear and the hay bale statue, and the writer the track's decals use.
#pragma once
#include <functional>
#include <string>

// Surface height in texels at texel (x, y); the normal map holds the slope of it.
using height_function = std::function<double(int x, int y)>;
// Alpha 0..255 of texel (x, y).
using alpha_function = std::function<int(int x, int y)>;

// An RGBA normal map: rgb the unit normal's (s, t, up) components mapped to 0..255, s negated
// when mirror_s is set (the ground reads decal normal maps so), alpha from the function.
int write_normal_map(const std::string& path, int width, int height, const height_function& h,
    int mirror_s, const alpha_function& alpha);
// folder is the data folder. 1 when every file was written.
int write_companion_maps(const char* folder);
