// The words the POV-Ray scene language reserves; an identifier of an exported scene must not be
// one of them.
#pragma once

bool is_pov_keyword(const char* word);
