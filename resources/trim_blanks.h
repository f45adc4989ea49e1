// Cutting blank space from both ends of a name read from a data file.
#pragma once

// Moves past leading blanks and cuts trailing ones in place; returns the trimmed start.
char* trim_blanks(char* text);
