// The software mixer: volume and pan become a level 0-31 per side, a table scales samples by
// level, and only the loudest sides within the channel budget are mixed audibly. Level changes
// wait for the waveform's next zero crossing so volume steps do not click.
#include "platform/mixer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"

// Playing voices hang in doubly linked lists indexed by level, a left side in one array and a
// stereo voice's right side in the other. mixer_create prepares the samples and mixer_play links
// the voice; stop and restart only set flags, which mix_fragment acts on. mix_fragment walks the
// lists, adds each audible side into integer sums, advances the silent ones, then unlinks ended
// voices and converts the sums to output. Since a side's level is also its list index, it may
// change only while the side is unlinked.
mixer_side* left_level_lists[mixer_levels];
mixer_side* right_level_lists[mixer_levels];

// Row L-1 scales an unsigned sample byte by level L / 32.
static int8_t level_table[mixer_levels - 1][256];
static bool level_table_built;

static void build_level_table()
{
    for (int level = 1; level < mixer_levels; ++level) {
        int8_t* row = level_table[level - 1];
        row[128] = 0;
        for (int j = 1; j < 128; ++j) {
            // At level 16, j = 101 gives 100 * 16 / 32 = 50, so byte 229 maps to 50 and byte 27 to
            // -50. Bytes 127 to 129 all map to 0.
            int8_t value = static_cast<int8_t>((j - 1) * level / 32);
            row[128 + j] = value;
            row[128 - j] = static_cast<int8_t>(-value);
        }
        // Byte 0 has no mirror image above 128, so the loop leaves it out.
        row[0] = static_cast<int8_t>(-(127 * level / 32));
    }
    for (int i = 0; i < mixer_levels; ++i) {
        left_level_lists[i] = nullptr;
        right_level_lists[i] = nullptr;
    }
    level_table_built = true;
}

static void link_side(mixer_side* side, mixer_side** lists)
{
    mixer_side** head = &lists[side->level];
    side->previous = nullptr;
    side->next = *head;
    if (*head)
        (*head)->previous = side;
    *head = side;
}

// Needs the level the side was linked with: a side without a predecessor is the head of that
// level's list, and the head pointer must move on to its successor.
static void unlink_side(mixer_side* side, mixer_side** lists)
{
    if (side->previous)
        side->previous->next = side->next;
    else
        lists[side->level] = side->next;
    if (side->next)
        side->next->previous = side->previous;
    side->next = nullptr;
    side->previous = nullptr;
}

// A mono voice is linked by its left side alone. voice_stereo must therefore stay unchanged while
// the voice is linked, or unlink_voice would treat the wrong set of sides.
static void link_voice(mixer_voice* voice)
{
    link_side(&voice->left, left_level_lists);
    if (voice->flags & voice_stereo)
        link_side(&voice->right, right_level_lists);
}

static void unlink_voice(mixer_voice* voice)
{
    unlink_side(&voice->left, left_level_lists);
    if (voice->flags & voice_stereo)
        unlink_side(&voice->right, right_level_lists);
}

// Record and samples share one allocation, so a single free releases both. The first reference
// belongs to the caller.
static mixer_samples* allocate_samples(int length)
{
    void* memory = std::malloc(sizeof(mixer_samples) + static_cast<size_t>(length));
    if (!memory)
        return nullptr;
    mixer_samples* block = static_cast<mixer_samples*>(memory);
    block->references = 1;
    block->length = length;
    block->samples = reinterpret_cast<uint8_t*>(block + 1);
    return block;
}

// Copies the samples, stretched to the output rate unless rate is 0.
static mixer_samples* make_samples(int length, const uint8_t* samples, int rate, int output_rate)
{
    int64_t new_length = length;
    // 1000 samples at 11025 Hz become 2000 at an output rate of 22050. The 64-bit product keeps
    // long sounds from overflowing before the range check.
    if (rate != 0)
        new_length = static_cast<int64_t>(length) * output_rate / rate;
    // Under two samples the mixer's run length is always 0 and a looping voice would never advance.
    if (new_length < 2 || new_length > INT_MAX - static_cast<int64_t>(sizeof(mixer_samples))) {
        log_printf("Sound of %d samples at %d Hz refused\n", length, rate);
        return nullptr;
    }
    mixer_samples* block = allocate_samples(static_cast<int>(new_length));
    if (!block)
        return nullptr;
    if (new_length == length) {
        std::memcpy(block->samples, samples, static_cast<size_t>(length));
        return block;
    }
    // Nearest-earlier-sample stretching in integers: the accumulator carries the remainder and
    // adds an extra source step whenever it reaches new_length. Stretching 2 samples to 4 gives
    // step 0 and remainder 2, and reads source indices 0, 0, 1, 1.
    int step = static_cast<int>(length / new_length);
    int remainder = static_cast<int>(length % new_length);
    int64_t source = 0;
    int64_t accumulator = 0;
    for (int64_t i = 0; i < new_length; ++i) {
        block->samples[i] = samples[source];
        source += step;
        accumulator += remainder;
        if (accumulator >= new_length) {
            accumulator -= new_length;
            ++source;
        }
    }
    return block;
}

mixer_voice* mixer_create(mixer_output* mixer, int length, const uint8_t* samples, int rate)
{
    if (!level_table_built)
        build_level_table();
    if (length < 2 || rate < 0 || !samples) {
        log_printf("Sound of %d samples at %d Hz refused\n", length, rate);
        return nullptr;
    }
    // Zeroed memory leaves the voice stopped, unlinked and with no level in use.
    mixer_voice* voice = static_cast<mixer_voice*>(std::calloc(1, sizeof(mixer_voice)));
    if (!voice)
        return nullptr;
    voice->block = make_samples(length, samples, rate, mixer->rate);
    if (!voice->block) {
        std::free(voice);
        return nullptr;
    }
    voice->left.owner = voice;
    voice->right.owner = voice;
    voice->left.position = voice->block->samples;
    voice->right.position = voice->block->samples;
    voice->output_rate = mixer->rate;
    // The block already holds samples at the output rate, so normal speed is one sample per output
    // sample. An input rate of 0 means the samples are taken as they are.
    voice->rate = mixer->rate;
    voice->pan = 0;
    if (mixer->stereo)
        voice->flags = voice_stereo;
    mixer_set_volume(voice, 0x7fff);
    return voice;
}

// The copy shares the sample block, so mixer_write through either voice changes what both play.
// Rate, volume, pan and levels carry over, but the copy starts out stopped and at the beginning.
mixer_voice* mixer_duplicate(mixer_voice* voice)
{
    mixer_voice* copy = static_cast<mixer_voice*>(std::malloc(sizeof(mixer_voice)));
    if (!copy)
        return nullptr;
    *copy = *voice;
    copy->block->references += 1;
    copy->flags &= voice_loop | voice_stereo;
    for (mixer_side* side : {&copy->left, &copy->right}) {
        side->owner = copy;
        // The copied links would point at the original's list neighbours.
        side->next = nullptr;
        side->previous = nullptr;
        side->position = copy->block->samples;
        side->fraction = 0;
        side->level_in_use = 0;
    }
    return copy;
}

int mixer_free(mixer_voice* voice)
{
    // Must come before the free, or the level lists would keep pointers into released memory.
    if (voice->flags & voice_playing)
        unlink_voice(voice);
    voice->block->references -= 1;
    if (voice->block->references == 0)
        std::free(voice->block);
    std::free(voice);
    return 1;
}

int mixer_play(mixer_voice* voice)
{
    // A voice that is already playing stays linked and is rewound during the next fragment, once
    // its old wave has been finished. Clearing voice_ended also cancels a stop not yet carried
    // out.
    voice->flags |= voice_restart;
    voice->flags &= ~voice_ended;
    if (!(voice->flags & voice_playing)) {
        voice->flags |= voice_playing;
        link_voice(voice);
    }
    return 1;
}

int mixer_stop(mixer_voice* voice)
{
    // Only a request: the next mix_fragment lets the wave run out to its crossing and then unlinks
    // the voice.
    voice->flags |= voice_ended;
    return 1;
}

int mixer_set_rate(mixer_voice* voice, int rate)
{
    // A voice that passes its whole length within one output sample would never make progress.
    int64_t fastest = static_cast<int64_t>(voice->block->length - 1) * voice->output_rate;
    // The cap leaves run_length at least 1 from the start of the block, which looping in
    // mix_at_level relies on. Rate 0 is allowed and holds the voice at its current sample.
    voice->rate =
        static_cast<int>(std::clamp<int64_t>(rate, 0, std::min<int64_t>(fastest, INT_MAX)));
    return 1;
}

int mixer_set_volume(mixer_voice* voice, int volume)
{
    voice->volume = std::clamp(volume, 0, 0x7fff);
    bool playing = voice->flags & voice_playing;
    // The lists are indexed by level, so the voice leaves them under its old levels and returns
    // under the new ones.
    if (playing)
        unlink_voice(voice);
    uint32_t v = static_cast<uint32_t>(voice->volume);
    // Pan weight times volume stays below 2^31, so the shift by 26 yields 0 to 31. Full volume
    // gives 15 on both sides at pan 0, and 31 left and 0 right at pan -0x8000.
    voice->left.level =
        static_cast<uint8_t>((static_cast<uint32_t>(0x7fff - voice->pan) * v) >> 26);
    voice->right.level =
        static_cast<uint8_t>((static_cast<uint32_t>(voice->pan + 0x8000) * v) >> 26);
    if (playing)
        link_voice(voice);
    return 1;
}

int mixer_set_pan(mixer_voice* voice, int pan)
{
    // A mono voice plays on the left side, which is the mono output.
    voice->pan = (voice->flags & voice_stereo) ? std::clamp(pan, -0x8000, 0x7fff) : -0x8000;
    return mixer_set_volume(voice, voice->volume);
}

int mixer_set_loop(mixer_voice* voice, int flag)
{
    // voice_loop is bit 0, so the low bit of flag drops straight into place; the other bits of
    // flag are ignored.
    voice->flags = (voice->flags & ~voice_loop) | (flag & 1);
    return 1;
}

int mixer_get_position(mixer_voice* voice)
{
    // While a restart is pending the side still points into the old pass, so the position is
    // reported as 0. Otherwise it counts samples of the stretched block, not of the data first
    // passed in.
    if ((voice->flags & voice_playing) && !(voice->flags & voice_restart))
        return static_cast<int>(voice->left.position - voice->block->samples);
    return 0;
}

// Treats the block as a ring, so that a looping voice can be fed while it plays.
int mixer_write(mixer_voice* voice, int length, const uint8_t* samples, int offset)
{
    if (length <= 0)
        return 1;
    uint32_t size = static_cast<uint32_t>(voice->block->length);
    uint32_t count = static_cast<uint32_t>(length);
    uint32_t start = static_cast<uint32_t>(offset);
    // Only the last size samples would survive, so the earlier ones are skipped. With a block of
    // 1000, writing 1200 at offset 100 skips 200 and starts at 300: 700 go to the end of the block
    // and 300 to its beginning.
    if (count > size) {
        samples += count - size;
        start += count - size;
        count = size;
    }
    start %= size;
    uint32_t first = std::min(count, size - start);
    std::memcpy(voice->block->samples + start, samples, first);
    std::memcpy(voice->block->samples, samples + first, count - first);
    return 1;
}

// The playback step per output sample: whole samples and a 32-bit fraction.
struct mixer_step {
    uint32_t whole;
    uint32_t fraction;
};

static mixer_step step_of(const mixer_voice* voice)
{
    uint32_t rate = static_cast<uint32_t>(voice->rate);
    uint32_t output_rate = static_cast<uint32_t>(voice->output_rate);
    // The fraction is in units of 2^-32. Dividing 2^31 keeps the constant within 32 bits, and
    // doubling restores the scale. Rate 11025 at output 22050 gives 97391 * 11025 * 2 =
    // 2147471550, just under one half; rounding down means the step never exceeds the true ratio.
    uint64_t fraction = static_cast<uint64_t>(rate % output_rate) * ((1u << 31) / output_rate) * 2;
    return {rate / output_rate, static_cast<uint32_t>(fraction)};
}

// How many output samples can be mixed before the data end, at most wanted.
static int run_length(const mixer_voice* voice, const uint8_t* position, int wanted)
{
    if (voice->rate == 0)
        return wanted;
    int64_t left = voice->block->samples + voice->block->length - position;
    // Holding back one sample leaves room for the fraction already carried, so position stays
    // inside the block after the run. With 5 samples left, rate 44100 and output 22050, the run is
    // 4 * 22050 / 44100 = 2.
    int64_t run = (left - 1) * voice->output_rate / voice->rate;
    return static_cast<int>(std::clamp<int64_t>(run, 0, wanted));
}

static void advance(mixer_side* side, mixer_step step)
{
    uint32_t fraction = side->fraction + step.fraction;
    // The 32-bit sum wraps when the fractions add up to a whole sample; a result smaller than
    // before is that carry.
    side->position += step.whole + (fraction < side->fraction ? 1 : 0);
    side->fraction = fraction;
}

// Mixes at the old level until the wave changes sign, the data ends or the buffer is full.
static int finish_at_level(mixer_side* side, int* buffer, int count, int level)
{
    mixer_voice* voice = side->owner;
    const int8_t* row = level_table[level - 1];
    mixer_step step = step_of(voice);
    // The top bit tells the halves of the wave apart, 128 and up against 127 and down. At normal
    // speed, samples 130, 129, 126 mix two and stop before the third.
    int sign = *side->position & 0x80;
    int run = run_length(voice, side->position, count);
    int n = 0;
    for (; n < run; ++n) {
        uint8_t sample = *side->position;
        if ((sample & 0x80) != sign)
            return n;
        buffer[n] += row[sample];
        advance(side, step);
    }
    // A sign change has already returned, so falling short here means that the data ran out.
    if (n < count) {
        side->position = voice->block->samples;
        if (!(voice->flags & voice_loop))
            voice->flags |= voice_ended;
    }
    return n;
}

static void mix_at_level(mixer_side* side, int* buffer, int count, int level)
{
    mixer_voice* voice = side->owner;
    const uint8_t* start = voice->block->samples;
    const uint8_t* end = start + voice->block->length;
    const int8_t* row = level_table[level - 1];
    mixer_step step = step_of(voice);
    int done = 0;
    for (;;) {
        int run = run_length(voice, side->position, count - done);
        // At exactly normal speed the fraction never changes, so the samples can be indexed
        // directly without a carry test for each one.
        if (step.whole == 1 && step.fraction == 0) {
            const uint8_t* position = side->position;
            for (int k = 0; k < run; ++k)
                buffer[done + k] += row[position[k]];
            side->position += run;
        } else {
            for (int k = 0; k < run; ++k) {
                buffer[done + k] += row[*side->position];
                advance(side, step);
            }
        }
        done += run;
        if (done == count)
            break;
        // The data ended before the buffer was full: a looping voice goes round again for the
        // rest, others leave the remainder of the sums untouched.
        side->position = start;
        if (!(voice->flags & voice_loop)) {
            voice->flags |= voice_ended;
            side->fraction = 0;
            return;
        }
    }
    if (side->position >= end)
        side->position = start;
}

// Keeps unheard voices in time, so that one regaining a channel resumes where it would have been.
static void advance_silently(mixer_side* side, int count)
{
    mixer_voice* voice = side->owner;
    const uint8_t* start = voice->block->samples;
    uint64_t length = static_cast<uint64_t>(voice->block->length);
    // 512 output samples at rate 11025 and output 22050 move on by 256. From index 900 in a
    // looping block of 1000 that gives 1156, which wraps to 156.
    uint64_t index = static_cast<uint64_t>(side->position - start) +
        static_cast<uint64_t>(count) * static_cast<uint64_t>(voice->rate) /
            static_cast<uint64_t>(voice->output_rate);
    if (index < length) {
        side->position = start + index;
    } else if (voice->flags & voice_loop) {
        side->position = start + index % length;
    } else {
        voice->flags |= voice_ended;
        side->position = start;
    }
    side->fraction = 0;
}

static void mix_voice_side(mixer_side* side, int* buffer, int count, bool audible)
{
    mixer_voice* voice = side->owner;
    // Silence is also a level: losing its channel or ending takes a side to 0 by the same path as
    // a volume change.
    int wanted = (!audible || (voice->flags & voice_ended)) ? 0 : side->level;
    int old = side->level_in_use;
    int n = 0;
    // A restart finishes the old wave even at an unchanged level, because the jump to the first
    // sample would click just as a volume step does.
    if (old != 0 && (wanted != old || (voice->flags & voice_restart)))
        n = finish_at_level(side, buffer, count, old);
    side->level_in_use = static_cast<uint8_t>(wanted);
    if (voice->flags & voice_restart) {
        side->position = voice->block->samples;
        side->fraction = 0;
    }
    // Either nothing more is to be heard, or the old wave filled the whole fragment without a
    // crossing.
    if ((voice->flags & voice_ended) || n == count)
        return;
    if (wanted != 0)
        mix_at_level(side, buffer + n, count - n, wanted);
    else
        advance_silently(side, count - n);
}

// Clips only here, after all voices are summed. A sum of 100 becomes 25600 in 16 bits or 228 in 8
// bits; a sum of 200 is held at 127 and becomes 32512 or 255.
static void convert_output(mixer_output* mixer)
{
    int channels = mixer->stereo ? 2 : 1;
    int count = mixer->fragment_samples;
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c) {
            int sum = (c == 0 ? mixer->left_sums : mixer->right_sums)[i];
            if (mixer->sixteen_bit)
                static_cast<int16_t*>(mixer->output)[i * channels + c] =
                    static_cast<int16_t>(std::clamp(sum, -127, 127) * 256);
            else
                static_cast<uint8_t*>(mixer->output)[i * channels + c] =
                    static_cast<uint8_t>(std::clamp(sum, -128, 127) + 128);
        }
    }
}

void mix_fragment(mixer_output* mixer)
{
    int count = mixer->fragment_samples;
    std::memset(mixer->left_sums, 0, sizeof(int) * static_cast<size_t>(count));
    if (mixer->stereo)
        std::memset(mixer->right_sums, 0, sizeof(int) * static_cast<size_t>(count));

    // Loudest first, left and right sides taking turns, until the budget is spent.
    int budget = mixer->channel_budget;
    // The walk goes on to level 0 and past a spent budget, since inaudible sides must still
    // advance. The lists stay unchanged during it; ended voices are only flagged.
    for (int level = mixer_levels - 1; level >= 0; --level) {
        mixer_side* left = left_level_lists[level];
        mixer_side* right = right_level_lists[level];
        while (left || right) {
            if (left) {
                // With a budget of 3 and two stereo voices at level 15 on both sides, left, right,
                // left are mixed and the second right side advances silently.
                bool audible = budget > 0 && level > 0;
                mix_voice_side(left, mixer->left_sums, count, audible);
                budget -= audible;
                left = left->next;
            }
            if (right) {
                bool audible = budget > 0 && level > 0;
                mix_voice_side(right, mixer->right_sums, count, audible);
                budget -= audible;
                right = right->next;
            }
        }
    }

    // The left side leads: the right follows its position, and ended voices leave the lists.
    for (int level = mixer_levels - 1; level >= 0; --level) {
        // Each playing voice has its left side linked, mono or stereo, so this pass meets every
        // one once.
        mixer_side* side = left_level_lists[level];
        while (side) {
            // Read first, because unlinking clears the side's next pointer.
            mixer_side* next = side->next;
            mixer_voice* voice = side->owner;
            // Cleared only now, since both sides had to see the flag while mixing.
            voice->flags &= ~voice_restart;
            voice->right.position = voice->left.position;
            voice->right.fraction = voice->left.fraction;
            if (voice->flags & voice_ended) {
                voice->flags &= ~(voice_ended | voice_playing);
                unlink_voice(voice);
            }
            side = next;
        }
    }
    convert_output(mixer);
}
