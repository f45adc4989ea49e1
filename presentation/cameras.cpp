// The disc-averaged terrain height and the loading screen.
#include "presentation/cameras.h"

#include "platform/log.h"
#include "presentation/gl_caps.h"
#include "terrain/terrain_data.h"

#include <GL/gl.h>
#include <cmath>

float average_terrain_height(const terrain_data* terrain, float x, float z, float r)
{
    float d = terrain->sample_spacing;
    int n = terrain->dim;
    auto sample = [terrain, n](long long i, long long j) {
        long long ci = i < 0 ? 0 : i > n - 1 ? n - 1 : i;
        long long cj = j < 0 ? 0 : j > n - 1 ? n - 1 : j;
        return terrain->heights[ci + cj * n];
    };
    long long i0 = (long long)std::floor((x - r) / d), i1 = (long long)std::ceil((x + r) / d);
    long long j0 = (long long)std::floor((z - r) / d), j1 = (long long)std::ceil((z + r) / d);
    double sum = 0, weights = 0;
    for (long long j = j0; j <= j1; j++) {
        for (long long i = i0; i <= i1; i++) {
            double dx = double(i) * d - x, dz = double(j) * d - z;
            double e = dx * dx + dz * dz;
            double w = e < double(r) * r      ? 1
                : e < double(r + d) * (r + d) ? (r + d - std::sqrt(e)) / d
                                              : 0;
            sum += w * sample(i, j);
            weights += w;
        }
    }
    return weights > 0 ? float(sum / weights) : sample(i0, j0);
}

void draw_loading_screen(const char* message)
{
    if (message && message[0])
        log_printf("%s\n", message);
    // The title picture and the texts are drawn with the text and font code; until then the
    // view is cleared.
    if (have_gl_context())
        glClear(GL_COLOR_BUFFER_BIT);
}
