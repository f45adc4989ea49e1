// The OpenAL driver. A playing OpenAL buffer cannot be rewritten, so each voice keeps its own
// copy of the samples as a ring and streams it through a short queue of small stereo buffers,
// refilled by a streaming thread (or by the caller of a loopback render). A write into the
// queued part is heard only on the ring's next pass, so each voice queues no more than one
// device update needs at its speed, and a chunk: well short of the engine sound's lead, even
// when a late frame has used up most of it.
#include "platform/sound_openal.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/mutex.h"

// Plays 8-bit sounds through OpenAL sources, reached through the function table at the end. create
// copies the samples into a counted block and links a voice into the output's list; duplicate
// makes another voice on the same block. play resets and fills a voice's queue, and feed_voice
// then keeps it going, called by the streaming thread, by render_openal_loopback or by
// get_position. The output's mutex keeps these callers apart. release_output ends the thread
// before it takes down the context, device and mutex that the thread uses.
constexpr int default_rate = 22050; // of sounds created with rate 0
constexpr int chunk_samples = 128;
constexpr int chunk_count = 32;             // enough for an update at four times the speed
constexpr int default_update_frames = 1024; // when the device does not say
constexpr int min_rate = 100;
constexpr int max_rate = 200000;
// Pause between two feeding passes, 5 ms; one full chunk at 22050 Hz lasts about 5.8 ms.
constexpr long stream_period_ns = 5000000;

struct openal_voice;

struct openal_output {
    ALCdevice* device;
    ALCcontext* context;
    LPALCRENDERSAMPLESSOFT render_samples; // loopback only
    pthread_t thread;
    int thread_started;
    std::atomic<int> stop_request;
    zepl_mutex* mutex; // the voice list and every voice's queue
    openal_voice* voices;
    int direct_channels;
    int frequency;     // of the device
    int update_frames; // the device mixes this many frames at a time
};

// Sample data shared by a voice and its duplicates, so a write through one changes what the others
// play. release_voice frees it when the last reference goes.
struct openal_samples {
    int references;
    int length;
    uint8_t* samples; // stored right after this record
};

struct queued_chunk {
    ALuint buffer;
    int start; // ring index of its first sample
    int length;
};

// From the first play on, queued plus free_count equals chunk_count, because a buffer only moves
// between queue and free_buffers. Before that both are zero, as calloc leaves them.
struct openal_voice {
    openal_output* output;
    openal_voice* next;
    openal_voice* previous;
    ALuint source;
    ALuint buffers[chunk_count];
    openal_samples* block;
    int volume; // as last set, 0..0x7fff
    int pan;    // as last set, -0x7fff..0x7fff
    int loop;   // takes effect at the next play
    int base_rate;
    int frequency_control; // only sounds created with rate 0 change their rate
    float pitch;
    // Streaming state.
    int playing;
    int looping;
    int next_start; // ring index of the next chunk to queue; -1 when unlooped data is all queued
    queued_chunk queue[chunk_count]; // oldest first
    int queued;
    int queued_samples;
    ALuint free_buffers[chunk_count];
    int free_count;
    float left_gain;
    float right_gain;
    int16_t chunk[chunk_samples * 2];
};

// 2000 log10(i / 1024) for i = 0..1024; entry 0 holding -10000 marks it as built.
static short decibel_table[1025];

// Converts a linear level to hundredths of a decibel, -10000 to 0, by interpolating between table
// entries 32 levels apart. Level 16384 is entry 512 exactly, -602. Level 48 lies halfway between
// entries 1 (-6020) and 2 (-5418), which gives -5719.
int decibels(int linear)
{
    // Built on the first call. Entry 0 is written last because it is the mark, and the loop starts
    // at 1 because the logarithm of zero is not finite.
    if (decibel_table[0] != -10000) {
        for (int i = 1; i < 1024; ++i)
            decibel_table[i] = static_cast<short>(
                std::trunc(2000.0 * std::log10(i * (1.0 / 1024) * 100000.0) - 10000.0));
        decibel_table[1024] = 0;
        decibel_table[0] = -10000;
    }
    if (linear < 0)
        return -10000;
    // Keeps entry i + 1 inside the table: the highest level that passes, 0x7fff, reads entries
    // 1023 and 1024.
    if (linear >= 0x8000)
        return 0;
    int i = linear >> 5;
    int f = linear & 31;
    return decibel_table[i] + (((decibel_table[i + 1] - decibel_table[i]) * f) >> 5);
}

// Full volume at centre is 32767 * 16384 / 32768 = 16383, which is -603 or a gain of about 0.5. At
// full pan the factor is 32767 and the result 0. With both arguments in range the product still
// fits an int.
int volume_decibels(int volume, int pan)
{
    // Centre pan gives each side half the volume; full pan gives the louder side all of it.
    return decibels(volume * (std::abs(pan) / 2 + 0x4000) / 32768);
}

// The sign names the side to attenuate: positive for the left, negative for the right. Pan 0x4000
// gives 603, so the left side drops to about half; the two ends give 10000 and -10000.
int pan_decibels(int pan) { return pan >= 0 ? -decibels(0x7fff - pan) : decibels(pan + 0x7fff); }

// Turns hundredths of a decibel into a factor: 0 gives 1.0, -602 about 0.5 and -10000 gives
// 0.00001. As a side gain that last value rounds every 16-bit sample to 0.
static float gain_of(int hundredths)
{
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

// Holds the output's mutex for a scope. It keeps the mutex pointer itself, so the unlock in
// free_voice does not need the voice that was just freed.
struct voice_lock {
    zepl_mutex* mutex;
    explicit voice_lock(openal_output* output) : mutex(output->mutex) { lock_mutex(mutex); }
    ~voice_lock() { unlock_mutex(mutex); }
};

static openal_voice* as_openal(sound_voice* voice)
{
    return reinterpret_cast<openal_voice*>(voice);
}
static sound_voice* as_sound(openal_voice* voice) { return reinterpret_cast<sound_voice*>(voice); }

// Moves one free buffer to the tail of the source's queue and of voice->queue, which must keep the
// same order. The caller makes sure that a buffer is free and next_start is not -1. A chunk ends
// at the ring's end rather than wrapping: 300 samples go out as 128, 128 and 44.
static void queue_chunk(openal_voice* voice)
{
    const openal_samples* block = voice->block;
    int start = voice->next_start;
    int length = std::min(chunk_samples, block->length - start);
    for (int i = 0; i < length; ++i) {
        // Silence, 128, becomes 0; the extremes 0 and 255 become -32768 and 32512. Side gains are
        // at most 1, so the products fit int16_t.
        float sample = (block->samples[start + i] - 128) * 256.0f;
        voice->chunk[i * 2] = static_cast<int16_t>(std::lrint(sample * voice->left_gain));
        voice->chunk[i * 2 + 1] = static_cast<int16_t>(std::lrint(sample * voice->right_gain));
    }
    ALuint buffer = voice->free_buffers[--voice->free_count];
    // A stereo frame takes four bytes. The buffer is marked with base_rate and speed changes go
    // through AL_PITCH, so they reach chunks that are already queued.
    alBufferData(buffer, AL_FORMAT_STEREO16, voice->chunk, length * 4, voice->base_rate);
    alSourceQueueBuffers(voice->source, 1, &buffer);
    voice->queue[voice->queued++] = {buffer, start, length};
    voice->queued_samples += length;
    start += length;
    // A looping voice goes on from sample 0; the -1 of an unlooped one makes fill_queue stop.
    if (start == block->length)
        start = voice->looping ? 0 : -1;
    voice->next_start = start;
}

// OpenAL gives buffers back in the order they were queued, so each one returned matches the oldest
// record. Entry 0 therefore stays the oldest buffer on the source, which get_position relies on.
static void unqueue_processed(openal_voice* voice)
{
    ALint processed = 0;
    alGetSourcei(voice->source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && voice->queued > 0; --processed) {
        ALuint buffer;
        alSourceUnqueueBuffers(voice->source, 1, &buffer);
        voice->free_buffers[voice->free_count++] = voice->queue[0].buffer;
        voice->queued_samples -= voice->queue[0].length;
        std::memmove(voice->queue, voice->queue + 1,
            sizeof(queued_chunk) * static_cast<size_t>(--voice->queued));
    }
}

// Ring samples one device update takes from the voice at its speed, and a chunk to spare.
static int queue_target(const openal_voice* voice)
{
    const openal_output* output = voice->output;
    // Ring samples used per device frame. A 22050 Hz voice at pitch 1 on a 44100 Hz device gives
    // 0.5, so an update of 1024 frames takes 512 samples and the target is 640, five full chunks.
    // The cap is what all buffers hold together, 32 * 128 = 4096.
    double step = double(voice->pitch) * voice->base_rate / output->frequency;
    double target = std::ceil(output->update_frames * step) + chunk_samples;
    return int(std::min(target, double(chunk_count * chunk_samples)));
}

// Stops when no buffer is free, when unlooped data is all queued or when the target is met. The
// target follows the current pitch, so a raised rate deepens the queue at the next feeding. The
// caller holds the lock.
static void fill_queue(openal_voice* voice)
{
    while (voice->free_count > 0 && voice->next_start >= 0 &&
        voice->queued_samples < queue_target(voice))
        queue_chunk(voice);
}

// Returns played buffers, queues the next chunks and restarts a source that ran dry.
static void feed_voice(openal_voice* voice)
{
    if (!voice->playing)
        return;
    // Read before played buffers are removed. A stopped source has finished its whole queue, so
    // after the refill only new chunks are left for alSourcePlay to start with. The initial value
    // means that a failed query causes no restart.
    ALint state = AL_PLAYING;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    unqueue_processed(voice);
    fill_queue(voice);
    // Still empty after the refill: an unlooped sound has ended, and later passes skip it.
    if (voice->queued == 0)
        voice->playing = 0;
    else if (state != AL_PLAYING)
        alSourcePlay(voice->source);
}

static void feed_all_voices(openal_output* output)
{
    voice_lock lock(output);
    for (openal_voice* voice = output->voices; voice; voice = voice->next)
        feed_voice(voice);
}

static void* stream_thread(void* argument)
{
    openal_output* output = static_cast<openal_output*>(argument);
    timespec period = {0, stream_period_ns};
    while (!output->stop_request) {
        feed_all_voices(output);
        nanosleep(&period, nullptr);
    }
    return nullptr;
}

// One output is open at a time.
static openal_output openal;

static void release_output(openal_output* output)
{
    // The thread has to end first because it uses the mutex and the context. It checks the request
    // once per pass, so the join can wait for one feeding and one pause. Loopback outputs have no
    // thread.
    if (output->thread_started) {
        output->stop_request = 1;
        pthread_join(output->thread, nullptr);
        output->thread_started = 0;
    }
    // A context must not be current when it is destroyed, and a device closes only after its
    // contexts are gone.
    alcMakeContextCurrent(nullptr);
    if (output->context)
        alcDestroyContext(output->context);
    if (output->device)
        alcCloseDevice(output->device);
    destroy_mutex(output->mutex);
    output->device = nullptr;
    output->context = nullptr;
    output->mutex = nullptr;
}

static openal_output* new_output()
{
    // A set device marks the single record as in use; release_output clears it, so the record can
    // be opened again.
    if (openal.device)
        return nullptr;
    openal.context = nullptr;
    openal.render_samples = nullptr;
    openal.thread_started = 0;
    openal.stop_request = 0;
    openal.voices = nullptr;
    openal.direct_channels = 0;
    openal.mutex = create_mutex();
    return &openal;
}

static bool make_context(openal_output* output, const ALCint* attributes)
{
    output->context = alcCreateContext(output->device, attributes);
    if (!output->context || !alcMakeContextCurrent(output->context))
        return false;
    output->direct_channels = alIsExtensionPresent("AL_SOFT_direct_channels");
    ALCint frequency = 0, refresh = 0;
    alcGetIntegerv(output->device, ALC_FREQUENCY, 1, &frequency);
    alcGetIntegerv(output->device, ALC_REFRESH, 1, &refresh);
    output->frequency = frequency > 0 ? frequency : 44100;
    // A device that refreshes 50 times a second at 44100 Hz mixes 882 frames at a time.
    output->update_frames = refresh > 0 ? output->frequency / refresh : default_update_frames;
    return true;
}

static sound_output* open_openal(zepl_display*)
{
    openal_output* output = new_output();
    if (!output)
        return nullptr;
    output->device = alcOpenDevice(nullptr);
    // The thread starts last, when the list, mutex, context and rates it reads are all set.
    // release_output copes with whichever of context, device and thread a failed step left unset.
    if (!output->device || !make_context(output, nullptr) ||
        pthread_create(&output->thread, nullptr, stream_thread, output) != 0) {
        release_output(output);
        return nullptr;
    }
    output->thread_started = 1;
    return reinterpret_cast<sound_output*>(output);
}

// Opens an output that mixes only when asked, as float stereo at the given rate. Without a
// streaming thread, voices advance only through render_openal_loopback. Null when the library
// lacks either loopback function.
sound_output* open_openal_loopback(int rate)
{
    auto open_loopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open_loopback || !render)
        return nullptr;
    openal_output* output = new_output();
    if (!output)
        return nullptr;
    output->render_samples = render;
    output->device = open_loopback(nullptr);
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
        ALC_FLOAT_SOFT, ALC_FREQUENCY, rate, 0};
    if (!output->device || !make_context(output, attributes)) {
        release_output(output);
        return nullptr;
    }
    return reinterpret_cast<sound_output*>(output);
}

// samples must have room for two floats per frame. Each step feeds the voices and then mixes at
// most 64 frames, so 150 frames are done as 64, 64 and 22.
void render_openal_loopback(sound_output* handle, float* samples, int frames)
{
    openal_output* output = reinterpret_cast<openal_output*>(handle);
    // Small steps, so no voice's short queue runs dry within one of them.
    while (frames > 0) {
        int count = std::min(frames, chunk_samples / 2);
        feed_all_voices(output);
        output->render_samples(output->device, samples, count);
        samples += count * 2;
        frames -= count;
    }
}

static void close_openal(sound_output* handle)
{
    release_output(reinterpret_cast<openal_output*>(handle));
}

static sound_output* open_nothing(zepl_display*, int, int) { return nullptr; }
static int update_nothing(sound_output*) { return 1; }
static const uint8_t* read_nothing(sound_output*) { return nullptr; }

// The level of the louder side goes to the source's gain and so acts on queued chunks too; only
// the quieter side is scaled in the samples.
static void apply_volume_and_pan(openal_voice* voice)
{
    int pan = pan_decibels(voice->pan);
    alSourcef(voice->source, AL_GAIN, gain_of(volume_decibels(voice->volume, voice->pan)));
    // The side attenuation goes into the queued samples, so it is heard from the next chunk on.
    voice->left_gain = gain_of(pan > 0 ? -pan : 0);
    voice->right_gain = gain_of(pan < 0 ? pan : 0);
}

// The source lets go of its queue before the buffers are deleted, since OpenAL refuses to delete a
// buffer that is still attached. The voice must be off the output's list by now.
static void release_voice(openal_voice* voice)
{
    if (voice->source) {
        alSourceStop(voice->source);
        alSourcei(voice->source, AL_BUFFER, 0);
        alDeleteSources(1, &voice->source);
    }
    // Deleting buffer name 0 does nothing, so this also serves a voice whose buffers were not
    // made.
    alDeleteBuffers(chunk_count, voice->buffers);
    if (--voice->block->references == 0)
        std::free(voice->block);
    std::free(voice);
}

// A voice with its source and buffers, sharing block; null when OpenAL or memory refuses.
static openal_voice* new_voice(openal_output* output, openal_samples* block)
{
    openal_voice* voice = static_cast<openal_voice*>(std::calloc(1, sizeof(openal_voice)));
    if (!voice)
        return nullptr;
    voice->output = output;
    voice->block = block;
    block->references += 1;
    // Clears any older error, so that the checks below speak only of the calls just before them.
    alGetError();
    alGenSources(1, &voice->source);
    if (alGetError() != AL_NO_ERROR) {
        voice->source = 0;
        release_voice(voice);
        return nullptr;
    }
    alGenBuffers(chunk_count, voice->buffers);
    if (alGetError() != AL_NO_ERROR) {
        std::fill(voice->buffers, voice->buffers + chunk_count, 0u);
        release_voice(voice);
        return nullptr;
    }
    // Fixed at the listener and without rolloff, the source gets no attenuation by distance.
    alSourcei(voice->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(voice->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(voice->source, AL_ROLLOFF_FACTOR, 0.0f);
    if (output->direct_channels)
        alSourcei(voice->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    voice->volume = 0x7fff;
    voice->pitch = 1.0f;
    voice->left_gain = 1.0f;
    voice->right_gain = 1.0f;
    return voice;
}

// Comes last in create and duplicate, because from here on the streaming thread can reach the
// voice. It becomes the new head; its previous pointer is already null from calloc.
static void link_voice(openal_voice* voice)
{
    openal_output* output = voice->output;
    voice_lock lock(output);
    voice->next = output->voices;
    if (output->voices)
        output->voices->previous = voice;
    output->voices = voice;
}

static sound_voice* create(sound_output* handle, int length, const uint8_t* samples, int rate)
{
    if (length < 1 || rate < 0 || !samples)
        return nullptr;
    // Record and samples share one allocation, so a single free releases both.
    openal_samples* block = static_cast<openal_samples*>(
        std::malloc(sizeof(openal_samples) + static_cast<size_t>(length)));
    if (!block)
        return nullptr;
    block->references = 0;
    block->length = length;
    block->samples = reinterpret_cast<uint8_t*>(block + 1);
    std::memcpy(block->samples, samples, static_cast<size_t>(length));
    openal_voice* voice = new_voice(reinterpret_cast<openal_output*>(handle), block);
    if (!voice) {
        std::free(block);
        return nullptr;
    }
    voice->base_rate = rate ? rate : default_rate;
    voice->frequency_control = rate == 0;
    apply_volume_and_pan(voice);
    link_voice(voice);
    return as_sound(voice);
}

// The new voice shares the samples but has its own source, queue and position, and is silent until
// played.
static sound_voice* duplicate(sound_voice* handle)
{
    openal_voice* original = as_openal(handle);
    openal_voice* voice = new_voice(original->output, original->block);
    if (!voice)
        return nullptr;
    // The copy sounds like the original until it is changed.
    voice->loop = original->loop;
    voice->volume = original->volume;
    voice->pan = original->pan;
    voice->base_rate = original->base_rate;
    voice->frequency_control = original->frequency_control;
    voice->pitch = original->pitch;
    alSourcef(voice->source, AL_PITCH, voice->pitch);
    apply_volume_and_pan(voice);
    link_voice(voice);
    return as_sound(voice);
}

static void free_voice(sound_voice* handle)
{
    openal_voice* voice = as_openal(handle);
    if (!voice)
        return;
    // Held over both the unlinking and the release, so the streaming thread cannot be feeding the
    // voice while its source and memory go away.
    voice_lock lock(voice->output);
    if (voice->previous)
        voice->previous->next = voice->next;
    else
        voice->output->voices = voice->next;
    if (voice->next)
        voice->next->previous = voice->previous;
    release_voice(voice);
}

static int play(sound_voice* handle)
{
    openal_voice* voice = as_openal(handle);
    voice_lock lock(voice->output);
    // Stopping and detaching takes back every buffer, played or not, so the free list can be
    // refilled with the complete set.
    alSourceStop(voice->source);
    alSourcei(voice->source, AL_BUFFER, 0);
    voice->queued = 0;
    voice->queued_samples = 0;
    voice->free_count = chunk_count;
    std::copy(voice->buffers, voice->buffers + chunk_count, voice->free_buffers);
    voice->looping = voice->loop;
    voice->next_start = 0;
    voice->playing = 1;
    // Filled before the source starts, because a source with an empty queue stops at once.
    fill_queue(voice);
    alGetError();
    alSourcePlay(voice->source);
    return alGetError() == AL_NO_ERROR;
}

static int stop(sound_voice* handle)
{
    openal_voice* voice = as_openal(handle);
    voice_lock lock(voice->output);
    // Keeps feed_voice from taking the source for one that ran dry and starting it again. The old
    // queue stays until play resets it.
    voice->playing = 0;
    alGetError();
    alSourceStop(voice->source);
    return alGetError() == AL_NO_ERROR;
}

static int set_rate(sound_voice* handle, int rate)
{
    openal_voice* voice = as_openal(handle);
    if (!voice->frequency_control || rate < min_rate || rate > max_rate)
        return 0;
    voice_lock lock(voice->output);
    // A rate of 44100 on a base of 22050 gives pitch 2.0.
    voice->pitch = static_cast<float>(rate) / static_cast<float>(voice->base_rate);
    alSourcef(voice->source, AL_PITCH, voice->pitch);
    return 1;
}

static int set_volume(sound_voice* handle, int volume)
{
    openal_voice* voice = as_openal(handle);
    voice_lock lock(voice->output);
    voice->volume = std::clamp(volume, 0, 0x7fff);
    apply_volume_and_pan(voice);
    return 1;
}

static int set_pan(sound_voice* handle, int pan)
{
    openal_voice* voice = as_openal(handle);
    voice_lock lock(voice->output);
    // Both ends have the same size, so full left reaches level 0 in pan_decibels just as full
    // right does.
    voice->pan = std::clamp(pan, -0x7fff, 0x7fff);
    apply_volume_and_pan(voice);
    return 1;
}

static int set_loop(sound_voice* handle, int flag)
{
    as_openal(handle)->loop = flag != 0;
    return 1;
}

static int get_position(sound_voice* handle)
{
    openal_voice* voice = as_openal(handle);
    voice_lock lock(voice->output);
    // Played buffers go first, because AL_SAMPLE_OFFSET counts from the oldest buffer still on the
    // source. A sound that has ended or was stopped reports 0.
    feed_voice(voice);
    if (!voice->playing || voice->queued == 0)
        return 0;
    ALint offset = 0;
    alGetSourcei(voice->source, AL_SAMPLE_OFFSET, &offset);
    // The queue can run past the ring's end. In a loop of 1000 samples whose oldest chunk starts
    // at 896, offset 150 gives 1046, which is position 46.
    return static_cast<int>(
        (voice->queue[0].start + static_cast<int64_t>(offset)) % voice->block->length);
}

static int write(sound_voice* handle, int length, const uint8_t* samples, int offset)
{
    openal_voice* voice = as_openal(handle);
    int size = voice->block->length;
    if (length < 0 || length > size || offset < 0 || offset >= size)
        return 0;
    // Keeps queue_chunk in the streaming thread from reading the block halfway through the copy.
    voice_lock lock(voice->output);
    // A write may wrap once: in a ring of 1000, 300 samples at offset 900 put 100 at the end and
    // 200 at the start.
    int first = std::min(length, size - offset);
    std::memcpy(voice->block->samples + offset, samples, static_cast<size_t>(first));
    std::memcpy(voice->block->samples, samples + first, static_cast<size_t>(length - first));
    return 1;
}

// Entries are matched by position, so their order must follow sound_driver. update has nothing to
// do here because feeding happens elsewhere, and the two readback slots return null.
const sound_driver openal_sound_driver = {
    open_openal,
    open_nothing,
    close_openal,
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
