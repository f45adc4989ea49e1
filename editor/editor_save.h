// The editor's Save: the track's billboards, timing gates, terrain files, statues and edinfo
// written beside their targets and put in place as one. Each file that is replaced is kept as
// its next numbered backup, and files that did not change are left alone.
#pragma once

// 1 and the status "Saved!" when every file is in place; a console line says where when that is
// not the per-user folder. Otherwise no file has changed, the status names the first file that
// stopped the save, a console line all of them and the next one its folder and why.
int save_edited_track();
