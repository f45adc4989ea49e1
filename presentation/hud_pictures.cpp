// Start-up's HUD pictures: at full detail ("!"), and kept through every purge, since they load
// before the first race.
#include "presentation/hud_pictures.h"

#include "resources/texture_cache.h"

unsigned int tach_texture = 0;
unsigned int shifter_texture = 0;
unsigned int pitboard_texture = 0;
unsigned int title_texture = 0;

void load_hud_pictures()
{
    tach_texture = load_texture("!@tach.png");
    shifter_texture = load_texture("!@shifter.png");
    pitboard_texture = load_texture("!@pitboard.png");
    title_texture = load_texture("!@title.png");
}
