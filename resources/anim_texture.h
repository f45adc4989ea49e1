// Animated textures from ANIM1 (".seq") files: frames kept in memory, one GL texture showing the
// current one, advanced by the race clock from the scene drawing.
#pragma once

struct stream;

struct anim_frame {
    int width;
    int height;
    int depth;             // channels, 3 or 4
    unsigned char* pixels; // mip chain, owned
};

struct anim_texture {
    unsigned int gl_name;
    int sequence_length;
    int shown_frame;
    int period; // ticks per sequence step, above 0
    int loop;   // 0: stops on the last entry
    int start_time;
    int stopped;
    int frame_count;
    anim_frame* frames; // the arrays share the record's block
    int* sequence;      // frame index of each step, each within 0..frame_count - 1
};

// Reads an ANIM1 file whose magic word has just been scanned and makes its texture from the
// first step's frame; null when the file is refused. flags are the wrap flags from the name.
anim_texture* read_anim_texture(stream* in, int flags);
void free_anim_texture(anim_texture* anim);

// Advances every running animation to time (race ticks); nothing for a negative time.
void update_texture_animations(int time);
void start_texture_animation(unsigned int gl_name, int time);
void stop_texture_animation(unsigned int gl_name);
