// The 'p' key: the loaded track as a scene for the POV-Ray ray tracer, track.pov in the track's
// folder of the per-user folder: one mesh declaration per distinct statue model, the statues as
// a union of placed objects, the billboards as calls of macros named after their textures that
// the scene's author defines, and the ground as a height field read from a picture of the live
// heights written beside it. The game never runs the ray tracer.
#pragma once

#include <string>

// The picture of the ground that track.pov reads; never terrain.png, which it would shadow.
constexpr const char* pov_ground_file = "track_ground.png";

// Writes track.pov and its ground picture as one save; 0, with a console line naming the file
// that stopped it, its folder and why, when they could not be written, leaving any earlier
// export as it was. A console line says where they went when that is not the per-user folder.
int export_track_pov();
// The scene identifier of a model or texture file name: '_' and the name's last part without its
// extension, every character but a letter or digit as '_'. "@models/tree-big.qm" gives
// _tree_big, "@roost.png" _roost, "3rock.qm" _3rock.
std::string pov_identifier(const char* name);
