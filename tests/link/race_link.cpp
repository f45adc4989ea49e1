// Race control links with the folders below it only, with no presentation, editor or program
// entry: the world step, the restart, the track load and the robots' pilot run headless.
#include "race/auto_pilot.h"
#include "race/race_restart.h"
#include "race/world_step.h"
#include "terrain/track_loader.h"

int main()
{
    // Taken, not called: the link resolves them and everything the library's files refer to.
    auto* volatile step = &step_world;
    auto* volatile restart = &restart_race;
    auto* volatile load = &load_track;
    auto* volatile pilot = &run_auto_pilot;
    return !(step && restart && load && pilot);
}
