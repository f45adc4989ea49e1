// The sound front end: chooses a driver when the output opens and forwards every call to it.
#include "platform/sound.h"

#include "platform/options.h"
#include "platform/sound_openal.h"
#include "platform/sound_readback.h"
#include "platform/sound_sdl.h"

// Routes the game's sound calls to one driver through a shared pointer to its function table. An
// open function sets the pointer through activate, the wrappers below pass their arguments through
// it, and close_sound clears it. The wrappers use the pointer without a null test, so they may be
// called only between a successful open and the close.
const sound_driver* active_sound_driver = nullptr;
sound_output* game_sound = nullptr;

// Records the driver only when its output opened, so a failed attempt leaves the pointer as it was
// and the result can be passed straight on.
static sound_output* activate(const sound_driver* driver, sound_output* output)
{
    if (output)
        active_sound_driver = driver;
    return output;
}

// The order is the preference: SDL audio is tried only when OpenAL is switched off or fails to
// open. Both options count as on when they are not given.
sound_output* open_sound(zepl_display* display)
{
    if (active_sound_driver)
        return nullptr;
    if (get_option_bool("dsnd", 1)) {
        if (sound_output* output = openal_sound_driver.open(display))
            return activate(&openal_sound_driver, output);
    }
    if (get_option_bool("waveout", 1)) {
        if (sound_output* output = sdl_sound_driver.open(display))
            return activate(&sdl_sound_driver, output);
    }
    return nullptr;
}

sound_output* open_sound_readback(zepl_display* display, int rate, int block_samples)
{
    return activate(
        &readback_sound_driver, readback_sound_driver.open_readback(display, rate, block_samples));
}

void close_sound(sound_output* output)
{
    // The driver closes its output before the pointer is cleared, since the call goes through that
    // pointer.
    active_sound_driver->close(output);
    active_sound_driver = nullptr;
}

int sound_update(sound_output* output) { return active_sound_driver->update(output); }
const uint8_t* sound_read_back(sound_output* output)
{
    return active_sound_driver->read_back(output);
}

sound_voice* sound_create(sound_output* output, int length, const uint8_t* samples, int rate)
{
    return active_sound_driver->create(output, length, samples, rate);
}

sound_voice* sound_duplicate(sound_voice* voice) { return active_sound_driver->duplicate(voice); }
void sound_free(sound_voice* voice) { active_sound_driver->free(voice); }
int sound_play(sound_voice* voice) { return active_sound_driver->play(voice); }
int sound_stop(sound_voice* voice) { return active_sound_driver->stop(voice); }
int sound_set_rate(sound_voice* voice, int rate)
{
    return active_sound_driver->set_rate(voice, rate);
}

int sound_set_volume(sound_voice* voice, int volume)
{
    return active_sound_driver->set_volume(voice, volume);
}

int sound_set_pan(sound_voice* voice, int pan) { return active_sound_driver->set_pan(voice, pan); }
int sound_set_loop(sound_voice* voice, int flag)
{
    return active_sound_driver->set_loop(voice, flag);
}
int sound_get_position(sound_voice* voice) { return active_sound_driver->get_position(voice); }

int sound_write(sound_voice* voice, int length, const uint8_t* samples, int offset)
{
    return active_sound_driver->write(voice, length, samples, offset);
}
