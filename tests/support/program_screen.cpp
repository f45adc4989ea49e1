// Reading the menus and the editor off the screen.
#include "support/program_screen.h"

#include <algorithm>

namespace {

// Every channel at least low, none more than spread above another.
bool greyish(const unsigned char* p, int low, int spread)
{
    int least = std::min({p[0], p[1], p[2]}), most = std::max({p[0], p[1], p[2]});
    return least >= low && most - least <= spread;
}
// The focus box: 0.9 grey at 0.8 over anything, so at least 184, within 52 of grey and never
// the white of the HUD's boards.
bool focus_grey(const unsigned char* p)
{
    return greyish(p, 180, 52) && std::max({p[0], p[1], p[2]}) <= 240;
}
// The start button in focus: full green at 0.8.
bool focus_green(const unsigned char* p) { return p[1] >= 200 && p[0] <= 60 && p[2] <= 60; }
// The shortest run of focus colour kept, in parts of the width: longer than any space between
// two glyphs, and than the light grey things of the race's scene.
constexpr int shortest_run_parts = 10;

// Captures until two pictures in a row look the same to view and, with before, unlike it.
bool wait_for_settled(const std::string& display, screen_view view, const std::string* before,
    double seconds, std::string* look)
{
    bool seen_one = false;
    std::string seen;
    return wait_for_screen(
        display,
        [&](const screen_picture& now) {
            std::string current = view(now);
            bool settled = seen_one && current == seen && !(before && current == *before);
            seen = current;
            seen_one = true;
            if (settled && look)
                *look = current;
            return settled;
        },
        seconds);
}

} // namespace

std::string focus_view(const screen_picture& picture)
{
    std::string view;
    for (int y = 0; y < picture.height; y++) {
        int start = 0;
        char kind = 0;
        for (int x = 0; x <= picture.width; x++) {
            char here = 0;
            if (x < picture.width) {
                const unsigned char* p = picture.at(x, y);
                here = focus_grey(p) ? 'w' : focus_green(p) ? 'g' : 0;
            }
            if (here == kind)
                continue;
            if (kind && (x - start) * shortest_run_parts >= picture.width)
                view += std::to_string(y) + kind + std::to_string(start) + "-" + std::to_string(x) +
                    " ";
            kind = here;
            start = x;
        }
    }
    return view;
}

std::string title_view(const screen_picture& picture)
{
    return picture.rgb.substr(0, size_t(picture.width) * 3 * size_t(picture.height * 9 / 10));
}

std::string whole_view(const screen_picture& picture) { return picture.rgb; }

bool main_menu_shown(const screen_picture& picture)
{
    // The main menu's rows are 15 units of a 32-unit height wide from the left edge, the first
    // one's middle an eighth of the height down; its name is centred, so both ends are clear.
    int y = picture.height / 8, right = picture.height * 15 / 32;
    if (picture.height < 32 || right + 3 >= picture.width)
        return false;
    for (int x = 1; x < right; x++)
        if ((x < right / 4 || x > right - right / 8) && !focus_grey(picture.at(x, y)))
            return false;
    return !focus_grey(picture.at(right + 3, y));
}

bool no_focus_shown(const screen_picture& picture) { return focus_view(picture).empty(); }

bool quit_page_shown(const screen_picture& picture)
{
    if (!no_focus_shown(picture))
        return false;
    // Its long line of white text, centred in the middle half of the height: within a few
    // lines of pixels (small glyphs are bright only here and there), from left of 0.3 of the
    // width to right of 0.7.
    const int band = picture.height / 30 + 1;
    for (int top = picture.height / 4; top + band < picture.height * 3 / 4; top++) {
        int left = picture.width, right = -1;
        for (int y = top; y < top + band; y++)
            for (int x = 0; x < picture.width; x++)
                if (greyish(picture.at(x, y), 200, 40)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        if (left * 10 < picture.width * 3 && right * 10 > picture.width * 7)
            return true;
    }
    return false;
}

bool wait_for_main_menu(const std::string& display, double seconds)
{
    return wait_for_screen(display, main_menu_shown, seconds);
}

bool wait_for_still_screen(
    const std::string& display, screen_view view, double seconds, std::string* look)
{
    return wait_for_settled(display, view, nullptr, seconds, look);
}

bool wait_for_change(
    const std::string& display, screen_view view, const std::string& before, double seconds)
{
    return wait_for_settled(display, view, &before, seconds, nullptr);
}

bool keys_then_change(
    const std::string& display, const std::string& keys, screen_view view, double seconds)
{
    screen_picture picture;
    if (!capture_screen(display, &picture))
        return false;
    return type_keys(display, keys) == 0 && wait_for_change(display, view, view(picture), seconds);
}
