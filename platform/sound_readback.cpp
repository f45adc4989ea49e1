// The readback driver: one module-level mixer output, mixed on the game thread without a lock.
#include "platform/sound_readback.h"

#include <cstdlib>

#include "platform/log.h"
#include "platform/mixer.h"
#include "platform/options.h"

// Sound is mixed only when the caller asks for it: opening checks the format and allocates one
// buffer, and each read mixes one fragment into it and hands back its address. The voice calls go
// straight to the mixer with no more than a cast. All of them share this one static mixer, so
// there is a single output, which has to be opened before it is read.
static mixer_output readback_mixer;

// The handle is the mixer's own pointer under another type, so only voices made by this driver's
// create or duplicate may be passed in.
static mixer_voice* as_mixer(sound_voice* voice) { return reinterpret_cast<mixer_voice*>(voice); }
static sound_voice* as_sound(mixer_voice* voice) { return reinterpret_cast<sound_voice*>(voice); }

static sound_output* open_nothing(zepl_display*) { return nullptr; }

static sound_output* open_readback(zepl_display*, int rate, int block_samples)
{
    log_printf("Opening readback audio...\n");
    // The mixer's steps divide by the rate and its buffers hold one block.
    if (rate < 8000 || rate > 192000 || block_samples < 1 || block_samples > rate) {
        log_printf("Bad readback format %d Hz, %d samples\n", rate, block_samples);
        return nullptr;
    }
    readback_mixer = {};
    readback_mixer.channel_budget = get_option_int("sound-channels", 16);
    readback_mixer.stereo = 1;
    readback_mixer.rate = rate;
    readback_mixer.fragment_samples = block_samples;
    // Left sums, right sums, then the interleaved output block: 10 bytes a sample.
    char* memory = static_cast<char*>(std::malloc(static_cast<size_t>(block_samples) * 10));
    if (!memory) {
        log_printf("Malloc failed\n");
        return nullptr;
    }
    // The int sums come first, where malloc's alignment suits them, and the bytes last. With 512
    // samples the right sums start at byte 2048 and the output at 4096, and its 1024 bytes end the
    // 5120 allocated.
    readback_mixer.left_sums = reinterpret_cast<int*>(memory);
    readback_mixer.right_sums = readback_mixer.left_sums + block_samples;
    readback_mixer.output = readback_mixer.right_sums + block_samples;
    log_printf("Audio opened!\n");
    return reinterpret_cast<sound_output*>(&readback_mixer);
}

static void close_readback(sound_output*)
{
    // The left sums are the head of the one allocation, so this frees the right sums and the
    // output block too.
    std::free(readback_mixer.left_sums);
    readback_mixer = {};
}

static int update_readback(sound_output*) { return 1; }

static const uint8_t* read_back(sound_output* output)
{
    mixer_output* mixer = reinterpret_cast<mixer_output*>(output);
    // Every read mixes into the same block, so the caller has to use or copy the samples before
    // the next read.
    mix_fragment(mixer);
    return static_cast<const uint8_t*>(mixer->output);
}

static sound_voice* create(sound_output* output, int length, const uint8_t* samples, int rate)
{
    return as_sound(mixer_create(reinterpret_cast<mixer_output*>(output), length, samples, rate));
}

static sound_voice* duplicate(sound_voice* voice)
{
    return as_sound(mixer_duplicate(as_mixer(voice)));
}
static void free_voice(sound_voice* voice) { mixer_free(as_mixer(voice)); }
static int play(sound_voice* voice) { return mixer_play(as_mixer(voice)); }
static int stop(sound_voice* voice) { return mixer_stop(as_mixer(voice)); }
static int set_rate(sound_voice* voice, int rate) { return mixer_set_rate(as_mixer(voice), rate); }
static int set_volume(sound_voice* voice, int volume)
{
    return mixer_set_volume(as_mixer(voice), volume);
}
static int set_pan(sound_voice* voice, int pan) { return mixer_set_pan(as_mixer(voice), pan); }
static int set_loop(sound_voice* voice, int flag) { return mixer_set_loop(as_mixer(voice), flag); }
static int get_position(sound_voice* voice) { return mixer_get_position(as_mixer(voice)); }

static int write(sound_voice* voice, int length, const uint8_t* samples, int offset)
{
    return mixer_write(as_mixer(voice), length, samples, offset);
}

const sound_driver readback_sound_driver = {
    open_nothing,
    open_readback,
    close_readback,
    update_readback,
    read_back,
    create,
    duplicate,
    free_voice,
    play,
    stop,
    set_rate,
    set_volume,
    set_pan,
    set_loop,
    get_position,
    write,
};
