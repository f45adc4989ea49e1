// ANIM1 animations: reading the ".seq" file and stepping the shown frame with the race clock.
#include "resources/anim_texture.h"

#include "platform/gl_caps.h"
#include "platform/memory.h"
#include "resources/console.h"
#include "resources/gl_texture.h"
#include "resources/image.h"
#include "resources/png_image.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"
#include "resources/texture_cache.h"
#include "resources/trim_blanks.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bounds on what a file may ask for; the frames stay in memory for the whole level.
constexpr int max_sequence_length = 65536;
constexpr int max_frame_count = 1024;

void post_number(const char* format, int number)
{
    char message[128];
    snprintf(message, sizeof message, format, number);
    console_print(message);
}

// Reads one frame introduced by its word; 0 (with the message posted) when it cannot.
int read_frame(stream* in, int index, anim_frame* frame)
{
    // Room for the 15 characters that "%15s" may store plus the terminating zero; the two widths
    // must change together.
    char word[16];
    if (stream_scanf(in, "%15s", word) != 1)
        return 0;
    // Q7 frames are read from the .seq stream itself and always asked for with 4 channels. A
    // failed read falls through to the numbered error message at the end.
    if (strcmp(word, "Q7") == 0) {
        if (read_delta_image(word, in, 4, &frame->pixels, &frame->width, &frame->height)) {
            frame->depth = 4;
            return 1;
        }
    } else if (strcmp(word, "PNG") == 0) {
        // A PNG frame holds just a file name, which is the rest of its line; the pixels come from
        // that file. Failures here post their own message and return, so the numbered one is not
        // added.
        char line[1024];
        if (!stream_gets(in, line, sizeof line)) {
            console_print("EOF while reading .seq");
            return 0;
        }
        char* name = trim_blanks(line);
        char* text = nullptr;
        if (!read_png(name, &frame->pixels, &frame->width, &frame->height, &frame->depth, &text)) {
            char message[1024];
            // The 900 character limit keeps the prefix and a long name within the 1024 byte
            // buffer.
            snprintf(message, sizeof message, "Can't read %.900s", name);
            console_print(message);
            return 0;
        }
        free(text);
        return 1;
    }
    post_number("Error reading .seq frame %d", index);
    return 0;
}

void free_frames(anim_frame* frames, int count)
{
    // Frees the pixels alone: the anim_frame records lie inside the animation's own block and go
    // with it.
    for (int i = 0; i < count; i++)
        free(frames[i].pixels);
}

// Whole frames must agree in size and depth, for the texture is replaced level by level.
int frames_match(const anim_frame* frames, int count)
{
    for (int i = 1; i < count; i++) {
        if (frames[i].width != frames[0].width || frames[i].height != frames[0].height) {
            console_print("Width/height mismatch reading .seq");
            return 0;
        }
        if (frames[i].depth != frames[0].depth) {
            console_print("Depth mismatch reading .seq");
            return 0;
        }
    }
    return 1;
}

void show_frame(anim_texture* anim, int index)
{
    // Recorded before the GL check, so without a texture or a context the animation still counts
    // as moved on and the same frame is not tried again at every update.
    anim->shown_frame = index;
    if (!anim->gl_name || !have_gl_context())
        return;
    const anim_frame& frame = anim->frames[index];
    GLenum format = frame.depth == 4 ? GL_RGBA : GL_RGB;
    glBindTexture(GL_TEXTURE_2D, anim->gl_name);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows in the mip chain are packed without padding. With an alignment of 4, a level 2 pixels
    // wide with 3 channels would be read as 8 bytes a row instead of 6. The previous setting is
    // put back after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const unsigned char* pixels = frame.pixels;
    int w = frame.width;
    int h = frame.height;
    for (int level = 0;; level++) {
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, format, GL_UNSIGNED_BYTE, pixels);
        if (w == 1 && h == 1)
            break;
        // The next level follows directly in memory. An 8x2 frame with 4 channels takes 64 bytes,
        // then 4x1 takes 16, 2x1 takes 8 and 1x1 takes 4; each side stops at 1 while the other
        // goes on halving.
        pixels += size_t(w) * size_t(h) * size_t(frame.depth);
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

anim_texture* find_animation(unsigned int gl_name)
{
    anim_texture** anims = static_cast<anim_texture**>(texture_cache.animations.items);
    for (int i = 0; i < texture_cache.animations.count; i++)
        if (anims[i]->gl_name == gl_name)
            return anims[i];
    return nullptr;
}

} // namespace

anim_texture* read_anim_texture(stream* in, int flags)
{
    int length = 0;
    int count = 0;
    int period = 0;
    int loop = 0;
    if (stream_scanf(in, "%d %d %d %d", &length, &count, &period, &loop) != 4 || length <= 0 ||
        count <= 0)
        return nullptr;
    // A period of 0 would divide by zero when the animation steps.
    if (length > max_sequence_length || count > max_frame_count || period <= 0) {
        console_print("Bad .seq header");
        return nullptr;
    }

    // One block holds the record, then the frames, then the sequence, so a single free releases
    // all three. The frames come before the ints because they contain pointers and need the
    // stricter alignment.
    size_t bytes =
        sizeof(anim_texture) + size_t(count) * sizeof(anim_frame) + size_t(length) * sizeof(int);
    anim_texture* anim = static_cast<anim_texture*>(xmalloc(bytes));
    // Zeroing also leaves stopped and start_time at 0, so a new animation runs from race time 0
    // without being started.
    memset(anim, 0, bytes);
    anim->frames = reinterpret_cast<anim_frame*>(anim + 1);
    anim->sequence = reinterpret_cast<int*>(anim->frames + count);
    anim->sequence_length = length;
    anim->frame_count = count;
    anim->period = period;
    anim->loop = loop;

    for (int i = 0; i < length; i++) {
        if (stream_scanf(in, "%d ", &anim->sequence[i]) != 1) {
            free(anim);
            return nullptr;
        }
        // Checked once here, so that stepping and drawing can index the frames without a test of
        // their own.
        if (anim->sequence[i] < 0 || anim->sequence[i] >= count) {
            post_number("Bad frame index %d in .seq", anim->sequence[i]);
            free(anim);
            return nullptr;
        }
    }

    int frames_read = 0;
    while (frames_read < count && read_frame(in, frames_read, &anim->frames[frames_read]))
        frames_read++;
    // frames_read counts only frames that were read completely, and just those have their pixels
    // freed here. The match test runs only when all frames are there.
    if (frames_read < count || !frames_match(anim->frames, count)) {
        free_frames(anim->frames, frames_read);
        free(anim);
        return nullptr;
    }

    // The texture begins with the frame of the first step, which need not be frame 0. shown_frame
    // records it, so the first update uploads nothing while that step lasts.
    const anim_frame& first = anim->frames[anim->sequence[0]];
    anim->shown_frame = anim->sequence[0];
    anim->gl_name =
        create_texture_from_mips(first.pixels, first.width, first.height, first.depth, flags);
    return anim;
}

void free_anim_texture(anim_texture* anim)
{
    free_frames(anim->frames, anim->frame_count);
    free(anim);
}

void update_texture_animations(int time)
{
    if (time < 0)
        return;
    anim_texture** anims = static_cast<anim_texture**>(texture_cache.animations.items);
    for (int i = 0; i < texture_cache.animations.count; i++) {
        anim_texture* anim = anims[i];
        if (anim->stopped)
            continue;
        // Taken in 64 bits so that the difference of two ints cannot overflow. A clock still
        // before start_time counts as 0 and shows the first step.
        int64_t elapsed = int64_t(time) - anim->start_time;
        // With a period of 4 and 3 steps, 30 elapsed ticks give step 7: a looping animation shows
        // step 7 % 3 = 1, any other stays on its last step, 2.
        int64_t step = (elapsed > 0 ? elapsed : 0) / anim->period;
        if (anim->loop)
            step %= anim->sequence_length;
        else if (step > anim->sequence_length - 1)
            step = anim->sequence_length - 1;
        int index = anim->sequence[step];
        // Neighbouring steps may name the same frame; the upload is then skipped.
        if (index != anim->shown_frame)
            show_frame(anim, index);
    }
}

void start_texture_animation(unsigned int gl_name, int time)
{
    anim_texture* anim = find_animation(gl_name);
    if (anim) {
        // Starting always begins again at the first step, also after a stop; the texture itself
        // changes at the next update.
        anim->stopped = 0;
        anim->start_time = time;
    }
}

void stop_texture_animation(unsigned int gl_name)
{
    anim_texture* anim = find_animation(gl_name);
    if (anim)
        anim->stopped = 1;
}
