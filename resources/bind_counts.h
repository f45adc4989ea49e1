// The binds the scene's statistics count: texture binds of the track objects and billboards, and
// shader program changes. The scene drawing sets both to 0 as a scene begins; the HUD's render
// statistics show them.
#pragma once

extern int texture_switches;
extern int program_switches;
