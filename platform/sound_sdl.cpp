// The SDL audio driver. The game thread's sound calls and the audio thread's mixing meet under
// the sound mutex, so voices never change in the middle of a fragment.
#include "platform/sound_sdl.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>

#include "platform/error.h"
#include "platform/log.h"
#include "platform/mixer.h"
#include "platform/mutex.h"
#include "platform/options.h"

// Opening starts a paused SDL device, allocates the buffers and launches a thread that mixes a
// fragment, queues it and then waits until the queue has drained below the mix-ahead. The game
// thread changes voices through short wrappers that take the mutex the thread holds while mixing.
// Everything lives in one static state, so one output can be open at a time, and a nonzero device
// id marks it as open. Closing ends the thread first, because it uses the mutex, the device and
// the buffers that are released after it.
constexpr int fragments_per_second = 64;
constexpr int wait_step_ms = 15;
constexpr int wait_budget_ms = 1000;

struct sdl_sound_state {
    SDL_AudioDeviceID device; // 0 while closed
    int queued;               // fragments queued since opening
    int mix_ahead;            // fragments, 1..32
    // Atomic because the audio thread reads it without the mutex, both in its main loop and while
    // it waits for the queue.
    std::atomic<int> stop_request;
    // One fragment of 8-bit samples, reused for each mix.
    uint8_t* fragment;
    SDL_Thread* thread; // joined on close
    zepl_mutex* mutex;
    mixer_output mixer;
};

static sdl_sound_state sdl_sound;

int sound_rate_option()
{
    int rate = get_option_int("sound-rate", 22050);
    if (rate < 8000 || rate > 192000) {
        log_printf("Bad sound-rate %d, using 22050\n", rate);
        return 22050;
    }
    return rate;
}

int sound_mix_ahead_option()
{
    // Clamped before the multiplication; 500 ms and more give the 32-fragment maximum anyway.
    int ms = SDL_clamp(get_option_int("sound-mixahead", 125), 0, 1000);
    // The default of 125 ms gives 125 * 64 / 1000 = 8 fragments. Anything under 16 ms divides down
    // to 0 and is raised to 1, since the thread needs at least one fragment queued.
    return SDL_clamp(ms * fragments_per_second / 1000, 1, 32);
}

static int fragment_bytes()
{
    // Samples are one byte each, so the size is samples times channels: at 22050 Hz a fragment has
    // 344 samples, or 688 bytes in stereo.
    return sdl_sound.mixer.fragment_samples * (sdl_sound.mixer.stereo ? 2 : 1);
}

// Waits until at most mix-ahead - 1 fragments are still queued; resets a device that stalls.
static void wait_for_queue()
{
    // With 8 fragments of 688 bytes the limit is 7 * 688 = 4816 bytes, which leaves room for the
    // next one. A mix-ahead of 1 gives a limit of 0, so the queue has to run empty first.
    Uint32 limit = static_cast<Uint32>((sdl_sound.mix_ahead - 1) * fragment_bytes());
    int budget = wait_budget_ms;
    while (SDL_GetQueuedAudioSize(sdl_sound.device) > limit && !sdl_sound.stop_request) {
        SDL_Delay(wait_step_ms);
        budget -= wait_step_ms;
        // The budget is spent after 67 waits of 15 ms. Clearing the queue brings it under the
        // limit, so the thread goes on mixing instead of waiting forever on a stalled device.
        if (budget <= 0) {
            SDL_ClearQueuedAudio(sdl_sound.device);
            log_printf("Audio thread: Timeout on fragment %d\n", sdl_sound.queued);
            budget = wait_budget_ms;
        }
    }
}

static int audio_thread(void*)
{
    log_printf("Audio thread begin\n");
    while (!sdl_sound.stop_request) {
        sdl_sound.queued += 1;
        sdl_sound.mixer.output = sdl_sound.fragment;
        // Only the mixing is locked; queueing and waiting happen outside, so a sound call from the
        // game is held up for one mix at most and not for the whole wait.
        lock_mutex(sdl_sound.mutex);
        mix_fragment(&sdl_sound.mixer);
        unlock_mutex(sdl_sound.mutex);
        // SDL copies the bytes into its queue, which is why the same fragment can be mixed into
        // again on the next round. A failed write is logged and the loop goes on.
        if (SDL_QueueAudio(
                sdl_sound.device, sdl_sound.fragment, static_cast<Uint32>(fragment_bytes())) < 0)
            log_printf("Audio thread: Write error\n");
        // Until this many fragments have been mixed the queue cannot exceed the limit, so the
        // first ones are queued without a check.
        if (sdl_sound.queued >= sdl_sound.mix_ahead)
            wait_for_queue();
    }
    log_printf("Audio thread end\n");
    return 0;
}

static void release_sdl_sound()
{
    // The thread is joined before anything else is released. It notices the request between
    // fragments or within one 15 ms wait step.
    if (sdl_sound.thread) {
        sdl_sound.stop_request = 1;
        SDL_WaitThread(sdl_sound.thread, nullptr);
        sdl_sound.thread = nullptr;
    }
    destroy_mutex(sdl_sound.mutex);
    sdl_sound.mutex = nullptr;
    if (sdl_sound.device) {
        SDL_ClearQueuedAudio(sdl_sound.device);
        SDL_CloseAudioDevice(sdl_sound.device);
        sdl_sound.device = 0;
    }
    std::free(sdl_sound.fragment);
    // The right sums lie in the same allocation as the left ones and need no free of their own.
    std::free(sdl_sound.mixer.left_sums);
    sdl_sound.fragment = nullptr;
    sdl_sound.mixer = {};
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The default device's name and whether it has more than one channel.
static const char* describe_device(int* stereo)
{
    // Static so that the returned pointer outlives the call; SDL's own string is freed below, and
    // the next call overwrites this copy.
    static char name[256];
    char* default_name = nullptr;
    SDL_AudioSpec spec;
    *stereo = 1;
    if (SDL_GetDefaultAudioInfo(&default_name, &spec, 0) == 0) {
        SDL_strlcpy(name, default_name ? default_name : "default device", sizeof name);
        SDL_free(default_name);
        // SDL mixes a stereo stream into any layout; only a mono device gets mono output.
        *stereo = spec.channels != 1;
        return name;
    }
    // Without default device information the first listed device gives the name, or else the audio
    // driver does, and stereo keeps its value of 1.
    const char* first = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(0, 0) : nullptr;
    SDL_strlcpy(name, first ? first : SDL_GetCurrentAudioDriver(), sizeof name);
    return name;
}

static sound_output* open_sdl_sound(zepl_display*)
{
    log_printf("Opening waveOut audio...\n");
    if (sdl_sound.device) {
        log_printf("Audio already open\n");
        return nullptr;
    }
    // The state is static and may hold values from an earlier session, so it is reset before any
    // failure path can release it.
    sdl_sound.queued = 0;
    sdl_sound.stop_request = 0;
    sdl_sound.thread = nullptr;
    sdl_sound.fragment = nullptr;
    sdl_sound.mutex = nullptr;
    sdl_sound.mixer = {};
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        log_printf("No audio device\n");
        return nullptr;
    }
    int stereo;
    // This call also sets the stereo flag read below, and it needs the audio subsystem to be
    // running already.
    log_printf("Found a %s\n", describe_device(&stereo));

    mixer_output& mixer = sdl_sound.mixer;
    mixer.channel_budget = get_option_int("sound-channels", 16);
    mixer.rate = sound_rate_option();
    // The division rounds down: 22050 / 64 gives 344 samples, so a fragment is slightly shorter
    // than 1/64 s.
    mixer.fragment_samples = mixer.rate / fragments_per_second;
    mixer.stereo = stereo;
    sdl_sound.mix_ahead = sound_mix_ahead_option();
    log_printf("Waveout rate: %d\n", mixer.rate);
    log_printf("Waveout channels: %d\n", mixer.channel_budget);
    log_printf("Waveout mixahead: %d\n", sdl_sound.mix_ahead * 1000 / fragments_per_second);

    SDL_AudioSpec wanted = {};
    wanted.freq = mixer.rate;
    wanted.format = AUDIO_U8;
    wanted.channels = static_cast<Uint8>(stereo ? 2 : 1);
    wanted.samples = 512;
    // No format changes are allowed, so SDL converts to whatever the hardware uses and the mixer
    // can rely on 8-bit samples at its own rate.
    sdl_sound.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (!sdl_sound.device) {
        log_printf("Can't open waveOut\n");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }

    int channels = stereo ? 2 : 1;
    sdl_sound.fragment = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(fragment_bytes())));
    mixer.left_sums = static_cast<int*>(
        std::malloc(sizeof(int) * static_cast<size_t>(mixer.fragment_samples * channels)));
    if (!sdl_sound.fragment || !mixer.left_sums) {
        log_printf("malloc() failed\n");
        release_sdl_sound();
        return nullptr;
    }
    // The right sums are the second half of the allocation, which was doubled for stereo. In mono
    // they stay null.
    if (stereo)
        mixer.right_sums = mixer.left_sums + mixer.fragment_samples;
    // The mutex has to exist before the thread starts, since the thread locks it for its first
    // fragment.
    sdl_sound.mutex = create_mutex();
    sdl_sound.thread = SDL_CreateThread(audio_thread, "audio", nullptr);
    if (!sdl_sound.thread) {
        set_error("Can't create thread\n");
        release_sdl_sound();
        return nullptr;
    }
    // SDL opens devices paused. Playback begins here, while the thread may already be filling the
    // queue.
    SDL_PauseAudioDevice(sdl_sound.device, 0);
    log_printf("Audio opened!\n");
    // The handle points to the whole driver state, not to the mixer, so it must not be cast to a
    // mixer output. The calls below ignore it and use the static state.
    return reinterpret_cast<sound_output*>(&sdl_sound);
}

static void close_sdl_sound(sound_output*)
{
    if (!sdl_sound.device) {
        log_printf("Can't close audio, not open\n");
        return;
    }
    log_printf("Closing audio\n");
    release_sdl_sound();
}

static sound_output* open_nothing(zepl_display*, int, int) { return nullptr; }
static int update_nothing(sound_output*) { return 1; }
static const uint8_t* read_nothing(sound_output*) { return nullptr; }

static mixer_voice* as_mixer(sound_voice* voice) { return reinterpret_cast<mixer_voice*>(voice); }
static sound_voice* as_sound(mixer_voice* voice) { return reinterpret_cast<sound_voice*>(voice); }

// Every mixer call from the game thread holds the sound mutex against the audio thread.
struct sound_lock {
    // The mutex exists only between opening and closing, so voice calls are valid only in that
    // time. The destructor unlocks after the return value has been computed, which keeps the whole
    // mixer call covered.
    sound_lock() { lock_mutex(sdl_sound.mutex); }
    ~sound_lock() { unlock_mutex(sdl_sound.mutex); }
};

static sound_voice* create(sound_output*, int length, const uint8_t* samples, int rate)
{
    sound_lock lock;
    return as_sound(mixer_create(&sdl_sound.mixer, length, samples, rate));
}

static sound_voice* duplicate(sound_voice* voice)
{
    sound_lock lock;
    return as_sound(mixer_duplicate(as_mixer(voice)));
}

static void free_voice(sound_voice* voice)
{
    sound_lock lock;
    mixer_free(as_mixer(voice));
}

static int play(sound_voice* voice)
{
    sound_lock lock;
    return mixer_play(as_mixer(voice));
}

static int stop(sound_voice* voice)
{
    sound_lock lock;
    return mixer_stop(as_mixer(voice));
}

static int set_rate(sound_voice* voice, int rate)
{
    sound_lock lock;
    return mixer_set_rate(as_mixer(voice), rate);
}

static int set_volume(sound_voice* voice, int volume)
{
    sound_lock lock;
    return mixer_set_volume(as_mixer(voice), volume);
}

static int set_pan(sound_voice* voice, int pan)
{
    sound_lock lock;
    return mixer_set_pan(as_mixer(voice), pan);
}

static int set_loop(sound_voice* voice, int flag)
{
    sound_lock lock;
    return mixer_set_loop(as_mixer(voice), flag);
}

static int get_position(sound_voice* voice)
{
    sound_lock lock;
    return mixer_get_position(as_mixer(voice));
}

static int write(sound_voice* voice, int length, const uint8_t* samples, int offset)
{
    sound_lock lock;
    return mixer_write(as_mixer(voice), length, samples, offset);
}

// Entries are matched by position. Several neighbours, such as play and stop or the four setters,
// have the same signature, so a swapped pair would still compile.
const sound_driver sdl_sound_driver = {
    open_sdl_sound,
    open_nothing,
    close_sdl_sound,
    update_nothing,
    read_nothing,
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
